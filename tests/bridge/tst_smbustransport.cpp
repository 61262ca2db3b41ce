// SmbusTransport against the simulated bridge and amplifier: what reaches the
// bus (the transcript), how blocks are cut into frames, what ends a block,
// reads, the firmware query, and that loss of cable or power ends every
// operation with failure instead of a hang.
#include "AmplifierBus.h"
#include "HidBackend.h"
#include "SimBridge.h"
#include "SimHidBackend.h"
#include "SmbusTransport.h"
#include "TestBytes.h"

#include <QtTest>

#include <memory>

namespace {

using Fault = SimBridge::Fault;

// The writes of a transcript that reached the given target.
QList<QByteArray> writesTo(const QList<SimTransfer> &transcript, quint8 address)
{
    QList<QByteArray> frames;
    for (const SimTransfer &t : transcript) {
        if (t.kind == SimTransfer::Kind::Write && t.address == address)
            frames.append(t.bytes);
    }
    return frames;
}

int countReports(const QList<QByteArray> &reports, char id)
{
    int n = 0;
    for (const QByteArray &r : reports)
        n += r.startsWith(id) ? 1 : 0;
    return n;
}

// (frame address, data bytes in the frame) pairs of EEPROM chunks.
using ChunkList = QList<QPair<int, int>>;

enum Operation { ControllerBlock, EepromBlock, ReadEeprom, WriteFrame, FirmwareQuery };

} // namespace

Q_DECLARE_METATYPE(ChunkList)
Q_DECLARE_METATYPE(Fault)

class TestSmbusTransport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writeFrameLengths_data();
    void writeFrameLengths();
    void controllerBlockChunks_data();
    void controllerBlockChunks();
    void eepromBlockChunks_data();
    void eepromBlockChunks();
    void selectedEepromChunks_data();
    void selectedEepromChunks();
    void failedChunkEndsBlock_data();
    void failedChunkEndsBlock();
    void writeCycleNeedsRetries_data();
    void writeCycleNeedsRetries();
    void sequentialEepromReads_data();
    void sequentialEepromReads();
    void writtenBlockReadsBack();
    void shortReadFails_data();
    void shortReadFails();
    void firmwareVersion_data();
    void firmwareVersion();
    void lossMidOperationFails_data();
    void lossMidOperationFails();
    void waitTransferIsBounded_data();
    void waitTransferIsBounded();
    void powerLatch_data();
    void powerLatch();
    void identityStrings();

private:
    std::shared_ptr<SimBridge> m_bridge;
    std::unique_ptr<SmbusTransport> m_transport;
};

void TestSmbusTransport::init()
{
    m_bridge = std::make_shared<SimBridge>(QStringLiteral("KX30 Subwoofer"), QStringLiteral("SN-1001"));
    SimHidBackend::install(m_bridge);
    m_transport = std::make_unique<SmbusTransport>();
    QCOMPARE(SmbusTransport::attachedBridgeCount(), 1);
    QVERIFY(m_transport->open());
    // As a connection leaves it.
    m_transport->configureBridge(SmbusTransport::ConnectRetries);
    m_transport->setResponseTimeout(SmbusTransport::ResponseTimeoutMs);
    m_bridge->clearTranscript();
    m_bridge->clearHostReports();
}

void TestSmbusTransport::cleanup()
{
    m_transport.reset();
    HidBackend::install(nullptr);
    m_bridge.reset();
}

void TestSmbusTransport::writeFrameLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("sent");
    QTest::newRow("1 byte") << 1 << true;
    QTest::newRow("21-byte filter frame") << 21 << true;
    QTest::newRow("35 bytes, the whole buffer") << 35 << true;
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("36 bytes, past the buffer") << 36 << false;
}

void TestSmbusTransport::writeFrameLengths()
{
    QFETCH(int, length);
    QFETCH(bool, sent);
    const QByteArray frame = pattern(length, 1);
    QCOMPARE(m_transport->writeFrame(AmplifierBus::DspAddress, frame), sent);
    QCOMPARE(m_bridge->amplifier().dspFrames(), sent ? QList<QByteArray>{frame} : QList<QByteArray>{});
    QCOMPARE(m_bridge->transcript().size(), sent ? 1 : 0);
}

void TestSmbusTransport::controllerBlockChunks_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<QByteArray>>("headers");

    QTest::newRow("64-byte parameter block: opening + two chunks at A and A+32")
        << 0x1040 << 64
        << QList<QByteArray>{bytes({0x11, 0x10, 0x40}), bytes({0x13, 0x10, 0x40}), bytes({0x13, 0x10, 0x60})};
    QTest::newRow("33 bytes: a one-byte last chunk")
        << 0x1040 << 33
        << QList<QByteArray>{bytes({0x11, 0x10, 0x40}), bytes({0x13, 0x10, 0x40}), bytes({0x13, 0x10, 0x60})};
    QTest::newRow("empty: the opening frame only") << 0x1040 << 0 << QList<QByteArray>{bytes({0x11, 0x10, 0x40})};
    QTest::newRow("address wraps at 16 bits")
        << 0xFFF0 << 40
        << QList<QByteArray>{bytes({0x11, 0xFF, 0xF0}), bytes({0x13, 0xFF, 0xF0}), bytes({0x13, 0x00, 0x10})};
}

void TestSmbusTransport::controllerBlockChunks()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QList<QByteArray>, headers);
    const QByteArray data = pattern(length, 5);

    QVERIFY(m_transport->writeControllerBlock(data, quint16(start)));

    const QList<QByteArray> frames = writesTo(m_bridge->transcript(), AmplifierBus::ControllerAddress);
    QCOMPARE(frames.size(), headers.size());
    QByteArray carried;
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames[i].left(3), headers[i]);
        if (i > 0) {
            // Every chunk but the last is full: 3 header bytes + 32 data bytes.
            QCOMPARE(frames[i].size(), i + 1 < frames.size() ? 35 : 3 + (length - 32 * (i - 1)));
            carried += frames[i].mid(3);
        }
    }
    QCOMPARE(carried, data);
    QCOMPARE(m_bridge->amplifier().controllerMemory(quint16(start), length), data);
    // Block writes leave the bridge at 200 retries.
    QCOMPARE(int(m_bridge->transferRetries()), 200);
}

void TestSmbusTransport::eepromBlockChunks_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<ChunkList>("chunks");

    QTest::newRow("64 bytes: two full frames") << 0x8000 << 64 << ChunkList{{0x8000, 32}, {0x8020, 32}};
    QTest::newRow("70 bytes: a short last frame") << 0xA000 << 70 << ChunkList{{0xA000, 32}, {0xA020, 32}, {0xA040, 6}};
    QTest::newRow("one byte") << 0x8000 << 1 << ChunkList{{0x8000, 1}};
    QTest::newRow("empty: nothing sent") << 0x8000 << 0 << ChunkList{};
    // Cut at 32-byte boundaries, a block never crosses an EEPROM page end,
    // where the part would wrap round and overwrite the page's start.
    QTest::newRow("unaligned start across a page end")
        << 0x807C << 40 << ChunkList{{0x807C, 4}, {0x8080, 32}, {0x80A0, 4}};
    QTest::newRow("up to the last address") << 0xFFE0 << 32 << ChunkList{{0xFFE0, 32}};
}

void TestSmbusTransport::eepromBlockChunks()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(ChunkList, chunks);
    const QByteArray data = pattern(length, 7);

    QVERIFY(m_transport->writeEepromBlock(data, quint16(start)));

    const QList<SimTransfer> &transcript = m_bridge->transcript();
    QCOMPARE(transcript.size(), chunks.size());
    int offset = 0;
    for (int i = 0; i < chunks.size(); ++i) {
        const SimTransfer &t = transcript[i];
        QCOMPARE(int(t.address), int(AmplifierBus::EepromAddress));
        QCOMPARE(t.bytes.left(2), bytes({chunks[i].first >> 8, chunks[i].first & 0xFF}));
        QCOMPARE(t.bytes.mid(2), data.mid(offset, chunks[i].second));
        QVERIFY(t.completed);
        // Every chunk after the first meets the write cycle of the one before
        // and is carried through it by the bridge's retries.
        QCOMPARE(t.attempts, i == 0 ? 1 : SimAmplifier::DefaultWriteCycleAttempts + 1);
        offset += chunks[i].second;
    }
    QCOMPARE(m_bridge->amplifier().eeprom(quint16(start), length), data);
}

void TestSmbusTransport::selectedEepromChunks_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<ChunkList>("chunks"); // offset and length in the data
    QTest::addColumn<bool>("accepted");

    QTest::newRow("the second and the last") << 0x8000 << 100 << ChunkList{{32, 32}, {96, 4}} << true;
    QTest::newRow("the short first one of an unaligned block") << 0x807C << 40 << ChunkList{{0, 4}} << true;
    QTest::newRow("none: nothing sent, not even the configuration") << 0x8000 << 64 << ChunkList{} << true;
    QTest::newRow("across a 32-byte boundary: refused") << 0x8000 << 64 << ChunkList{{16, 32}} << false;
    QTest::newRow("past the data: refused") << 0x8000 << 40 << ChunkList{{32, 32}} << false;
    QTest::newRow("a good chunk before a bad one: nothing sent")
        << 0x8000 << 64 << ChunkList{{0, 32}, {60, 8}} << false;
}

// Only the chunks asked for go out, each as writeEepromBlock sends it; the
// EEPROM elsewhere keeps what it held. A chunk writeEepromBlock would never
// send refuses the whole call before anything is sent.
void TestSmbusTransport::selectedEepromChunks()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(ChunkList, chunks);
    QFETCH(bool, accepted);
    const QByteArray data = pattern(length, 3);
    const QByteArray before = pattern(length, 200);
    m_bridge->amplifier().setEeprom(quint16(start), before);
    QVector<SmbusTransport::Span> spans;
    for (const auto &c : chunks)
        spans.append({c.first, c.second});

    QCOMPARE(m_transport->writeEepromChunks(data, quint16(start), spans), accepted);
    if (!accepted || chunks.isEmpty()) {
        QVERIFY(m_bridge->hostReports().isEmpty());
        QCOMPARE(m_bridge->amplifier().eeprom(quint16(start), length), before);
        return;
    }
    QByteArray expected = before;
    const QList<SimTransfer> &transcript = m_bridge->transcript();
    QCOMPARE(transcript.size(), chunks.size());
    for (int i = 0; i < chunks.size(); ++i) {
        const int address = start + chunks[i].first;
        QCOMPARE(transcript[i].bytes,
                 bytes({address >> 8, address & 0xFF}) + data.mid(chunks[i].first, chunks[i].second));
        expected.replace(chunks[i].first, chunks[i].second, data.mid(chunks[i].first, chunks[i].second));
    }
    QCOMPARE(m_bridge->transferRetries(), SmbusTransport::BlockWriteRetries);
    QCOMPARE(m_bridge->amplifier().eeprom(quint16(start), length), expected);
}

void TestSmbusTransport::failedChunkEndsBlock_data()
{
    QTest::addColumn<bool>("controller");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("failingTransfer");
    QTest::addColumn<int>("faultyTransfers");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("transfers");

    // 128 bytes: the controller gets 1 + 4 frames, the EEPROM 4.
    QTest::newRow("controller, error status on the first chunk") << true << Fault::ErrorStatus << 2 << 0 << false << 2;
    QTest::newRow("controller, error status on the last chunk") << true << Fault::ErrorStatus << 5 << 0 << false << 5;
    QTest::newRow("controller, no acknowledge on the second chunk")
        << true << Fault::NoAcknowledge << 3 << 0 << false << 3;
    QTest::newRow("controller, failed opening frame does not stop the data")
        << true << Fault::ErrorStatus << 1 << 1 << true << 5;
    QTest::newRow("EEPROM, error status on the first chunk") << false << Fault::ErrorStatus << 1 << 0 << false << 1;
    QTest::newRow("EEPROM, error status on the third chunk") << false << Fault::ErrorStatus << 3 << 0 << false << 3;
    QTest::newRow("EEPROM, one chunk in error, the rest would pass")
        << false << Fault::ErrorStatus << 2 << 1 << false << 2;
}

void TestSmbusTransport::failedChunkEndsBlock()
{
    QFETCH(bool, controller);
    QFETCH(Fault, fault);
    QFETCH(int, failingTransfer);
    QFETCH(int, faultyTransfers);
    QFETCH(bool, result);
    QFETCH(int, transfers);

    m_bridge->injectFault(fault, failingTransfer, faultyTransfers);
    const QByteArray data = pattern(128, 3);
    const bool ok = controller ? m_transport->writeControllerBlock(data, 0x1040)
                               : m_transport->writeEepromBlock(data, 0x8000);
    QCOMPARE(ok, result);
    // No later chunk is sent after the failed one.
    QCOMPARE(m_bridge->transcript().size(), transfers);
    if (!result)
        QVERIFY(!m_bridge->transcript().last().completed);
}

void TestSmbusTransport::writeCycleNeedsRetries_data()
{
    QTest::addColumn<int>("retries");
    QTest::addColumn<bool>("secondFrameAcknowledged");
    // The EEPROM refuses 20 address attempts after a page write.
    QTest::newRow("200 retries, as block writes set") << 200 << true;
    QTest::newRow("20 retries, just enough") << 20 << true;
    QTest::newRow("19 retries") << 19 << false;
    QTest::newRow("3 retries, as a connection sets") << 3 << false;
    QTest::newRow("1 retry, as the firmware query sets") << 1 << false;
}

void TestSmbusTransport::writeCycleNeedsRetries()
{
    QFETCH(int, retries);
    QFETCH(bool, secondFrameAcknowledged);
    m_transport->configureBridge(quint16(retries));
    QVERIFY(m_transport->writeFrame(AmplifierBus::EepromAddress, bytes({0x80, 0x00, 0x11, 0x22})));
    QCOMPARE(m_transport->writeFrame(AmplifierBus::EepromAddress, bytes({0x80, 0x02, 0x33})), secondFrameAcknowledged);
    QCOMPARE(m_bridge->transcript().last().attempts, secondFrameAcknowledged ? 21 : retries + 1);
    QCOMPARE(m_bridge->amplifier().eeprom(0x8000, 3),
             secondFrameAcknowledged ? bytes({0x11, 0x22, 0x33}) : bytes({0x11, 0x22, 0xFF}));
}

void TestSmbusTransport::sequentialEepromReads_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("reads");

    QTest::newRow("length word of the stored design") << 0xA000 << 4 << QList<int>{4};
    QTest::newRow("100 bytes: 32-byte reads and a short last read") << 0xA004 << 100 << QList<int>{32, 32, 32, 4};
    QTest::newRow("64 bytes") << 0x8000 << 64 << QList<int>{32, 32};
    QTest::newRow("the last 16 bytes") << 0xFFF0 << 16 << QList<int>{16};
}

void TestSmbusTransport::sequentialEepromReads()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QList<int>, reads);
    const QByteArray stored = pattern(length, 17);
    m_bridge->amplifier().setEeprom(quint16(start), stored);

    QByteArray data;
    QVERIFY(m_transport->readEeprom(quint16(start), length, &data));
    QCOMPARE(data, stored);

    // One address frame, then reads that continue from the EEPROM's pointer.
    const QList<SimTransfer> &transcript = m_bridge->transcript();
    QCOMPARE(transcript.size(), 1 + reads.size());
    QCOMPARE(transcript[0].kind, SimTransfer::Kind::Write);
    QCOMPARE(transcript[0].bytes, bytes({start >> 8, start & 0xFF}));
    for (int i = 0; i < reads.size(); ++i) {
        QCOMPARE(transcript[1 + i].kind, SimTransfer::Kind::Read);
        QCOMPARE(int(transcript[1 + i].address), int(AmplifierBus::EepromAddress));
        QCOMPARE(transcript[1 + i].requestedLength, reads[i]);
    }

    // Reading on without a new address frame continues where the last read stopped.
    const QByteArray after = pattern(8, 99);
    m_bridge->amplifier().setEeprom(quint16(start + length), after);
    QByteArray more;
    QVERIFY(m_transport->readFrom(AmplifierBus::EepromAddress, 8, &more));
    QCOMPARE(more, after);
}

void TestSmbusTransport::writtenBlockReadsBack()
{
    // The address frame of the read meets the write cycle of the last chunk;
    // the 200 retries the block write left configured carry it.
    const QByteArray data = pattern(300, 23);
    QVERIFY(m_transport->writeEepromBlock(data, 0xA000));
    QByteArray back;
    QVERIFY(m_transport->readEeprom(0xA000, data.size(), &back));
    QCOMPARE(back, data);
}

void TestSmbusTransport::shortReadFails_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("1 byte, none delivered") << 1;
    QTest::newRow("4 bytes, 2 delivered") << 4;
    QTest::newRow("32 bytes, 16 delivered") << 32;
}

void TestSmbusTransport::shortReadFails()
{
    QFETCH(int, length);
    m_bridge->amplifier().setEeprom(0xA000, pattern(64, 1));
    QVERIFY(m_transport->setEepromAddress(0xA000));
    m_bridge->injectFault(Fault::ShortRead);
    QByteArray data = "untouched";
    QVERIFY(!m_transport->readFrom(AmplifierBus::EepromAddress, length, &data));
    QCOMPARE(data, QByteArray("untouched"));
    QVERIFY(!m_transport->readEeprom(0xA000, length, &data));
}

void TestSmbusTransport::firmwareVersion_data()
{
    QTest::addColumn<bool>("oldController");
    QTest::addColumn<int>("answer");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<char>("version");
    QTest::addColumn<QList<QByteArray>>("controllerWrites");

    const QList<QByteArray> modern{bytes({0x1C})};
    const QList<QByteArray> old{bytes({0x1C}), bytes({0x10, 0xEE, 0x80})};
    QTest::newRow("newer controller answers C") << false << int('C') << Fault::None << 'C' << modern;
    QTest::newRow("newer controller answers D") << false << int('D') << Fault::None << 'D' << modern;
    QTest::newRow("older controller, 0x5A") << true << 0x5A << Fault::None << 'A' << old;
    QTest::newRow("older controller, 0x07") << true << 0x07 << Fault::None << 'B' << old;
    QTest::newRow("older controller, anything else") << true << 0x43 << Fault::None << '?' << old;
    QTest::newRow("newer controller, reply lost") << false << int('C') << Fault::ShortRead << '?' << modern;
    QTest::newRow("nothing acknowledges") << false << int('C') << Fault::NoAcknowledge << '?'
                                          << QList<QByteArray>{bytes({0x1C}), bytes({0x10, 0xEE, 0x80})};
}

void TestSmbusTransport::firmwareVersion()
{
    QFETCH(bool, oldController);
    QFETCH(int, answer);
    QFETCH(Fault, fault);
    QFETCH(char, version);
    QFETCH(QList<QByteArray>, controllerWrites);

    if (oldController)
        m_bridge->amplifier().setOldController(quint8(answer));
    else
        m_bridge->amplifier().setModernController(char(answer));
    if (fault != Fault::None)
        m_bridge->injectFault(fault);

    QCOMPARE(m_transport->queryFirmwareVersion(), version);
    QCOMPARE(writesTo(m_bridge->transcript(), AmplifierBus::ControllerAddress), controllerWrites);
    // The query leaves the bridge at one retry.
    QCOMPARE(int(m_bridge->transferRetries()), 1);
}

void TestSmbusTransport::lossMidOperationFails_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("atTransfer");

    const QList<QPair<const char *, Fault>> faults{{"unplugged", Fault::Unplug}, {"switched off", Fault::PowerOff}};
    for (const auto &f : faults) {
        QTest::addRow("controller block, %s at the third frame", f.first) << int(ControllerBlock) << f.second << 3;
        QTest::addRow("EEPROM block, %s at the second chunk", f.first) << int(EepromBlock) << f.second << 2;
        QTest::addRow("EEPROM read, %s at the address frame", f.first) << int(ReadEeprom) << f.second << 1;
        QTest::addRow("EEPROM read, %s at the third read", f.first) << int(ReadEeprom) << f.second << 4;
        QTest::addRow("single frame, %s", f.first) << int(WriteFrame) << f.second << 1;
        QTest::addRow("firmware query, %s at the reply", f.first) << int(FirmwareQuery) << f.second << 2;
    }
}

void TestSmbusTransport::lossMidOperationFails()
{
    QFETCH(int, operation);
    QFETCH(Fault, fault);
    QFETCH(int, atTransfer);
    m_bridge->injectFault(fault, atTransfer);

    QByteArray data;
    switch (Operation(operation)) {
    case ControllerBlock:
        QVERIFY(!m_transport->writeControllerBlock(pattern(128, 1), 0x1040));
        break;
    case EepromBlock:
        QVERIFY(!m_transport->writeEepromBlock(pattern(256, 1), 0x8000));
        break;
    case ReadEeprom:
        QVERIFY(!m_transport->readEeprom(0xA000, 128, &data));
        break;
    case WriteFrame:
        QVERIFY(!m_transport->writeFrame(AmplifierBus::DspAddress, bytes({0x20, 0x00, 0x80, 0x00, 0x00})));
        break;
    case FirmwareQuery:
        QCOMPARE(m_transport->queryFirmwareVersion(), '?');
        break;
    }
    // What supervision then finds.
    quint8 latch = 0;
    if (fault == Fault::Unplug) {
        QCOMPARE(SmbusTransport::attachedBridgeCount(), 0);
        QVERIFY(!m_transport->readLatch(&latch));
    } else {
        QVERIFY(m_transport->readLatch(&latch));
        QVERIFY(!SmbusTransport::isPoweredLatch(latch));
    }
    // The transport fails at once from then on, too.
    QVERIFY(!m_transport->writeFrame(AmplifierBus::DspAddress, bytes({0x20, 0x00})));
}

void TestSmbusTransport::waitTransferIsBounded_data()
{
    QTest::addColumn<bool>("unlimitedRetries");
    QTest::newRow("bus held, transfer never completes") << false;
    QTest::newRow("no retry limit, amplifier off") << true;
}

void TestSmbusTransport::waitTransferIsBounded()
{
    QFETCH(bool, unlimitedRetries);
    // Each look at the clock lets 100 ms pass.
    qint64 clock = 0;
    m_transport->setClock([&clock] { return clock += 100; });
    if (unlimitedRetries) {
        m_transport->configureBridge(0);
        m_bridge->amplifier().setPower(SimAmplifier::Power::Off);
    } else {
        m_bridge->injectFault(Fault::HoldBus);
    }
    m_bridge->clearHostReports();

    QVERIFY(!m_transport->writeFrame(AmplifierBus::DspAddress, bytes({0x20, 0x00, 0x00, 0x00, 0x01})));

    const int polls = countReports(m_bridge->hostReports(), 0x15);
    QVERIFY2(polls >= 2, qPrintable(QString::number(polls)));
    QVERIFY2(polls <= SmbusTransport::ResponseTimeoutMs / 100 + 1, qPrintable(QString::number(polls)));
    // The abandoned transfer is cancelled, so the next one goes through.
    QCOMPARE(countReports(m_bridge->hostReports(), 0x17), 1);
    m_bridge->clearFault();
    m_bridge->amplifier().setPower(SimAmplifier::Power::On);
    QVERIFY(m_transport->writeFrame(AmplifierBus::DspAddress, bytes({0x20, 0x00, 0x00, 0x00, 0x02})));
    QCOMPARE(m_bridge->amplifier().dspFrames(), QList<QByteArray>{bytes({0x20, 0x00, 0x00, 0x00, 0x02})});
    m_transport->setClock(nullptr);
}

void TestSmbusTransport::powerLatch_data()
{
    QTest::addColumn<int>("power");
    QTest::addColumn<bool>("powered");
    QTest::newRow("on") << int(SimAmplifier::Power::On) << true;
    QTest::newRow("stand-by") << int(SimAmplifier::Power::Standby) << false;
    QTest::newRow("off") << int(SimAmplifier::Power::Off) << false;
}

void TestSmbusTransport::powerLatch()
{
    QFETCH(int, power);
    QFETCH(bool, powered);
    m_bridge->amplifier().setPower(SimAmplifier::Power(power));
    m_transport->configureGpio();
    m_transport->writeLatch(0x01, 0x01);
    quint8 latch = 0;
    QVERIFY(m_transport->readLatch(&latch));
    QCOMPARE(SmbusTransport::isPoweredLatch(latch), powered);
    QCOMPARE(int(m_bridge->gpioDirection()), 0x01);
    QCOMPARE(int(m_bridge->gpioPushPull()), 0x01);
}

void TestSmbusTransport::identityStrings()
{
    QString product;
    QString serial;
    QVERIFY(m_transport->productString(&product));
    QVERIFY(m_transport->serialString(&serial));
    QCOMPARE(product, QStringLiteral("KX30 Subwoofer"));
    QCOMPARE(serial, QStringLiteral("SN-1001"));
}

QTEST_GUILESS_MAIN(TestSmbusTransport)
#include "tst_smbustransport.moc"
