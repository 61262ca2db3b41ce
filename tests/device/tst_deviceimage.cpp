// The configuration image built from a design: the parameter block with its
// delay slots and checksum, and the stored design with its length words and
// the bounded unpacking of what an amplifier's EEPROM hands back.
#include "DesignLoader.h"
#include "DeviceImage.h"
#include "ElemDelay.h"
#include "ElemModel.h"
#include "TestBytes.h"

#include <QtTest>

#include <memory>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString builtIn(const char *model)
{
    return QStringLiteral(":/qrc_resources/tamsu-%1-default-config-1.3.pf3").arg(QLatin1String(model));
}

quint16 le16(const QByteArray &block, int offset)
{
    return quint16(quint8(block.at(offset)) | (quint8(block.at(offset + 1)) << 8));
}

QByteArray be32(quint32 v)
{
    QByteArray out;
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return out;
}

// qCompress output with its own size header replaced.
QByteArray withHeader(const QByteArray &packed, quint32 claimed)
{
    return be32(claimed) + packed.mid(4);
}

// Text that compresses poorly enough to need a real stream.
QByteArray sampleText(int length)
{
    QByteArray out;
    for (int i = 0; out.size() < length; ++i)
        out += QByteArray::number(i * 7919 % 10007) + ' ';
    return out.left(length);
}

} // namespace

using DelayList = QList<QPair<int, int>>; // (i2cAddr, samples)
using SlotMap = QMap<int, int>;           // slot -> expected value; every other slot 1
Q_DECLARE_METATYPE(DelayList)
Q_DECLARE_METATYPE(SlotMap)

class TestDeviceImage : public QObject
{
    Q_OBJECT

private slots:
    void builtInParameterBlock();
    void parameterBlock_data();
    void parameterBlock();
    void parameterSlot_data();
    void parameterSlot();

    void storedDesignRoundTrip_data();
    void storedDesignRoundTrip();
    void unpackRefuses_data();
    void unpackRefuses();
    void unpackCutsAtNul();
    void changedChunks_data();
    void changedChunks();
    void firstDifference_data();
    void firstDifference();
};

// All delays 1 sample, 1800 s, obey volume pot: 16 pairs 01 00, then 08 07 01,
// 27 bytes 0xFF and the one's complement of the byte sum (0x1B05).
void TestDeviceImage::builtInParameterBlock()
{
    auto model = DesignLoader::loadDesign(builtIn("kx20")).model;
    QVERIFY(model);
    const QByteArray expected = hex("01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00"
                                    "01 00 01 00 01 00 01 00 01 00 01 00 01 00 01 00"
                                    "08 07 01")
        + QByteArray(27, char(0xFF)) + hex("FA E4");
    QCOMPARE(DeviceImage::parameterBlock(*model), expected);
}

void TestDeviceImage::parameterBlock_data()
{
    QTest::addColumn<DelayList>("delays");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("obey");
    QTest::addColumn<SlotMap>("slotValues");

    QTest::newRow("no delays: every slot 1") << DelayList{} << 30 << true << SlotMap{};
    QTest::newRow("0xC8 in slot 1, 0xC9 in slot 3, 0xCF in slot 15")
        << DelayList{{0xC8, 0x1234}, {0xC9, 480}, {0xCF, 500}} << 1800 << true
        << SlotMap{{1, 0x1234}, {3, 480}, {15, 500}};
    QTest::newRow("0 and negative stored as 1")
        << DelayList{{0xCA, 0}, {0xCB, -20}} << 60 << false << SlotMap{{5, 1}, {7, 1}};
    QTest::newRow("above 65535 clamped, not wrapped")
        << DelayList{{0xCC, 70000}, {0xCD, 65536}} << 60 << true << SlotMap{{9, 65535}, {11, 65535}};
    QTest::newRow("0xC7 and 0xD0 have no slot")
        << DelayList{{0xC7, 900}, {0xD0, 901}, {0x00, 902}} << 65535 << false << SlotMap{};
}

void TestDeviceImage::parameterBlock()
{
    QFETCH(DelayList, delays);
    QFETCH(int, timeout);
    QFETCH(bool, obey);
    QFETCH(SlotMap, slotValues);

    ElemModel model;
    for (const auto &d : delays) {
        auto *delay = new ElemDelay;
        delay->setI2cAddr(uint8_t(d.first));
        delay->setDelaySamples(SavedSlot, d.second);
        QVERIFY(model.addElem(delay));
    }
    model.system()->setAutoTimeoutSeconds(SavedSlot, uint16_t(timeout));
    model.system()->setObeyVolumePot(SavedSlot, obey);

    const QByteArray block = DeviceImage::parameterBlock(model);
    QCOMPARE(block.size(), 64);
    for (int slot = 0; slot < 16; ++slot)
        QCOMPARE(int(le16(block, 2 * slot)), slotValues.value(slot, 1));
    QCOMPARE(int(le16(block, 32)), timeout);
    QCOMPARE(int(block.at(34)), obey ? 1 : 0);
    QCOMPARE(block.mid(35, 27), QByteArray(27, char(0xFF)));
    // The checksum word is the one's complement of the byte sum: together 0xFFFF.
    int sum = 0;
    for (int i = 0; i < 62; ++i)
        sum += quint8(block.at(i));
    QCOMPARE((sum + le16(block, 62)) & 0xFFFF, 0xFFFF);
}

void TestDeviceImage::parameterSlot_data()
{
    QTest::addColumn<int>("i2cAddr");
    QTest::addColumn<int>("slot");
    QTest::newRow("0xC8") << 0xC8 << 1;
    QTest::newRow("0xCB") << 0xCB << 7;
    QTest::newRow("0xCF") << 0xCF << 15;
    QTest::newRow("0xC7") << 0xC7 << -1;
    QTest::newRow("0xD0") << 0xD0 << -1;
    QTest::newRow("0x00") << 0x00 << -1;
    QTest::newRow("0xFF") << 0xFF << -1;
}

void TestDeviceImage::parameterSlot()
{
    QFETCH(int, i2cAddr);
    QFETCH(int, slot);
    QCOMPARE(DeviceImage::parameterSlot(uint8_t(i2cAddr)), slot);
}

void TestDeviceImage::storedDesignRoundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char *model : {"unassigned", "kx20", "kx30", "tolmar7"}) {
        auto design = DesignLoader::loadDesign(builtIn(model)).model;
        QTest::newRow(model) << (design ? design->toXmlBytes() : QByteArray());
    }
    QTest::newRow("empty text") << QByteArray();
}

// Length word, then qCompress output: its own big-endian size header and a zlib stream.
void TestDeviceImage::storedDesignRoundTrip()
{
    QFETCH(QByteArray, text);
    const QByteArray stored = DeviceImage::storedDesign(text);
    QCOMPARE(DeviceImage::lengthWord(stored), quint32(stored.size() - 4));
    QVERIFY(DeviceImage::lengthWord(stored) <= DeviceImage::MaxStoredLength);
    QCOMPARE(DeviceImage::lengthWord(stored.mid(4)), quint32(text.size()));
    if (!text.isEmpty())
        QCOMPARE(quint8(stored.at(8)), quint8(0x78)); // zlib header
    QByteArray back("sentinel");
    QVERIFY(DeviceImage::uncompressDesign(stored.mid(4), &back));
    QCOMPARE(back, text);
}

void TestDeviceImage::unpackRefuses_data()
{
    QTest::addColumn<QByteArray>("compressed");

    const QByteArray text = sampleText(5000);
    const QByteArray packed = qCompress(text);
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("3 bytes") << hex("00 00 00");
    QTest::newRow("header only, claiming text") << hex("00 00 13 88");
    QTest::newRow("header claims above 1 MiB") << withHeader(packed, DeviceImage::MaxDesignTextBytes + 1);
    QTest::newRow("header claims 0xFFFFFFFF") << withHeader(packed, 0xFFFFFFFF);
    QTest::newRow("header claims less than the stream holds") << withHeader(packed, 1000);
    QTest::newRow("header claims more than the stream holds") << withHeader(packed, 6000);
    QTest::newRow("stream cut short") << packed.left(packed.size() - 10);
    QByteArray flipped = packed;
    for (int i = 40; i < 60; ++i)
        flipped[i] = char(~flipped.at(i));
    QTest::newRow("stream corrupted") << flipped;
    QTest::newRow("not a zlib stream") << be32(5000) + sampleText(200);
    // 16 MiB of zeros pack into about 16 kB, which fits the stored design's
    // 0x4000 bytes: the header within the limit must not let it unpack.
    QTest::newRow("16 MiB bomb claiming 1 MiB")
        << withHeader(qCompress(QByteArray(16 * 1024 * 1024, '\0'), 9), DeviceImage::MaxDesignTextBytes);
}

void TestDeviceImage::unpackRefuses()
{
    QFETCH(QByteArray, compressed);
    QByteArray text("untouched");
    QVERIFY(!DeviceImage::uncompressDesign(compressed, &text));
    QCOMPARE(text, QByteArray("untouched"));
}

// The design text ends at its first NUL byte.
void TestDeviceImage::unpackCutsAtNul()
{
    QByteArray text;
    QVERIFY(DeviceImage::uncompressDesign(qCompress(QByteArray("<project/>\0\x01garbage", 19)), &text));
    QCOMPARE(text, QByteArray("<project/>"));
}

void TestDeviceImage::changedChunks_data()
{
    QTest::addColumn<QByteArray>("present");
    QTest::addColumn<QByteArray>("wanted");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("offsets"); // of the chunks that differ
    QTest::addColumn<QList<int>>("runs");    // offset, length of each joined run

    const QByteArray block = pattern(100, 1);
    QByteArray oneByte = block;
    oneByte[40] = char(oneByte.at(40) + 1);
    QByteArray twoApart = block;
    twoApart[0] = char(~twoApart.at(0));
    twoApart[99] = char(~twoApart.at(99));
    QTest::newRow("equal") << block << block << 0x8000 << QList<int>() << QList<int>();
    QTest::newRow("one byte") << oneByte << block << 0x8000 << QList<int>{32} << QList<int>{32, 32};
    QTest::newRow("first and last, not joined")
        << twoApart << block << 0xA000 << QList<int>{0, 96} << QList<int>{0, 32, 96, 4};
    QTest::newRow("nothing known: all, one run")
        << QByteArray() << block << 0x8000 << QList<int>{0, 32, 64, 96} << QList<int>{0, 100};
    QTest::newRow("known up to the middle of a chunk")
        << block.left(50) << block << 0x8000 << QList<int>{32, 64, 96} << QList<int>{32, 68};
    // Cut where the EEPROM write cuts: at the 32-byte boundaries of the address.
    QTest::newRow("unaligned start") << oneByte << block << 0x8010 << QList<int>{16} << QList<int>{16, 32};
}

void TestDeviceImage::changedChunks()
{
    QFETCH(QByteArray, present);
    QFETCH(QByteArray, wanted);
    QFETCH(int, start);
    QFETCH(QList<int>, offsets);
    QFETCH(QList<int>, runs);
    const QVector<SmbusTransport::Span> changed = DeviceImage::changedChunks(present, wanted, quint16(start));
    QList<int> got;
    for (const SmbusTransport::Span &chunk : changed) {
        got << chunk.offset;
        QVERIFY(chunk.length >= 1 && chunk.length <= 32);
        QVERIFY((start + chunk.offset) / 32 == (start + chunk.offset + chunk.length - 1) / 32);
    }
    QCOMPARE(got, offsets);
    QList<int> joined;
    for (const SmbusTransport::Span &run : DeviceImage::joinedRuns(changed))
        joined << run.offset << run.length;
    QCOMPARE(joined, runs);
}

void TestDeviceImage::firstDifference_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("at");
    QTest::newRow("equal") << QByteArray("abc") << QByteArray("abc") << -1;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << -1;
    QTest::newRow("first byte") << QByteArray("xbc") << QByteArray("abc") << 0;
    QTest::newRow("last byte") << QByteArray("abx") << QByteArray("abc") << 2;
    QTest::newRow("shorter") << QByteArray("ab") << QByteArray("abc") << 2;
    QTest::newRow("longer") << QByteArray("abcd") << QByteArray("abc") << 3;
}

void TestDeviceImage::firstDifference()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, at);
    QCOMPARE(DeviceImage::firstDifference(a, b), at);
}

QTEST_GUILESS_MAIN(TestDeviceImage)
#include "tst_deviceimage.moc"
