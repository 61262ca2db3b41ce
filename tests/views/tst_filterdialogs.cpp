// The window's pieces for filter text and curve text: the import dialog
// plans on every change of its inputs and offers Apply only for a readable
// plan; the export dialog's choices; the plot curves offered for saving and
// the text they are saved as.
#include "CurveExport.h"
#include "CurveFileParser.h"
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "EQPlotDataSource.h"
#include "ElemModel.h"
#include "ExportFiltersDialog.h"
#include "ImportFiltersDialog.h"
#include "PlotCurves.h"
#include "PlotWidget.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Call {
    QString path, bank, channel;
};

ImportFiltersDialog::Report readable()
{
    ImportFiltersDialog::Report r;
    r.ok = true;
    r.rows = {{3, QStringLiteral("exact"), QStringLiteral("PK Fc 45 Hz -> stage 1")},
              {7, QStringLiteral("dropped"), QStringLiteral("None: no filter in this slot")}};
    r.notes = QStringList{QStringLiteral("Lines from 10001 on were not read.")};
    return r;
}

} // namespace

class TestFilterDialogs : public QObject
{
    Q_OBJECT

private slots:
    void importDialogPlansEveryChange();
    void importDialogRefusedFile();
    void exportDialogChoices();
    void curvesOfferedAreThoseShown();
    void curveTextReadsBack();
};

void TestFilterDialogs::importDialogPlansEveryChange()
{
    ImportFiltersDialog dialog;
    QList<Call> calls;
    dialog.setPlanner([&calls](const QString &path, const QString &bank, const QString &channel) {
        calls.append({path, bank, channel});
        return readable();
    });
    dialog.setBanks({QStringLiteral("SUEQ"), QStringLiteral("LUEQ"), QStringLiteral("RUEQ")}, QStringLiteral("LUEQ"));
    auto *apply = dialog.findChild<QPushButton *>(QStringLiteral("applyButton"));
    QVERIFY(apply);
    // Nothing to plan without a file.
    QCOMPARE(dialog.bank(), QStringLiteral("LUEQ"));
    QVERIFY(calls.isEmpty());
    QVERIFY(!apply->isEnabled());

    dialog.setFileName(QStringLiteral("/x/filters.txt"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.last().bank, QStringLiteral("LUEQ"));
    QVERIFY(apply->isEnabled());
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("reportTable"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("3"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("dropped"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("None: no filter in this slot"));
    auto *message = dialog.findChild<QLabel *>(QStringLiteral("messageLabel"));
    QVERIFY(message->text().startsWith(QLatin1String("Nothing has changed yet")));
    QVERIFY(message->text().endsWith(QLatin1String("Lines from 10001 on were not read.")));

    dialog.setBank(QStringLiteral("RUEQ"));
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.last().bank, QStringLiteral("RUEQ"));
    dialog.setChannel(QStringLiteral(" L "));
    QCOMPARE(calls.last().channel, QStringLiteral("L"));

    // Browse takes the chosen file; a cancelled choice keeps the one there.
    dialog.setFileChooser([] { return QStringLiteral("/y/other.txt"); });
    dialog.browse();
    QCOMPARE(calls.last().path, QStringLiteral("/y/other.txt"));
    dialog.setFileChooser([] { return QString(); });
    const int before = calls.size();
    dialog.browse();
    QCOMPARE(calls.size(), before);
    QCOMPARE(dialog.fileName(), QStringLiteral("/y/other.txt"));

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    apply->click();
    QCOMPARE(accepted.size(), 1);
}

void TestFilterDialogs::importDialogRefusedFile()
{
    ImportFiltersDialog dialog;
    dialog.setPlanner([](const QString &, const QString &, const QString &) {
        ImportFiltersDialog::Report r;
        r.error = QStringLiteral("ERROR: \"junk.bin\" holds no filter line.");
        return r;
    });
    dialog.setBanks({QStringLiteral("SUEQ")}, QStringLiteral("LUEQ"));
    QCOMPARE(dialog.bank(), QStringLiteral("SUEQ"));
    dialog.setFileName(QStringLiteral("junk.bin"));
    QVERIFY(!dialog.canApply());
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("applyButton"))->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text(),
             QStringLiteral("ERROR: \"junk.bin\" holds no filter line."));
    QCOMPARE(dialog.findChild<QTableWidget *>(QStringLiteral("reportTable"))->rowCount(), 0);
}

void TestFilterDialogs::exportDialogChoices()
{
    ExportFiltersDialog dialog;
    dialog.setBanks({QStringLiteral("SUEQ"), QStringLiteral("LUEQ"), QStringLiteral("RUEQ")}, QStringLiteral("RUEQ"));
    QCOMPARE(dialog.bank(), QStringLiteral("RUEQ"));
    QCOMPARE(dialog.format(), ExportFiltersDialog::FilterSettings);
    dialog.findChild<QComboBox *>(QStringLiteral("formatCombo"))->setCurrentIndex(1);
    QCOMPARE(dialog.format(), ExportFiltersDialog::EqualizerConfig);
}

void TestFilterDialogs::curvesOfferedAreThoseShown()
{
    initDesignResources();
    DesignLoader::Text text = DesignLoader::readDesignText(
        QStringLiteral(":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3"));
    DesignLoader::Design design = DesignLoader::parseDesign(text.text, false);
    QVERIFY(design.model);
    PlotWidget plot;
    PlotCurves curves(&plot);
    curves.showDesign(*design.model, false, PlotCurves::RebuildAllCurves);
    CurveExport exporter(&curves);

    // At first only the Sub EQ curve is shown.
    QVector<CurveExport::Entry> shown = exporter.shownCurves();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).name, QStringLiteral("Sub EQ"));

    const double f[] = {10.0, 100.0, 20000.0};
    const double level[] = {80.0, 85.0, 70.0};
    QVERIFY(curves.importCurve(PlotCurves::CurveKind::Target, PlotCurves::Left, f, level, 3));
    QVERIFY(curves.importCurve(PlotCurves::CurveKind::Measured, PlotCurves::Left, f, level, 3));
    curves.setEqVisible(PlotCurves::Left, true);
    curves.setDiffVisible(PlotCurves::Left, true);
    QStringList names;
    for (const CurveExport::Entry &e : exporter.shownCurves())
        names << e.name;
    QCOMPARE(names,
             (QStringList{QStringLiteral("Sub EQ"), QStringLiteral("Left EQ"), QStringLiteral("Left target"),
                          QStringLiteral("Left measured"), QStringLiteral("Left difference")}));

    // Two entries a curve; each hands on its text.
    QMenu menu;
    exporter.fillMenu(&menu);
    QCOMPARE(menu.actions().size(), 10);
    QCOMPARE(menu.actions().at(5)->text(), QStringLiteral("Save Left target as CSV..."));
    QSignalSpy requested(&exporter, &CurveExport::exportRequested);
    menu.actions().at(4)->trigger();
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("Left target"));
    QVERIFY(requested.at(0).at(1).toByteArray().startsWith("* Tamsu Quelmor "));
    QCOMPARE(requested.at(0).at(2).toBool(), false);
}

void TestFilterDialogs::curveTextReadsBack()
{
    initDesignResources();
    DesignLoader::Text text = DesignLoader::readDesignText(
        QStringLiteral(":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3"));
    DesignLoader::Design design = DesignLoader::parseDesign(text.text, false);
    PlotWidget plot;
    PlotCurves curves(&plot);
    curves.showDesign(*design.model, false, PlotCurves::RebuildAllCurves);
    CurveExport exporter(&curves);
    const CurveExport::Entry sub = exporter.shownCurves().at(0);
    const double *levels = sub.source->levels();
    const std::vector<double> expected(levels, levels + int(sub.source->pointCount()));
    for (const bool csv : {false, true}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub.txt"));
        QVERIFY(CurveExport::writeFile(path, CurveExport::text(sub, csv)).isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        CurveFileParser parser;
        QVERIFY(parser.parse(file.readAll()));
        QCOMPARE(parser.pointCount(), 1000);
        for (int i = 0; i < 1000; ++i)
            QVERIFY(std::fabs(parser.levels().at(i) - expected[size_t(i)]) <= (csv ? 0.0 : 5.1e-7));
    }
    QVERIFY(CurveExport::writeFile(QStringLiteral("/nonexistent-folder/x.txt"), "x")
                .startsWith(QLatin1String("ERROR! Could not write /nonexistent-folder/x.txt")));
}

QTEST_MAIN(TestFilterDialogs)
#include "tst_filterdialogs.moc"
