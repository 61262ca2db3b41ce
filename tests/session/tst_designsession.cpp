#include "BuiltInDesigns.h"
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "DesignSession.h"
#include "DeviceImage.h"
#include "DspEncoding.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemMixer2.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "ElemOptiongroup.h"
#include "ElemSystem.h"
#include "HidBackend.h"
#include "Messages.h"
#include "SimBridge.h"
#include "SimHidBackend.h"
#include "SimTraffic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString builtInPath(const char *model)
{
    return QStringLiteral(":/qrc_resources/tamsu-%1-default-config-1.3.pf3").arg(QLatin1String(model));
}

QByteArray builtInText(const char *model)
{
    const DesignLoader::Text text = DesignLoader::readDesignText(builtInPath(model));
    return text.text;
}

// A session in front of a simulated amplifier whose product string names its model.
struct Rig {
    explicit Rig(const QString &product = QStringLiteral("Tamsu KX20 Subwoofer"))
        : bridge(std::make_shared<SimBridge>(product, QStringLiteral("SIM00001")))
    {
        backend = SimHidBackend::install(bridge);
    }
    ~Rig() { HidBackend::install(nullptr); }

    QList<QByteArray> writes() const { return simWrites(*bridge); }

    std::shared_ptr<SimBridge> bridge;
    std::shared_ptr<SimHidBackend> backend;
    DesignSession session{false};
};

} // namespace

// The design workflows below the window and the command line, against the
// simulated amplifier: what a load does while connected, what comes back to
// the caller, and which frames an edit sends.
class TestDesignSession : public QObject
{
    Q_OBJECT

private slots:
    void openFailuresSayWhy_data();
    void openFailuresSayWhy();
    void unreadableDesignSaysWhere_data();
    void unreadableDesignSaysWhere();
    void loadWhileConnected_data();
    void loadWhileConnected();
    void modelCheckFollowsAmplifierNotShownDesign();
    void refusedTextKeepsDesign();
    void saveAppliesSavedDesign();
    void readStoredDesignLeavesDesignAlone();
    void editsReachAmplifier();
    void editWhileDisconnectedSendsNothing();
    void heldDesign_data();
    void heldDesign();
    void heldDesignReadFailureEndsConnection();
    void storedMatchFollowsTheLiveDesign();
    void builtInDesignsConvertedAtBuildAsAtRunTime_data();
    void builtInDesignsConvertedAtBuildAsAtRunTime();
    void progressNamesEachStep_data();
    void progressNamesEachStep();
};

void TestDesignSession::loadWhileConnected_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("model");   // the model of the design afterwards

    QTest::newRow("design of the amplifier's model") << "Tamsu KX20 Subwoofer"
                                                     << "kx20" << QString() << "KX20";
    QTest::newRow("unassigned design takes the model") << "Tamsu KX20 Subwoofer"
                                                       << "unassigned" << QString() << "KX20";
    QTest::newRow("design of another model") << "Tamsu KX20 Subwoofer"
                                             << "kx30"
                                             << "ERROR: Cannot save KX30 configuration into KX20 device!"
                                             << "KX20";
}

void TestDesignSession::loadWhileConnected()
{
    QFETCH(QString, product);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, model);

    Rig rig(product);
    QVERIFY(rig.session.loadFile(builtInPath("unassigned")).ok);
    QVERIFY(rig.session.connectToAmplifier().ok);
    // What a PULL leaves: the amplifier's design, overlaid with its model.
    QVERIFY(rig.session.applyDesignText(builtInText("kx20"), DesignSession::Origin::Amplifier).ok);
    ElemModel *before = rig.session.design();
    rig.bridge->clearTranscript();

    DesignSession::Result r = rig.session.loadFile(builtInPath(file.toLatin1().constData()));
    QCOMPARE(r.ok, message.isEmpty());
    QCOMPARE(r.designReplaced, message.isEmpty());
    QCOMPARE(rig.session.design()->system()->model(), model);
    if (!message.isEmpty()) {
        QCOMPARE(r.messages, QStringList{message});
        QCOMPARE(rig.session.design(), before);
        QVERIFY(rig.writes().isEmpty());
        return;
    }
    // The previous design comes back to the caller, alive; the amplifier runs
    // the new one, as the whole-design write sends it.
    QCOMPARE(r.previousDesign.get(), before);
    QVERIFY(rig.session.design() != before);
    QVERIFY(!r.connectionLost);
    QCOMPARE(rig.writes(), asWrites(DspEncoding::designFrames(*rig.session.design())));
}

void TestDesignSession::modelCheckFollowsAmplifierNotShownDesign()
{
    // A KX30 design shown when a KX20 amplifier is connected (a PUSH refused
    // before anything was written leaves it so): another KX30 design must not
    // reach the KX20 amplifier because the shown design happens to be KX30.
    Rig rig;
    QVERIFY(rig.session.loadFile(builtInPath("kx30")).ok);
    QVERIFY(rig.session.connectToAmplifier().ok);
    rig.bridge->clearTranscript();

    const DesignSession::Result r = rig.session.loadFile(builtInPath("kx30"));
    QVERIFY(!r.ok);
    QCOMPARE(r.messages, QStringList{QStringLiteral("ERROR: Cannot save KX30 configuration into KX20 device!")});
    QVERIFY(rig.writes().isEmpty());
}

void TestDesignSession::refusedTextKeepsDesign()
{
    Rig rig;
    QVERIFY(rig.session.loadFile(builtInPath("kx20")).ok);
    ElemModel *before = rig.session.design();

    const DesignSession::Result r = rig.session.applyDesignText(QByteArrayLiteral("<notaproject/>"));
    QVERIFY(!r.ok);
    QVERIFY(!r.designReplaced);
    QVERIFY(!r.previousDesign);
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(rig.session.design(), before);
}

void TestDesignSession::saveAppliesSavedDesign()
{
    Rig rig;
    QVERIFY(rig.session.loadFile(builtInPath("unassigned")).ok);
    QVERIFY(rig.session.connectToAmplifier().ok);
    ElemModel *before = rig.session.design();
    rig.bridge->clearTranscript();

    DesignSession::Result r = rig.session.saveToAmplifier();
    QVERIFY(r.ok);
    QVERIFY(r.designReplaced);
    QCOMPARE(r.previousDesign.get(), before);
    QVERIFY(rig.session.isConnected());
    // The design as saved carries the amplifier's model, and the amplifier
    // runs it: the save ends with the whole-design write of it.
    QCOMPARE(rig.session.design()->system()->model(), QStringLiteral("KX20"));
    const QList<QByteArray> push = asWrites(DspEncoding::designFrames(*rig.session.design()));
    QVERIFY(rig.writes().size() > push.size());
    QCOMPARE(rig.writes().mid(rig.writes().size() - push.size()), push);

    // What the amplifier now holds is what the session shows.
    const DesignSession::Result stored = rig.session.readStoredDesign();
    QVERIFY(stored.ok);
    QCOMPARE(stored.designText, r.designText);
}

void TestDesignSession::readStoredDesignLeavesDesignAlone()
{
    Rig rig;
    QVERIFY(rig.session.loadFile(builtInPath("unassigned")).ok);
    QVERIFY(rig.session.connectToAmplifier().ok);
    QVERIFY(rig.session.saveToAmplifier().ok);
    ElemModel *shown = rig.session.design();
    rig.bridge->clearTranscript();

    const DesignSession::Result r = rig.session.readStoredDesign();
    QVERIFY(r.ok);
    QVERIFY(!r.designReplaced);
    QVERIFY(!r.designText.isEmpty());
    QCOMPARE(rig.session.design(), shown);
    // Reading the memory sends the DSP nothing.
    const QList<QByteArray> push = asWrites(DspEncoding::designFrames(*shown));
    for (const QByteArray &w : rig.writes())
        QVERIFY(!push.contains(w));
}

void TestDesignSession::editsReachAmplifier()
{
    Rig rig;
    QVERIFY(rig.session.loadFile(builtInPath("unassigned")).ok);
    QVERIFY(rig.session.connectToAmplifier().ok);
    QVERIFY(rig.session.saveToAmplifier().ok);
    ElemModel *design = rig.session.design();

    struct Case {
        const char *name;
        const Elem *elem;
        QList<QByteArray> expected;
    };
    auto *bank = static_cast<ElemFilterBank *>(design->filterbanks()->at(0));
    ElemOptiongroup *group = design->optiongroup();
    QVERIFY(bank && group);
    QList<QByteArray> optionFrames;
    if (const ElemOption *option = group->selectedOption()) {
        for (const ElemGroup *g :
             {option->crossovers(), option->mux2ways(), option->volumectrls(), option->filterbanks(), option->delays(),
              option->polarityswitches(), option->limiters(), option->mutectrls()}) {
            for (int i = 0; i < g->count(); ++i)
                optionFrames += asWrites(DspEncoding::liveFrames(g->at(i)));
        }
    }
    QVERIFY(!optionFrames.isEmpty());
    const Case cases[] = {
        {"filter stage: its live frames", bank->filterAt(0), asWrites(DspEncoding::liveFrames(bank->filterAt(0)))},
        {"system: the system write", design->system(), asWrites(DspEncoding::systemFrames(*design))},
        {"option group: the chosen option's elements", group, optionFrames},
        {"mixer: nothing until a save", design->mixer2s()->at(0), {}},
    };
    for (const Case &c : cases) {
        rig.bridge->clearTranscript();
        QCOMPARE(rig.session.writeEdit(c.elem), AmplifierLink::Status::Ok);
        QVERIFY2(rig.writes() == c.expected, c.name);
    }
}

void TestDesignSession::editWhileDisconnectedSendsNothing()
{
    Rig rig;
    QVERIFY(rig.session.loadFile(builtInPath("kx20")).ok);
    ElemModel *design = rig.session.design();
    auto *bank = static_cast<ElemFilterBank *>(design->filterbanks()->at(0));
    QCOMPARE(rig.session.writeEdit(bank->filterAt(0)), AmplifierLink::Status::NotConnected);
    rig.session.writeEdit(design->system());
    QVERIFY(rig.bridge->transcript().isEmpty());
}

void TestDesignSession::heldDesign_data()
{
    QTest::addColumn<QString>("stored"); // what the amplifier holds: a built-in design, or a word
    QTest::addColumn<QString>("open");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("differences"); // -1: some

    using State = DesignSession::HeldDesign::State;
    QTest::newRow("a new part") << "erased"
                                << "kx20" << int(State::Erased) << QString() << QString() << 0;
    QTest::newRow("the open design") << "kx20"
                                     << "kx20" << int(State::Read) << "KX20"
                                     << "1.30" << 0;
    QTest::newRow("an unassigned design: saved as the amplifier's model, equal")
        << "kx20"
        << "unassigned" << int(State::Read) << "KX20"
        << "1.30" << 0;
    QTest::newRow("one gain apart") << "kx20"
                                    << "kx20-gain" << int(State::Read) << "KX20"
                                    << "1.30" << 1;
    QTest::newRow("another model's design open") << "kx20"
                                                 << "kx30" << int(State::Read) << "KX20"
                                                 << "1.30" << -1;
    QTest::newRow("corrupt") << "corrupt"
                             << "kx20" << int(State::Unreadable) << QString() << QString() << 0;
    QTest::newRow("not a design") << "text"
                                  << "kx20" << int(State::Unreadable) << QString() << QString() << 0;
    QTest::newRow("a newer settings format") << "newer"
                                             << "kx20" << int(State::Newer) << "KX20"
                                             << "1.31" << 0;
}

// What the amplifier holds, read before the choice: said as it is, and
// compared with the open design as a push would save it. Nothing is written.
void TestDesignSession::heldDesign()
{
    QFETCH(QString, stored);
    QFETCH(QString, open);
    QFETCH(int, state);
    QFETCH(QString, model);
    QFETCH(QString, version);
    QFETCH(int, differences);
    Rig rig;
    QByteArray text;
    if (stored == QLatin1String("kx20"))
        text = builtInText("kx20");
    else if (stored == QLatin1String("newer"))
        text = builtInText("kx20").replace("<config_version>1.30</config_version>",
                                           "<config_version>1.31</config_version>");
    else if (stored == QLatin1String("text"))
        text = "no design here";
    if (!text.isEmpty())
        rig.bridge->amplifier().setEeprom(0xA000, DeviceImage::storedDesign(text));
    if (stored == QLatin1String("corrupt")) {
        QByteArray image = DeviceImage::storedDesign(builtInText("kx20"));
        for (int i = 40; i < 80; ++i)
            image[i] = char(image.at(i) ^ 0x55);
        rig.bridge->amplifier().setEeprom(0xA000, image);
    }
    QByteArray openText = builtInText(open == QLatin1String("kx20-gain") ? "kx20" : qPrintable(open));
    if (open == QLatin1String("kx20-gain")) {
        const int sueq = int(openText.indexOf("<filterbank name=\"SUEQ\""));
        openText.replace(int(openText.indexOf("<level>0.000</level>", sueq)), 20, "<level>-3.000</level>");
    }
    QVERIFY(rig.session.applyDesignText(openText).ok);
    QVERIFY(rig.session.connectToAmplifier().ok);
    rig.bridge->clearTranscript();

    DesignSession::HeldDesign held;
    const DesignSession::Result r = rig.session.readHeldDesign(&held);
    QVERIFY(r.ok);
    QVERIFY(r.messages.isEmpty());
    QVERIFY(rig.session.isConnected());
    QCOMPARE(int(held.state), state);
    QCOMPARE(held.model, model);
    QCOMPARE(held.configVersion, version);
    if (differences >= 0)
        QCOMPARE(held.differences.size(), differences);
    else
        QVERIFY(held.differences.size() > 20);
    QCOMPARE(held.equal(), state == int(DesignSession::HeldDesign::State::Read) && differences == 0);
    if (open == QLatin1String("kx20-gain"))
        QCOMPARE(held.differences.first(), (DesignComparison::Difference{"SUEQ stage 1", "level", "0.000", "-3.000"}));
    QVERIFY(rig.writes().size() == 1); // the address frame of the read only
}

// A transfer that fails while the held design is read ends the connection
// with a message, and leaves the open design as it was.
void TestDesignSession::heldDesignReadFailureEndsConnection()
{
    Rig rig;
    rig.bridge->amplifier().setEeprom(0xA000, DeviceImage::storedDesign(builtInText("kx20")));
    QVERIFY(rig.session.loadFile(builtInPath("kx20")).ok);
    ElemModel *open = rig.session.design();
    const QByteArray openText = open->toXmlBytes();
    QVERIFY(rig.session.connectToAmplifier().ok);
    rig.bridge->injectFault(SimBridge::Fault::NoAcknowledge, 3, 1);

    DesignSession::HeldDesign held;
    const DesignSession::Result r = rig.session.readHeldDesign(&held);
    QVERIFY(!r.ok);
    QVERIFY(r.linkClosed);
    QCOMPARE(r.messages, QStringList{QLatin1String(Messages::HeldDesignReadFailed)});
    QVERIFY(!rig.session.isConnected());
    QCOMPARE(rig.session.design(), open);
    QCOMPARE(open->toXmlBytes(), openText);
    QCOMPARE(rig.session.storedMatch(), DesignSession::StoredMatch::Unknown);
}

// Equal after a push and after a pull, not stored after an edit, equal
// again once the stored design is loaded back; unknown once disconnected.
void TestDesignSession::storedMatchFollowsTheLiveDesign()
{
    using Match = DesignSession::StoredMatch;
    Rig rig;
    QVERIFY(rig.session.loadFile(builtInPath("unassigned")).ok);
    QCOMPARE(rig.session.storedMatch(), Match::Unknown);
    QVERIFY(rig.session.connectToAmplifier().ok);
    DesignSession::HeldDesign held;
    QVERIFY(rig.session.readHeldDesign(&held).ok);
    QCOMPARE(rig.session.storedMatch(), Match::NotStored); // a new part

    QVERIFY(rig.session.saveToAmplifier().ok);
    QCOMPARE(rig.session.storedMatch(), Match::Equal);
    const QByteArray saved = rig.session.design()->toXmlBytes();

    auto *bank = static_cast<ElemFilterBank *>(rig.session.design()->filterbanks()->at(0));
    bank->filterAt(0)->setLevel(LiveSlot, bank->filterAt(0)->level() + 1.0);
    QCOMPARE(rig.session.writeEdit(bank->filterAt(0)), AmplifierLink::Status::Ok);
    QCOMPARE(rig.session.storedMatch(), Match::NotStored);

    // A load that brings back what is stored: equal again; another: not.
    QVERIFY(rig.session.applyDesignText(saved).ok);
    QCOMPARE(rig.session.storedMatch(), Match::Equal);
    QVERIFY(rig.session.loadFile(builtInPath("kx20")).ok);
    QCOMPARE(rig.session.storedMatch(), Match::Equal); // the KX20 default is what an Unassigned save stores
    QByteArray other = saved;
    other.replace("<auto_timeout_seconds>1800</auto_timeout_seconds>",
                  "<auto_timeout_seconds>600</auto_timeout_seconds>");
    QVERIFY(rig.session.applyDesignText(other).ok);
    QCOMPARE(rig.session.storedMatch(), Match::NotStored);

    QVERIFY(rig.session.loadFromAmplifier().ok);
    QCOMPARE(rig.session.storedMatch(), Match::Equal);
    rig.session.disconnect();
    QCOMPARE(rig.session.storedMatch(), Match::Unknown);
}

void TestDesignSession::openFailuresSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "none.pf3" << false << "No such file";
    QTest::newRow("a folder") << "folder.pf3" << true << "it is a folder";
}

void TestDesignSession::openFailuresSayWhy()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(name);
    if (folder)
        QVERIFY(QDir(dir.path()).mkdir(name));

    DesignSession session(false);
    const DesignSession::Result r = session.loadFile(path);
    QVERIFY(!r.ok);
    // The first line stays the program's own text; the second names the file and why.
    QCOMPARE(r.messages, QStringList{QString::fromLatin1(Messages::ErrorOpeningFile)});
    const QString detail = r.details.value(r.messages.constFirst());
    QVERIFY2(detail.startsWith(QDir::toNativeSeparators(path) + QLatin1String(": ")), qPrintable(detail));
    QVERIFY2(detail.contains(reason, Qt::CaseInsensitive), qPrintable(detail));

    // A cancelled dialog (no path) has nothing to add.
    QVERIFY(session.loadFile(QString()).details.isEmpty());
}

QTEST_GUILESS_MAIN(TestDesignSession)

void TestDesignSession::builtInDesignsConvertedAtBuildAsAtRunTime_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("Unassigned") << QString::fromLatin1(BuiltInDesigns::UnassignedDesign);
    for (const BuiltInDesigns::ModelDesign &entry : BuiltInDesigns::ModelTable)
        QTest::newRow(entry.model) << QString::fromLatin1(entry.design);
}

void TestDesignSession::builtInDesignsConvertedAtBuildAsAtRunTime()
{
    // A session reads the built-in designs as converted when the program was
    // built; they must be what the stylesheet makes of them now, or a changed
    // stylesheet or design file would go unnoticed until a rebuild.
    QFETCH(QString, path);
    DesignSession session(false, false);
    const DesignLoader::Text read = DesignLoader::readDesignText(path);
    QCOMPARE(read.status, DesignLoader::Status::Ok);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ConversionResult converted = DesignConverter::convertText(file.readAll());
    QVERIFY(converted.ok);
    QVERIFY(!read.text.isEmpty());
    QCOMPARE(read.text, converted.text);
}

void TestDesignSession::progressNamesEachStep_data()
{
    QTest::addColumn<QString>("held");      // what the amplifier holds: "kx20" or "erased"
    QTest::addColumn<QString>("operation"); // "save", "push" (right after the held design was read), "pull"
    QTest::addColumn<int>("failAt");        // the transfer (after the operation starts) that fails; 0: none
    QTest::addColumn<QString>("steps");

    const QString save = QStringLiteral("PreRead ParameterBlock MasterBlock StoredDesign ReadBack DspWrite");
    QTest::newRow("save over a held design") << "kx20"
                                             << "save" << 0 << save;
    QTest::newRow("save to an erased part") << "erased"
                                            << "save" << 0 << save;
    QTest::newRow("push") << "kx20"
                          << "push" << 0 << save;
    QTest::newRow("pull") << "kx20"
                          << "pull" << 0 << "ReadStoredDesign DspWrite";
    QTest::newRow("save whose first read fails stops there") << "kx20"
                                                             << "save" << 1 << "PreRead";
    QTest::newRow("pull of an erased part reads only") << "erased"
                                                       << "pull" << 0 << "ReadStoredDesign";
}

// A save and a load tell each step as it starts, in order, counted out of
// all of them, and each before its own transfers.
void TestDesignSession::progressNamesEachStep()
{
    QFETCH(QString, held);
    QFETCH(QString, operation);
    QFETCH(int, failAt);
    QFETCH(QString, steps);
    using Step = AmplifierLink::Step;
    // By the enumeration's order.
    const QStringList names{"PreRead",  "ParameterBlock",   "MasterBlock", "StoredDesign",
                            "ReadBack", "ReadStoredDesign", "DspWrite"};

    Rig rig;
    if (held == QLatin1String("kx20"))
        rig.bridge->amplifier().setEeprom(0xA000, DeviceImage::storedDesign(builtInText("kx20")));
    QVERIFY(rig.session.loadFile(builtInPath("unassigned")).ok);
    QVERIFY(rig.session.connectToAmplifier().ok);
    if (operation == QLatin1String("push")) {
        DesignSession::HeldDesign design;
        QVERIFY(rig.session.readHeldDesign(&design).ok);
    }
    rig.bridge->clearTranscript();
    if (failAt > 0)
        rig.bridge->injectFault(SimBridge::Fault::NoAcknowledge, failAt, 0);

    // What had been written as each step was told.
    struct Told {
        QString step;
        int done;
        int total;
        int controllerWrites;
        int eepromDataWrites;
        int writes;
    };
    QList<Told> told;
    const auto progress = [&](Step step, int done, int total) {
        const QList<QByteArray> writes = rig.writes();
        const auto count = [&writes](quint8 target, int longerThan) {
            return int(std::count_if(writes.cbegin(), writes.cend(), [=](const QByteArray &w) {
                return quint8(w.at(0)) == target && w.size() > longerThan;
            }));
        };
        // An EEPROM write of more than its two address bytes writes data.
        told.append({names.value(int(step)), done, total, count(0xC4, 0), count(0xA0, 3), int(writes.size())});
    };
    const DesignSession::Result r = operation == QLatin1String("pull") ? rig.session.loadFromAmplifier(progress)
                                                                       : rig.session.saveToAmplifier(progress);
    const QStringList expected = steps.split(QLatin1Char(' '));
    QStringList seen;
    for (const Told &t : told)
        seen << t.step;
    QCOMPARE(seen, expected);
    // Counted out of all the operation's steps, also when it stops early.
    const int total = operation == QLatin1String("pull") ? 2 : 6;
    for (int i = 0; i < told.size(); ++i) {
        QCOMPARE(told.at(i).done, i);
        QCOMPARE(told.at(i).total, total);
    }
    QCOMPARE(r.ok, failAt == 0 && !(operation == QLatin1String("pull") && held == QLatin1String("erased")));

    if (seen.contains(QLatin1String("MasterBlock"))) {
        const Told &parameters = told.at(int(seen.indexOf(QLatin1String("ParameterBlock"))));
        const Told &master = told.at(int(seen.indexOf(QLatin1String("MasterBlock"))));
        // The parameter block goes to the controller in its own step, and no
        // data reaches the EEPROM before the master block's step.
        QCOMPARE(parameters.controllerWrites, 0);
        QVERIFY(master.controllerWrites > 0);
        QCOMPARE(master.eepromDataWrites, 0);
        if (held == QLatin1String("erased"))
            QVERIFY(told.at(int(seen.indexOf(QLatin1String("StoredDesign")))).eepromDataWrites > 0);
    }
    if (expected.last() == QLatin1String("DspWrite")) {
        // The whole-design write comes after its step was told.
        const QList<QByteArray> push = asWrites(DspEncoding::designFrames(*rig.session.design()));
        QCOMPARE(rig.writes().mid(told.last().writes), push);
    }
}

void TestDesignSession::unreadableDesignSaysWhere_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("where"); // empty: the reader cannot say
    QTest::addColumn<QString>("what");

    QTest::newRow("end tag of another element") << "tag-mismatch.pf3"
                                                << "line 3, column 23"
                                                << "Opening and ending tag mismatch: model";
    QTest::newRow("a bare ampersand in a name") << "bare-ampersand.pf3"
                                                << "line 6, column 24"
                                                << "xmlParseEntityRef: no name";
    QTest::newRow("an entity never declared") << "unknown-entity.pf3"
                                              << "line 3, column 22"
                                              << "Entity 'sub' not defined";
    QTest::newRow("a file cut short") << "cut-short.pf3"
                                      << "line 8"
                                      << "Premature end of data";
    QTest::newRow("another kind of document") << "not-a-project.pf3" << QString() << "root element is not 'project'";
}

// A design file that does not read keeps the program's message as its first
// line; the detail names the file, where in it the reader stopped and why.
void TestDesignSession::unreadableDesignSaysWhere()
{
    QFETCH(QString, file);
    QFETCH(QString, where);
    QFETCH(QString, what);
    const QString path = QStringLiteral(TAMSU_TEST_DATA "/model/unreadable/") + file;
    QVERIFY(QFile::exists(path));

    DesignSession session(false);
    QVERIFY(session.loadFile(builtInPath("kx20")).ok);
    ElemModel *before = session.design();
    const DesignSession::Result r = session.loadFile(path);
    QVERIFY(!r.ok);
    QCOMPARE(r.messages, QStringList{QString::fromLatin1(Messages::FailedReadingConfiguration)});
    QCOMPARE(session.design(), before);
    const QString detail = r.details.value(r.messages.constFirst());
    const QString prefix = QDir::toNativeSeparators(path) + QLatin1String(": ");
    QVERIFY2(detail.startsWith(prefix), qPrintable(detail));
    if (where.isEmpty())
        QVERIFY2(!detail.contains(QLatin1String("line")), qPrintable(detail));
    else
        QVERIFY2(detail.mid(int(prefix.size())).startsWith(where), qPrintable(detail));
    QVERIFY2(detail.contains(what), qPrintable(detail));
}

#include "tst_designsession.moc"
