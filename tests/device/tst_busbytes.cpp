// What the amplifier operations of the built-in design put on the bus, pinned
// byte for byte: the whole-design write, a save to a new part, a save over a
// stored design and a pull, and what the amplifier holds afterwards. Changes
// to how the host drives the bridge (polling, report handling) and the
// simulated bridge's virtual clock must leave every one of these bytes as it
// is; the recorded digests catch any change, and the two runs, with and
// without the virtual clock, must agree transfer for transfer.
//
// A deliberate change of what is sent or stored (a new project text layout, a
// new record format) changes the digests: record the new ones from the
// failure message after checking that the change is meant.
#include "AmplifierBus.h"
#include "AmplifierLink.h"
#include "BuiltInDesigns.h"
#include "DesignLoader.h"
#include "ElemModel.h"
#include "HidBackend.h"
#include "SimBridge.h"
#include "SimClock.h"
#include "SimHidBackend.h"

#include <QCryptographicHash>
#include <QtTest>

#include <memory>

namespace {

const char *const BuiltInDesign = BuiltInDesigns::UnassignedDesign;

// Kind, address, length asked for and bytes of every transfer; the address
// attempts are left out (how long the EEPROM refused its address is timing).
QByteArray transcriptBytes(const QList<SimTransfer> &transcript)
{
    QByteArray out;
    for (const SimTransfer &t : transcript) {
        out.append(t.kind == SimTransfer::Kind::Write ? 'W' : 'R');
        out.append(char(t.address));
        out.append(char(t.requestedLength >> 8)).append(char(t.requestedLength));
        out.append(char(t.completed ? 1 : 0));
        out.append(char(t.bytes.size() >> 8)).append(char(t.bytes.size()));
        out.append(t.bytes);
    }
    return out;
}

QByteArray framesBytes(const QList<QByteArray> &frames)
{
    QByteArray out;
    for (const QByteArray &f : frames)
        out.append(char(f.size())).append(f);
    return out;
}

QString digest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
}

// One session with the simulated amplifier (a new part): connect, the
// whole-design write, a save, a second save of the same design (over the
// stored design, which it reads first: nothing in the EEPROM differs, so
// nothing of it is written) and a pull.
struct Session {
    bool ok = false;
    QByteArray push;
    QByteArray saveNew;
    QByteArray saveOver;
    QByteArray pull;
    QByteArray dspFrames;  // what the DSP received during the whole-design write
    QByteArray eeprom;     // all of it, after the second save
    QByteArray parameters; // the controller's parameter block
    QByteArray pulledText;
    SimClock::Counters saveCounters; // of the save to a new part, virtual clock only
    QList<SimTransfer> saveTranscript;
};

Session runSession(bool virtualClock)
{
    Session s;
    auto bridge = std::make_shared<SimBridge>(QStringLiteral("Simulated Amplifier"), QStringLiteral("SIM00001"));
    bridge->useVirtualClock(virtualClock);
    SimHidBackend::install(bridge);
    std::unique_ptr<ElemModel> design = DesignLoader::loadDesign(QLatin1String(BuiltInDesign)).model;
    if (!design)
        return s;
    {
        AmplifierLink link;
        if (!link.connectToDevice(*design).ok())
            return s;
        bridge->clearTranscript();
        bridge->amplifier().clearDspFrames();

        const bool pushed = link.pushAllElements(design.get()) == AmplifierLink::Status::Ok;
        s.push = transcriptBytes(bridge->transcript());
        s.dspFrames = framesBytes(bridge->amplifier().dspFrames());
        bridge->clearTranscript();

        if (virtualClock)
            bridge->virtualClock()->resetCounters();
        const bool savedNew = link.saveConfigurationToDevice(*design, false).ok();
        s.saveNew = transcriptBytes(bridge->transcript());
        s.saveTranscript = bridge->transcript();
        if (virtualClock)
            s.saveCounters = bridge->virtualClock()->counters();
        bridge->clearTranscript();

        const bool savedOver = link.saveConfigurationToDevice(*design, false).ok();
        s.saveOver = transcriptBytes(bridge->transcript());
        bridge->clearTranscript();

        const AmplifierLink::Result pulled = link.loadConfigurationFromDevice();
        s.pull = transcriptBytes(bridge->transcript());
        s.pulledText = pulled.designText;

        s.eeprom = bridge->amplifier().eeprom(0, SimAmplifier::EepromSize);
        s.parameters = bridge->amplifier().controllerMemory(0x1040, 64);
        s.ok = pushed && savedNew && savedOver && pulled.ok();
    }
    HidBackend::install(nullptr);
    return s;
}

} // namespace

class TestBusBytes : public QObject
{
    Q_OBJECT

    Session m_polled;
    Session m_clocked;

private slots:
    void initTestCase();
    void bytesArePinned_data();
    void bytesArePinned();
    void virtualClockChangesNoTransfer();
    void clockCountsWhatTheBusCarried();
};

void TestBusBytes::initTestCase()
{
    m_polled = runSession(false);
    m_clocked = runSession(true);
    QVERIFY(m_polled.ok);
    QVERIFY(m_clocked.ok);
}

void TestBusBytes::bytesArePinned_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // Recorded from the built-in "Unassigned" design.
    const struct {
        const char *what;
        QByteArray Session::*part;
        const char *digest;
    } parts[] = {
        {"whole-design write", &Session::push, "d34c99a98df01e1a05dabf50cbbd3533"},
        {"DSP frames", &Session::dspFrames, "66575ea5beec910b798f68a742629a3d"},
        {"save to a new part", &Session::saveNew, "1893ea11f15dce12f2002eab73cfcbce"},
        {"save over a stored design", &Session::saveOver, "560c0fa7459cdcc97051036bcfb467d3"},
        {"pull", &Session::pull, "06812ed8d5d65a9246afcb12147544ea"},
        {"EEPROM", &Session::eeprom, "9c6fd75f77d3d03cf2c6a96d4c135da7"},
        {"parameter block", &Session::parameters, "f14b4a78ce2ab090c48291b72d23628f"},
    };
    for (const auto &p : parts) {
        QTest::addRow("%s, status polls", p.what) << m_polled.*p.part << QString::fromLatin1(p.digest);
        QTest::addRow("%s, virtual clock", p.what) << m_clocked.*p.part << QString::fromLatin1(p.digest);
    }
}

void TestBusBytes::bytesArePinned()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(digest(bytes), expected);
}

// Stronger than the digests where they differ: the first transfer that differs is named.
void TestBusBytes::virtualClockChangesNoTransfer()
{
    QCOMPARE(m_clocked.push, m_polled.push);
    QCOMPARE(m_clocked.saveNew, m_polled.saveNew);
    QCOMPARE(m_clocked.saveOver, m_polled.saveOver);
    QCOMPARE(m_clocked.pull, m_polled.pull);
    QCOMPARE(m_clocked.eeprom, m_polled.eeprom);
    QCOMPARE(m_clocked.parameters, m_polled.parameters);
    QCOMPARE(m_clocked.pulledText, m_polled.pulledText);
}

// The figures of the bus benchmark come from these counters: they must
// describe the transcript of the same operation.
void TestBusBytes::clockCountsWhatTheBusCarried()
{
    const SimClock::Counters &c = m_clocked.saveCounters;
    qint64 bytes = 0;
    qint64 pageWrites = 0;
    for (const SimTransfer &t : m_clocked.saveTranscript) {
        QVERIFY(t.completed);
        bytes += 1 + t.bytes.size(); // the address byte and the data
        if (t.kind == SimTransfer::Kind::Write && t.address == AmplifierBus::EepromAddress && t.bytes.size() > 2)
            ++pageWrites;
    }
    QCOMPARE(c.transfers, qint64(m_clocked.saveTranscript.size()));
    QCOMPARE(c.smbusBytes, bytes);
    QCOMPARE(c.eepromWriteCycles, pageWrites);
    QVERIFY(pageWrites > 0);
    // The EEPROM refused its address while it stored the page before, and
    // the bridge's retries carried every chunk through.
    QVERIFY(c.addressRefusals > 0);
    // Bus time is what the counted bits take at 100 kHz: 9 bits a byte, start
    // and stop for each transfer, start, address byte and stop for each refusal.
    const qint64 bitNs = 10000;
    QCOMPARE(c.busNs,
             (bytes * SimClock::BitsPerByte + c.transfers * SimClock::StartStopBits
              + c.addressRefusals * (SimClock::StartStopBits + SimClock::BitsPerByte))
                 * bitNs);
}

QTEST_GUILESS_MAIN(TestBusBytes)
#include "tst_busbytes.moc"
