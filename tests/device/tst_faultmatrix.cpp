// The fault matrix of the amplifier link on the simulated amplifier. For
// connect, the whole-design write, save to the amplifier and load from the
// amplifier, a fault-free run is recorded first; then every one of its
// transfers in turn is made to fail with every kind of bus fault. Each case
// must end with the operation's own status, messages and link state, leave
// the design untouched, and never report a write as done that the amplifier
// does not hold. Time is simulated, so a bus held for ever ends at the
// response time-out without the test waiting for it.
#include "AmplifierBus.h"
#include "AmplifierLink.h"
#include "DesignLoader.h"
#include "DeviceImage.h"
#include "DspEncoding.h"
#include "ElemDelay.h"
#include "ElemGroup.h"
#include "ElemModel.h"
#include "ElemVolumeCtrl.h"
#include "HidBackend.h"
#include "Messages.h"
#include "ProjectReader.h"
#include "SimBridge.h"
#include "SimHidBackend.h"
#include "TrackingBackend.h"

#include <QHash>
#include <QtTest>

#include <memory>

namespace {

using Fault = SimBridge::Fault;
using Status = AmplifierLink::Status;

const QList<QPair<Fault, const char *>> AllFaults = {
    {Fault::NoAcknowledge, "no acknowledge"}, {Fault::ErrorStatus, "error status"},
    {Fault::Unplug, "bridge unplugged"},      {Fault::PowerOff, "amplifier switched off"},
    {Fault::ShortRead, "short read"},         {Fault::HoldBus, "bus held"},
};

// An unplugged bridge stays unplugged and a switched-off amplifier off; the
// other faults hit the one transfer only.
bool isPermanent(Fault fault)
{
    return fault == Fault::Unplug || fault == Fault::PowerOff;
}

// A short read leaves writes alone.
bool failsTransfer(Fault fault, const SimTransfer &t)
{
    return fault != Fault::ShortRead || t.kind == SimTransfer::Kind::Read;
}

// A built-in design as the program writes it, converted once per run.
QByteArray builtInText(const char *model)
{
    static QHash<QByteArray, QByteArray> texts;
    if (!texts.contains(model)) {
        const auto design = DesignLoader::loadDesign(
            QStringLiteral(":/qrc_resources/tamsu-%1-default-config-1.3.pf3").arg(QLatin1String(model)));
        texts.insert(model, design.model ? design.model->toXmlBytes() : QByteArray());
    }
    return texts.value(model);
}

std::unique_ptr<ElemModel> parse(const QByteArray &text)
{
    auto model = std::make_unique<ElemModel>();
    ProjectReader reader;
    return reader.read(text, model.get()) ? std::move(model) : nullptr;
}

std::unique_ptr<ElemModel> builtInDesign(const char *model)
{
    return parse(builtInText(model));
}

// The KX20 design with a few values that no default holds, so that what a
// save writes differs from what the amplifier held before.
std::unique_ptr<ElemModel> editedDesign()
{
    auto design = builtInDesign("kx20");
    ElemGroup *volumes = design->volumectrls();
    static_cast<ElemVolumeCtrl *>(volumes->at(volumes->indexOfName(QStringLiteral("SVOL"))))->setLevel(LiveSlot, -4.5);
    ElemGroup *delays = design->delays();
    static_cast<ElemDelay *>(delays->at(delays->indexOfName(QStringLiteral("LUD"))))->setDelaySamples(LiveSlot, 37);
    return design;
}

quint16 frameAddress(const SimTransfer &t)
{
    return t.bytes.size() >= 2 ? quint16(quint8(t.bytes.at(0)) << 8 | quint8(t.bytes.at(1))) : 0;
}

// One simulated KX20 amplifier on its bridge, and a link to it on simulated
// time: every look at the clock is 5 ms later than the one before.
class Bench
{
public:
    Bench()
        : bridge(std::make_shared<SimBridge>(QStringLiteral("KX20 Subwoofer"), QStringLiteral("SN-1001"))),
          backend(std::make_shared<TrackingBackend>(bridge))
    {
        HidBackend::install(backend);
        link.setClock([this] { return m_now += 5; });
    }
    ~Bench()
    {
        link.disconnect();
        HidBackend::install(nullptr);
    }
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    SimAmplifier &amp() { return bridge->amplifier(); }
    int openDevices() const { return *backend->openNow; }
    const QList<SimTransfer> &transcript() const { return bridge->transcript(); }

    // A fault-free connect, after which the transcript and the DSP's frames start empty.
    bool connect(const ElemModel &design)
    {
        const bool ok = link.connectToDevice(design).ok() && link.isConnected();
        bridge->clearTranscript();
        amp().clearDspFrames();
        return ok;
    }

    void inject(Fault fault, int transfer) { bridge->injectFault(fault, transfer, isPermanent(fault) ? 0 : 1); }

    std::shared_ptr<SimBridge> bridge;
    std::shared_ptr<TrackingBackend> backend;
    AmplifierLink link;

private:
    qint64 m_now = 0;
};

// What the amplifier holds where a save writes: the parameter block, the
// master block's region and the stored design's region.
struct Image {
    QByteArray parameters;
    QByteArray master;
    QByteArray stored;
};

Image imageOf(SimAmplifier &amp)
{
    return {amp.controllerMemory(DeviceImage::ParameterBlockAddress, DeviceImage::ParameterBlockSize),
            amp.eeprom(DeviceImage::MasterBlockAddress, DeviceImage::MaxMasterBlockBytes),
            amp.eeprom(DeviceImage::StoredDesignAddress, SimAmplifier::EepromSize - DeviceImage::StoredDesignAddress)};
}

// A small design that an amplifier may hold from an earlier save: short to
// read back (a few reads), and unlike anything a save here writes.
const QByteArray PriorDesign =
    "<project>\n<system>\n    <model>Unassigned</model>\n"
    "    <config_version>1.30</config_version>\n</system>\n"
    "<volumectrl name=\"SVOL\">\n    <i2c_addr>31</i2c_addr>\n    <dsp_addr>0059</dsp_addr>\n"
    "    <user_parameters>\n        <level>-20.000</level>\n    </user_parameters>\n"
    "</volumectrl>\n<optiongroup/>\n</project>\n";

// The amplifier before each save and load: the small design stored, with its
// master block.
void holdPriorImage(SimAmplifier &amp)
{
    static const QByteArray master = DspEncoding::masterBlock(*parse(PriorDesign));
    static const QByteArray stored = DeviceImage::storedDesign(PriorDesign);
    amp.setEeprom(DeviceImage::MasterBlockAddress, master);
    amp.setEeprom(DeviceImage::StoredDesignAddress, stored);
}

enum class SavePhase { ReadBack, OpeningFrame, Parameters, Master, Stored };

const char *phaseName(SavePhase phase)
{
    switch (phase) {
    case SavePhase::ReadBack:
        return "reading the stored design";
    case SavePhase::OpeningFrame:
        return "parameter block opening frame";
    case SavePhase::Parameters:
        return "parameter block";
    case SavePhase::Master:
        return "master block";
    case SavePhase::Stored:
        return "stored design";
    }
    return "";
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Status)

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void connectToDevice_data();
    void connectToDevice();
    void pushAllElements_data();
    void pushAllElements();
    void saveToAmplifier_data();
    void saveToAmplifier();
    void loadFromAmplifier_data();
    void loadFromAmplifier();

private:
    // The designs of the cases; operations that take a const design share one.
    std::unique_ptr<ElemModel> m_unassigned;
    std::unique_ptr<ElemModel> m_edited;
    QByteArray m_unassignedText;
    QByteArray m_editedText;
    // Fault-free runs.
    QList<SimTransfer> m_connect;
    QList<SimTransfer> m_push;
    QList<QByteArray> m_pushDspFrames;
    int m_pushObeyVolumePot = -1;
    int m_pushAutoTimeout = -1;
    QByteArray m_pushedDesign;
    QList<SimTransfer> m_save;
    QList<SavePhase> m_savePhases;
    Image m_savedImage;
    QByteArray m_savedDesignText;
    QList<SimTransfer> m_load;
    QByteArray m_loadedText;
    QByteArray m_earlierLoadedText;
};

void TestFaultMatrix::initTestCase()
{
    m_unassigned = builtInDesign("unassigned");
    m_edited = editedDesign();
    QVERIFY(m_unassigned && m_edited && parse(PriorDesign));
    m_unassignedText = m_unassigned->toXmlBytes();
    m_editedText = m_edited->toXmlBytes();
    {
        Bench bench;
        QVERIFY(bench.link.connectToDevice(*m_unassigned).ok());
        m_connect = bench.transcript();
    }
    {
        Bench bench;
        auto design = builtInDesign("kx20");
        QVERIFY(bench.connect(*design));
        QCOMPARE(bench.link.pushAllElements(design.get()), Status::Ok);
        m_push = bench.transcript();
        m_pushDspFrames = bench.amp().dspFrames();
        m_pushObeyVolumePot = bench.amp().obeyVolumePot();
        m_pushAutoTimeout = bench.amp().autoTimeoutSeconds();
        m_pushedDesign = design->toXmlBytes();
        QVERIFY(!m_pushDspFrames.isEmpty());
    }
    {
        Bench bench;
        holdPriorImage(bench.amp());
        const Image before = imageOf(bench.amp());
        QVERIFY(bench.connect(*m_edited));
        const AmplifierLink::Result r = bench.link.saveConfigurationToDevice(*m_edited, false);
        QVERIFY(r.ok());
        m_save = bench.transcript();
        m_savedImage = imageOf(bench.amp());
        m_savedDesignText = r.designText;
        // The save really replaces all three blocks.
        QVERIFY(m_savedImage.parameters != before.parameters);
        QVERIFY(m_savedImage.master != before.master);
        QVERIFY(m_savedImage.stored != before.stored);

        // Transfers before the first one to the controller read the stored
        // design back; then come the parameter block (the controller) and
        // the master block and the stored design (the EEPROM, by address).
        bool writing = false;
        for (const SimTransfer &t : m_save) {
            SavePhase phase = SavePhase::ReadBack;
            if (t.address == AmplifierBus::ControllerAddress) {
                writing = true;
                phase = quint8(t.bytes.at(0)) == 0x11 ? SavePhase::OpeningFrame : SavePhase::Parameters;
            } else if (writing) {
                QCOMPARE(t.kind, SimTransfer::Kind::Write);
                phase = frameAddress(t) >= DeviceImage::StoredDesignAddress ? SavePhase::Stored : SavePhase::Master;
            }
            m_savePhases << phase;
        }
        QVERIFY(m_savePhases.count(SavePhase::ReadBack) > 3); // address, length word, two or more reads
        QCOMPARE(m_savePhases.count(SavePhase::OpeningFrame), 1);
        QCOMPARE(m_savePhases.count(SavePhase::Parameters), 2);
    }
    {
        Bench bench;
        holdPriorImage(bench.amp());
        QVERIFY(bench.connect(*m_unassigned));
        m_earlierLoadedText = bench.link.loadConfigurationFromDevice().designText;
        QVERIFY(!m_earlierLoadedText.isEmpty());
        bench.amp().setEeprom(DeviceImage::StoredDesignAddress, DeviceImage::storedDesign(m_editedText));
        bench.bridge->clearTranscript();
        const AmplifierLink::Result r = bench.link.loadConfigurationFromDevice();
        QVERIFY(r.ok());
        m_load = bench.transcript();
        m_loadedText = r.designText;
        QVERIFY(m_loadedText != m_earlierLoadedText);
    }
}

void TestFaultMatrix::connectToDevice_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<Status>("status");
    QTest::addColumn<char>("version");
    QTest::addColumn<int>("bypassFrames");

    // A connect: the firmware query to the controller (command, answer), then
    // the four bypass selectors to the DSP. A failed query only makes the
    // version unknown (the older controller's identity read runs instead and
    // finds none); a failed bypass frame ends the connection.
    int firstBypass = -1;
    for (int i = 0; i < m_connect.size(); ++i) {
        if (m_connect.at(i).address == AmplifierBus::DspAddress && firstBypass < 0)
            firstBypass = i;
    }
    QCOMPARE(firstBypass, 2);
    QCOMPARE(m_connect.size(), 6);
    for (const auto &f : AllFaults) {
        for (int i = 0; i < m_connect.size(); ++i) {
            const SimTransfer &t = m_connect.at(i);
            const bool fails = failsTransfer(f.first, t);
            Status status = Status::Ok;
            char version = 'C';
            int bypass = 4;
            if (i < firstBypass) {
                if (fails)
                    version = '?';
                if (isPermanent(f.first)) {
                    status = Status::ConnectionLost;
                    bypass = 0;
                }
            } else if (fails) {
                status = Status::ConnectionLost;
                bypass = i - firstBypass;
            }
            QTest::addRow("%s at transfer %d of %d (%s)", f.second, i + 1, int(m_connect.size()),
                          i < firstBypass ? "firmware query" : "bypass selector")
                << f.first << i + 1 << status << version << bypass;
        }
    }
}

void TestFaultMatrix::connectToDevice()
{
    QFETCH(Fault, fault);
    QFETCH(int, transfer);
    QFETCH(Status, status);
    QFETCH(char, version);
    QFETCH(int, bypassFrames);
    Bench bench;
    bench.inject(fault, transfer);

    const AmplifierLink::Result r = bench.link.connectToDevice(*m_unassigned);
    QCOMPARE(r.status, status);
    // A lost connection has no message of its own: the window shows its
    // "Connection lost!" box.
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(r.linkClosed, status != Status::Ok);
    QCOMPARE(bench.link.isConnected(), status == Status::Ok);
    QCOMPARE(bench.openDevices(), status == Status::Ok ? 1 : 0);
    QCOMPARE(bench.link.firmwareVersion(), version);
    const QList<QByteArray> sent = bench.amp().dspFrames();
    QCOMPARE(sent.size(), bypassFrames);
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(sent.at(i), m_connect.at(2 + i).bytes);
    QCOMPARE(m_unassigned->toXmlBytes(), m_unassignedText);
}

void TestFaultMatrix::pushAllElements_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("dspFramesBefore"); // DSP frames sent before the faulted transfer

    for (const SimTransfer &t : m_push)
        QCOMPARE(t.kind, SimTransfer::Kind::Write);
    for (const auto &f : AllFaults) {
        int dspBefore = 0;
        for (int i = 0; i < m_push.size(); ++i) {
            const SimTransfer &t = m_push.at(i);
            QTest::addRow("%s at transfer %d of %d (%s)", f.second, i + 1, int(m_push.size()),
                          t.address == AmplifierBus::DspAddress ? "DSP" : "controller")
                << f.first << i + 1 << !failsTransfer(f.first, t) << dspBefore;
            if (t.address == AmplifierBus::DspAddress)
                ++dspBefore;
        }
    }
}

// Any failed frame ends the whole-design write and the connection at once;
// nothing after it is sent.
void TestFaultMatrix::pushAllElements()
{
    QFETCH(Fault, fault);
    QFETCH(int, transfer);
    QFETCH(bool, succeeds);
    QFETCH(int, dspFramesBefore);
    Bench bench;
    auto design = builtInDesign("kx20");
    QVERIFY(bench.connect(*design));
    bench.inject(fault, transfer);

    const Status status = bench.link.pushAllElements(design.get());
    QCOMPARE(design->toXmlBytes(), m_pushedDesign);
    if (succeeds) {
        QCOMPARE(status, Status::Ok);
        QVERIFY(bench.link.isConnected());
        QCOMPARE(bench.amp().dspFrames(), m_pushDspFrames);
        QCOMPARE(bench.amp().obeyVolumePot(), m_pushObeyVolumePot);
        QCOMPARE(bench.amp().autoTimeoutSeconds(), m_pushAutoTimeout);
        return;
    }
    QCOMPARE(status, Status::ConnectionLost);
    QVERIFY(!bench.link.isConnected());
    QCOMPARE(bench.openDevices(), 0);
    QCOMPARE(bench.amp().dspFrames(), m_pushDspFrames.mid(0, dspFramesBefore));
    // Nothing after the failed frame (an unplugged bridge never saw it).
    QVERIFY(bench.transcript().size() <= transfer);
}

void TestFaultMatrix::saveToAmplifier_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<QStringList>("messages");

    const QString param = QLatin1String(Messages::WriteParamBlockFailed);
    const QString master = QLatin1String(Messages::WriteMasterBlockFailed);
    const QString stored = QLatin1String(Messages::WriteCompressedXmlFailed);
    for (const auto &f : AllFaults) {
        for (int i = 0; i < m_save.size(); ++i) {
            const SavePhase phase = m_savePhases.at(i);
            QStringList messages;
            if (isPermanent(f.first)) {
                // Every block from the faulted one on fails.
                if (phase <= SavePhase::Parameters)
                    messages << param;
                if (phase <= SavePhase::Master)
                    messages << master;
                messages << stored;
            } else if (failsTransfer(f.first, m_save.at(i))) {
                // A failed read-back skips the version check (an unreadable
                // image is simply replaced), and the opening frame's result
                // does not count; a failed chunk fails its block alone.
                if (phase == SavePhase::Parameters)
                    messages << param;
                else if (phase == SavePhase::Master)
                    messages << master;
                else if (phase == SavePhase::Stored)
                    messages << stored;
            }
            QTest::addRow("%s at transfer %d of %d (%s)", f.second, i + 1, int(m_save.size()), phaseName(phase))
                << f.first << i + 1 << messages;
        }
    }
}

// A failed block write does not stop the others, but the save is not
// reported as done: the design is not committed and the link is ended. A
// block reported as written is in the amplifier.
void TestFaultMatrix::saveToAmplifier()
{
    QFETCH(Fault, fault);
    QFETCH(int, transfer);
    QFETCH(QStringList, messages);
    Bench bench;
    holdPriorImage(bench.amp());
    QVERIFY(bench.connect(*m_edited));
    bench.inject(fault, transfer);

    const AmplifierLink::Result r = bench.link.saveConfigurationToDevice(*m_edited, false);
    QCOMPARE(m_edited->toXmlBytes(), m_editedText);
    QCOMPARE(r.messages, messages);
    const Image image = imageOf(bench.amp());
    if (messages.isEmpty()) {
        QCOMPARE(r.status, Status::Ok);
        QVERIFY(!r.linkClosed);
        QVERIFY(bench.link.isConnected());
        QCOMPARE(r.designText, m_savedDesignText);
        QCOMPARE(image.parameters, m_savedImage.parameters);
        QCOMPARE(image.master, m_savedImage.master);
        QCOMPARE(image.stored, m_savedImage.stored);
        return;
    }
    QCOMPARE(r.status, Status::WriteFailed);
    QVERIFY(r.linkClosed);
    QVERIFY(r.designText.isEmpty());
    QVERIFY(!bench.link.isConnected());
    QCOMPARE(bench.openDevices(), 0);
    if (!messages.contains(QLatin1String(Messages::WriteParamBlockFailed)))
        QCOMPARE(image.parameters, m_savedImage.parameters);
    if (!messages.contains(QLatin1String(Messages::WriteMasterBlockFailed)))
        QCOMPARE(image.master, m_savedImage.master);
    if (!messages.contains(QLatin1String(Messages::WriteCompressedXmlFailed)))
        QCOMPARE(image.stored, m_savedImage.stored);
}

void TestFaultMatrix::loadFromAmplifier_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<bool>("succeeds");

    // The address frame, the length word, then the stored design in reads of 32 bytes.
    QCOMPARE(m_load.first().kind, SimTransfer::Kind::Write);
    for (const auto &f : AllFaults) {
        for (int i = 0; i < m_load.size(); ++i) {
            QTest::addRow("%s at transfer %d of %d (%s)", f.second, i + 1, int(m_load.size()),
                          i == 0       ? "address frame"
                              : i == 1 ? "length word"
                                       : "data")
                << f.first << i + 1 << !failsTransfer(f.first, m_load.at(i));
        }
    }
}

// Any failed transfer fails the load with its message and ends the
// connection; the design read before stays the last one read.
void TestFaultMatrix::loadFromAmplifier()
{
    QFETCH(Fault, fault);
    QFETCH(int, transfer);
    QFETCH(bool, succeeds);
    Bench bench;
    holdPriorImage(bench.amp());
    QVERIFY(bench.connect(*m_unassigned));
    QCOMPARE(bench.link.loadConfigurationFromDevice().designText, m_earlierLoadedText);
    bench.amp().setEeprom(DeviceImage::StoredDesignAddress, DeviceImage::storedDesign(m_editedText));
    bench.bridge->clearTranscript();
    bench.inject(fault, transfer);

    const AmplifierLink::Result r = bench.link.loadConfigurationFromDevice();
    if (succeeds) {
        QCOMPARE(r.status, Status::Ok);
        QVERIFY(r.messages.isEmpty());
        QVERIFY(bench.link.isConnected());
        QCOMPARE(r.designText, m_loadedText);
        QCOMPARE(bench.link.deviceConfigXml(), m_loadedText);
        return;
    }
    QCOMPARE(r.status, Status::ReadFailed);
    QCOMPARE(r.messages, QStringList{QLatin1String(Messages::LoadingFromDeviceFailed)});
    QVERIFY(r.linkClosed);
    QVERIFY(r.designText.isEmpty());
    QVERIFY(!bench.link.isConnected());
    QCOMPARE(bench.openDevices(), 0);
    QCOMPARE(bench.link.deviceConfigXml(), m_earlierLoadedText);
}

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
