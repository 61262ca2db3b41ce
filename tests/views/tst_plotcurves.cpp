#include "DesignLoader.h"
#include "DiffPlotDataSource.h"
#include "EQPlotDataSource.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "PlotCurves.h"
#include "PlotWidget.h"
#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The response plot composed without a window, as the command line draws it:
// which curves exist, what the controls would show, and that every control
// value reaches the curve it names.
class TestPlotCurves : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstDesignComposesFifteenCurves();
    void importShowsCurveAndReportsControls_data();
    void importShowsCurveAndReportsControls();
    void controlsReachTheirCurve_data();
    void controlsReachTheirCurve();
    void retentionKeepsImports_data();
    void retentionKeepsImports();

private:
    PlotDataSource *curveOf(CurveSwatchTable::Curve which) const;

    std::unique_ptr<ElemModel> m_design;
    std::unique_ptr<PlotWidget> m_plot;
    std::unique_ptr<PlotCurves> m_curves;
};

namespace {
const double Freq[] = {20.0, 200.0, 2000.0};
const double Level[] = {3.0, 4.0, 5.0};
} // namespace

void TestPlotCurves::init()
{
    m_design = DesignLoader::loadDesign(QStringLiteral(":/qrc_resources/tamsu-kx20-default-config-1.3.pf3")).model;
    QVERIFY(m_design);
    m_plot = std::make_unique<PlotWidget>();
    m_curves = std::make_unique<PlotCurves>(m_plot.get());
    m_curves->showDesign(*m_design, false, PlotCurves::RebuildAllCurves);
    m_curves->refreshAndScale();
}

void TestPlotCurves::cleanup()
{
    m_curves.reset();
    m_plot.reset();
    m_design.reset();
}

PlotDataSource *TestPlotCurves::curveOf(CurveSwatchTable::Curve which) const
{
    using C = CurveSwatchTable::Curve;
    if (which <= C::EqRight)
        return m_curves->eqCurve(PlotCurves::Channel(which - C::EqSub));
    if (which <= C::TargetFullRange)
        return m_curves->targetCurve(PlotCurves::Channel(which - C::TargetSub));
    if (which <= C::MeasuredFullRange)
        return m_curves->sweepCurve(PlotCurves::Channel(which - C::MeasuredSub));
    return m_curves->diffCurve(PlotCurves::Channel(which - C::DifferenceSub));
}

void TestPlotCurves::firstDesignComposesFifteenCurves()
{
    QCOMPARE(m_plot->sourceCurveCount(), 15);
    for (int i = 0; i < CurveSwatchTable::CurveCount; ++i) {
        const auto which = CurveSwatchTable::Curve(i);
        PlotDataSource *curve = curveOf(which);
        QVERIFY(curve);
        // Each curve starts in its swatch colour; only the Sub EQ curve is shown.
        const CurveSwatchTable::Rgb &rgb = CurveSwatchTable::initialColors[i];
        QCOMPARE(curve->color(), QColor(rgb.red, rgb.green, rgb.blue));
        QCOMPARE(curve->isEnabled(), which == CurveSwatchTable::EqSub);
    }
    QCOMPARE(m_curves->banks(PlotCurves::Sub).value(0)->name(), QStringLiteral("SUEQ"));
}

void TestPlotCurves::importShowsCurveAndReportsControls_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");
    QTest::newRow("target, Sub") << int(PlotCurves::CurveKind::Target) << int(PlotCurves::Sub);
    QTest::newRow("target, Full Range") << int(PlotCurves::CurveKind::Target) << int(PlotCurves::FullRange);
    QTest::newRow("measured, Left") << int(PlotCurves::CurveKind::Measured) << int(PlotCurves::Left);
    QTest::newRow("measured, Full Range") << int(PlotCurves::CurveKind::Measured) << int(PlotCurves::FullRange);
}

void TestPlotCurves::importShowsCurveAndReportsControls()
{
    QFETCH(int, kind);
    QFETCH(int, channel);
    const auto ch = PlotCurves::Channel(channel);
    const bool target = PlotCurves::CurveKind(kind) == PlotCurves::CurveKind::Target;
    // An offset left from before the import is reset by it.
    if (target)
        m_curves->setTargetOffset(ch, 4.0);
    else
        m_curves->setMeasuredOffset(ch, 4.0);

    QSignalSpy controls(m_curves.get(), &PlotCurves::controlsChanged);
    QVERIFY(m_curves->importCurve(PlotCurves::CurveKind(kind), ch, Freq, Level, 3));
    QCOMPARE(controls.count(), 1);
    for (int other = 0; other < PlotCurves::ChannelCount; ++other) {
        const auto o = PlotCurves::Channel(other);
        const bool shown = other == channel;
        QCOMPARE(m_curves->targetVisible(o), target && shown);
        QCOMPARE(m_curves->targetCurve(o)->isEnabled(), target && shown);
        QCOMPARE(m_curves->measuredVisible(o), !target && shown);
        QCOMPARE(m_curves->sweepCurve(o)->isEnabled(), !target && shown);
    }
    QCOMPARE(target ? m_curves->targetOffset(ch) : m_curves->measuredOffset(ch), 0.0);
    QCOMPARE(target ? m_curves->targetCurve(ch)->offset() : m_curves->sweepCurve(ch)->offset(), 0.0);
}

void TestPlotCurves::controlsReachTheirCurve_data()
{
    QTest::addColumn<int>("curve");
    for (int i = 0; i < CurveSwatchTable::CurveCount; ++i)
        QTest::newRow(qPrintable(QStringLiteral("swatch %1").arg(i))) << i;
}

void TestPlotCurves::controlsReachTheirCurve()
{
    QFETCH(int, curve);
    const auto which = CurveSwatchTable::Curve(curve);
    const QColor picked(1, 2, 3);
    m_curves->setColor(which, picked);
    for (int i = 0; i < CurveSwatchTable::CurveCount; ++i) {
        const auto other = CurveSwatchTable::Curve(i);
        QCOMPARE(curveOf(other)->color() == picked, other == which);
    }
    QCOMPARE(m_curves->color(which), picked);

    // The visibility control of the same curve shows it, and only it.
    using C = CurveSwatchTable::Curve;
    const auto ch = [which](C first) { return PlotCurves::Channel(which - first); };
    m_curves->setEqVisible(PlotCurves::Sub, false);
    if (which <= C::EqRight)
        m_curves->setEqVisible(ch(C::EqSub), true);
    else if (which <= C::TargetFullRange)
        m_curves->setTargetVisible(ch(C::TargetSub), true);
    else if (which <= C::MeasuredFullRange)
        m_curves->setMeasuredVisible(ch(C::MeasuredSub), true);
    else
        m_curves->setDiffVisible(ch(C::DifferenceSub), true);
    for (int i = 0; i < CurveSwatchTable::CurveCount; ++i)
        QCOMPARE(curveOf(C(i))->isEnabled(), i == curve);
}

void TestPlotCurves::retentionKeepsImports_data()
{
    QTest::addColumn<int>("retention");
    QTest::addColumn<bool>("targetKept");
    QTest::addColumn<bool>("measuredKept");
    QTest::newRow("new design") << int(PlotCurves::RebuildAllCurves) << false << false;
    QTest::newRow("load") << int(PlotCurves::KeepTargetCurves) << true << false;
    QTest::newRow("save to amplifier") << int(PlotCurves::KeepTargetAndMeasuredCurves) << true << true;
}

void TestPlotCurves::retentionKeepsImports()
{
    QFETCH(int, retention);
    QFETCH(bool, targetKept);
    QFETCH(bool, measuredKept);
    QVERIFY(m_curves->importCurve(PlotCurves::CurveKind::Target, PlotCurves::Right, Freq, Level, 3));
    QVERIFY(m_curves->importCurve(PlotCurves::CurveKind::Measured, PlotCurves::Right, Freq, Level, 3));
    m_curves->setEqVisible(PlotCurves::Left, true);

    // The same design again, as a load brings a new one.
    auto next = DesignLoader::loadDesign(QStringLiteral(":/qrc_resources/tamsu-kx20-default-config-1.3.pf3")).model;
    QVERIFY(next);
    m_curves->showDesign(*next, false, PlotCurves::Retention(retention));
    m_design = std::move(next);
    m_curves->refreshAndScale();

    QCOMPARE(m_plot->sourceCurveCount(), 15);
    QCOMPARE(m_curves->targetVisible(PlotCurves::Right), targetKept);
    QCOMPARE(m_curves->targetCurve(PlotCurves::Right)->isEnabled(), targetKept);
    QCOMPARE(m_curves->measuredVisible(PlotCurves::Right), measuredKept);
    QCOMPARE(m_curves->sweepCurve(PlotCurves::Right)->isEnabled(), measuredKept);
    // Only a new design resets what the EQ curves show.
    const bool fresh = retention == PlotCurves::RebuildAllCurves;
    QCOMPARE(m_curves->eqVisible(PlotCurves::Left), !fresh);
    QCOMPARE(m_curves->eqCurve(PlotCurves::Left)->isEnabled(), !fresh);
    // The difference curve pairs the curves there are now.
    DiffPlotDataSource *diff = m_curves->diffCurve(PlotCurves::Right);
    QVERIFY(diff);
}

QTEST_MAIN(TestPlotCurves)
#include "tst_plotcurves.moc"
