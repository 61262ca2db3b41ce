// The amplifier link against the simulated bridge and amplifier: connect with
// its model recognition and every way it can fail, the bypass selectors, live
// writes and loss, supervision, the save sequence with its checks and block
// writes, and reading the stored design back. What reached the bus is read
// from the simulated bridge's transcript.
#include "AmplifierBus.h"
#include "AmplifierLink.h"
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "DeviceImage.h"
#include "DspEncoding.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemMux2Way.h"
#include "ElemOption.h"
#include "ElemVolumeCtrl.h"
#include "HidBackend.h"
#include "Messages.h"
#include "ProjectReader.h"
#include "SimBridge.h"
#include "SimHidBackend.h"
#include "TestBytes.h"
#include "TrackingBackend.h"

#include <QSet>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using Fault = SimBridge::Fault;
using Status = AmplifierLink::Status;

QString builtIn(const char *model)
{
    return QStringLiteral(":/qrc_resources/tamsu-%1-default-config-1.3.pf3").arg(QLatin1String(model));
}

std::unique_ptr<ElemModel> design(const char *model)
{
    return DesignLoader::loadDesign(builtIn(model)).model;
}

std::unique_ptr<ElemModel> parse(const QByteArray &text)
{
    auto model = std::make_unique<ElemModel>();
    ProjectReader reader;
    return reader.read(text, model.get()) ? std::move(model) : nullptr;
}

// A built-in design as the program writes it (the resources' own layout
// differs in white space here and there).
QByteArray writtenBuiltIn(const char *model)
{
    return design(model)->toXmlBytes();
}

QList<QByteArray> writesTo(const QList<SimTransfer> &transcript, quint8 address)
{
    QList<QByteArray> out;
    for (const SimTransfer &t : transcript) {
        if (t.kind == SimTransfer::Kind::Write && t.address == address)
            out << t.bytes;
    }
    return out;
}

QList<SimTransfer> readsFrom(const QList<SimTransfer> &transcript, quint8 address)
{
    QList<SimTransfer> out;
    for (const SimTransfer &t : transcript) {
        if (t.kind == SimTransfer::Kind::Read && t.address == address)
            out << t;
    }
    return out;
}

// What the EEPROM was asked for: each address frame with the bytes of the
// reads that followed it, in order.
struct EepromRead {
    quint16 address = 0;
    QByteArray bytes;
    bool operator==(const EepromRead &o) const { return address == o.address && bytes == o.bytes; }
};

QList<EepromRead> eepromReads(const QList<SimTransfer> &transcript)
{
    QList<EepromRead> out;
    for (const SimTransfer &t : transcript) {
        if (t.address != AmplifierBus::EepromAddress)
            continue;
        if (t.kind == SimTransfer::Kind::Write && t.bytes.size() == 2)
            out.append({quint16(quint8(t.bytes.at(0)) << 8 | quint8(t.bytes.at(1))), QByteArray()});
        else if (t.kind == SimTransfer::Kind::Read && !out.isEmpty())
            out.last().bytes += t.bytes;
    }
    return out;
}

// The EEPROM writes that carry data (not only an address), whole frames.
QList<QByteArray> eepromDataFrames(const QList<SimTransfer> &transcript)
{
    QList<QByteArray> out;
    for (const QByteArray &frame : writesTo(transcript, AmplifierBus::EepromAddress)) {
        if (frame.size() > 2)
            out << frame;
    }
    return out;
}

// The frames that rewrite every 32-byte chunk in which `now` differs from
// `before` (both at the 32-aligned address), in address order.
QList<QByteArray> framesOfChanges(const QByteArray &before, const QByteArray &now, quint16 address)
{
    QList<QByteArray> out;
    for (int offset = 0; offset < now.size(); offset += 32) {
        const QByteArray chunk = now.mid(offset, 32);
        if (before.mid(offset, chunk.size()) == chunk)
            continue;
        const int at = address + offset;
        out << QByteArray(1, char(at >> 8)) + char(at & 0xFF) + chunk;
    }
    return out;
}

QByteArray be32(quint32 v)
{
    return bytes({int(v >> 24) & 0xFF, int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF});
}

enum ConnectSetup { Unplugged, TwoBridges, OpenFails, Standby, PoweredOff };
enum SupervisionSetup { Healthy, CableOut, GoesToStandby, SwitchedOff };

} // namespace

Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(Fault)

class TestAmplifierLink : public QObject
{
    Q_OBJECT

    std::shared_ptr<SimBridge> m_bridge;
    std::shared_ptr<TrackingBackend> m_backend;
    std::unique_ptr<AmplifierLink> m_link;

    SimAmplifier &amp() { return m_bridge->amplifier(); }
    const QList<SimTransfer> &transcript() const { return m_bridge->transcript(); }
    int openDevices() const { return *m_backend->openNow; }

    // Connects with the given design (the Unassigned default when null) and clears the transcript.
    bool connectLink(const ElemModel *with = nullptr)
    {
        std::unique_ptr<ElemModel> fallback;
        if (!with) {
            fallback = design("unassigned");
            with = fallback.get();
        }
        const AmplifierLink::Result r = m_link->connectToDevice(*with);
        m_bridge->clearTranscript();
        amp().clearDspFrames();
        return r.ok() && m_link->isConnected();
    }

    // The EEPROM as a save leaves it for this text (with a new part around it).
    void storeDesignText(const QByteArray &text) { amp().setEeprom(0xA000, DeviceImage::storedDesign(text)); }

private slots:
    void init();
    void cleanup();

    void connectRecognisesModel_data();
    void connectRecognisesModel();
    void connectSetsUpBridgeAndBypass();
    void firmwareVersion_data();
    void firmwareVersion();
    void bypassSelectorsSkipMissing();
    void connectFailures_data();
    void connectFailures();
    void alreadyConnected();
    void connectFailedTransfers_data();
    void connectFailedTransfers();
    void connectBySerial_data();
    void connectBySerial();
    void unplugEndsOnlyItsOwnLink();

    void liveWrites();
    void liveWriteLossEndsConnection();
    void wholeDesignWrite();
    void supervision_data();
    void supervision();

    void saveWritesImage();
    void saveWritesOnlyWhatDiffers_data();
    void saveWritesOnlyWhatDiffers();
    void saveVerification_data();
    void saveVerification();
    void compareWithStored_data();
    void compareWithStored();
    void saveThenReadBack_data();
    void saveThenReadBack();
    void modelCheck_data();
    void modelCheck();
    void versionConflict();
    void developerModeSkipsChecks();
    void saveBlockWriteFailures_data();
    void saveBlockWriteFailures();
    void saveRefusesImageTooLarge();

    void readRefusesLengthWord_data();
    void readRefusesLengthWord();
    void readsInChunks_data();
    void readsInChunks();
    void readRefusesBadData_data();
    void readRefusesBadData();
    void readFailedTransfers_data();
    void readFailedTransfers();
    void loadFailureClosesLink();
};

void TestAmplifierLink::init()
{
    m_bridge = std::make_shared<SimBridge>(QStringLiteral("KX20 Subwoofer"), QStringLiteral("SN-1001"));
    m_backend = std::make_shared<TrackingBackend>(m_bridge);
    HidBackend::install(m_backend);
    m_link = std::make_unique<AmplifierLink>();
}

void TestAmplifierLink::cleanup()
{
    m_link.reset();
    QCOMPARE(openDevices(), 0);
    HidBackend::install(nullptr);
    m_backend.reset();
    m_bridge.reset();
}

void TestAmplifierLink::connectRecognisesModel_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("productString");
    QTest::addColumn<QString>("resource");

    const QString sn = QStringLiteral("SN-1001");
    QTest::newRow("KX20") << "KX20 Subwoofer" << sn << "KX20"
                          << "KX20 Subwoofer" << builtIn("kx20");
    QTest::newRow("KX30") << "KX30" << sn << "KX30"
                          << "KX30" << builtIn("kx30");
    QTest::newRow("Tolmar7") << "Tolmar7 Sub" << sn << "Tolmar7"
                             << "Tolmar7 Sub" << builtIn("tolmar7");
    QTest::newRow("unknown product") << "Some Amplifier" << sn << "???"
                                     << "Some Amplifier" << builtIn("unassigned");
    QTest::newRow("case-sensitive") << "kx20 sub" << sn << "???"
                                    << "kx20 sub" << builtIn("unassigned");
    QTest::newRow("KX20 before KX30") << "KX30/KX20" << sn << "KX20"
                                      << "KX30/KX20" << builtIn("kx20");
    QTest::newRow("bejadzfx serial, lower case") << "Tolmar7 Sub"
                                                 << "bejadzfx-KX30xyz"
                                                 << "KX30"
                                                 << "KX30xyz" << builtIn("kx30");
    QTest::newRow("HIKHNUCRH serial") << "KX20 Subwoofer"
                                      << "HIKHNUCRH-Tolmar7"
                                      << "Tolmar7"
                                      << "Tolmar7" << builtIn("tolmar7");
    QTest::newRow("HIKHNUCRH serial, mixed case") << "KX20"
                                                  << "HikhnucrH:KX30 b"
                                                  << "KX30"
                                                  << "KX30 b" << builtIn("kx30");
    QTest::newRow("both words: the second wins") << "KX20"
                                                 << "BEJADZFX HIKHNUCRH Tolmar7"
                                                 << "Tolmar7"
                                                 << "IKHNUCRH Tolmar7" << builtIn("tolmar7");
    QTest::newRow("word elsewhere in the serial") << "Tolmar7"
                                                  << "xbejadzfx-KX20"
                                                  << "KX20"
                                                  << "-KX20" << builtIn("kx20");
}

void TestAmplifierLink::connectRecognisesModel()
{
    QFETCH(QString, product);
    QFETCH(QString, serial);
    QFETCH(QString, label);
    QFETCH(QString, productString);
    QFETCH(QString, resource);
    m_bridge->setProductString(product);
    m_bridge->setSerialString(serial);

    auto current = design("unassigned");
    const AmplifierLink::Result r = m_link->connectToDevice(*current);
    QCOMPARE(r.status, Status::Ok);
    QVERIFY(r.messages.isEmpty());
    QVERIFY(!r.linkClosed);
    QVERIFY(m_link->isConnected());
    QCOMPARE(openDevices(), 1);
    QCOMPARE(m_link->modelLabel(), label);
    QCOMPARE(m_link->productString(), productString);
    QCOMPARE(m_link->serialString(), serial);
    QCOMPARE(m_link->modelDefaultPath(), resource);
    QCOMPARE(m_link->modelConfigXml(), DesignConverter::convertFile(resource).text);
    QCOMPARE(m_link->firmwareVersion(), 'C');
}

// The bridge as connect leaves it, then the firmware query and the four
// bypass selectors put to channel 2 whatever their own value.
void TestAmplifierLink::connectSetsUpBridgeAndBypass()
{
    auto current = design("unassigned");
    ElemGroup *muxes = current->mux2ways();
    static_cast<ElemMux2Way *>(muxes->at(muxes->indexOfName(QStringLiteral("SUDBP"))))->setChannel(LiveSlot, 1);
    QVERIFY(m_link->connectToDevice(*current).ok());

    QCOMPARE(m_bridge->bitRate(), quint32(100000));
    QCOMPARE(m_bridge->ownAddress(), quint8(0x02));
    QVERIFY(m_bridge->autoReadRespond());
    QCOMPARE(m_bridge->writeTimeout(), quint16(0));
    QCOMPARE(m_bridge->readTimeout(), quint16(0));
    QVERIFY(!m_bridge->sclLowTimeout());
    QCOMPARE(m_bridge->transferRetries(), quint16(1)); // the firmware query's, kept for live writes
    QCOMPARE(m_bridge->gpioDirection(), quint8(0x01));
    QCOMPARE(m_bridge->gpioPushPull(), quint8(0x01));
    QCOMPARE(m_bridge->gpioSpecial(), quint8(0x00));
    QCOMPARE(m_bridge->gpioClockDivider(), quint8(0x00));
    QCOMPARE(m_bridge->latch() & 0x01, 0x01);

    QCOMPARE(writesTo(transcript(), AmplifierBus::ControllerAddress), QList<QByteArray>{bytes({0x1C})});
    QCOMPARE(readsFrom(transcript(), AmplifierBus::ControllerAddress).size(), 1);
    const QList<QByteArray> expected = {bytes({0x86, 0, 0, 0, 2}), bytes({0x87, 0, 0, 0, 2}), bytes({0x88, 0, 0, 0, 2}),
                                        bytes({0x89, 0, 0, 0, 2})};
    QCOMPARE(amp().dspFrames(), expected);
    QCOMPARE(transcript().size(), 6);
}

void TestAmplifierLink::firmwareVersion_data()
{
    QTest::addColumn<bool>("old");
    QTest::addColumn<int>("answer");
    QTest::addColumn<char>("version");
    QTest::newRow("newer controller, 'D'") << false << int('D') << 'D';
    QTest::newRow("older controller, 0x5A") << true << 0x5A << 'A';
    QTest::newRow("older controller, 0x07") << true << 0x07 << 'B';
    QTest::newRow("older controller, other") << true << 0x33 << '?';
}

void TestAmplifierLink::firmwareVersion()
{
    QFETCH(bool, old);
    QFETCH(int, answer);
    QFETCH(char, version);
    QCOMPARE(m_link->firmwareVersion(), '?');
    if (old)
        amp().setOldController(quint8(answer));
    else
        amp().setModernController(char(answer));
    QVERIFY(connectLink());
    QCOMPARE(m_link->firmwareVersion(), version);
    QCOMPARE(Messages::firmwareVersionText(m_link->firmwareVersion()),
             QStringLiteral("Firmware Version '%1'           ").arg(QLatin1Char(version)));
}

void TestAmplifierLink::bypassSelectorsSkipMissing()
{
    auto current = design("unassigned");
    ElemGroup *muxes = current->mux2ways();
    static_cast<ElemMux2Way *>(muxes->at(muxes->indexOfName(QStringLiteral("LUDBP"))))->setName(QStringLiteral("X"));
    QVERIFY(m_link->connectToDevice(*current).ok());
    const QList<QByteArray> expected = {bytes({0x86, 0, 0, 0, 2}), bytes({0x87, 0, 0, 0, 2}),
                                        bytes({0x89, 0, 0, 0, 2})};
    QCOMPARE(amp().dspFrames(), expected);
    amp().clearDspFrames();
    QCOMPARE(m_link->setBypassSelectors(*current), Status::Ok);
    QCOMPARE(amp().dspFrames(), expected);
}

void TestAmplifierLink::connectFailures_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("opened");

    QTest::newRow("no bridge") << int(Unplugged) << Status::NoBridge
                               << "Could not find subwoofer on USB port. Please attach and try again." << 0;
    QTest::newRow("two bridges: nothing shown") << int(TwoBridges) << Status::SeveralBridges << QString() << 0;
    QTest::newRow("open fails") << int(OpenFails) << Status::OpenFailed
                                << "ERROR! Device detected but connection could not be opened. Try disconnecting / "
                                   "reconnecting and try again."
                                << 0;
    const QString off = QStringLiteral(
        "WARNING: Amplifier is OFF (or in STANDBY). Make sure Amplifier's POWER switch "
        "and POWER MODE switch are both in 'ON' position! Then try again...");
    QTest::newRow("stand-by: bridge closed again") << int(Standby) << Status::AmplifierOff << off << 1;
    QTest::newRow("off: bridge closed again") << int(PoweredOff) << Status::AmplifierOff << off << 1;
}

void TestAmplifierLink::connectFailures()
{
    QFETCH(int, setup);
    QFETCH(Status, status);
    QFETCH(QString, message);
    QFETCH(int, opened);
    switch (setup) {
    case Unplugged:
        m_bridge->unplug();
        break;
    case TwoBridges:
        m_backend->m_sim->setAttachedCount(2);
        break;
    case OpenFails:
        m_backend->failOpen = true;
        break;
    case Standby:
        amp().setPower(SimAmplifier::Power::Standby);
        break;
    case PoweredOff:
        amp().setPower(SimAmplifier::Power::Off);
        break;
    }

    const AmplifierLink::Result r = m_link->connectToDevice(*design("unassigned"));
    QCOMPARE(r.status, status);
    QCOMPARE(r.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!r.linkClosed);
    QVERIFY(!m_link->isConnected());
    QCOMPARE(m_backend->opened, opened);
    QCOMPARE(openDevices(), 0);
    QVERIFY(transcript().isEmpty());
    QCOMPARE(m_link->firmwareVersion(), '?');
    QVERIFY(m_link->modelDefaultPath().isEmpty());
}

void TestAmplifierLink::alreadyConnected()
{
    QVERIFY(connectLink());
    const AmplifierLink::Result r = m_link->connectToDevice(*design("unassigned"));
    QCOMPARE(r.status, Status::AlreadyConnected);
    QCOMPARE(r.messages, QStringList{QStringLiteral("Already Connected to Device!")});
    QVERIFY(m_link->isConnected());
    QVERIFY(!m_link->modelDefaultPath().isEmpty());
    QCOMPARE(m_backend->opened, 1);
    QVERIFY(transcript().isEmpty());
}

void TestAmplifierLink::connectFailedTransfers_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<Status>("status");
    QTest::addColumn<char>("version");
    QTest::addColumn<int>("bypassFrames");

    // Transfers of a connect: 1 version command, 2 its answer, 3..6 the bypass selectors.
    QTest::newRow("firmware query unanswered: version unknown, still connected")
        << Fault::NoAcknowledge << 1 << 2 << Status::Ok << '?' << 4;
    QTest::newRow("second bypass frame fails") << Fault::ErrorStatus << 4 << 1 << Status::ConnectionLost << 'C' << 1;
    QTest::newRow("amplifier off at the first bypass frame")
        << Fault::PowerOff << 3 << 0 << Status::ConnectionLost << 'C' << 0;
    QTest::newRow("cable pulled at the firmware query")
        << Fault::Unplug << 1 << 0 << Status::ConnectionLost << '?' << 0;
}

// A connect that loses the amplifier part-way ends with the link closed and
// nothing waiting; the bypass frames stop at the first failure.
void TestAmplifierLink::connectFailedTransfers()
{
    QFETCH(Fault, fault);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(Status, status);
    QFETCH(char, version);
    QFETCH(int, bypassFrames);
    m_bridge->injectFault(fault, from, count);

    const AmplifierLink::Result r = m_link->connectToDevice(*design("unassigned"));
    QCOMPARE(r.status, status);
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(r.linkClosed, status != Status::Ok);
    QCOMPARE(m_link->isConnected(), status == Status::Ok);
    QCOMPARE(openDevices(), status == Status::Ok ? 1 : 0);
    QCOMPARE(m_link->firmwareVersion(), version);
    QCOMPARE(amp().dspFrames().size(), bypassFrames);
}

void TestAmplifierLink::connectBySerial_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("unit"); // the bridge that got the connect's transfers, -1: none
    QTest::addColumn<QString>("label");

    QTest::newRow("none chosen among three: nothing shown")
        << QString() << Status::SeveralBridges << QString() << -1 << QString();
    QTest::newRow("the first") << "SN-1001" << Status::Ok << QString() << 0 << "KX20";
    QTest::newRow("the third") << "SN-3003" << Status::Ok << QString() << 2 << "Tolmar7";
    QTest::newRow("not attached") << "SN-9999" << Status::SerialNotAttached
                                  << "ERROR: No amplifier with serial number SN-9999 is attached." << -1 << QString();
    QTest::newRow("unplugged") << "SN-2002" << Status::SerialNotAttached
                               << "ERROR: No amplifier with serial number SN-2002 is attached." << -1 << QString();
}

// With several amplifiers the one asked for by serial is connected, and only
// it sees a transfer; a serial nobody has is refused before anything opens.
void TestAmplifierLink::connectBySerial()
{
    QFETCH(QString, serial);
    QFETCH(Status, status);
    QFETCH(QString, message);
    QFETCH(int, unit);
    QFETCH(QString, label);
    const QList<std::shared_ptr<SimBridge>> bridges = {
        m_bridge,
        std::make_shared<SimBridge>(QStringLiteral("KX30 Subwoofer"), QStringLiteral("SN-2002")),
        std::make_shared<SimBridge>(QStringLiteral("Tolmar7 Sub"), QStringLiteral("SN-3003")),
        std::make_shared<SimBridge>(QStringLiteral("KX30 Subwoofer"), QStringLiteral("SN-2002-B")),
    };
    const auto backend = std::make_shared<TrackingBackend>(bridges);
    HidBackend::install(backend);
    bridges.at(1)->unplug();
    if (serial.isEmpty())
        QCOMPARE(AmplifierLink::attachedAmplifiers().size(), 3);

    const AmplifierLink::Result r = m_link->connectToDevice(*design("unassigned"), serial);
    QCOMPARE(r.status, status);
    QCOMPARE(r.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(m_link->isConnected(), status == Status::Ok);
    QCOMPARE(*backend->openNow, status == Status::Ok ? 1 : 0);
    for (int i = 0; i < bridges.size(); ++i)
        QCOMPARE(bridges.at(i)->transcript().isEmpty(), i != unit);
    if (status != Status::Ok) {
        QCOMPARE(backend->opened, 0);
        return;
    }
    QCOMPARE(m_link->modelLabel(), label);
    QCOMPARE(m_link->serialString(), serial);
    QCOMPARE(m_link->requestedSerial(), serial);
    QCOMPARE(bridges.at(unit)->amplifier().dspFrames().size(), 4);
    m_link->disconnect();
    QCOMPARE(*backend->openNow, 0);
}

// Two links, each to its own amplifier: the unit unplugged ends its own link
// only; the other stays connected and keeps writing.
void TestAmplifierLink::unplugEndsOnlyItsOwnLink()
{
    auto other = std::make_shared<SimBridge>(QStringLiteral("KX30 Subwoofer"), QStringLiteral("SN-2002"));
    HidBackend::install(std::make_shared<TrackingBackend>(QList<std::shared_ptr<SimBridge>>{m_bridge, other}));
    AmplifierLink second;
    QVERIFY(m_link->connectToDevice(*design("kx20"), QStringLiteral("SN-1001")).ok());
    QVERIFY(second.connectToDevice(*design("kx30"), QStringLiteral("SN-2002")).ok());

    m_bridge->unplug();
    const AmplifierLink::Result gone = m_link->superviseConnection();
    QCOMPARE(gone.status, Status::BridgeGone);
    QCOMPARE(gone.messages, QStringList{QLatin1String(Messages::SupervisionBridgeGone)});
    QCOMPARE(second.superviseConnection().status, Status::Ok);
    m_link->disconnect();

    other->amplifier().clearDspFrames();
    QCOMPARE(second.writeFrames({{AmplifierBus::DspAddress, bytes({0x40, 0, 0, 0, 1})}}), Status::Ok);
    QCOMPARE(other->amplifier().dspFrames(), QList<QByteArray>{bytes({0x40, 0, 0, 0, 1})});
    QVERIFY(second.isConnected());

    // Plugged in again, the first amplifier can be connected anew beside the second.
    m_bridge->plugIn();
    QVERIFY(m_link->connectToDevice(*design("kx20"), QStringLiteral("SN-1001")).ok());
    QCOMPARE(m_link->superviseConnection().status, Status::Ok);
    QCOMPARE(second.superviseConnection().status, Status::Ok);
}

void TestAmplifierLink::liveWrites()
{
    auto current = design("unassigned");
    ElemGroup *volumes = current->volumectrls();
    auto *volume = static_cast<ElemVolumeCtrl *>(volumes->at(0));
    volume->setLevel(LiveSlot, -9.5);

    // Not connected: nothing is sent.
    QCOMPARE(m_link->writeElement(volume), Status::NotConnected);
    QVERIFY(m_bridge->transcript().isEmpty());

    QVERIFY(connectLink(current.get()));
    amp().clearDspFrames();
    QCOMPARE(m_link->writeElement(volume), Status::Ok);
    QCOMPARE(amp().dspFrames(), QList<QByteArray>{DspEncoding::volumeFrame(*volume).bytes});
    QCOMPARE(amp().dspFrames().first().mid(1), bytes({0x00, 0x2D, 0x6A, 0x86})); // -9 dB live
    // Mixers reach the amplifier only through the master block.
    QCOMPARE(m_link->writeElement(current->mixer2s()->at(0)), Status::Ok);
    QCOMPARE(transcript().size(), 1);
}

void TestAmplifierLink::liveWriteLossEndsConnection()
{
    QVERIFY(connectLink());
    const QVector<SmbusFrame> frames = {{AmplifierBus::DspAddress, bytes({0x30, 0, 0x80, 0, 0})},
                                        {AmplifierBus::DspAddress, bytes({0x31, 0, 0x80, 0, 0})},
                                        {AmplifierBus::DspAddress, bytes({0x32, 0, 0x80, 0, 0})}};
    m_bridge->injectFault(Fault::NoAcknowledge, 2, 1);
    QCOMPARE(m_link->writeFrames(frames), Status::ConnectionLost);
    QVERIFY(!m_link->isConnected());
    QCOMPARE(openDevices(), 0);
    QCOMPARE(transcript().size(), 2);
    // Afterwards every writer does nothing.
    QCOMPARE(m_link->writeFrames(frames), Status::NotConnected);
    QCOMPARE(m_link->pushAllElements(design("kx20").get()), Status::NotConnected);
    QCOMPARE(transcript().size(), 2);
}

// The whole-design write is the system write and every element's frames in
// the amplifier's order; the daisy-chain values are derived first, also when
// nothing is sent.
void TestAmplifierLink::wholeDesignWrite()
{
    auto current = design("kx20");
    current->system()->setDaisyChainLength(LiveSlot, 3);
    current->system()->setDaisyChainPos(LiveSlot, 2);
    QCOMPARE(m_link->writeSystem(current.get()), Status::NotConnected);
    ElemGroup *muxes = current->mux2ways();
    QCOMPARE(static_cast<ElemMux2Way *>(muxes->at(muxes->indexOfName(QStringLiteral("SXVRBP"))))->channel(), 2);
    QVERIFY(transcript().isEmpty());

    QVERIFY(connectLink(current.get()));
    QCOMPARE(m_link->pushAllElements(current.get()), Status::Ok);
    const QVector<SmbusFrame> expected = DspEncoding::designFrames(*current);
    QCOMPARE(transcript().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(transcript().at(i).address, expected.at(i).target);
        QCOMPARE(transcript().at(i).bytes, expected.at(i).bytes);
    }
    QCOMPARE(writesTo(transcript(), AmplifierBus::DspAddress).at(1),
             bytes({0xCC, 0x00, 0x01, 0x00, 57})); // (3 - 2) * 57
    QCOMPARE(amp().autoTimeoutSeconds(), 1800);
    QCOMPARE(amp().obeyVolumePot(), 1);

    // A loss part-way stops the write at the failed frame.
    m_bridge->clearTranscript();
    m_bridge->injectFault(Fault::ErrorStatus, 5, 1);
    QCOMPARE(m_link->pushAllElements(current.get()), Status::ConnectionLost);
    QCOMPARE(transcript().size(), 5);
    QVERIFY(!m_link->isConnected());
}

void TestAmplifierLink::supervision_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("attached and on") << int(Healthy) << Status::Ok << QString();
    QTest::newRow("cable pulled") << int(CableOut) << Status::BridgeGone
                                  << "<div align='center'><h2>Connection Lost!</h2><p>Check USB cable...</p></div>";
    const QString off = QStringLiteral(
        "<div align='center'><h2>CONNECTION LOST!</h2><p>Amplifier is OFF (or in STANDBY). Make sure Amplifier's "
        "POWER switch and POWER MODE switch are both in 'ON' position! Then you may try to reconnect.</p>");
    QTest::newRow("stand-by") << int(GoesToStandby) << Status::AmplifierOff << off;
    QTest::newRow("switched off") << int(SwitchedOff) << Status::AmplifierOff << off;
}

// Supervision reports; the window's disconnect closes the link afterwards.
void TestAmplifierLink::supervision()
{
    QFETCH(int, setup);
    QFETCH(Status, status);
    QFETCH(QString, message);
    QCOMPARE(m_link->superviseConnection().status, Status::NotConnected);
    QVERIFY(connectLink());
    switch (setup) {
    case CableOut:
        m_bridge->unplug();
        break;
    case GoesToStandby:
        amp().setPower(SimAmplifier::Power::Standby);
        break;
    case SwitchedOff:
        amp().setPower(SimAmplifier::Power::Off);
        break;
    default:
        break;
    }
    const AmplifierLink::Result r = m_link->superviseConnection();
    QCOMPARE(r.status, status);
    QCOMPARE(r.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!r.linkClosed);
    QVERIFY(m_link->isConnected());
    QVERIFY(transcript().isEmpty());
    m_link->disconnect();
    QVERIFY(!m_link->isConnected());
    QCOMPARE(openDevices(), 0);
}

// A save on a new part: the stored design's read fails on the erased length
// word (no data read); the rest of what the save writes over is read, then
// the three blocks at their addresses, chunked, and what was written is read
// back.
void TestAmplifierLink::saveWritesImage()
{
    auto current = design("kx20");
    QVERIFY(connectLink(current.get()));
    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, false);
    QCOMPARE(r.status, Status::Ok);
    QVERIFY(r.messages.isEmpty());
    QVERIFY(m_link->isConnected());
    QCOMPARE(r.designText, current->toXmlBytes());

    const QByteArray param = DeviceImage::parameterBlock(*current);
    const QByteArray master = DspEncoding::masterBlock(*current);
    const QByteArray stored = DeviceImage::storedDesign(current->toXmlBytes());

    // The check before: address frame and the 4-byte length word only.
    QCOMPARE(transcript().at(0).bytes, bytes({0xA0, 0x00}));
    QCOMPARE(transcript().at(1).kind, SimTransfer::Kind::Read);
    QCOMPARE(transcript().at(1).bytes, bytes({0xFF, 0xFF, 0xFF, 0xFF}));

    // Before any write: the rest of the two ranges, all erased; after the
    // writes, every chunk written, read back.
    const QList<EepromRead> reads = eepromReads(transcript());
    QCOMPARE(reads,
             (QList<EepromRead>{{0xA000, QByteArray(4, char(0xFF))},
                                {0x8000, QByteArray(master.size(), char(0xFF))},
                                {0xA004, QByteArray(stored.size() - 4, char(0xFF))},
                                {0x8000, master},
                                {0xA000, stored}}));
    int lastWrite = -1;
    int firstReadBack = -1;
    for (int i = 0; i < transcript().size(); ++i) {
        const SimTransfer &t = transcript().at(i);
        if (t.kind == SimTransfer::Kind::Write && t.bytes.size() > 2)
            lastWrite = i;
        if (t.kind == SimTransfer::Kind::Write && t.bytes == bytes({0x80, 0x00}) && firstReadBack < 0 && i > 2
            && transcript().at(i - 1).address != AmplifierBus::EepromAddress)
            firstReadBack = i;
    }
    QVERIFY(lastWrite > 0);

    // Parameter block: opening frame, then two chunks of 32 at 0x1040 and 0x1060.
    const QList<QByteArray> controller = writesTo(transcript(), AmplifierBus::ControllerAddress);
    QCOMPARE(controller.size(), 3);
    QCOMPARE(controller.at(0), bytes({0x11, 0x10, 0x40}));
    QCOMPARE(controller.at(1), bytes({0x13, 0x10, 0x40}) + param.left(32));
    QCOMPARE(controller.at(2), bytes({0x13, 0x10, 0x60}) + param.mid(32));
    QCOMPARE(amp().controllerMemory(0x1040, 64), param);

    // Master block from 0x8000 and stored design from 0xA000, 32 bytes a frame.
    const QList<QByteArray> eeprom = eepromDataFrames(transcript());
    const int masterChunks = (master.size() + 31) / 32;
    const int storedChunks = (stored.size() + 31) / 32;
    QCOMPARE(eeprom.size(), masterChunks + storedChunks);
    QByteArray masterSent;
    QByteArray storedSent;
    for (int i = 0; i < eeprom.size(); ++i) {
        const bool isMaster = i < masterChunks;
        const int address = isMaster ? 0x8000 + 32 * i : 0xA000 + 32 * (i - masterChunks);
        const QByteArray &frame = eeprom.at(i);
        QCOMPARE((quint8(frame.at(0)) << 8) | quint8(frame.at(1)), address);
        const bool last = i == masterChunks - 1 || i == eeprom.size() - 1;
        if (!last)
            QCOMPARE(frame.size(), 34);
        (isMaster ? masterSent : storedSent) += frame.mid(2);
    }
    QCOMPARE(masterSent, master);
    QCOMPARE(storedSent, stored);
    // Every read of the read-back comes after the last write.
    for (int i = lastWrite + 1; i < transcript().size(); ++i)
        QCOMPARE(transcript().at(i).address, AmplifierBus::EepromAddress);
    QCOMPARE(amp().eeprom(0x8000, master.size()), master);
    QCOMPARE(amp().eeprom(0xA000, stored.size()), stored);
    QVERIFY(amp().dspFrames().isEmpty());
}

void TestAmplifierLink::saveWritesOnlyWhatDiffers_data()
{
    QTest::addColumn<QString>("before"); // what the amplifier holds
    QTest::addColumn<double>("gain");    // the SUEQ stage 3 gain saved, in dB
    QTest::addColumn<bool>("developerMode");
    QTest::addColumn<int>("masterFrames"); // -1: not pinned

    QTest::newRow("the same design: nothing rewritten") << "same" << 0.0 << false << 0;
    QTest::newRow("the same design, developer mode") << "same" << 0.0 << true << 0;
    QTest::newRow("one gain changed") << "same" << 2.5 << false << -1;
    QTest::newRow("one byte of the master block damaged") << "damaged" << 0.0 << false << 1;
    QTest::newRow("the design of another model stored") << "kx30" << 0.0 << false << -1;
    QTest::newRow("a new part: everything") << "erased" << 0.0 << false << -1;
}

// Of the two EEPROM blocks only the 32-byte chunks that differ from what the
// amplifier holds are written (the parameter block always); what was written
// is read back, what was not is left as it was.
void TestAmplifierLink::saveWritesOnlyWhatDiffers()
{
    QFETCH(QString, before);
    QFETCH(double, gain);
    QFETCH(bool, developerMode);
    QFETCH(int, masterFrames);
    auto current = design("kx20");
    QVERIFY(connectLink(current.get()));
    if (before == QLatin1String("kx30")) {
        m_bridge->setProductString(QStringLiteral("KX30 Subwoofer"));
        m_link->disconnect();
        auto other = design("kx30");
        QVERIFY(connectLink(other.get()));
        QVERIFY(m_link->saveConfigurationToDevice(*other, false).ok());
        m_link->disconnect();
        m_bridge->setProductString(QStringLiteral("KX20 Subwoofer"));
        QVERIFY(connectLink(current.get()));
    } else if (before != QLatin1String("erased")) {
        QVERIFY(m_link->saveConfigurationToDevice(*current, false).ok());
    }
    if (before == QLatin1String("damaged"))
        amp().setEeprom(0x8123, bytes({~quint8(amp().eeprom(0x8123, 1).at(0)) & 0xFF}));
    auto *bank = static_cast<ElemFilterBank *>(
        current->filterbanks()->at(current->filterbanks()->indexOfName(QStringLiteral("SUEQ"))));
    QVERIFY(bank && bank->filterCount() > 2);
    bank->filterAt(2)->setLevel(LiveSlot, bank->filterAt(2)->level() + gain);
    const QByteArray masterBefore = amp().eeprom(0x8000, 0x2000);
    const QByteArray storedBefore = amp().eeprom(0xA000, 0x4004);
    m_bridge->clearTranscript();

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, developerMode);
    QCOMPARE(r.status, Status::Ok);
    const QByteArray master = DspEncoding::masterBlock(*parse(r.designText));
    const QByteArray stored = DeviceImage::storedDesign(r.designText);
    QCOMPARE(amp().eeprom(0x8000, master.size()), master);
    QCOMPARE(amp().eeprom(0xA000, stored.size()), stored);
    // Beyond the blocks the EEPROM is as it was.
    QCOMPARE(amp().eeprom(0x8000 + master.size(), 0x2000 - master.size()), masterBefore.mid(master.size()));
    QCOMPARE(amp().eeprom(0xA000 + stored.size(), 0x4004 - stored.size()), storedBefore.mid(stored.size()));

    const QList<QByteArray> expected = framesOfChanges(masterBefore, master, 0x8000)
        + framesOfChanges(storedBefore, stored, 0xA000);
    QCOMPARE(eepromDataFrames(transcript()), expected);
    if (masterFrames >= 0)
        QCOMPARE(framesOfChanges(masterBefore, master, 0x8000).size(), masterFrames);
    if (gain != 0.0)
        QVERIFY(framesOfChanges(masterBefore, master, 0x8000).size() < 4);
    // The parameter block cannot be read: it is written every time.
    QCOMPARE(writesTo(transcript(), AmplifierBus::ControllerAddress).size(), 3);

    // Before the first write: both ranges read, no byte twice. After the
    // last write: the chunks written, read back in runs, and nothing else.
    int firstWrite = -1;
    int lastWrite = -1;
    for (int i = 0; i < transcript().size(); ++i) {
        const SimTransfer &t = transcript().at(i);
        if (t.kind == SimTransfer::Kind::Write
            && (t.address == AmplifierBus::ControllerAddress || t.bytes.size() > 2)) {
            if (firstWrite < 0)
                firstWrite = i;
            lastWrite = i;
        }
    }
    QVERIFY(firstWrite > 0);
    QSet<int> seen;
    for (const EepromRead &read : eepromReads(transcript().mid(0, firstWrite))) {
        for (int k = 0; k < read.bytes.size(); ++k) {
            QVERIFY2(!seen.contains(read.address + k), "a byte read twice before the writes");
            seen.insert(read.address + k);
        }
    }
    for (int k = 0; k < master.size(); ++k)
        QVERIFY(seen.contains(0x8000 + k));
    for (int k = 0; k < stored.size(); ++k)
        QVERIFY(seen.contains(0xA000 + k));
    QList<EepromRead> runs;
    for (const QByteArray &frame : expected) {
        const quint16 address = quint16(quint8(frame.at(0)) << 8 | quint8(frame.at(1)));
        if (!runs.isEmpty() && runs.last().address + runs.last().bytes.size() == address)
            runs.last().bytes += frame.mid(2);
        else
            runs.append({address, frame.mid(2)});
    }
    QCOMPARE(eepromReads(transcript().mid(lastWrite + 1)), runs);
}

void TestAmplifierLink::compareWithStored_data()
{
    QTest::addColumn<int>("damaged"); // the address of a byte changed after the save, 0: none
    QTest::addColumn<bool>("masterBlock");
    QTest::newRow("as saved") << 0 << false;
    QTest::newRow("a master block byte") << 0x8123 << true;
    QTest::newRow("the stored design's length word") << 0xA002 << false;
    QTest::newRow("the stored design's last byte") << -1 << false;
}

// The EEPROM against what a save would write: equal after the save, else
// the first byte that differs with both values; only reads are sent.
void TestAmplifierLink::compareWithStored()
{
    QFETCH(int, damaged);
    QFETCH(bool, masterBlock);
    auto current = design("kx20");
    QVERIFY(connectLink(current.get()));
    const AmplifierLink::Result saved = m_link->saveConfigurationToDevice(*current, false);
    QVERIFY(saved.ok());
    const QByteArray stored = DeviceImage::storedDesign(saved.designText);
    if (damaged < 0)
        damaged = 0xA000 + stored.size() - 1;
    quint8 wanted = 0;
    if (damaged) {
        wanted = quint8(amp().eeprom(quint16(damaged), 1).at(0));
        amp().setEeprom(quint16(damaged), bytes({wanted ^ 0x40}));
    }
    m_bridge->clearTranscript();

    AmplifierLink::StoredComparison c;
    const AmplifierLink::Result r = m_link->compareWithStored(*current, false, &c);
    QCOMPARE(r.status, Status::Ok);
    QCOMPARE(c.equal, damaged == 0);
    if (damaged) {
        QCOMPARE(c.block,
                 masterBlock ? AmplifierLink::StoredComparison::Block::Master
                             : AmplifierLink::StoredComparison::Block::StoredDesign);
        QCOMPARE(int(c.address), damaged);
        QCOMPARE(c.held, quint8(wanted ^ 0x40));
        QCOMPARE(c.wanted, wanted);
    }
    QVERIFY(writesTo(transcript(), AmplifierBus::ControllerAddress).isEmpty());
    QVERIFY(writesTo(transcript(), AmplifierBus::DspAddress).isEmpty());
    QVERIFY(eepromDataFrames(transcript()).isEmpty());
    QVERIFY(m_link->isConnected());
}

void TestAmplifierLink::saveThenReadBack_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("model");
    QTest::newRow("Unassigned on an unknown amplifier") << "Generic Amp"
                                                        << "unassigned";
    QTest::newRow("KX20") << "KX20 Subwoofer"
                          << "kx20";
    QTest::newRow("KX30") << "KX30 Subwoofer"
                          << "kx30";
    QTest::newRow("Tolmar7") << "Tolmar7"
                             << "tolmar7";
}

// Every built-in design survives the trip through the amplifier unchanged,
// and a second save passes the version check of what the first one stored.
void TestAmplifierLink::saveThenReadBack()
{
    QFETCH(QString, product);
    QFETCH(QString, model);
    m_bridge->setProductString(product);
    auto current = design(qPrintable(model));
    QVERIFY(connectLink(current.get()));
    const QByteArray expected = writtenBuiltIn(qPrintable(model));

    const AmplifierLink::Result saved = m_link->saveConfigurationToDevice(*current, false);
    QCOMPARE(saved.status, Status::Ok);
    QCOMPARE(saved.designText, expected);

    m_bridge->clearTranscript();
    const AmplifierLink::Result read = m_link->readDeviceImage();
    QCOMPARE(read.status, Status::Ok);
    QCOMPARE(read.designText, expected);
    QCOMPARE(m_link->deviceConfigXml(), expected);
    // Address frame, length word, then ceil(L / 32) reads.
    const quint32 length = DeviceImage::lengthWord(amp().eeprom(0xA000, 4));
    QCOMPARE(readsFrom(transcript(), AmplifierBus::EepromAddress).size(), 1 + int((length + 31) / 32));

    const AmplifierLink::Result again = m_link->loadConfigurationFromDevice();
    QCOMPARE(again.status, Status::Ok);
    QCOMPARE(again.designText, expected);
    QCOMPARE(m_link->saveConfigurationToDevice(*parse(again.designText), false).status, Status::Ok);
}

void TestAmplifierLink::modelCheck_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("designModel");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("savedModel");

    const QString sn = QStringLiteral("SN-1");
    QTest::newRow("unassigned on KX20") << "KX20 Subwoofer" << sn << "unassigned" << Status::Ok << QString() << "KX20";
    QTest::newRow("UNASSIGNED on Tolmar7") << "Tolmar7" << sn << "UNASSIGNED" << Status::Ok << QString() << "Tolmar7";
    QTest::newRow("Unassigned on an unknown amplifier")
        << "Generic" << sn << "Unassigned" << Status::Ok << QString() << "Unassigned";
    QTest::newRow("KX20 on KX20") << "KX20 Subwoofer" << sn << "KX20" << Status::Ok << QString() << "KX20";
    QTest::newRow("KX30 through the serial string") << "Tolmar7"
                                                    << "bejadzfx-KX30xyz"
                                                    << "KX30" << Status::Ok << QString() << "KX30";
    QTest::newRow("KX30 on KX20") << "KX20 Subwoofer" << sn << "KX30" << Status::WrongModel
                                  << "ERROR: Cannot save KX30 configuration into KX20 Subwoofer device!" << QString();
    QTest::newRow("kx20: the product string is case-sensitive")
        << "KX20 Subwoofer" << sn << "kx20" << Status::WrongModel
        << "ERROR: Cannot save kx20 configuration into KX20 Subwoofer device!" << QString();
    QTest::newRow("Tolmar7 on an unknown amplifier")
        << "Generic" << sn << "Tolmar7" << Status::WrongModel
        << "ERROR: Cannot save Tolmar7 configuration into Generic device!" << QString();
}

// The design's model must be "Unassigned" or named in the product string; a
// passing design takes the connected model's overlay in the saved copy only.
void TestAmplifierLink::modelCheck()
{
    QFETCH(QString, product);
    QFETCH(QString, serial);
    QFETCH(QString, designModel);
    QFETCH(Status, status);
    QFETCH(QString, message);
    QFETCH(QString, savedModel);
    m_bridge->setProductString(product);
    m_bridge->setSerialString(serial);
    auto current = design("unassigned");
    current->system()->setModel(designModel);
    current->optiongroup()->setSelection(LiveSlot, 1);
    QVERIFY(connectLink(current.get()));

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, false);
    QCOMPARE(r.status, status);
    QCOMPARE(current->system()->model(), designModel); // the window's design is untouched
    if (status != Status::Ok) {
        QCOMPARE(r.messages, QStringList{message});
        QVERIFY(r.linkClosed);
        QVERIFY(!m_link->isConnected());
        QCOMPARE(openDevices(), 0);
        QVERIFY(r.designText.isEmpty());
        QVERIFY(writesTo(transcript(), AmplifierBus::ControllerAddress).isEmpty());
        QCOMPARE(writesTo(transcript(), AmplifierBus::EepromAddress), QList<QByteArray>{bytes({0xA0, 0x00})});
        return;
    }
    QVERIFY(r.messages.isEmpty());
    auto saved = parse(r.designText);
    QVERIFY(saved);
    QCOMPARE(saved->system()->model(), savedModel);
    QCOMPARE(saved->optiongroup()->selection(), 1); // the design's own selection
    auto reference = parse(m_link->modelConfigXml());
    QCOMPARE(saved->optiongroup()->optionCount(), reference->optiongroup()->optionCount());
    QCOMPARE(saved->optiongroup()->optionAt(1)->toXml(), reference->optiongroup()->optionAt(1)->toXml());
    QCOMPARE(amp().eeprom(0x8000, 64), DspEncoding::masterBlock(*saved).left(64));
}

void TestAmplifierLink::versionConflict()
{
    QByteArray newer = design("kx20")->toXmlBytes();
    QVERIFY(newer.contains("<config_version>1.30</config_version>"));
    newer.replace("<config_version>1.30</config_version>", "<config_version>1.31</config_version>");
    storeDesignText(newer);
    auto current = design("kx20");
    QVERIFY(connectLink(current.get()));

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, false);
    QCOMPARE(r.status, Status::VersionConflict);
    QCOMPARE(r.messages,
             QStringList{QStringLiteral("<h3 align='center'>WARNING: CANNOT SAVE CONFIGURATION TO AMPLIFIER</h3>"
                                        "<p align='center'>(Box Settings Version Conflict)</p>"
                                        "<p align='center'>Please save your work to disk, then proceed to</p>"
                                        "<p align='center'><b>")
                         + QLatin1String(Messages::VendorWebAddress)
                         + QStringLiteral("</b></p><p align='center'>for latest Tamsu Quelmor application</p>")});
    QVERIFY(r.linkClosed);
    QVERIFY(!m_link->isConnected());
    QVERIFY(writesTo(transcript(), AmplifierBus::ControllerAddress).isEmpty());
    QCOMPARE(writesTo(transcript(), AmplifierBus::EepromAddress), QList<QByteArray>{bytes({0xA0, 0x00})});
    QCOMPARE(amp().eeprom(0xA000, 8), DeviceImage::storedDesign(newer).left(8));
}

// Developer mode saves without the checks: the stored design's version and
// model are not read, the design takes no overlay. Only the ranges the save
// writes are read, for what differs.
void TestAmplifierLink::developerModeSkipsChecks()
{
    QByteArray newer = design("kx20")->toXmlBytes();
    newer.replace("<config_version>1.30</config_version>", "<config_version>1.31</config_version>");
    storeDesignText(newer);
    auto current = design("kx30");
    QVERIFY(connectLink(current.get()));

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, true);
    QCOMPARE(r.status, Status::Ok);
    const QByteArray master = DspEncoding::masterBlock(*current);
    const QByteArray stored = DeviceImage::storedDesign(current->toXmlBytes());
    const QList<EepromRead> reads = eepromReads(transcript());
    QVERIFY(reads.size() >= 2);
    QCOMPARE(reads.at(0).address, quint16(0x8000));
    QCOMPARE(reads.at(0).bytes.size(), master.size());
    QCOMPARE(reads.at(1).address, quint16(0xA000));
    QCOMPARE(reads.at(1).bytes.size(), stored.size());
    QCOMPARE(r.designText, current->toXmlBytes());
    QCOMPARE(m_link->readDeviceImage().designText, writtenBuiltIn("kx30"));
}

void TestAmplifierLink::saveBlockWriteFailures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("intact");

    // Transfers of a save on a new part: 1 address frame, 2 length word,
    // the master block's range read (an address frame and a read per 32
    // bytes: 71 for the KX20 design), the rest of the stored design's range
    // likewise, then the opening frame, the two parameter chunks, the master
    // block's chunks and the stored design's.
    auto kx20 = design("kx20");
    const int masterChunks = (DspEncoding::masterBlock(*kx20).size() + 31) / 32;
    const int storedRest = (DeviceImage::storedDesign(kx20->toXmlBytes()).size() - 4 + 31) / 32;
    const int opening = 2 + (1 + masterChunks) + (1 + storedRest) + 1;
    const QString param = QStringLiteral("write param block failed!");
    const QString master = QStringLiteral("write master block failed!");
    const QString stored = QStringLiteral("write compressed XML failed!");
    const QString preRead = QLatin1String(Messages::SavePreReadFailed);
    QTest::newRow("opening frame only: not a failure")
        << Fault::ErrorStatus << opening << 1 << Status::Ok << QStringList() << "pms";
    QTest::newRow("parameter chunk") << Fault::ErrorStatus << opening + 2 << 1 << Status::WriteFailed
                                     << QStringList{param} << "ms";
    QTest::newRow("master chunk") << Fault::NoAcknowledge << opening + 40 << 1 << Status::WriteFailed
                                  << QStringList{master} << "ps";
    QTest::newRow("stored-design chunk") << Fault::ErrorStatus << opening + 3 + masterChunks + 5 << 1
                                         << Status::WriteFailed << QStringList{stored} << "pm";
    QTest::newRow("cable pulled in the master block")
        << Fault::Unplug << opening + 10 << 0 << Status::WriteFailed << QStringList{master, stored} << "p";
    QTest::newRow("amplifier off before the first write")
        << Fault::PowerOff << opening << 0 << Status::WriteFailed << QStringList{param, master, stored} << "";
    QTest::newRow("the master block's range unreadable: nothing written")
        << Fault::NoAcknowledge << 4 << 1 << Status::PreReadFailed << QStringList{preRead} << "";
    QTest::newRow("the stored design's range unreadable: nothing written")
        << Fault::ShortRead << opening - 1 << 1 << Status::PreReadFailed << QStringList{preRead} << "";
}

// A failed block write does not stop the others, but the save is not
// reported as done: the design is not committed and the link is ended. A
// range that cannot be read first leaves the amplifier untouched.
void TestAmplifierLink::saveBlockWriteFailures()
{
    QFETCH(Fault, fault);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(Status, status);
    QFETCH(QStringList, messages);
    QFETCH(QString, intact);
    auto current = design("kx20");
    QVERIFY(connectLink(current.get()));
    const QByteArray master = DspEncoding::masterBlock(*current);
    QCOMPARE((master.size() + 31) / 32, 71);
    m_bridge->injectFault(fault, from, count);

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, false);
    QCOMPARE(r.messages, messages);
    QCOMPARE(r.status, status);
    if (status == Status::Ok) {
        QVERIFY(m_link->isConnected());
    } else {
        QVERIFY(r.linkClosed);
        QVERIFY(r.designText.isEmpty());
        QVERIFY(!m_link->isConnected());
        QCOMPARE(openDevices(), 0);
    }
    if (status == Status::PreReadFailed) {
        QVERIFY(writesTo(transcript(), AmplifierBus::ControllerAddress).isEmpty());
        QVERIFY(eepromDataFrames(transcript()).isEmpty());
        QCOMPARE(amp().controllerMemory(0x1040, 64), QByteArray(64, char(0xFF)));
    }
    if (intact.contains(QLatin1Char('p')))
        QCOMPARE(amp().controllerMemory(0x1040, 64), DeviceImage::parameterBlock(*current));
    if (intact.contains(QLatin1Char('m')))
        QCOMPARE(amp().eeprom(0x8000, master.size()), master);
    if (intact.contains(QLatin1Char('s'))) {
        const QByteArray stored = DeviceImage::storedDesign(current->toXmlBytes());
        QCOMPARE(amp().eeprom(0xA000, stored.size()), stored);
    }
}

void TestAmplifierLink::saveVerification_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("where"); // the transfer the fault hits, by what it does
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message"); // with %1 for the address of the chunk's last byte

    QTest::newRow("a master chunk stored wrong") << Fault::CorruptWrite << "master chunk 3" << Status::VerifyFailed
                                                 << "ERROR: Save not verified! The master block reads back "
                                                    "differently from what was written, first at address 0x%1.";
    QTest::newRow("a stored-design chunk stored wrong")
        << Fault::CorruptWrite << "stored chunk 1" << Status::VerifyFailed
        << "ERROR: Save not verified! The compressed XML reads back differently from what was written, first at "
           "address 0x%1.";
    QTest::newRow("the last stored-design chunk stored wrong")
        << Fault::CorruptWrite << "stored chunk last" << Status::VerifyFailed
        << "ERROR: Save not verified! The compressed XML reads back differently from what was written, first at "
           "address 0x%1.";
    QTest::newRow("reading the master block back fails")
        << Fault::ErrorStatus << "master read-back" << Status::ReadBackFailed
        << "ERROR: Could not read back the master block to check the save!";
    QTest::newRow("reading the stored design back delivers half")
        << Fault::ShortRead << "stored read-back" << Status::ReadBackFailed
        << "ERROR: Could not read back the compressed XML to check the save!";
}

// What was written is read back: a byte the EEPROM kept wrong, or a read-back
// that fails, fails the save: nothing committed, the link closed, the
// message naming the block (and the first address that differs).
void TestAmplifierLink::saveVerification()
{
    QFETCH(Fault, fault);
    QFETCH(QString, where);
    QFETCH(Status, status);
    QFETCH(QString, message);
    auto current = design("kx20");
    QVERIFY(connectLink(current.get()));
    const QByteArray master = DspEncoding::masterBlock(*current);
    const QByteArray stored = DeviceImage::storedDesign(current->toXmlBytes());

    // Where the fault goes, from the same save without it on a part like this one.
    int transfer = -1;
    quint16 lastByte = 0;
    {
        auto bridge = std::make_shared<SimBridge>(m_bridge->productString(), m_bridge->serialString());
        HidBackend::install(std::make_shared<SimHidBackend>(bridge));
        AmplifierLink dry;
        QVERIFY(dry.connectToDevice(*current).ok());
        bridge->clearTranscript();
        QVERIFY(dry.saveConfigurationToDevice(*current, false).ok());
        const QList<SimTransfer> t = bridge->transcript();
        QList<int> masterWrites;
        QList<int> storedWrites;
        int lastWrite = 0;
        for (int i = 0; i < t.size(); ++i) {
            if (t.at(i).kind != SimTransfer::Kind::Write || t.at(i).bytes.size() <= 2)
                continue;
            lastWrite = i;
            if (t.at(i).address == AmplifierBus::EepromAddress)
                (quint8(t.at(i).bytes.at(0)) >= 0xA0 ? storedWrites : masterWrites) << i;
        }
        const auto chunkEnd = [&t](int i) {
            const quint16 address = quint16(quint8(t.at(i).bytes.at(0)) << 8 | quint8(t.at(i).bytes.at(1)));
            return quint16(address + t.at(i).bytes.size() - 3);
        };
        if (where == QLatin1String("master chunk 3"))
            transfer = masterWrites.at(2);
        else if (where == QLatin1String("stored chunk 1"))
            transfer = storedWrites.at(0);
        else if (where == QLatin1String("stored chunk last"))
            transfer = storedWrites.last();
        else if (where == QLatin1String("master read-back"))
            transfer = lastWrite + 2; // its address frame, then the first read
        else
            for (int i = lastWrite + 1; i < t.size(); ++i) {
                if (t.at(i).kind == SimTransfer::Kind::Write && quint8(t.at(i).bytes.at(0)) >= 0xA0)
                    transfer = i + 1;
            }
        QVERIFY(transfer > 0);
        if (fault == Fault::CorruptWrite)
            lastByte = chunkEnd(transfer);
        dry.disconnect();
        HidBackend::install(m_backend);
    }

    m_bridge->injectFault(fault, transfer + 1, 1);
    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, false);
    QCOMPARE(r.status, status);
    if (fault == Fault::CorruptWrite)
        message = message.arg(QStringLiteral("%1").arg(lastByte, 4, 16, QLatin1Char('0')).toUpper());
    QCOMPARE(r.messages, QStringList{message});
    QVERIFY(r.linkClosed);
    QVERIFY(r.designText.isEmpty());
    QVERIFY(!m_link->isConnected());
    QCOMPARE(openDevices(), 0);
    if (fault == Fault::CorruptWrite) {
        const bool inMaster = lastByte < 0xA000;
        const QByteArray &block = inMaster ? master : stored;
        const int offset = lastByte - (inMaster ? 0x8000 : 0xA000);
        QCOMPARE(quint8(amp().eeprom(lastByte, 1).at(0)), quint8(~quint8(block.at(offset))));
    }

    // Saving again after reconnecting rewrites the chunk that was wrong, and verifies.
    QVERIFY(connectLink(current.get()));
    QCOMPARE(m_link->saveConfigurationToDevice(*current, false).status, Status::Ok);
    QCOMPARE(amp().eeprom(0x8000, master.size()), master);
    QCOMPARE(amp().eeprom(0xA000, stored.size()), stored);
}

// A master block past 0xA000 would overwrite the stored design: nothing is written.
void TestAmplifierLink::saveRefusesImageTooLarge()
{
    auto current = design("unassigned");
    auto *bank = new ElemFilterBank;
    bank->setName(QStringLiteral("BIG"));
    for (int i = 0; i < 420; ++i) {
        auto *filter = new ElemFilter(bank);
        filter->setFreq(SavedSlot, 20.0 + i);
        bank->appendFilter(filter);
    }
    QVERIFY(current->addElem(bank));
    QVERIFY(DspEncoding::masterBlock(*current).size() > DeviceImage::MaxMasterBlockBytes);
    QVERIFY(connectLink(current.get()));

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, true);
    QCOMPARE(r.status, Status::DesignTooLarge);
    QCOMPARE(r.messages, QStringList{QLatin1String(Messages::ConfigurationTooLarge)});
    QVERIFY(!r.linkClosed);
    QVERIFY(m_link->isConnected());
    QVERIFY(transcript().isEmpty());
}

void TestAmplifierLink::readRefusesLengthWord_data()
{
    QTest::addColumn<quint32>("length");
    QTest::newRow("0x4001") << quint32(0x4001);
    QTest::newRow("0x10000") << quint32(0x10000);
    QTest::newRow("erased: 0xFFFFFFFF") << quint32(0xFFFFFFFF);
}

void TestAmplifierLink::readRefusesLengthWord()
{
    QFETCH(quint32, length);
    amp().setEeprom(0xA000, be32(length) + QByteArray(64, 'x'));
    QVERIFY(connectLink());
    const AmplifierLink::Result r = m_link->readDeviceImage();
    QCOMPARE(r.status, Status::ReadFailed);
    QVERIFY(r.messages.isEmpty());
    QVERIFY(!r.linkClosed);
    QVERIFY(m_link->isConnected());
    QCOMPARE(transcript().size(), 2);
    QCOMPARE(transcript().at(0).bytes, bytes({0xA0, 0x00}));
    QCOMPARE(transcript().at(1).requestedLength, 4);
}

void TestAmplifierLink::readsInChunks_data()
{
    QTest::addColumn<quint32>("length");
    QTest::newRow("0") << quint32(0);
    QTest::newRow("1") << quint32(1);
    QTest::newRow("31") << quint32(31);
    QTest::newRow("32") << quint32(32);
    QTest::newRow("33") << quint32(33);
    QTest::newRow("0x4000") << quint32(0x4000);
}

// ceil(L / 32) reads of 32 bytes, without further address frames. (The data
// here is not a design, so the read fails after the transfers.)
void TestAmplifierLink::readsInChunks()
{
    QFETCH(quint32, length);
    amp().setEeprom(0xA000, be32(length));
    QVERIFY(connectLink());
    QCOMPARE(m_link->readDeviceImage().status, Status::ReadFailed);
    const int reads = int((length + 31) / 32);
    QCOMPARE(transcript().size(), 2 + reads);
    for (int i = 2; i < transcript().size(); ++i) {
        QCOMPARE(transcript().at(i).kind, SimTransfer::Kind::Read);
        QCOMPARE(transcript().at(i).requestedLength, 32);
    }
    QVERIFY(m_link->isConnected());
}

void TestAmplifierLink::readRefusesBadData_data()
{
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<QString>("message");

    const QByteArray good = qCompress(design("kx20")->toXmlBytes());
    QByteArray corrupt = good;
    for (int i = 100; i < 140; ++i)
        corrupt[i] = char(corrupt.at(i) ^ 0x5A);
    QTest::newRow("corrupt stream") << corrupt << QString();
    QTest::newRow("text size claimed above 1 MiB") << be32(0x00100001) + good.mid(4) << QString();
    QTest::newRow("unpacks past its claimed size")
        << be32(0x00100000) + qCompress(QByteArray(8 * 1024 * 1024, ' '), 9).mid(4) << QString();
    QTest::newRow("shorter than qCompress's header") << bytes({0, 0}) << QString();
    QTest::newRow("not a design") << qCompress("no XML here")
                                  << QStringLiteral("Error processing configuration! Operation Cancelled.");
    QTest::newRow("another root element")
        << qCompress("<design/>") << QStringLiteral("Error processing configuration! Operation Cancelled.");
}

// Nothing the EEPROM holds can make the read do more than fail; an earlier
// good read is kept.
void TestAmplifierLink::readRefusesBadData()
{
    QFETCH(QByteArray, compressed);
    QFETCH(QString, message);
    QVERIFY(compressed.size() <= 0x4000);
    storeDesignText(design("kx20")->toXmlBytes());
    QVERIFY(connectLink());
    QVERIFY(m_link->readDeviceImage().ok());
    const QByteArray earlier = m_link->deviceConfigXml();

    amp().setEeprom(0xA000, be32(quint32(compressed.size())) + compressed);
    const AmplifierLink::Result r = m_link->readDeviceImage();
    QCOMPARE(r.status, Status::ReadFailed);
    QCOMPARE(r.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(r.designText.isEmpty());
    QCOMPARE(m_link->deviceConfigXml(), earlier);
    QVERIFY(m_link->isConnected());
}

void TestAmplifierLink::readFailedTransfers_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("transfers");

    // Transfers: 1 address frame, 2 length word, 3... the data.
    QTest::newRow("address frame not acknowledged") << Fault::NoAcknowledge << 1 << 1;
    QTest::newRow("length word with error status") << Fault::ErrorStatus << 2 << 2;
    QTest::newRow("data read delivers half") << Fault::ShortRead << 5 << 5;
    QTest::newRow("cable pulled in the data") << Fault::Unplug << 4 << 3;
    QTest::newRow("amplifier off in the data") << Fault::PowerOff << 6 << 6;
    QTest::newRow("bus held: ends at the response time-out") << Fault::HoldBus << 3 << 3;
}

void TestAmplifierLink::readFailedTransfers()
{
    QFETCH(Fault, fault);
    QFETCH(int, from);
    QFETCH(int, transfers);
    storeDesignText(design("kx20")->toXmlBytes());
    QVERIFY(connectLink());
    m_bridge->injectFault(fault, from);
    const AmplifierLink::Result r = m_link->readDeviceImage();
    QCOMPARE(r.status, Status::ReadFailed);
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(transcript().size(), transfers);
}

void TestAmplifierLink::loadFailureClosesLink()
{
    // A new part: the erased length word.
    QVERIFY(connectLink());
    AmplifierLink::Result r = m_link->loadConfigurationFromDevice();
    QCOMPARE(r.status, Status::ReadFailed);
    QCOMPARE(r.messages, QStringList{QStringLiteral("ERROR loading Config from device!")});
    QVERIFY(r.linkClosed);
    QVERIFY(!m_link->isConnected());
    QCOMPARE(openDevices(), 0);

    // A stored text that does not convert: both messages, in order.
    amp().setEeprom(0xA000, DeviceImage::storedDesign("not a design"));
    QVERIFY(connectLink());
    r = m_link->loadConfigurationFromDevice();
    QCOMPARE(r.messages,
             (QStringList{QStringLiteral("Error processing configuration! Operation Cancelled."),
                          QStringLiteral("ERROR loading Config from device!")}));
    QVERIFY(!m_link->isConnected());
    QCOMPARE(m_link->loadConfigurationFromDevice().status, Status::NotConnected);
}

QTEST_GUILESS_MAIN(TestAmplifierLink)
#include "tst_amplifierlink.moc"
