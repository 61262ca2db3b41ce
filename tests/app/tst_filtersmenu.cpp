// File > "Import Filters..." and "Export Filters...", and saving a plot
// curve, through the real window in front of the simulated amplifier: the
// import shows its report before anything changes, Apply writes the bank as
// table edits would (tables, plot and amplifier follow), Cancel changes
// nothing; the bank offered first is the one of the tab shown.
#include "AppModel.h"
#include "BankResponse.h"
#include "CurveExport.h"
#include "EQPlotDataSource.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ExportFiltersDialog.h"
#include "FilterTransfer.h"
#include "ImportFiltersDialog.h"
#include "PlotCurves.h"
#include "PlotWidget.h"
#include "WindowRig.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>

#include <functional>

namespace {

const QString Filters = QStringLiteral(TAMSU_TEST_DATA "/filtertext/apo-config-channels.txt");

// Runs the action and, once its dialog is open, does what `answer` says with it.
template <typename Dialog>
void withDialog(WindowRig &rig, const char *action, const std::function<void(Dialog *)> &answer)
{
    QTimer::singleShot(0, rig.window.get(), [answer] {
        const QPointer<Dialog> dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTest::qFail("no dialog open", __FILE__, __LINE__);
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        answer(dialog);
        // Whatever the answer did, or failed to do, the dialog ends here.
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    rig.control<QAction>(action)->trigger();
}

ElemFilterBank *bank(WindowRig &rig, const char *name)
{
    return FilterTransfer::bankNamed(*rig.window->design(), QLatin1String(name));
}

} // namespace

class TestFiltersMenu : public QObject
{
    Q_OBJECT

private slots:
    void menuEntries();
    void importShowsTheReportThenApplies();
    void cancelChangesNothing();
    void defaultBankFollowsTheTab_data();
    void defaultBankFollowsTheTab();
    void exportWritesTheChosenForm();
    void plotCurveSavedAsText();

private:
    QTemporaryDir m_dir;
};

void TestFiltersMenu::menuEntries()
{
    WindowRig rig;
    QMenu *file = rig.window->menuBar()->actions().at(0)->menu();
    QStringList texts;
    for (QAction *a : file->actions())
        texts << a->text();
    const int curve = texts.indexOf(QStringLiteral("Import Curve..."));
    QVERIFY(curve >= 0);
    QCOMPARE(texts.at(curve + 1), QStringLiteral("Import Filters..."));
    QCOMPARE(texts.at(curve + 2), QStringLiteral("Export Filters..."));
}

void TestFiltersMenu::importShowsTheReportThenApplies()
{
    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    ElemFilterBank *sueq = bank(rig, "SUEQ");
    const QByteArray before = rig.window->design()->toXmlBytes();
    rig.clearTraffic();

    bool sawReport = false;
    withDialog<ImportFiltersDialog>(rig, "importFiltersAction", [&](ImportFiltersDialog *dialog) {
        QCOMPARE(dialog->bank(), QStringLiteral("SUEQ"));
        dialog->setChannel(QStringLiteral("L"));
        dialog->setFileName(Filters);
        // The report is there and nothing has changed yet.
        QVERIFY(dialog->canApply());
        QCOMPARE(dialog->report().rows.size(), 22);
        QCOMPARE(dialog->report().rows.at(2).status, QStringLiteral("exact"));
        QCOMPARE(rig.window->design()->toXmlBytes(), before);
        QVERIFY(rig.writes().isEmpty());
        sawReport = true;
        dialog->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    });
    QVERIFY(sawReport);

    // The bank holds the plan, the amplifier got the changed stages, one
    // frame set each, and the table shows the new values.
    const FilterTransfer::Preview expected = FilterTransfer::previewFile(*rig.window->design(), Filters,
                                                                         QStringLiteral("SUEQ"), QStringLiteral("L"));
    QCOMPARE(expected.plan.filled, 6);
    QList<QByteArray> frames;
    for (int i = 0; i < sueq->filterCount(); ++i) {
        const ElemFilter *stage = sueq->filterAt(i);
        QCOMPARE(stage->freq(), expected.plan.stages.at(i).freq);
        QCOMPARE(stage->level(), expected.plan.stages.at(i).level);
        QCOMPARE(stage->q(), expected.plan.stages.at(i).q);
        if (i < 6)
            frames += asWrites(DspEncoding::liveFrames(stage));
    }
    QCOMPARE(rig.writes(), frames);
    AppModel *model = rig.window->appModel();
    const QModelIndex freq = model->index(0, AppModel::FreqColumn, model->indexOfElem(sueq));
    QCOMPARE(model->data(freq).toString(), QStringLiteral("45"));
    // The Sub EQ curve is the bank's response now.
    PlotCurves *curves = rig.window->curves();
    double *levels = curves->eqCurve(PlotCurves::Sub)->levels();
    double expectedLevels[PLOT_POINTS] = {};
    const QList<ElemFilterBank *> banks = rig.window->subCurveBanks();
    addExactBankResponses(&banks, curves->eqCurve(PlotCurves::Sub)->frequencies(), expectedLevels, PLOT_POINTS);
    for (int i = 0; i < PLOT_POINTS; ++i)
        QVERIFY(std::fabs(levels[i] - expectedLevels[i]) < 1e-6);
    QVERIFY(rig.messages.isEmpty());

    // The import is one step: one undo gives back the bank, on the amplifier too.
    const QByteArray imported = rig.window->design()->toXmlBytes();
    QAction *undo = rig.control<QAction>("undoAction");
    QVERIFY(undo->isEnabled());
    rig.clearTraffic();
    undo->trigger();
    QCOMPARE(rig.window->design()->toXmlBytes(), before);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(rig.writes().size(), frames.size());
    rig.control<QAction>("redoAction")->trigger();
    QCOMPARE(rig.window->design()->toXmlBytes(), imported);
}

void TestFiltersMenu::cancelChangesNothing()
{
    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    const QByteArray before = rig.window->design()->toXmlBytes();
    rig.clearTraffic();
    withDialog<ImportFiltersDialog>(rig, "importFiltersAction", [](ImportFiltersDialog *dialog) {
        dialog->setFileName(Filters);
        dialog->reject();
    });
    QCOMPARE(rig.window->design()->toXmlBytes(), before);
    QVERIFY(rig.writes().isEmpty());
    // A file that cannot be imported offers no Apply.
    withDialog<ImportFiltersDialog>(rig, "importFiltersAction", [](ImportFiltersDialog *dialog) {
        dialog->setFileName(QStringLiteral(TAMSU_TEST_DATA "/filtertext/binary-junk.bin"));
        QVERIFY(!dialog->canApply());
        dialog->accept();
    });
    QCOMPARE(rig.window->design()->toXmlBytes(), before);
    QVERIFY(rig.writes().isEmpty());
}

void TestFiltersMenu::defaultBankFollowsTheTab_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("bank");
    QTest::newRow("SUBWOOFER") << "SUBWOOFER"
                               << "SUEQ";
    QTest::newRow("LEFT") << "LEFT"
                          << "LUEQ";
    QTest::newRow("RIGHT") << "RIGHT"
                           << "RUEQ";
    QTest::newRow("SYSTEM") << "SYSTEM"
                            << "SUEQ";
}

void TestFiltersMenu::defaultBankFollowsTheTab()
{
    QFETCH(QString, tab);
    QFETCH(QString, bank);
    WindowRig rig;
    auto *tabs = rig.control<QTabWidget>("tabWidget");
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == tab)
            tabs->setCurrentIndex(i);
    }
    QString offered;
    QStringList all;
    withDialog<ImportFiltersDialog>(rig, "importFiltersAction", [&](ImportFiltersDialog *dialog) {
        offered = dialog->bank();
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("bankCombo"));
        for (int i = 0; i < combo->count(); ++i)
            all << combo->itemText(i);
        dialog->reject();
    });
    QCOMPARE(offered, bank);
    QCOMPARE(all, (QStringList{QStringLiteral("SUEQ"), QStringLiteral("LUEQ"), QStringLiteral("RUEQ")}));
    withDialog<ExportFiltersDialog>(rig, "exportFiltersAction", [&](ExportFiltersDialog *dialog) {
        offered = dialog->bank();
        dialog->reject();
    });
    QCOMPARE(offered, bank);
}

void TestFiltersMenu::exportWritesTheChosenForm()
{
    WindowRig rig;
    rig.nextPath = m_dir.filePath(QStringLiteral("left.txt"));
    withDialog<ExportFiltersDialog>(rig, "exportFiltersAction", [](ExportFiltersDialog *dialog) {
        dialog->setBanks({QStringLiteral("SUEQ"), QStringLiteral("LUEQ")}, QStringLiteral("LUEQ"));
        dialog->setFormat(ExportFiltersDialog::EqualizerConfig);
        dialog->accept();
    });
    QCOMPARE(rig.dialogsAsked, QList<MainWindow::FileDialogKind>{MainWindow::FileDialogKind::SaveText});
    QFile file(rig.nextPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             FilterTransfer::exportBank(*rig.window->design(), QStringLiteral("LUEQ"),
                                        FilterTextWriter::Dialect::EqualizerConfig, QString())
                 .text);

    // A file that cannot be written is said so.
    rig.nextPath = QStringLiteral("/nonexistent-folder/left.txt");
    withDialog<ExportFiltersDialog>(rig, "exportFiltersAction", [](ExportFiltersDialog *dialog) { dialog->accept(); });
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages.at(0).text.startsWith(QLatin1String("ERROR! Could not write /nonexistent-folder/left.txt")));
}

void TestFiltersMenu::plotCurveSavedAsText()
{
    WindowRig rig;
    auto *exporter = rig.window->findChild<CurveExport *>();
    QVERIFY(exporter);
    QCOMPARE(rig.window->plot()->contextMenuPolicy(), Qt::CustomContextMenu);
    rig.nextPath = m_dir.filePath(QStringLiteral("sub-eq.csv"));
    QMenu menu;
    exporter->fillMenu(&menu);
    QCOMPARE(menu.actions().at(1)->text(), QStringLiteral("Save Sub EQ as CSV..."));
    menu.actions().at(1)->trigger();
    QFile file(rig.nextPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), CurveExport::text(exporter->shownCurves().at(0), true));
    QVERIFY(rig.messages.isEmpty());
}

QTEST_MAIN(TestFiltersMenu)
#include "tst_filtersmenu.moc"
