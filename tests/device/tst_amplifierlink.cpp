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

#include <QtTest>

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
// word (no data read), then the three blocks at their addresses, chunked.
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
    QCOMPARE(readsFrom(transcript(), AmplifierBus::EepromAddress).size(), 1);

    // Parameter block: opening frame, then two chunks of 32 at 0x1040 and 0x1060.
    const QList<QByteArray> controller = writesTo(transcript(), AmplifierBus::ControllerAddress);
    QCOMPARE(controller.size(), 3);
    QCOMPARE(controller.at(0), bytes({0x11, 0x10, 0x40}));
    QCOMPARE(controller.at(1), bytes({0x13, 0x10, 0x40}) + param.left(32));
    QCOMPARE(controller.at(2), bytes({0x13, 0x10, 0x60}) + param.mid(32));
    QCOMPARE(amp().controllerMemory(0x1040, 64), param);

    // Master block from 0x8000 and stored design from 0xA000, 32 bytes a frame.
    QList<QByteArray> eeprom = writesTo(transcript(), AmplifierBus::EepromAddress);
    QCOMPARE(eeprom.takeFirst(), bytes({0xA0, 0x00})); // the read's address frame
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
    QCOMPARE(amp().eeprom(0x8000, master.size()), master);
    QCOMPARE(amp().eeprom(0xA000, stored.size()), stored);
    QVERIFY(amp().dspFrames().isEmpty());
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

// Developer mode writes at once: no read of the amplifier, no version or
// model check, no overlay.
void TestAmplifierLink::developerModeSkipsChecks()
{
    QByteArray newer = design("kx20")->toXmlBytes();
    newer.replace("<config_version>1.30</config_version>", "<config_version>1.31</config_version>");
    storeDesignText(newer);
    auto current = design("kx30");
    QVERIFY(connectLink(current.get()));

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, true);
    QCOMPARE(r.status, Status::Ok);
    QCOMPARE(transcript().first().address, AmplifierBus::ControllerAddress);
    QCOMPARE(transcript().first().bytes, bytes({0x11, 0x10, 0x40}));
    QVERIFY(readsFrom(transcript(), AmplifierBus::EepromAddress).isEmpty());
    QCOMPARE(r.designText, current->toXmlBytes());
    QCOMPARE(m_link->readDeviceImage().designText, writtenBuiltIn("kx30"));
}

void TestAmplifierLink::saveBlockWriteFailures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("intact");

    // Transfers of a save on a new part: 1 address frame, 2 length word,
    // 3 opening frame, 4 and 5 the parameter chunks, then the master block
    // (71 chunks for the KX20 design) and the stored design.
    const QString param = QStringLiteral("write param block failed!");
    const QString master = QStringLiteral("write master block failed!");
    const QString stored = QStringLiteral("write compressed XML failed!");
    QTest::newRow("opening frame only: not a failure") << Fault::ErrorStatus << 3 << 1 << QStringList() << "pms";
    QTest::newRow("parameter chunk") << Fault::ErrorStatus << 5 << 1 << QStringList{param} << "ms";
    QTest::newRow("master chunk") << Fault::NoAcknowledge << 40 << 1 << QStringList{master} << "ps";
    QTest::newRow("stored-design chunk") << Fault::ErrorStatus << 80 << 1 << QStringList{stored} << "pm";
    QTest::newRow("cable pulled in the master block") << Fault::Unplug << 10 << 0 << QStringList{master, stored} << "p";
    QTest::newRow("amplifier off before the first write")
        << Fault::PowerOff << 3 << 0 << QStringList{param, master, stored} << "";
}

// A failed block write does not stop the others, but the save is not
// reported as done: the design is not committed and the link is ended.
void TestAmplifierLink::saveBlockWriteFailures()
{
    QFETCH(Fault, fault);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(QStringList, messages);
    QFETCH(QString, intact);
    auto current = design("kx20");
    QVERIFY(connectLink(current.get()));
    const QByteArray master = DspEncoding::masterBlock(*current);
    QCOMPARE((master.size() + 31) / 32, 71);
    m_bridge->injectFault(fault, from, count);

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*current, false);
    QCOMPARE(r.messages, messages);
    if (messages.isEmpty()) {
        QCOMPARE(r.status, Status::Ok);
        QVERIFY(m_link->isConnected());
    } else {
        QCOMPARE(r.status, Status::WriteFailed);
        QVERIFY(r.linkClosed);
        QVERIFY(r.designText.isEmpty());
        QVERIFY(!m_link->isConnected());
        QCOMPARE(openDevices(), 0);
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
