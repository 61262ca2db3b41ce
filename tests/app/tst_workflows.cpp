// The design workflows of the window: every load goes through the version
// check and, while connected, the amplifier model's overlay or refusal;
// new design, load and save to disk (through a temporary file that never
// destroys the previous one), revert and factory reset, and which imported
// curves each load keeps.
#include "DeviceImage.h"
#include "UserSettings.h"
#include "WindowRig.h"

#include "AppModel.h"
#include "EQPlotDataSource.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemOption.h"
#include "ElemVolumeCtrl.h"
#include "Messages.h"
#include "ModelAdaptation.h"
#include "PlotCurves.h"
#include "PlotWidget.h"
#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>

#include <csignal>
#include <sys/resource.h>

namespace {

ElemVolumeCtrl *volume(const ElemModel *design, const char *name)
{
    const ElemGroup *group = design->volumectrls();
    return static_cast<ElemVolumeCtrl *>(group->at(group->indexOfName(QLatin1String(name))));
}

// The options of a design, as their document text.
QStringList optionTexts(const ElemModel &design)
{
    QStringList out;
    for (int i = 0; i < design.optiongroup()->optionCount(); ++i)
        out << design.optiongroup()->optionAt(i)->toXml();
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes beyond `bytes` in any file fail with EFBIG while it lives (the
// signal that would end the process is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

class TestWorkflows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void modelAdaptation_data();
    void modelAdaptation();

    void versionCheck_data();
    void versionCheck();
    void unreadableDesign();
    void hostileDocuments();
    void hostileStoredDesignIsReplacedByPush();
    void loadWhileConnected_data();
    void loadWhileConnected();
    void loadWhileNotConnectedKeepsTheModel();
    void cancelledDialogs();
    void newDesign_data();
    void newDesign();
    void emptyOptionGroup_data();
    void emptyOptionGroup();

    void autoEqEntriesNameTheCurveToImportFirst_data();
    void autoEqEntriesNameTheCurveToImportFirst();
    void saveLoadAndRevert();
    void factoryResetReplacesTheSavedValues();
    void saveToDiskSuffix_data();
    void saveToDiskSuffix();
    void saveToDiskFailures_data();
    void saveToDiskFailures();
    void saveToAmplifierCommitsTheDesign();
    void foldersAndDelayUnitRememberedBetweenRuns();
    void recentDesigns();

    void curveRetention_data();
    void curveRetention();

private:
    QTemporaryDir m_dir;
};

void TestWorkflows::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_dir.isValid());
}

// --- model adaptation, without a window --------------------------------------------------

Q_DECLARE_METATYPE(ModelAdaptation::Outcome)

void TestWorkflows::modelAdaptation_data()
{
    using O = ModelAdaptation::Outcome;
    QTest::addColumn<bool>("developerMode");
    QTest::addColumn<bool>("fromDevice");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("designModel");
    QTest::addColumn<bool>("overlayReads");
    QTest::addColumn<O>("outcome");
    QTest::addColumn<QString>("message");

    const QString wrong = QStringLiteral("ERROR: Cannot save KX30 configuration into KX20 device!");
    const QString overlayFailed = QLatin1String(Messages::FailedReadingModelConfiguration);
    // The design shown is a KX20 design in every row.
    QTest::newRow("not connected: as it is") << false << false << false << "KX30" << true << O::Unchanged << "";
    QTest::newRow("connected, unassigned") << false << false << true << "Unassigned" << true << O::Overlaid << "";
    QTest::newRow("connected, unassigned in any case")
        << false << false << true << "uNASSIGNED" << true << O::Overlaid << "";
    QTest::newRow("connected, same model in other case")
        << false << false << true << "kx20" << true << O::Overlaid << "";
    QTest::newRow("connected, another model") << false << false << true << "KX30" << true << O::WrongModel << wrong;
    QTest::newRow("connected, overlay unreadable")
        << false << false << true << "KX20" << false << O::OverlayFailed << overlayFailed;
    QTest::newRow("read from the amplifier: any model") << false << true << true << "KX30" << true << O::Overlaid << "";
    QTest::newRow("read from the amplifier, overlay unreadable")
        << false << true << true << "KX20" << false << O::OverlayFailed << overlayFailed;
    QTest::newRow("developer mode, connected") << true << false << true << "KX30" << true << O::Unchanged << "";
    QTest::newRow("developer mode, from the amplifier")
        << true << true << true << "KX30" << false << O::Unchanged << "";
}

void TestWorkflows::modelAdaptation()
{
    QFETCH(bool, developerMode);
    QFETCH(bool, fromDevice);
    QFETCH(bool, connected);
    QFETCH(QString, designModel);
    QFETCH(bool, overlayReads);
    QFETCH(ModelAdaptation::Outcome, outcome);
    QFETCH(QString, message);

    ElemModel design;
    design.system()->setModel(designModel);
    int overlays = 0;
    ModelAdaptation::Context context;
    context.developerMode = developerMode;
    context.loadingFromDevice = fromDevice;
    context.connected = connected;
    context.currentModel = QStringLiteral("KX20");
    context.overlay = [&](ElemModel *d) {
        ++overlays;
        if (overlayReads)
            d->system()->setModel(QStringLiteral("KX20"));
        return overlayReads;
    };
    const ModelAdaptation::Result r = ModelAdaptation::adapt(&design, context);
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.message, message);
    QCOMPARE(r.ok(), message.isEmpty());
    const bool overlaid = outcome == ModelAdaptation::Outcome::Overlaid
        || outcome == ModelAdaptation::Outcome::OverlayFailed;
    QCOMPARE(overlays, overlaid ? 1 : 0);
    QCOMPARE(design.system()->model(),
             outcome == ModelAdaptation::Outcome::Overlaid ? QStringLiteral("KX20") : designModel);
}

// --- loads -------------------------------------------------------------------------------

void TestWorkflows::versionCheck_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("loads");
    QTest::newRow("1.30") << "1.30" << true;
    QTest::newRow("1.3") << "1.3" << true;
    QTest::newRow("1.2") << "1.2" << true;
    QTest::newRow("1.31") << "1.31" << false;
    QTest::newRow("2.0") << "2.0" << false;
}

void TestWorkflows::versionCheck()
{
    QFETCH(QString, version);
    QFETCH(bool, loads);

    WindowRig rig;
    ElemModel *previous = rig.window->design();
    QByteArray text = withTag(builtInFile("kx30"), "config_version", version);
    rig.nextPath = writeFile(m_dir, QStringLiteral("version-%1.pf3").arg(version), text);
    rig.control<QAction>("loadFromDiskAction")->trigger();
    QCOMPARE(rig.dialogsAsked, QList<MainWindow::FileDialogKind>{MainWindow::FileDialogKind::Open});

    if (loads) {
        QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
        QVERIFY(rig.window->design() != previous);
        QCOMPARE(rig.window->design()->system()->model(), QStringLiteral("KX30"));
        return;
    }
    const QString expected = QStringLiteral(
                                 "<h3 align='center'>WARNING: CANNOT COMPLETE REQUESTED ACTION!</h3>"
                                 "<p align='center'>(Box Settings Version Conflict)</p>"
                                 "<p align='center'>Please save your work to disk, then proceed to</p>"
                                 "<p align='center'><b>%1</b></p>"
                                 "<p align='center'>for latest Tamsu Quelmor application</p>")
                                 .arg(QLatin1String(Messages::VendorWebAddress));
    QCOMPARE(rig.texts(), QStringList{expected});
    QCOMPARE(rig.window->design(), previous);
    QCOMPARE(rig.window->appModel()->root(), previous);
}

void TestWorkflows::unreadableDesign()
{
    WindowRig rig;
    ElemModel *previous = rig.window->design();
    rig.window->applyConfiguration("this is no design");
    QCOMPARE(rig.texts(), QStringList{Messages::FailedReadingConfiguration});
    QCOMPARE(rig.window->design(), previous);

    // A file that is not a design at all.
    rig.messages.clear();
    rig.nextPath = writeFile(m_dir, QStringLiteral("not-a-design.pf3"), "hello");
    rig.window->loadConfigurationFromDisk();
    QCOMPARE(rig.texts(), QStringList{Messages::FailedReadingConfiguration});
    QCOMPARE(rig.window->design(), previous);
}

namespace {
// One entity of 100 kB used in the attribute values of many elements: the
// parser would expand it at every use.
QByteArray amplifiedDocument(int uses)
{
    QByteArray doc = "<!DOCTYPE project [<!ENTITY e \"" + QByteArray(100 * 1024, 'x') + "\">]>\n<project>";
    for (int i = 0; i < uses; ++i)
        doc += "<mixer2 name=\"&e;\"/>";
    return doc + "</project>\n";
}
} // namespace

// Documents that would make reading them grow without bound are refused like
// any unreadable design, and the window goes on with the design it had.
void TestWorkflows::hostileDocuments()
{
    WindowRig rig;
    ElemModel *previous = rig.window->design();
    QByteArray attributes = "<project><mixer2";
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    attributes += "/></project>";
    const QList<QByteArray> documents = {amplifiedDocument(9000), attributes};
    for (const QByteArray &document : documents) {
        rig.messages.clear();
        rig.nextPath = writeFile(m_dir, QStringLiteral("hostile.pf3"), document);
        rig.window->loadConfigurationFromDisk();
        QCOMPARE(rig.texts(), QStringList{Messages::FailedReadingConfiguration});
        QCOMPARE(rig.window->design(), previous);
    }
}

// An amplifier holding a stored design that cannot be read takes a save:
// PUSH replaces it and says so in one line; PULL reads the new one.
void TestWorkflows::hostileStoredDesignIsReplacedByPush()
{
    WindowRig rig;
    rig.bridge->amplifier().setEeprom(DeviceImage::StoredDesignAddress,
                                      DeviceImage::storedDesign(amplifiedDocument(3000)));
    QVERIFY(rig.connectAndPush());
    QCOMPARE(rig.texts(), QStringList{Messages::StoredDesignReplaced});
    rig.messages.clear();
    const QByteArray shown = rig.window->design()->toXmlBytes();
    rig.window->loadConfigurationFromDevice();
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QCOMPARE(rig.window->design()->toXmlBytes(), shown);
}

void TestWorkflows::loadWhileConnected_data()
{
    QTest::addColumn<QString>("fileModel");
    QTest::addColumn<bool>("developerMode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("model");

    QTest::newRow("unassigned") << "unassigned" << false << ""
                                << "KX20";
    QTest::newRow("UNASSIGNED") << "UNASSIGNED" << false << ""
                                << "KX20";
    QTest::newRow("the amplifier's model in lower case") << "kx20" << false << ""
                                                         << "KX20";
    QTest::newRow("another model") << "KX30" << false << "ERROR: Cannot save KX30 configuration into KX20 device!"
                                   << "KX20";
    QTest::newRow("another model, developer mode") << "KX30" << true << ""
                                                   << "KX30";
}

void TestWorkflows::loadWhileConnected()
{
    QFETCH(QString, fileModel);
    QFETCH(bool, developerMode);
    QFETCH(QString, message);
    QFETCH(QString, model);

    WindowRig rig(QStringLiteral("Tamsu KX20"), QStringLiteral("SIM00001"), developerMode);
    QVERIFY(rig.connectAndPush());
    ElemModel *previous = rig.window->design();
    // Developer mode saves without the model's overlay.
    QCOMPARE(previous->system()->model(), developerMode ? QStringLiteral("Unassigned") : QStringLiteral("KX20"));
    const QByteArray before = previous->toXmlBytes();
    rig.clearTraffic();

    // A KX30 design under the model name of the row: its options are KX30's.
    QByteArray text = withTag(builtInFile("kx30"), "model", fileModel);
    text = withTag(text, "config_version", QStringLiteral("1.2"));
    rig.nextPath = writeFile(m_dir, QStringLiteral("%1.pf3").arg(fileModel), text);
    rig.window->loadConfigurationFromDisk();

    std::unique_ptr<ElemModel> kx20 = DesignLoader::loadDesign(builtInPath("kx20")).model;
    std::unique_ptr<ElemModel> kx30 = DesignLoader::loadDesign(builtInPath("kx30")).model;
    QVERIFY(optionTexts(*kx20) != optionTexts(*kx30));
    if (!message.isEmpty()) {
        // The second line says what to do.
        QCOMPARE(rig.window->messageBox()->informativeText(), QString::fromLatin1(Messages::WrongModelDetail));
        QCOMPARE(rig.texts(), QStringList{message});
        QCOMPARE(rig.window->design(), previous);
        QCOMPARE(previous->toXmlBytes(), before);
        QVERIFY(rig.bridge->transcript().isEmpty());
        QVERIFY(rig.window->isConnected());
        return;
    }
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    const ElemModel *loaded = rig.window->design();
    QVERIFY(loaded != previous);
    QCOMPARE(loaded->system()->model(), model);
    if (developerMode) {
        QCOMPARE(loaded->system()->configVersion(), 1.2);
        QCOMPARE(optionTexts(*loaded), optionTexts(*kx30));
    } else {
        // Identity, settings version and options of the connected model.
        QCOMPARE(loaded->system()->configVersion(), 1.3);
        QCOMPARE(optionTexts(*loaded), optionTexts(*kx20));
    }
    // While connected the load was written into the amplifier.
    QVERIFY(!rig.writes().isEmpty());
}

void TestWorkflows::loadWhileNotConnectedKeepsTheModel()
{
    WindowRig rig;
    rig.nextPath = writeFile(m_dir, QStringLiteral("kx30.pf3"), builtInFile("kx30"));
    rig.window->loadConfigurationFromDisk();
    QVERIFY(rig.messages.isEmpty());
    std::unique_ptr<ElemModel> kx30 = DesignLoader::loadDesign(builtInPath("kx30")).model;
    QCOMPARE(rig.window->design()->toXmlBytes(), kx30->toXmlBytes());
    QVERIFY(rig.bridge->transcript().isEmpty());
}

void TestWorkflows::cancelledDialogs()
{
    WindowRig rig;
    ElemModel *design = rig.window->design();
    rig.nextPath.clear();
    rig.control<QAction>("loadFromDiskAction")->trigger();
    rig.control<QAction>("saveToDiskAction")->trigger();
    QCOMPARE(rig.dialogsAsked,
             (QList<MainWindow::FileDialogKind>{MainWindow::FileDialogKind::Open, MainWindow::FileDialogKind::Save}));
    QCOMPARE(rig.texts(), (QStringList{Messages::ErrorOpeningFile, QStringLiteral("ERROR! No filename specified.")}));
    QCOMPARE(rig.window->design(), design);
}

void TestWorkflows::newDesign_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("model");
    QTest::newRow("not connected: the unassigned design") << false << "Unassigned";
    QTest::newRow("connected: the amplifier model's design") << true << "KX30";
}

void TestWorkflows::newDesign()
{
    QFETCH(bool, connected);
    QFETCH(QString, model);

    WindowRig rig(QStringLiteral("Tamsu KX30"));
    if (connected)
        QVERIFY(rig.connectAndPush());
    rig.nextPath = writeFile(m_dir, QStringLiteral("tolmar7.pf3"),
                             withTag(builtInFile("tolmar7"), "model", "Unassigned"));
    rig.window->loadConfigurationFromDisk();
    volume(rig.window->design(), "SVOL")->setLevel(LiveSlot, -33);
    rig.messages.clear();

    rig.control<QAction>("newDesignAction")->trigger();
    QVERIFY(rig.messages.isEmpty());
    std::unique_ptr<ElemModel> expected =
        DesignLoader::loadDesign(builtInPath(connected ? "kx30" : "unassigned")).model;
    if (connected) {
        QVERIFY(rig.window->link().overlayModelConfig(expected.get()));
        DspEncoding::applySystemSettings(expected.get());
    }
    QCOMPARE(rig.window->design()->system()->model(), model);
    QCOMPARE(rig.window->design()->toXmlBytes(), expected->toXmlBytes());
}

void TestWorkflows::emptyOptionGroup_data()
{
    QTest::addColumn<bool>("developerMode");
    QTest::newRow("normal") << false;
    QTest::newRow("developer mode") << true;
}

void TestWorkflows::emptyOptionGroup()
{
    QFETCH(bool, developerMode);
    WindowRig rig(QStringLiteral("Tamsu KX20"), QStringLiteral("SIM00001"), developerMode);
    QString text = QString::fromLatin1(builtInFile("unassigned"));
    text.remove(
        QRegularExpression(QStringLiteral("<option>.*</option>\\s*"), QRegularExpression::DotMatchesEverythingOption));
    QVERIFY(!text.contains(QLatin1String("<option>")));
    rig.window->applyConfiguration(text.toLatin1());
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QCOMPARE(rig.window->design()->optiongroup()->optionCount(), 0);
    QVERIFY(!rig.control<QTableView>("boxEqTable")->model());
    QCOMPARE(rig.window->subCurveBanks().size(), 2); // "SUEQ" and the crossover's sections
    QCOMPARE(rig.window->plot()->sourceCurveCount(), 15);

    // Connected, the whole-design write has no option part.
    QVERIFY(rig.connect());
    rig.dialog()->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
}

// --- saving, reverting ------------------------------------------------------------------------

void TestWorkflows::saveLoadAndRevert()
{
    WindowRig rig;
    auto *level = rig.control<QDoubleSpinBox>("subLevelDB");
    const int savedLevel = int(level->value()) - 4;
    level->setValue(savedLevel);
    rig.nextPath = QDir(m_dir.path()).filePath(QStringLiteral("saved"));
    rig.control<QAction>("saveToDiskAction")->trigger();
    QVERIFY(rig.messages.isEmpty());
    // The name typed without a suffix gets ".pf3", so that the load dialog
    // lists it; the file holds the design as written.
    QVERIFY(!QFile::exists(rig.nextPath));
    rig.nextPath += QStringLiteral(".pf3");
    QVERIFY(QFile::exists(rig.nextPath));
    QCOMPARE(fileBytes(rig.nextPath), rig.window->design()->toXmlBytes());

    level->setValue(savedLevel - 5);
    rig.control<QAction>("revertAction")->trigger();
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(volume(rig.window->design(), "SVOL")->levelWholeDb(), savedLevel);
    QCOMPARE(level->value(), double(savedLevel));

    // The file loads back as the same design.
    const QByteArray saved = rig.window->design()->toXmlBytes();
    rig.window->newDesign();
    rig.window->loadConfigurationFromDisk();
    QCOMPARE(rig.window->design()->toXmlBytes(), saved);
}

void TestWorkflows::factoryResetReplacesTheSavedValues()
{
    WindowRig rig;
    const double factoryLevel = volume(rig.window->design(), "SVOL")->valueSlots().factory();
    auto *level = rig.control<QDoubleSpinBox>("subLevelDB");
    level->setValue(factoryLevel - 6);
    rig.nextPath = QDir(m_dir.path()).filePath(QStringLiteral("factory-test.pf3"));
    rig.window->saveConfigurationToDisk();
    QCOMPARE(volume(rig.window->design(), "SVOL")->valueSlots().saved(), factoryLevel - 6);

    rig.control<QAction>("factorySettingsAction")->trigger();
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(volume(rig.window->design(), "SVOL")->level(), factoryLevel);
    QCOMPARE(level->value(), factoryLevel);
    // The factory values are the saved values now: reverting keeps them.
    rig.window->revertToLastSaved();
    QCOMPARE(volume(rig.window->design(), "SVOL")->level(), factoryLevel);
}

enum class SaveTrouble { NoName, Directory, MissingFolder, WriteInterrupted };
Q_DECLARE_METATYPE(SaveTrouble)

void TestWorkflows::saveToDiskSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "house"
                               << "house.pf3";
    QTest::newRow("the suffix") << "house.pf3"
                                << "house.pf3";
    QTest::newRow("another suffix") << "house.xml"
                                    << "house.xml";
    QTest::newRow("dotted name") << "house.v2"
                                 << "house.v2";
    QTest::newRow("dot folder, no suffix") << "a.b/house"
                                           << "a.b/house.pf3";
}

void TestWorkflows::saveToDiskSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a.b")));
    WindowRig rig;
    rig.nextPath = QDir(dir.path()).filePath(typed);
    rig.control<QAction>("saveToDiskAction")->trigger();
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QStringList files;
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir.path()).relativeFilePath(it.next());
    QCOMPARE(files, QStringList{written});
}

void TestWorkflows::saveToDiskFailures_data()
{
    QTest::addColumn<SaveTrouble>("trouble");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file name") << SaveTrouble::NoName << "ERROR! No filename specified.";
    QTest::newRow("a folder") << SaveTrouble::Directory
                              << "ERROR! Could not open file for writing. Please try again...";
    QTest::newRow("missing folder") << SaveTrouble::MissingFolder
                                    << "ERROR! Could not open file for writing. Please try again...";
    QTest::newRow("write interrupted (file size limit)")
        << SaveTrouble::WriteInterrupted << "ERROR! Write file to disk failed. Please try again...";
}

void TestWorkflows::saveToDiskFailures()
{
    QFETCH(SaveTrouble, trouble);
    QFETCH(QString, message);

    WindowRig rig;
    QTemporaryDir dir;
    const QString previousFile = QDir(dir.path()).filePath(QStringLiteral("previous.pf3"));
    const QByteArray previous = builtInFile("kx30");
    QVERIFY(!writeFile(dir, QStringLiteral("previous.pf3"), previous).isEmpty());
    switch (trouble) {
    case SaveTrouble::NoName:
        rig.nextPath.clear();
        break;
    case SaveTrouble::Directory:
        rig.nextPath = dir.path();
        break;
    case SaveTrouble::MissingFolder:
        rig.nextPath = QDir(dir.path()).filePath(QStringLiteral("no/such.pf3"));
        break;
    case SaveTrouble::WriteInterrupted:
        rig.nextPath = previousFile;
        break;
    }
    // An edit the failed save must not mark as saved.
    ElemVolumeCtrl *svol = volume(rig.window->design(), "SVOL");
    const double saved = svol->valueSlots().saved();
    rig.control<QDoubleSpinBox>("subLevelDB")->setValue(saved - 3);

    {
        // Far below the design's size, above nothing else written meanwhile.
        FileSizeLimit limit(trouble == SaveTrouble::WriteInterrupted ? 4096 : RLIM_INFINITY);
        QVERIFY(limit.active());
        rig.window->saveConfigurationToDisk();
    }
    QCOMPARE(rig.texts(), QStringList{message});
    // A failed save confirms nothing.
    auto note = [&rig] { return rig.window->findChild<QLabel *>(QStringLiteral("confirmationNote")); };
    QVERIFY(!note() || !note()->isVisibleTo(rig.window.get()));
    QCOMPARE(svol->valueSlots().saved(), saved);
    QCOMPARE(svol->level(), saved - 3);
    // The previous file is whole, and nothing else was left behind.
    QCOMPARE(fileBytes(previousFile), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("previous.pf3")});

    // The same path saves once the trouble is gone.
    if (trouble == SaveTrouble::WriteInterrupted) {
        rig.messages.clear();
        rig.window->saveConfigurationToDisk();
        QVERIFY(rig.messages.isEmpty());
        // Confirmed without a message box.
        QVERIFY(note() && note()->isVisibleTo(rig.window.get()));
        QCOMPARE(note()->text(), QStringLiteral("Saved to previous.pf3"));
        QCOMPARE(fileBytes(previousFile), rig.window->design()->toXmlBytes());
        QCOMPARE(svol->valueSlots().saved(), saved - 3);
    }
}

void TestWorkflows::saveToAmplifierCommitsTheDesign()
{
    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    auto *level = rig.control<QDoubleSpinBox>("leftLevelDB");
    const int edited = int(level->value()) - 2;
    level->setValue(edited);
    rig.clearTraffic();

    rig.control<QAction>("saveToDeviceAction")->trigger();
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QVERIFY(rig.window->isConnected());
    QCOMPARE(rig.window->curveRetention(), int(MainWindow::KeepTargetCurves));
    // Committed: a revert keeps the edit.
    level->setValue(edited - 7);
    rig.window->revertToLastSaved();
    QCOMPARE(volume(rig.window->design(), "LVOL")->levelWholeDb(), edited);
    // And pulled back, it is the amplifier's design.
    const QByteArray shown = rig.window->design()->toXmlBytes();
    rig.window->loadConfigurationFromDevice();
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(rig.window->design()->toXmlBytes(), shown);
}

void TestWorkflows::foldersAndDelayUnitRememberedBetweenRuns()
{
    QTemporaryDir store;
    UserSettings::setStorePath(QDir(store.path()).filePath(QStringLiteral("settings.conf")));
    QTemporaryDir designs;
    QVERIFY(QDir(designs.path()).mkdir(QStringLiteral("saved")));
    const QString savedFolder = QDir(designs.path()).filePath(QStringLiteral("saved"));
    {
        WindowRig rig;
        auto *units = rig.control<QComboBox>("cbDelayUnits");
        QCOMPARE(units->currentIndex(), 0);
        // Chosen by the user (a program change of the index is not remembered).
        units->setCurrentIndex(1);
        emit units->activated(1);
        rig.nextPath = QDir(savedFolder).filePath(QStringLiteral("mine.pf3"));
        rig.window->saveConfigurationToDisk();
        QVERIFY(rig.messages.isEmpty());
        rig.nextPath = writeFile(designs, QStringLiteral("kx30.pf3"), builtInFile("kx30"));
        rig.window->loadConfigurationFromDisk();
        QVERIFY(rig.messages.isEmpty());
    }
    {
        // The next run: the delays in centimetres, each dialog in its own folder.
        WindowRig rig;
        QCOMPARE(rig.control<QComboBox>("cbDelayUnits")->currentIndex(), 1);
        QCOMPARE(rig.control<QLabel>("lblSubDelay")->text(), QStringLiteral("Delay (cm)"));
        QCOMPARE(rig.window->design()->delayUnit(), ElemModel::Centimetres);
        QCOMPARE(UserSettings::lastFolder(QStringLiteral("save-design")), QFileInfo(savedFolder).absoluteFilePath());
        QCOMPARE(UserSettings::lastFolder(QStringLiteral("open-design")), QFileInfo(designs.path()).absoluteFilePath());
        QVERIFY(UserSettings::lastFolder(QStringLiteral("export-text")).isEmpty());
    }
    // A folder removed since is forgotten.
    QVERIFY(QDir(savedFolder).removeRecursively());
    QVERIFY(UserSettings::lastFolder(QStringLiteral("save-design")).isEmpty());
    UserSettings::setStorePath(QString());
}

void TestWorkflows::recentDesigns()
{
    QTemporaryDir store;
    UserSettings::setStorePath(QDir(store.path()).filePath(QStringLiteral("settings.conf")));
    QTemporaryDir designs;
    WindowRig rig;
    auto *menu = rig.window->findChild<QMenu *>(QStringLiteral("recentMenu"));
    QVERIFY(menu);
    // Empty: one disabled line, the entry itself stays enabled in the File menu.
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 1);
    QVERIFY(!menu->actions().first()->isEnabled());
    QVERIFY(menu->menuAction()->isEnabled());

    // Ten saves keep the last eight, newest first; a load of one moves it up.
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths << QDir(designs.path()).filePath(QStringLiteral("d%1.pf3").arg(i));
        rig.nextPath = paths.last();
        rig.window->saveConfigurationToDisk();
    }
    rig.nextPath = paths.at(5);
    rig.window->loadConfigurationFromDisk();
    // A file that cannot be opened is not added.
    rig.nextPath = QDir(designs.path()).filePath(QStringLiteral("missing.pf3"));
    rig.window->loadConfigurationFromDisk();
    QStringList expected{paths.at(5), paths.at(9), paths.at(8), paths.at(7),
                         paths.at(6), paths.at(4), paths.at(3), paths.at(2)};
    QCOMPARE(UserSettings::recentDesigns(), expected);

    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), UserSettings::MaxRecent);
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("&2 d9.pf3"));
    // Choosing an entry loads that design.
    rig.messages.clear();
    QFile::remove(paths.at(9));
    QVERIFY(QFile::copy(writeFile(designs, QStringLiteral("kx30-source.pf3"), builtInFile("kx30")), paths.at(9)));
    menu->actions().at(1)->trigger();
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(rig.window->design()->system()->model(), QStringLiteral("KX30"));
    QCOMPARE(UserSettings::recentDesigns().first(), paths.at(9));
    UserSettings::setStorePath(QString());
}

// --- curves kept by loads ---------------------------------------------------------------------

enum class Reload { LoadFile, Revert, FactoryReset, SaveToAmplifier, NewDesign };
Q_DECLARE_METATYPE(Reload)

void TestWorkflows::curveRetention_data()
{
    QTest::addColumn<Reload>("reload");
    QTest::addColumn<bool>("targetKept");
    QTest::addColumn<bool>("measuredKept");
    QTest::newRow("load from disk") << Reload::LoadFile << true << false;
    QTest::newRow("revert") << Reload::Revert << true << false;
    QTest::newRow("factory reset") << Reload::FactoryReset << true << false;
    QTest::newRow("save to amplifier") << Reload::SaveToAmplifier << true << true;
    QTest::newRow("create new design") << Reload::NewDesign << false << false;
}

void TestWorkflows::curveRetention()
{
    QFETCH(Reload, reload);
    QFETCH(bool, targetKept);
    QFETCH(bool, measuredKept);

    WindowRig rig;
    if (reload == Reload::SaveToAmplifier)
        QVERIFY(rig.connectAndPush());
    MainWindow *w = rig.window.get();
    const double freq[] = {20.0, 200.0, 2000.0};
    const double level[] = {3.0, 4.0, 5.0};
    w->curveImported(QStringLiteral("Target"), QStringLiteral("Subwoofer"), freq, level, 3, Qt::red);
    w->curveImported(QStringLiteral("Sweep"), QStringLiteral("Left"), freq, level, 3, Qt::red);
    PlotCurves *curves = w->curves();
    // Guarded: a replaced curve may be followed by a new one at the same address.
    QPointer<TargetPlotDataSource> target = curves->targetCurve(PlotCurves::Sub);
    QPointer<SweepPlotDataSource> sweep = curves->sweepCurve(PlotCurves::Left);
    const int targetPoints = target->count();
    const int sweepPoints = sweep->count();
    QVERIFY(targetPoints < IMPORT_GRID_POINTS && sweepPoints < IMPORT_GRID_POINTS);
    rig.control<QCheckBox>("leftEqCurveEnable")->setChecked(true);
    rig.control<QCheckBox>("subEqCurveEnable")->setChecked(false);

    switch (reload) {
    case Reload::LoadFile:
        rig.nextPath = writeFile(m_dir, QStringLiteral("retention.pf3"), builtInFile("tolmar7"));
        w->loadConfigurationFromDisk();
        break;
    case Reload::Revert:
        rig.control<QAction>("revertAction")->trigger();
        break;
    case Reload::FactoryReset:
        rig.control<QAction>("factorySettingsAction")->trigger();
        break;
    case Reload::SaveToAmplifier:
        rig.control<QAction>("saveToDeviceAction")->trigger();
        break;
    case Reload::NewDesign:
        rig.control<QAction>("newDesignAction")->trigger();
        break;
    }
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QCOMPARE(w->curveRetention(), int(MainWindow::KeepTargetCurves));
    // Every curve is on the plot exactly once.
    QCOMPARE(w->plot()->sourceCurveCount(), 15);

    QCOMPARE(!target.isNull() && curves->targetCurve(PlotCurves::Sub) == target, targetKept);
    QCOMPARE(curves->targetCurve(PlotCurves::Sub)->count(), targetKept ? targetPoints : 0);
    QCOMPARE(curves->targetCurve(PlotCurves::Sub)->isEnabled(), targetKept);
    QCOMPARE(rig.control<QCheckBox>("subTgtCurveEnable")->isChecked(), targetKept);
    QCOMPARE(!sweep.isNull() && curves->sweepCurve(PlotCurves::Left) == sweep, measuredKept);
    QCOMPARE(curves->sweepCurve(PlotCurves::Left)->count(), measuredKept ? sweepPoints : 0);
    QCOMPARE(rig.control<QCheckBox>("leftSweepCurveEnable")->isChecked(), measuredKept);
    // The difference curves pair the curves there are now.
    QVERIFY(curves->diffCurve(PlotCurves::Left));

    // Only a new design resets which EQ curves are shown.
    const bool reset = reload == Reload::NewDesign;
    QCOMPARE(rig.control<QCheckBox>("subEqCurveEnable")->isChecked(), reset);
    QCOMPARE(rig.control<QCheckBox>("leftEqCurveEnable")->isChecked(), !reset);
    QCOMPARE(curves->eqCurve(PlotCurves::Left)->isEnabled(), !reset);

    // A kept measured curve follows the new design's EQ.
    w->plotChanged();
    if (measuredKept) {
        QVERIFY(!w->leftCurveBanks().isEmpty());
        QVERIFY(w->leftCurveBanks().first()
                == static_cast<ElemFilterBank *>(
                    w->appModel()->elemAt(rig.control<QTableView>("leftEqTable")->rootIndex())));
    }
}

void TestWorkflows::autoEqEntriesNameTheCurveToImportFirst_data()
{
    QTest::addColumn<QString>("entry");  // a button of the form, or a panel with a context menu
    QTest::addColumn<QString>("output"); // the output the message names
    QTest::newRow("SUBWOOFER tab") << QStringLiteral("subAutoEqButton") << QStringLiteral("Subwoofer");
    QTest::newRow("LEFT tab") << QStringLiteral("leftAutoEqButton") << QStringLiteral("Left");
    QTest::newRow("RIGHT tab") << QStringLiteral("rightAutoEqButton") << QStringLiteral("Right");
    QTest::newRow("measured curves") << QStringLiteral("page_4") << QStringLiteral("Subwoofer");
}

void TestWorkflows::autoEqEntriesNameTheCurveToImportFirst()
{
    QFETCH(QString, entry);
    QFETCH(QString, output);
    WindowRig rig;
    // Only a target for the sub: the measured curve is what is missing there.
    const QVector<double> f{20, 40, 80, 160, 320}, l{85, 85, 85, 85, 85};
    rig.window->curveImported(QStringLiteral("Target (Goal) Response"), QStringLiteral("Subwoofer"), f.constData(),
                              l.constData(), f.size(), QColor());
    rig.messages.clear();
    auto *widget = rig.window->findChild<QWidget *>(entry);
    QVERIFY(widget);
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        button->click();
    } else {
        QCOMPARE(widget->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(widget->actions().size(), 1);
        QCOMPARE(widget->actions().first()->text(), QStringLiteral("Auto EQ..."));
        widget->actions().first()->trigger();
    }
    QCOMPARE(rig.messages.size(), 1);
    const QString text = rig.messages.at(0).text;
    QVERIFY2(text.contains(QStringLiteral("channel \"%1\"").arg(output)), qPrintable(text));
    QVERIFY2(text.contains(output == QLatin1String("Subwoofer")
                               ? QLatin1String("Import a measured curve first")
                               : QLatin1String("Import a measured and a target curve")),
             qPrintable(text));
    QVERIFY(rig.window->findChildren<QDialog *>(QStringLiteral("autoEqDialog")).isEmpty());
}

QTEST_MAIN(TestWorkflows)
#include "tst_workflows.moc"
