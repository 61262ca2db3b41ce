// The HidSmbus_* layer against the simulated bridge: the chip's report
// encoding, limits, read-data assembly and the behaviour of a vanished bridge.
#include "AmplifierBus.h"
#include "HidBackend.h"
#include "HidSmbus.h"
#include "SimBridge.h"
#include "SimHidBackend.h"
#include "TestBytes.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

class TestHidSmbus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void smbusConfigIsBigEndian_data();
    void smbusConfigIsBigEndian();
    void outOfRangeCallsSendNothing_data();
    void outOfRangeCallsSendNothing();
    void transferRequestEncoding_data();
    void transferRequestEncoding();
    void gpioAndLatch_data();
    void gpioAndLatch();
    void readDataAssembly_data();
    void readDataAssembly();
    void statusResponseDecoding();
    void stringsAsAscii_data();
    void stringsAsAscii();
    void countAndOpenByIndex();
    void listAndOpenBySerial_data();
    void listAndOpenBySerial();
    void unpluggedBridgeFailsEveryCall();
    void closedHandleIsRejected();
    void udevRuleNamesTheBridge();

private:
    std::shared_ptr<SimBridge> m_bridge;
    std::shared_ptr<SimHidBackend> m_backend;
    HidSmbusHandle m_handle = nullptr;
};

void TestHidSmbus::init()
{
    m_bridge = std::make_shared<SimBridge>(QStringLiteral("KX30 Subwoofer"), QStringLiteral("0057463B"));
    m_backend = SimHidBackend::install(m_bridge);
    m_handle = nullptr;
    QCOMPARE(HidSmbus_Open(&m_handle, 0, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusOk));
    QVERIFY(m_handle);
    m_bridge->clearHostReports();
}

void TestHidSmbus::cleanup()
{
    if (m_handle)
        HidSmbus_Close(m_handle);
    m_handle = nullptr;
    HidBackend::install(nullptr);
    m_backend.reset();
    m_bridge.reset();
}

void TestHidSmbus::smbusConfigIsBigEndian_data()
{
    QTest::addColumn<quint32>("bitRate");
    QTest::addColumn<int>("ownAddress");
    QTest::addColumn<bool>("autoRead");
    QTest::addColumn<int>("writeTimeout");
    QTest::addColumn<int>("readTimeout");
    QTest::addColumn<bool>("sclLow");
    QTest::addColumn<int>("retries");
    QTest::addColumn<QByteArray>("report");

    QTest::newRow("connect: 100 kHz, 3 retries")
        << quint32(100000) << 0x02 << true << 0 << 0 << false << 3
        << bytes({0x06, 0x00, 0x01, 0x86, 0xA0, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03});
    QTest::newRow("block writes: 200 retries")
        << quint32(100000) << 0x02 << true << 0 << 0 << false << 200
        << bytes({0x06, 0x00, 0x01, 0x86, 0xA0, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8});
    QTest::newRow("every field at its upper limit")
        << quint32(400000) << 0xFE << false << 1000 << 999 << true << 1000
        << bytes({0x06, 0x00, 0x06, 0x1A, 0x80, 0xFE, 0x00, 0x03, 0xE8, 0x03, 0xE7, 0x01, 0x03, 0xE8});
}

void TestHidSmbus::smbusConfigIsBigEndian()
{
    QFETCH(quint32, bitRate);
    QFETCH(int, ownAddress);
    QFETCH(bool, autoRead);
    QFETCH(int, writeTimeout);
    QFETCH(int, readTimeout);
    QFETCH(bool, sclLow);
    QFETCH(int, retries);
    QFETCH(QByteArray, report);

    QCOMPARE(HidSmbus_SetSmbusConfig(m_handle, bitRate, quint8(ownAddress), autoRead, quint16(writeTimeout),
                                     quint16(readTimeout), sclLow, quint16(retries)),
             int(HidSmbusOk));
    QCOMPARE(m_bridge->hostReports(), QList<QByteArray>{report});
    // The chip decodes what was meant.
    QCOMPARE(m_bridge->bitRate(), bitRate);
    QCOMPARE(int(m_bridge->ownAddress()), ownAddress);
    QCOMPARE(m_bridge->autoReadRespond(), autoRead);
    QCOMPARE(int(m_bridge->writeTimeout()), writeTimeout);
    QCOMPARE(int(m_bridge->readTimeout()), readTimeout);
    QCOMPARE(m_bridge->sclLowTimeout(), sclLow);
    QCOMPARE(int(m_bridge->transferRetries()), retries);
}

void TestHidSmbus::outOfRangeCallsSendNothing_data()
{
    QTest::addColumn<int>("call");
    QTest::newRow("write of 0 bytes") << 0;
    QTest::newRow("write of 62 bytes") << 1;
    QTest::newRow("write to an odd (7-bit) address") << 2;
    QTest::newRow("read of 0 bytes") << 3;
    QTest::newRow("read of 513 bytes") << 4;
    QTest::newRow("bit rate above 400 kHz") << 5;
    QTest::newRow("1001 retries") << 6;
    QTest::newRow("write time-out above 1000 ms") << 7;
    QTest::newRow("odd own address") << 8;
    QTest::newRow("read response into an empty buffer") << 9;
}

void TestHidSmbus::outOfRangeCallsSendNothing()
{
    QFETCH(int, call);
    const QByteArray data(62, char(0x55));
    const auto *p = reinterpret_cast<const quint8 *>(data.constData());
    quint8 buffer[4];
    quint8 status = 0;
    int got = 0;
    int result = -1;
    switch (call) {
    case 0:
        result = HidSmbus_WriteRequest(m_handle, AmplifierBus::DspAddress, p, 0);
        break;
    case 1:
        result = HidSmbus_WriteRequest(m_handle, AmplifierBus::DspAddress, p, 62);
        break;
    case 2:
        result = HidSmbus_WriteRequest(m_handle, 0x69, p, 4);
        break;
    case 3:
        result = HidSmbus_ReadRequest(m_handle, AmplifierBus::EepromAddress, 0);
        break;
    case 4:
        result = HidSmbus_ReadRequest(m_handle, AmplifierBus::EepromAddress, 513);
        break;
    case 5:
        result = HidSmbus_SetSmbusConfig(m_handle, 400001, 0x02, true, 0, 0, false, 3);
        break;
    case 6:
        result = HidSmbus_SetSmbusConfig(m_handle, 100000, 0x02, true, 0, 0, false, 1001);
        break;
    case 7:
        result = HidSmbus_SetSmbusConfig(m_handle, 100000, 0x02, true, 1001, 0, false, 3);
        break;
    case 8:
        result = HidSmbus_SetSmbusConfig(m_handle, 100000, 0x03, true, 0, 0, false, 3);
        break;
    case 9:
        result = HidSmbus_GetReadResponse(m_handle, &status, buffer, 0, &got);
        break;
    }
    QCOMPARE(result, int(HidSmbusInvalidParameter));
    QVERIFY(m_bridge->hostReports().isEmpty());
    QVERIFY(m_bridge->transcript().isEmpty());
}

void TestHidSmbus::transferRequestEncoding_data()
{
    QTest::addColumn<bool>("isRead");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("header");

    QTest::newRow("write 1 byte") << false << 0x68 << 1 << bytes({0x14, 0x68, 0x01});
    QTest::newRow("write 61 bytes to the DSP") << false << 0x68 << 61 << bytes({0x14, 0x68, 0x3D});
    QTest::newRow("read 1 byte") << true << 0xA0 << 1 << bytes({0x10, 0xA0, 0x00, 0x01});
    QTest::newRow("read 512 bytes: length high byte first") << true << 0xA0 << 512 << bytes({0x10, 0xA0, 0x02, 0x00});
}

void TestHidSmbus::transferRequestEncoding()
{
    QFETCH(bool, isRead);
    QFETCH(int, address);
    QFETCH(int, length);
    QFETCH(QByteArray, header);

    const QByteArray data = pattern(length, 3);
    m_bridge->amplifier().setEeprom(0, pattern(512, 9));
    if (isRead) {
        QCOMPARE(HidSmbus_ReadRequest(m_handle, quint8(address), length), int(HidSmbusOk));
        QCOMPARE(m_bridge->hostReports().value(0), header);
    } else {
        QCOMPARE(HidSmbus_WriteRequest(m_handle, quint8(address), reinterpret_cast<const quint8 *>(data.constData()),
                                       length),
                 int(HidSmbusOk));
        QCOMPARE(m_bridge->hostReports().value(0), header + data);
    }
    QCOMPARE(m_bridge->transcript().size(), 1);
    const SimTransfer t = m_bridge->transcript().first();
    QCOMPARE(int(t.address), address);
    if (isRead) {
        QCOMPARE(t.requestedLength, length);
        QCOMPARE(t.bytes, pattern(512, 9).left(length));
    } else {
        QCOMPARE(t.bytes, data);
    }
    QVERIFY(t.completed);
}

void TestHidSmbus::gpioAndLatch_data()
{
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("latch");
    // GPIO0 is an output driven high; the power bits are inputs.
    QTest::newRow("amplifier on") << int(SimAmplifier::Power::On) << 0x31;
    QTest::newRow("amplifier in stand-by") << int(SimAmplifier::Power::Standby) << 0x11;
    QTest::newRow("amplifier off") << int(SimAmplifier::Power::Off) << 0x01;
}

void TestHidSmbus::gpioAndLatch()
{
    QFETCH(int, power);
    QFETCH(int, latch);
    m_bridge->amplifier().setPower(SimAmplifier::Power(power));

    QCOMPARE(HidSmbus_SetGpioConfig(m_handle, 0x01, 0x01, 0x00, 0x00), int(HidSmbusOk));
    QCOMPARE(HidSmbus_WriteLatch(m_handle, 0x01, 0x01), int(HidSmbusOk));
    QCOMPARE(m_bridge->hostReports(),
             (QList<QByteArray>{bytes({0x02, 0x01, 0x01, 0x00, 0x00}), bytes({0x04, 0x01, 0x01})}));
    quint8 value = 0;
    QCOMPARE(HidSmbus_ReadLatch(m_handle, &value), int(HidSmbusOk));
    QCOMPARE(int(value), latch);
}

void TestHidSmbus::readDataAssembly_data()
{
    QTest::addColumn<bool>("autoRead");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("bufferSize");

    // With auto read respond the data reports arrive before the status answer
    // and must be kept for the read response.
    QTest::newRow("auto read, 150 bytes in three reports") << true << 150 << 512;
    QTest::newRow("auto read, one byte") << true << 1 << 64;
    QTest::newRow("auto read, buffer smaller than a report") << true << 100 << 40;
    QTest::newRow("force send, 150 bytes") << false << 150 << 512;
    QTest::newRow("force send, buffer smaller than a report") << false << 70 << 25;
}

void TestHidSmbus::readDataAssembly()
{
    QFETCH(bool, autoRead);
    QFETCH(int, length);
    QFETCH(int, bufferSize);

    const QByteArray stored = pattern(length, 11);
    m_bridge->amplifier().setEeprom(0x1234, stored);
    QCOMPARE(HidSmbus_SetSmbusConfig(m_handle, 100000, 0x02, autoRead, 0, 0, false, 3), int(HidSmbusOk));
    const quint8 address[2] = {0x12, 0x34};
    QCOMPARE(HidSmbus_WriteRequest(m_handle, AmplifierBus::EepromAddress, address, 2), int(HidSmbusOk));
    quint8 status = 0;
    quint8 detail = 0;
    quint16 retries = 0;
    quint16 count = 0;
    do {
        QCOMPARE(HidSmbus_TransferStatusRequest(m_handle), int(HidSmbusOk));
        QCOMPARE(HidSmbus_GetTransferStatusResponse(m_handle, &status, &detail, &retries, &count), int(HidSmbusOk));
    } while (status == HidSmbusBusy);
    QCOMPARE(int(status), int(HidSmbusComplete));

    QCOMPARE(HidSmbus_ReadRequest(m_handle, AmplifierBus::EepromAddress, length), int(HidSmbusOk));
    int polls = 0;
    do {
        QCOMPARE(HidSmbus_TransferStatusRequest(m_handle), int(HidSmbusOk));
        QCOMPARE(HidSmbus_GetTransferStatusResponse(m_handle, &status, &detail, &retries, &count), int(HidSmbusOk));
        ++polls;
    } while (status == HidSmbusBusy);
    QCOMPARE(int(status), int(HidSmbusComplete));
    QCOMPARE(int(detail), int(HidSmbusSucceeded));
    QCOMPARE(int(count), length);
    QVERIFY(polls >= 2); // the simulated transfer is busy for one poll

    QByteArray assembled;
    QByteArray buffer(bufferSize + 8, char(0x7E));
    for (int calls = 0; assembled.size() < length && calls < 50; ++calls) {
        int got = -1;
        QCOMPARE(
            HidSmbus_GetReadResponse(m_handle, &status, reinterpret_cast<quint8 *>(buffer.data()), bufferSize, &got),
            int(HidSmbusOk));
        QVERIFY(got >= 0 && got <= bufferSize);
        // Nothing is written past the buffer size handed in.
        QCOMPARE(buffer.mid(bufferSize), QByteArray(8, char(0x7E)));
        assembled += buffer.left(got);
        QCOMPARE(int(status), assembled.size() < length ? int(HidSmbusBusy) : int(HidSmbusComplete));
    }
    QCOMPARE(assembled, stored);

    bool forceSent = false;
    for (const QByteArray &r : m_bridge->hostReports())
        forceSent = forceSent || r.startsWith(char(0x12));
    QCOMPARE(forceSent, !autoRead);

    // Nothing more is pending: a further call times out instead of inventing data.
    int got = 0;
    QCOMPARE(HidSmbus_GetReadResponse(m_handle, &status, reinterpret_cast<quint8 *>(buffer.data()), bufferSize, &got),
             int(HidSmbusReadTimedOut));
}

void TestHidSmbus::statusResponseDecoding()
{
    // A NACKing target: the bridge gives up after its retries and reports them.
    QCOMPARE(HidSmbus_SetSmbusConfig(m_handle, 100000, 0x02, true, 0, 0, false, 300), int(HidSmbusOk));
    m_bridge->injectFault(SimBridge::Fault::NoAcknowledge);
    const quint8 frame[1] = {0x1C};
    QCOMPARE(HidSmbus_WriteRequest(m_handle, AmplifierBus::ControllerAddress, frame, 1), int(HidSmbusOk));
    quint8 status = 0;
    quint8 detail = 0xFF;
    quint16 retries = 0;
    quint16 count = 0;
    do {
        QCOMPARE(HidSmbus_TransferStatusRequest(m_handle), int(HidSmbusOk));
        QCOMPARE(HidSmbus_GetTransferStatusResponse(m_handle, &status, &detail, &retries, &count), int(HidSmbusOk));
    } while (status == HidSmbusBusy);
    QCOMPARE(int(status), int(HidSmbusError));
    QCOMPARE(int(detail), int(HidSmbusTimeoutAddressNacked));
    QCOMPARE(int(retries), 300); // more than one byte: high byte first
    QCOMPARE(m_bridge->transcript().value(0).attempts, 301);

    // Once read out, the chip is idle.
    QCOMPARE(HidSmbus_TransferStatusRequest(m_handle), int(HidSmbusOk));
    QCOMPARE(HidSmbus_GetTransferStatusResponse(m_handle, &status, &detail, &retries, &count), int(HidSmbusOk));
    QCOMPARE(int(status), int(HidSmbusIdle));

    // No status request, no answer: the wait ends with a time-out.
    QCOMPARE(HidSmbus_GetTransferStatusResponse(m_handle, &status, &detail, &retries, &count),
             int(HidSmbusReadTimedOut));
}

void TestHidSmbus::stringsAsAscii_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QByteArray>("productAscii");
    QTest::addColumn<QByteArray>("serialAscii");

    QTest::newRow("plain") << QStringLiteral("KX20 Sub") << QStringLiteral("bejadzfx-KX30xyz") << 64
                           << QByteArray("KX20 Sub") << QByteArray("bejadzfx-KX30xyz");
    QTest::newRow("non-ASCII becomes ?") << QStringLiteral("Tolmar7 \u00dcber") << QStringLiteral("\u20ac1") << 64
                                         << QByteArray("Tolmar7 ?ber") << QByteArray("?1");
    QTest::newRow("cut to the buffer") << QStringLiteral("KX30 Subwoofer") << QStringLiteral("0057463B") << 4
                                       << QByteArray("KX30") << QByteArray("0057");
    QTest::newRow("empty") << QString() << QString() << 8 << QByteArray() << QByteArray();
}

void TestHidSmbus::stringsAsAscii()
{
    QFETCH(QString, product);
    QFETCH(QString, serial);
    QFETCH(int, bufferSize);
    QFETCH(QByteArray, productAscii);
    QFETCH(QByteArray, serialAscii);
    m_bridge->setProductString(product);
    m_bridge->setSerialString(serial);

    QByteArray buffer(bufferSize + 4, char(0x7E));
    int length = -1;
    QCOMPARE(HidSmbus_GetProductString(m_handle, buffer.data(), bufferSize, &length), int(HidSmbusOk));
    QCOMPARE(buffer.left(length), productAscii);
    QCOMPARE(buffer.mid(bufferSize), QByteArray(4, char(0x7E)));
    length = -1;
    QCOMPARE(HidSmbus_GetSerialString(m_handle, buffer.data(), bufferSize, &length), int(HidSmbusOk));
    QCOMPARE(buffer.left(length), serialAscii);
    QCOMPARE(buffer.mid(bufferSize), QByteArray(4, char(0x7E)));
}

void TestHidSmbus::countAndOpenByIndex()
{
    quint32 count = 99;
    QCOMPARE(HidSmbus_GetNumDevices(&count, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusOk));
    QCOMPARE(count, 1u);
    QCOMPARE(HidSmbus_GetNumDevices(&count, AmplifierBus::VendorId, 0xEA90), int(HidSmbusOk));
    QCOMPARE(count, 0u);

    m_backend->setAttachedCount(2);
    QCOMPARE(HidSmbus_GetNumDevices(&count, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusOk));
    QCOMPARE(count, 2u);
    HidSmbusHandle second = nullptr;
    QCOMPARE(HidSmbus_Open(&second, 1, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusOk));
    QCOMPARE(HidSmbus_Close(second), int(HidSmbusOk));
    HidSmbusHandle third = nullptr;
    QCOMPARE(HidSmbus_Open(&third, 2, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusDeviceNotFound));
    QVERIFY(!third);
}

void TestHidSmbus::listAndOpenBySerial_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("product"); // of the bridge opened

    QTest::newRow("first") << "SN-A" << int(HidSmbusOk) << "KX20 Left";
    QTest::newRow("second") << "SN-B" << int(HidSmbusOk) << "KX30 Right";
    QTest::newRow("non-ASCII serial, asked for as listed") << "SN-?" << int(HidSmbusOk) << "Tolmar7";
    QTest::newRow("unplugged") << "SN-GONE" << int(HidSmbusDeviceNotFound) << QString();
    QTest::newRow("never attached") << "SN-C" << int(HidSmbusDeviceNotFound) << QString();
    QTest::newRow("a prefix is not the serial") << "SN" << int(HidSmbusDeviceNotFound) << QString();
    QTest::newRow("case counts") << "sn-a" << int(HidSmbusDeviceNotFound) << QString();
}

// Several bridges with their strings, in order, without opening any; the
// one opened by serial is the one with that serial, whatever its index.
void TestHidSmbus::listAndOpenBySerial()
{
    QFETCH(QString, serial);
    QFETCH(int, result);
    QFETCH(QString, product);
    const QList<std::shared_ptr<SimBridge>> bridges = {
        std::make_shared<SimBridge>(QStringLiteral("KX20 Left"), QStringLiteral("SN-A")),
        std::make_shared<SimBridge>(QStringLiteral("Old One"), QStringLiteral("SN-GONE")),
        std::make_shared<SimBridge>(QStringLiteral("KX30 Right"), QStringLiteral("SN-B")),
        std::make_shared<SimBridge>(QStringLiteral("Tolmar7"), QStringLiteral("SN-\u00e9")),
    };
    bridges.at(1)->unplug();
    SimHidBackend::install(bridges);

    QList<HidSmbusDeviceInfo> list;
    QCOMPARE(HidSmbus_ListDevices(&list, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusOk));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).productString, QStringLiteral("KX20 Left"));
    QCOMPARE(list.at(0).serialString, QStringLiteral("SN-A"));
    QCOMPARE(list.at(1).serialString, QStringLiteral("SN-B"));
    QCOMPARE(list.at(2).serialString, QStringLiteral("SN-?"));
    QCOMPARE(HidSmbus_ListDevices(&list, AmplifierBus::VendorId, 0xEA90), int(HidSmbusOk));
    QVERIFY(list.isEmpty());
    for (const auto &bridge : bridges)
        QVERIFY(bridge->hostReports().isEmpty());

    HidSmbusHandle handle = nullptr;
    QCOMPARE(HidSmbus_OpenBySerial(&handle, serial, AmplifierBus::VendorId, AmplifierBus::ProductId), result);
    if (result != HidSmbusOk) {
        QVERIFY(!handle);
        return;
    }
    QVERIFY(handle);
    QByteArray buffer(64, '\0');
    int length = 0;
    QCOMPARE(HidSmbus_GetProductString(handle, buffer.data(), int(buffer.size()), &length), int(HidSmbusOk));
    QCOMPARE(QString::fromLatin1(buffer.left(length)), product);
    QCOMPARE(HidSmbus_Close(handle), int(HidSmbusOk));
}

void TestHidSmbus::unpluggedBridgeFailsEveryCall()
{
    m_bridge->unplug();
    const quint8 frame[2] = {0x00, 0x00};
    quint8 status = 0;
    quint8 detail = 0;
    quint16 retries = 0;
    quint16 count = 0;
    quint8 latch = 0;
    quint8 buffer[64];
    char text[64];
    int length = 0;
    QCOMPARE(HidSmbus_SetSmbusConfig(m_handle, 100000, 0x02, true, 0, 0, false, 3), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_SetGpioConfig(m_handle, 0x01, 0x01, 0, 0), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_WriteLatch(m_handle, 0x01, 0x01), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_ReadLatch(m_handle, &latch), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_GetProductString(m_handle, text, sizeof text, &length), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_GetSerialString(m_handle, text, sizeof text, &length), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_WriteRequest(m_handle, AmplifierBus::EepromAddress, frame, 2), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_ReadRequest(m_handle, AmplifierBus::EepromAddress, 4), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_TransferStatusRequest(m_handle), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_GetTransferStatusResponse(m_handle, &status, &detail, &retries, &count),
             int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_GetReadResponse(m_handle, &status, buffer, sizeof buffer, &length), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_CancelTransfer(m_handle), int(HidSmbusDeviceIoFailed));

    quint32 attached = 9;
    QCOMPARE(HidSmbus_GetNumDevices(&attached, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusOk));
    QCOMPARE(attached, 0u);
    HidSmbusHandle other = nullptr;
    QCOMPARE(HidSmbus_Open(&other, 0, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusDeviceNotFound));

    // Plugged in again, the old handle stays dead; a new one works.
    m_bridge->plugIn();
    QCOMPARE(HidSmbus_ReadLatch(m_handle, &latch), int(HidSmbusDeviceIoFailed));
    QCOMPARE(HidSmbus_Open(&other, 0, AmplifierBus::VendorId, AmplifierBus::ProductId), int(HidSmbusOk));
    QCOMPARE(HidSmbus_ReadLatch(other, &latch), int(HidSmbusOk));
    QCOMPARE(HidSmbus_Close(other), int(HidSmbusOk));
    QCOMPARE(HidSmbus_Close(m_handle), int(HidSmbusOk));
    m_handle = nullptr;
}

void TestHidSmbus::closedHandleIsRejected()
{
    HidSmbusHandle closed = m_handle;
    QCOMPARE(HidSmbus_Close(m_handle), int(HidSmbusOk));
    m_handle = nullptr;
    quint8 latch = 0;
    QCOMPARE(HidSmbus_ReadLatch(closed, &latch), int(HidSmbusInvalidHandle));
    QCOMPARE(HidSmbus_Close(closed), int(HidSmbusInvalidHandle));
    QCOMPARE(HidSmbus_TransferStatusRequest(nullptr), int(HidSmbusInvalidHandle));
}

// The packaged udev rule is plain text: it must name the ids the program
// opens, or the user at the seat gets no access to the bridge.
void TestHidSmbus::udevRuleNamesTheBridge()
{
    QFile rule(QStringLiteral(TAMSU_UDEV_RULE));
    QVERIFY2(rule.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(rule.fileName()));
    const QString text = QString::fromLatin1(rule.readAll());
    const QRegularExpression ids(
        QStringLiteral("ATTRS\\{idVendor\\}==\"([0-9a-f]{4})\", ATTRS\\{idProduct\\}==\"([0-9a-f]{4})\""));
    const QRegularExpressionMatch match = ids.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QCOMPARE(match.captured(1).toUShort(nullptr, 16), AmplifierBus::VendorId);
    QCOMPARE(match.captured(2).toUShort(nullptr, 16), AmplifierBus::ProductId);
    QCOMPARE(text.count(QStringLiteral("idVendor")), 1);
}

QTEST_GUILESS_MAIN(TestHidSmbus)
#include "tst_hidsmbus.moc"
