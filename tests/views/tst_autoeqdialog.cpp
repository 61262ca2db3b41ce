#include "AppModel.h"
#include "AutoEqDialog.h"
#include "DesignSession.h"
#include "EditHistory.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "EqFitCases.h"
#include "PlotCurves.h"
#include "PlotWidget.h"
#include "PreviewPlotDataSource.h"
#include "SweepPlotDataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using Channel = AutoEqWorkflow::Channel;

namespace {

const QString kUnassigned = QStringLiteral(":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3");

EqFitCases::Case roomModes()
{
    for (const EqFitCases::Case &c : EqFitCases::all()) {
        if (c.name.startsWith(QLatin1String("room modes, Q")))
            return c;
    }
    return EqFitCases::Case();
}

// The window's parts the dialog works with: the session's design shown in the
// plot's curves and the item model.
struct Rig {
    Rig()
    {
        session.loadFile(kUnassigned);
        model.setRoot(session.design());
        plot.resize(PlotWidget::WindowSize);
        curves = std::make_unique<PlotCurves>(&plot);
        curves->showDesign(*session.design(), false, PlotCurves::RebuildAllCurves);
        curves->refreshAndScale();
    }
    ~Rig()
    {
        curves.reset();
        model.setRoot(nullptr);
    }
    void import(PlotCurves::CurveKind kind)
    {
        const EqFitCases::Case c = roomModes();
        const QVector<double> &f = kind == PlotCurves::CurveKind::Target ? c.input.targetFreqs : c.input.measuredFreqs;
        const QVector<double> &l = kind == PlotCurves::CurveKind::Target ? c.input.targetLevels
                                                                         : c.input.measuredLevels;
        curves->importCurve(kind, PlotCurves::Sub, f.constData(), l.constData(), f.size());
    }
    ElemFilterBank *bank() const
    {
        return session.design()->filterbanks()->find<ElemFilterBank>(QStringLiteral("SUEQ"));
    }

    DesignSession session{false};
    AppModel model;
    PlotWidget plot;
    std::unique_ptr<PlotCurves> curves;
};

QVector<double> levelsOf(const ElemFilterBank &bank)
{
    QVector<double> out;
    for (int k = 0; k < bank.filterCount(); ++k)
        out << bank.filterAt(k)->freq() << bank.filterAt(k)->level() << bank.filterAt(k)->q();
    return out;
}

} // namespace

class TestAutoEqDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    void namesTheCurveToImportFirst_data();
    void namesTheCurveToImportFirst();
    void fitBesideTheWindowPreviewsThenApplies();
    void cancelLeavesTheDesignUntouched();
    void stopKeepsTheBestSoFar();
};

void TestAutoEqDialog::namesTheCurveToImportFirst_data()
{
    QTest::addColumn<bool>("measured");
    QTest::addColumn<bool>("target");
    QTest::addColumn<QString>("text"); // empty: Fit is offered
    QTest::newRow("neither") << false << false << QStringLiteral("Import a measured and a target curve first");
    QTest::newRow("target only") << false << true
                                 << QStringLiteral(
                                        "Import a measured curve first: File > Import Curve..., curve "
                                        "type \"Measured Results\", channel \"Subwoofer\".");
    QTest::newRow("measured only") << true << false
                                   << QStringLiteral(
                                          "Import a target curve first: File > Import Curve..., curve type "
                                          "\"Target (Goal) Response\", channel \"Subwoofer\".");
    QTest::newRow("both") << true << true << QString();
}

void TestAutoEqDialog::namesTheCurveToImportFirst()
{
    QFETCH(bool, measured);
    QFETCH(bool, target);
    QFETCH(QString, text);
    Rig rig;
    if (measured)
        rig.import(PlotCurves::CurveKind::Measured);
    if (target)
        rig.import(PlotCurves::CurveKind::Target);
    const QString missing = AutoEqDialog::missingCurveText(*rig.curves, Channel::Sub);
    QVERIFY2(text.isEmpty() ? missing.isEmpty() : missing.contains(text), qPrintable(missing));
    // The side outputs have none of them.
    QVERIFY(AutoEqDialog::missingCurveText(*rig.curves, Channel::Left).contains(QLatin1String("\"Left\"")));

    AutoEqDialog dialog(&rig.session, &rig.model, rig.curves.get());
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("fitButton"))->isEnabled(), text.isEmpty());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text(), missing);
}

void TestAutoEqDialog::fitBesideTheWindowPreviewsThenApplies()
{
    Rig rig;
    rig.import(PlotCurves::CurveKind::Measured);
    rig.import(PlotCurves::CurveKind::Target);
    const QVector<double> before = levelsOf(*rig.bank());
    AutoEqDialog dialog(&rig.session, &rig.model, rig.curves.get());
    EditHistory history(&rig.model);
    dialog.setHistory(&history);
    dialog.show();
    QSignalSpy ended(&dialog, &AutoEqDialog::fitEnded);
    QSignalSpy edits(&rig.model, &AppModel::elemChanged);

    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("fitButton")), Qt::LeftButton);
    // The fit runs beside this thread: the dialog answers while it runs.
    QVERIFY(dialog.isFitting());
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("stopButton"))->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 60000);
    QVERIFY(!dialog.isFitting());
    QVERIFY2(dialog.result().ok, qPrintable(dialog.result().error));
    QVERIFY(dialog.result().rmsAfterDb < 1.0);
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("rmsLabel"))->text().contains(QLatin1String("before")));
    QCOMPARE(dialog.findChild<QTableWidget *>(QStringLiteral("stagesTable"))->rowCount(), 10);

    // A preview only: the design and its tables are as they were.
    QVERIFY(dialog.isPreviewShown());
    QCOMPARE(levelsOf(*rig.bank()), before);
    QVERIFY(edits.isEmpty());
    const QVector<double> preview(dialog.preview()->levels(),
                                  dialog.preview()->levels() + int(dialog.preview()->pointCount()));

    QSignalSpy applied(&dialog, &AutoEqDialog::applied);
    QSignalSpy tables(&rig.model, &QAbstractItemModel::dataChanged);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    QCOMPARE(applied.size(), 1);
    QCOMPARE(applied.at(0).at(0).toBool(), false);
    QVERIFY(!tables.isEmpty());
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.isPreviewShown());
    QVERIFY(levelsOf(*rig.bank()) != before);
    // What the preview showed is what the measured curve shows now.
    SweepPlotDataSource *sweep = rig.curves->sweepCurve(PlotCurves::Sub);
    const double *now = sweep->levels();
    QCOMPARE(int(sweep->pointCount()), preview.size());
    for (int i = 0; i < preview.size(); ++i)
        QVERIFY(std::abs(now[i] - preview.at(i)) < 1e-9);

    // The apply is one step of the history: one undo gives the bank back.
    const QVector<double> fitted = levelsOf(*rig.bank());
    QCOMPARE(history.stack()->count(), 1);
    history.stack()->undo();
    QCOMPARE(levelsOf(*rig.bank()), before);
    history.stack()->redo();
    QCOMPARE(levelsOf(*rig.bank()), fitted);
}

void TestAutoEqDialog::cancelLeavesTheDesignUntouched()
{
    Rig rig;
    rig.import(PlotCurves::CurveKind::Measured);
    rig.import(PlotCurves::CurveKind::Target);
    const QVector<double> before = levelsOf(*rig.bank());
    AutoEqDialog dialog(&rig.session, &rig.model, rig.curves.get());
    dialog.show();
    QSignalSpy ended(&dialog, &AutoEqDialog::fitEnded);
    QSignalSpy edits(&rig.model, &AppModel::elemChanged);
    QSignalSpy tables(&rig.model, &QAbstractItemModel::dataChanged);
    dialog.fit();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 60000);
    QVERIFY(dialog.isPreviewShown());
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.isPreviewShown());
    QCOMPARE(levelsOf(*rig.bank()), before);
    QVERIFY(edits.isEmpty());
    QVERIFY(tables.isEmpty());
}

void TestAutoEqDialog::stopKeepsTheBestSoFar()
{
    Rig rig;
    rig.import(PlotCurves::CurveKind::Measured);
    rig.import(PlotCurves::CurveKind::Target);
    AutoEqDialog dialog(&rig.session, &rig.model, rig.curves.get());
    QSignalSpy ended(&dialog, &AutoEqDialog::fitEnded);
    dialog.fit();
    dialog.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 60000);
    QVERIFY(dialog.result().ok);
    QVERIFY(dialog.result().stopped);
    QVERIFY(dialog.result().rmsAfterDb <= dialog.result().rmsBeforeDb);
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text().startsWith(QLatin1String("Stopped")));
    // A stopped fit may be applied like any other.
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("applyButton"))->isEnabled());
}

QTEST_MAIN(TestAutoEqDialog)
#include "tst_autoeqdialog.moc"
