// The fault matrix of the amplifier link on the simulated amplifier. For
// connect, the whole-design write, save to the amplifier (with its reads of
// what it writes over and of what it wrote) and load from the amplifier, a
// fault-free run is recorded first; then every one of its transfers in turn
// is made to fail with every kind of bus fault (for the save also a write the
// target keeps wrong). Each case must end with the operation's own status,
// messages and link state, leave the design untouched, never report a write
// as done that the amplifier does not hold, and leave a second amplifier,
// connected beside it, untouched. Time is simulated, so a bus held for ever
// ends at the response time-out without the test waiting for it.
#include "AmplifierBus.h"
#include "AmplifierLink.h"
#include "DesignLoader.h"
#include "DesignSession.h"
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

// The save's matrix has one fault more: a write the target keeps wrong.
const QList<QPair<Fault, const char *>> SaveFaults = AllFaults
    + QList<QPair<Fault, const char *>>{{Fault::CorruptWrite, "written byte kept wrong"}};

// An unplugged bridge stays unplugged and a switched-off amplifier off; the
// other faults hit the one transfer only.
bool isPermanent(Fault fault)
{
    return fault == Fault::Unplug || fault == Fault::PowerOff;
}

// A short read leaves writes alone; a corrupted write completes.
bool failsTransfer(Fault fault, const SimTransfer &t)
{
    if (fault == Fault::CorruptWrite)
        return false;
    return fault != Fault::ShortRead || t.kind == SimTransfer::Kind::Read;
}

// The target keeps a corrupted write wrong only when it is three bytes or more.
bool corrupts(Fault fault, const SimTransfer &t)
{
    return fault == Fault::CorruptWrite && t.kind == SimTransfer::Kind::Write && t.bytes.size() >= 3;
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

const QString FaultedSerial = QStringLiteral("SN-1001");
const QString OtherSerial = QStringLiteral("SN-2002");

// Two simulated amplifiers on their bridges: the KX20 whose transfers fail,
// with a link to it on simulated time (every look at the clock is 5 ms later
// than the one before), and a second unit with its own link, connected all
// along, which no fault may touch.
class Bench
{
public:
    Bench()
        : bridge(std::make_shared<SimBridge>(QStringLiteral("KX20 Subwoofer"), FaultedSerial)),
          other(std::make_shared<SimBridge>(QStringLiteral("KX30 Subwoofer"), OtherSerial)),
          backend(std::make_shared<TrackingBackend>(QList<std::shared_ptr<SimBridge>>{bridge, other}))
    {
        HidBackend::install(backend);
        link.setClock([this] { return m_now += 5; });
        static const QByteArray otherDesign = builtInText("kx30");
        m_otherConnected = otherLink.connectToDevice(*parse(otherDesign), OtherSerial).ok();
        other->clearTranscript();
        m_otherEeprom = other->amplifier().eeprom(0, SimAmplifier::EepromSize);
    }
    ~Bench()
    {
        link.disconnect();
        otherLink.disconnect();
        HidBackend::install(nullptr);
    }
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    SimAmplifier &amp() { return bridge->amplifier(); }
    // Handles open on the faulted unit.
    int openDevices() const { return *backend->openNow - (otherLink.isConnected() ? 1 : 0); }
    const QList<SimTransfer> &transcript() const { return bridge->transcript(); }

    // A fault-free connect, after which the transcript and the DSP's frames start empty.
    bool connect(const ElemModel &design)
    {
        const bool ok = link.connectToDevice(design, FaultedSerial).ok() && link.isConnected();
        bridge->clearTranscript();
        amp().clearDspFrames();
        return ok;
    }

    void inject(Fault fault, int transfer) { bridge->injectFault(fault, transfer, isPermanent(fault) ? 0 : 1); }

    // The second unit saw nothing of it: still connected and supervised as
    // well, not a transfer, its memory as it was.
    bool otherUnaffected()
    {
        return m_otherConnected && otherLink.isConnected() && otherLink.superviseConnection().ok()
            && other->transcript().isEmpty() && other->amplifier().eeprom(0, SimAmplifier::EepromSize) == m_otherEeprom;
    }

    std::shared_ptr<SimBridge> bridge;
    std::shared_ptr<SimBridge> other;
    std::shared_ptr<TrackingBackend> backend;
    AmplifierLink link;
    AmplifierLink otherLink;

private:
    qint64 m_now = 0;
    bool m_otherConnected = false;
    QByteArray m_otherEeprom;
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

enum class SavePhase { CheckRead, PreRead, OpeningFrame, Parameters, Master, Stored, MasterReadBack, StoredReadBack };

const char *phaseName(SavePhase phase)
{
    switch (phase) {
    case SavePhase::CheckRead:
        return "reading the stored design for the check";
    case SavePhase::PreRead:
        return "reading what the save writes over";
    case SavePhase::OpeningFrame:
        return "parameter block opening frame";
    case SavePhase::Parameters:
        return "parameter block";
    case SavePhase::Master:
        return "master block";
    case SavePhase::Stored:
        return "stored design";
    case SavePhase::MasterReadBack:
        return "reading the master block back";
    case SavePhase::StoredReadBack:
        return "reading the stored design back";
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
    void connectTimeRead_data();
    void connectTimeRead();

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
    QList<SimTransfer> m_heldRead;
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
        QVERIFY(bench.link.connectToDevice(*m_unassigned, FaultedSerial).ok());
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

        // The check reads the stored design; from the address frame at
        // 0x8000 on, what the save writes over is read; then come the
        // parameter block (the controller), the chunks of the master block
        // and the stored design that differ (the EEPROM, by address), and
        // last the reads of what was written, master block first.
        bool preRead = false;
        bool writing = false;
        int lastWrite = -1;
        for (int i = 0; i < m_save.size(); ++i) {
            const SimTransfer &t = m_save.at(i);
            if (t.kind == SimTransfer::Kind::Write
                && (t.address == AmplifierBus::ControllerAddress || t.bytes.size() > 2))
                lastWrite = i;
        }
        SavePhase readBack = SavePhase::MasterReadBack;
        for (int i = 0; i < m_save.size(); ++i) {
            const SimTransfer &t = m_save.at(i);
            SavePhase phase = SavePhase::CheckRead;
            if (t.address == AmplifierBus::ControllerAddress) {
                writing = true;
                phase = quint8(t.bytes.at(0)) == 0x11 ? SavePhase::OpeningFrame : SavePhase::Parameters;
            } else if (i > lastWrite) {
                if (t.kind == SimTransfer::Kind::Write)
                    readBack = frameAddress(t) >= DeviceImage::StoredDesignAddress ? SavePhase::StoredReadBack
                                                                                   : SavePhase::MasterReadBack;
                phase = readBack;
            } else if (writing) {
                QCOMPARE(t.kind, SimTransfer::Kind::Write);
                phase = frameAddress(t) >= DeviceImage::StoredDesignAddress ? SavePhase::Stored : SavePhase::Master;
            } else {
                preRead = preRead || (t.kind == SimTransfer::Kind::Write && frameAddress(t) == 0x8000);
                phase = preRead ? SavePhase::PreRead : SavePhase::CheckRead;
            }
            m_savePhases << phase;
        }
        QVERIFY(m_savePhases.count(SavePhase::CheckRead) > 3); // address, length word, two or more reads
        QVERIFY(m_savePhases.count(SavePhase::PreRead) > 3);
        QCOMPARE(m_savePhases.count(SavePhase::OpeningFrame), 1);
        QCOMPARE(m_savePhases.count(SavePhase::Parameters), 2);
        QVERIFY(m_savePhases.count(SavePhase::MasterReadBack) >= 2);
        QVERIFY(m_savePhases.count(SavePhase::StoredReadBack) >= 2);
    }
    {
        Bench bench;
        bench.amp().setEeprom(DeviceImage::StoredDesignAddress, DeviceImage::storedDesign(m_editedText));
        DesignSession session(false);
        QVERIFY(session.applyDesignText(m_editedText).ok);
        QVERIFY(session.connectToAmplifier(FaultedSerial).ok);
        bench.bridge->clearTranscript();
        DesignSession::HeldDesign held;
        QVERIFY(session.readHeldDesign(&held).ok);
        QVERIFY(held.equal());
        m_heldRead = bench.transcript();
        QVERIFY(m_heldRead.size() > 3);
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

    const AmplifierLink::Result r = bench.link.connectToDevice(*m_unassigned, FaultedSerial);
    QCOMPARE(r.status, status);
    // A lost connection has no message of its own: the window shows its
    // "Connection lost!" box.
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(r.linkClosed, status != Status::Ok);
    QCOMPARE(bench.link.isConnected(), status == Status::Ok);
    QCOMPARE(bench.openDevices(), status == Status::Ok ? 1 : 0);
    QVERIFY(bench.otherUnaffected());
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
    QVERIFY(bench.otherUnaffected());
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
    QTest::addColumn<Status>("status");
    QTest::addColumn<QStringList>("messages");

    const QString param = QLatin1String(Messages::WriteParamBlockFailed);
    const QString master = QLatin1String(Messages::WriteMasterBlockFailed);
    const QString stored = QLatin1String(Messages::WriteCompressedXmlFailed);
    const QString preRead = QLatin1String(Messages::SavePreReadFailed);
    const QString masterName = QStringLiteral("master block");
    const QString storedName = QStringLiteral("compressed XML");
    for (const auto &f : SaveFaults) {
        for (int i = 0; i < m_save.size(); ++i) {
            const SavePhase phase = m_savePhases.at(i);
            const SimTransfer &t = m_save.at(i);
            Status status = Status::Ok;
            QStringList messages;
            if (isPermanent(f.first)) {
                // A failed check read only skips the check, but nothing is
                // written unless the ranges can be read; from the first write
                // on, every block from the faulted one on fails; in the
                // read-back, the block being read is named.
                if (phase <= SavePhase::PreRead) {
                    status = Status::PreReadFailed;
                    messages << preRead;
                } else if (phase <= SavePhase::Stored) {
                    status = Status::WriteFailed;
                    if (phase <= SavePhase::Parameters)
                        messages << param;
                    if (phase <= SavePhase::Master)
                        messages << master;
                    messages << stored;
                } else {
                    status = Status::ReadBackFailed;
                    messages << Messages::saveReadBackFailed(phase == SavePhase::MasterReadBack ? masterName
                                                                                                : storedName);
                }
            } else if (corrupts(f.first, t) && (phase == SavePhase::Master || phase == SavePhase::Stored)) {
                // Found when it is read back: the chunk's last byte.
                status = Status::VerifyFailed;
                messages << Messages::saveNotVerified(phase == SavePhase::Master ? masterName : storedName,
                                                      quint16(frameAddress(t) + t.bytes.size() - 3));
            } else if (failsTransfer(f.first, t)) {
                // A failed check read skips the version check (the ranges
                // are then read whole), and the opening frame's result does
                // not count; a failed chunk fails its block alone.
                switch (phase) {
                case SavePhase::CheckRead:
                case SavePhase::OpeningFrame:
                    break;
                case SavePhase::PreRead:
                    status = Status::PreReadFailed;
                    messages << preRead;
                    break;
                case SavePhase::Parameters:
                    status = Status::WriteFailed;
                    messages << param;
                    break;
                case SavePhase::Master:
                    status = Status::WriteFailed;
                    messages << master;
                    break;
                case SavePhase::Stored:
                    status = Status::WriteFailed;
                    messages << stored;
                    break;
                case SavePhase::MasterReadBack:
                case SavePhase::StoredReadBack:
                    status = Status::ReadBackFailed;
                    messages << Messages::saveReadBackFailed(phase == SavePhase::MasterReadBack ? masterName
                                                                                                : storedName);
                    break;
                }
            }
            QTest::addRow("%s at transfer %d of %d (%s)", f.second, i + 1, int(m_save.size()), phaseName(phase))
                << f.first << i + 1 << status << messages;
        }
    }
}

// A failed block write does not stop the others, but the save is not
// reported as done: the design is not committed and the link is ended. A
// block reported as written is in the amplifier; nothing is written unless
// what it writes over could be read; a write the EEPROM kept wrong is found
// by the read-back. Only the controller's parameter block cannot be read
// back: a byte it keeps wrong goes unnoticed.
void TestFaultMatrix::saveToAmplifier()
{
    QFETCH(Fault, fault);
    QFETCH(int, transfer);
    QFETCH(Status, status);
    QFETCH(QStringList, messages);
    Bench bench;
    holdPriorImage(bench.amp());
    const Image before = imageOf(bench.amp());
    QVERIFY(bench.connect(*m_edited));
    bench.inject(fault, transfer);

    const AmplifierLink::Result r = bench.link.saveConfigurationToDevice(*m_edited, false);
    QCOMPARE(m_edited->toXmlBytes(), m_editedText);
    QCOMPARE(r.status, status);
    QCOMPARE(r.messages, messages);
    QVERIFY(bench.otherUnaffected());
    const Image image = imageOf(bench.amp());
    if (status == Status::Ok) {
        QVERIFY(!r.linkClosed);
        QVERIFY(bench.link.isConnected());
        QCOMPARE(r.designText, m_savedDesignText);
        QCOMPARE(image.master, m_savedImage.master);
        QCOMPARE(image.stored, m_savedImage.stored);
        if (fault == Fault::CorruptWrite && m_savePhases.at(transfer - 1) == SavePhase::Parameters) {
            int differing = 0;
            for (int i = 0; i < image.parameters.size(); ++i)
                differing += image.parameters.at(i) != m_savedImage.parameters.at(i) ? 1 : 0;
            QCOMPARE(differing, 1);
        } else {
            QCOMPARE(image.parameters, m_savedImage.parameters);
        }
        return;
    }
    QVERIFY(r.linkClosed);
    QVERIFY(r.designText.isEmpty());
    QVERIFY(!bench.link.isConnected());
    QCOMPARE(bench.openDevices(), 0);
    switch (status) {
    case Status::PreReadFailed:
        QCOMPARE(image.parameters, before.parameters);
        QCOMPARE(image.master, before.master);
        QCOMPARE(image.stored, before.stored);
        break;
    case Status::ReadBackFailed:
        // Written, but not known to be: the save is not done.
        QCOMPARE(image.parameters, m_savedImage.parameters);
        QCOMPARE(image.master, m_savedImage.master);
        QCOMPARE(image.stored, m_savedImage.stored);
        break;
    case Status::VerifyFailed: {
        // Exactly the byte the message names is wrong.
        const QByteArray all = image.master + image.stored;
        const QByteArray saved = m_savedImage.master + m_savedImage.stored;
        int differing = 0;
        for (int i = 0; i < all.size(); ++i)
            differing += all.at(i) != saved.at(i) ? 1 : 0;
        QCOMPARE(differing, 1);
        QCOMPARE(image.parameters, m_savedImage.parameters);
        break;
    }
    default:
        QCOMPARE(status, Status::WriteFailed);
        if (!messages.contains(QLatin1String(Messages::WriteParamBlockFailed)))
            QCOMPARE(image.parameters, m_savedImage.parameters);
        if (!messages.contains(QLatin1String(Messages::WriteMasterBlockFailed)))
            QCOMPARE(image.master, m_savedImage.master);
        if (!messages.contains(QLatin1String(Messages::WriteCompressedXmlFailed)))
            QCOMPARE(image.stored, m_savedImage.stored);
        break;
    }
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
    QVERIFY(bench.otherUnaffected());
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

void TestFaultMatrix::connectTimeRead_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<bool>("succeeds");

    // What the amplifier holds is read at connect, before the choice, as a
    // pull reads it: the address frame, the length word, the data.
    for (const auto &f : AllFaults) {
        for (int i = 0; i < m_heldRead.size(); ++i) {
            QTest::addRow("%s at transfer %d of %d (%s)", f.second, i + 1, int(m_heldRead.size()),
                          i == 0       ? "address frame"
                              : i == 1 ? "length word"
                                       : "data")
                << f.first << i + 1 << !failsTransfer(f.first, m_heldRead.at(i));
        }
    }
}

// Any failed transfer of the read at connect ends the connection with its
// message before a choice is offered; the open design stays as it was.
void TestFaultMatrix::connectTimeRead()
{
    QFETCH(Fault, fault);
    QFETCH(int, transfer);
    QFETCH(bool, succeeds);
    Bench bench;
    bench.amp().setEeprom(DeviceImage::StoredDesignAddress, DeviceImage::storedDesign(m_editedText));
    DesignSession session(false);
    qint64 now = 0;
    session.link().setClock([&now] { return now += 5; });
    QVERIFY(session.applyDesignText(m_editedText).ok);
    ElemModel *open = session.design();
    QVERIFY(session.connectToAmplifier(FaultedSerial).ok);
    bench.bridge->clearTranscript();
    bench.inject(fault, transfer);

    DesignSession::HeldDesign held;
    const DesignSession::Result r = session.readHeldDesign(&held);
    QVERIFY(bench.otherUnaffected());
    QCOMPARE(session.design(), open);
    QCOMPARE(open->toXmlBytes(), m_editedText);
    if (succeeds) {
        QVERIFY(r.ok);
        QVERIFY(r.messages.isEmpty());
        QVERIFY(session.isConnected());
        QCOMPARE(held.state, DesignSession::HeldDesign::State::Read);
        QVERIFY(held.equal());
        return;
    }
    QVERIFY(!r.ok);
    QCOMPARE(r.messages, QStringList{QLatin1String(Messages::HeldDesignReadFailed)});
    QVERIFY(r.linkClosed);
    QVERIFY(!session.isConnected());
    QCOMPARE(bench.openDevices(), 0);
}

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
