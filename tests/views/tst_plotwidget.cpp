#include "DiffPlotDataSource.h"
#include "EQPlotDataSource.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemLimiter.h"
#include "FreqHzDraw.h"
#include "FrequencyGrid.h"
#include "LimiterPlotWidget.h"
#include "PlotDataSource.h"
#include "PlotWidget.h"

#include "RawSeriesData.h"
#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"
#include <qwt_plot_picker.h>

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <cmath>
#include <limits>
#include <memory>

#include "AllocationCounter.h"

namespace {

// A source over arrays the test fills.
class FakeSource : public PlotDataSource
{
public:
    explicit FakeSource(int n, double lo, double hi, bool enabled = true)
        : PlotDataSource(Qt::blue, enabled, nullptr), m_count(n)
    {
        for (int i = 0; i < n; ++i) {
            m_freqs[i] = 20.0 + i;
            m_levels[i] = n > 1 ? lo + (hi - lo) * i / (n - 1) : lo;
        }
    }
    const double *frequencies() const override { return m_freqs; }
    double *levels() override
    {
        ++levelReads;
        return m_levels;
    }
    double pointCount() const override { return m_count; }

    double m_freqs[64];
    double m_levels[64];
    int m_count;
    int levelReads = 0;
};

// A bank of stages given as (type, freq, level, q), with their Biquads built.
std::unique_ptr<ElemFilterBank> makeBank(std::initializer_list<std::array<double, 4>> stages)
{
    auto bank = std::make_unique<ElemFilterBank>();
    bank->limits().allowedTypes = {FLAT, LPF2, HPF2, BSHLF, TSHLF, PEQ, MUTE};
    for (const auto &s : stages) {
        auto *f = new ElemFilter(bank.get());
        f->setType(SavedSlot, int(s[0]));
        f->setFreq(SavedSlot, s[1]);
        f->setLevel(SavedSlot, s[2]);
        f->setQ(SavedSlot, s[3]);
        f->buildBiquad();
        bank->appendFilter(f);
    }
    return bank;
}

// Independent sum of the stages' responses in dB on the plot grid.
QVector<double> expectedResponse(const QList<ElemFilterBank *> &banks)
{
    double freqs[PLOT_POINTS];
    fillPlotGrid(freqs);
    QVector<double> sum(PLOT_POINTS, 0.0);
    QVector<double> one(PLOT_POINTS);
    for (const ElemFilterBank *bank : banks) {
        for (int k = 0; k < bank->filterCount(); ++k) {
            const ElemFilter *f = bank->filterAt(k);
            Biquad(f->type(), f->freq(), f->level(), f->q()).magnitudeDb(freqs, one.data(), PLOT_POINTS);
            for (int i = 0; i < PLOT_POINTS; ++i)
                sum[i] += one[i];
        }
    }
    return sum;
}

QwtInterval axisRange(QwtPlot &plot, int axis)
{
    plot.updateAxes();
    const QwtScaleDiv &div = plot.axisScaleDiv(axis);
    return QwtInterval(div.lowerBound(), div.upperBound());
}

const RawSeriesData *rawData(const QwtPlotCurve *curve)
{
    return dynamic_cast<const RawSeriesData *>(curve->data());
}

// Records which values the scale draw labels.
class RecordingFreqDraw : public FreqHzDraw
{
public:
    mutable QList<double> labelled;

protected:
    void drawLabel(QPainter *painter, double value) const override
    {
        labelled.append(value);
        FreqHzDraw::drawLabel(painter, value);
    }
};

// Counts replots so that a refresh can be checked to draw once.
class CountingPlot : public PlotWidget
{
public:
    int replots = 0;
    void replot() override
    {
        ++replots;
        PlotWidget::replot();
    }
};

bool containsFuzzy(const QList<double> &values, double v)
{
    for (double x : values) {
        if (std::abs(x - v) <= 1e-9 * v)
            return true;
    }
    return false;
}

} // namespace

class TestPlotWidget : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    void newPlotAxes();
    void axisTitlesAndCursorReadout();
    void readoutText_data();
    void readoutText();
    void frequencyGridIsTheSharedPlotGrid();
    void gridAndCanvas();
    void axisSetters();
    void autoScaleRanges_data();
    void autoScaleRanges();
    void autoScaleIgnoresDisabledSources();
    void freqLabels_data();
    void freqLabels();
    void labelsFollowTheDefaultLocale();
    void mediumAndMinorTicksAreLabelled();
    void bankCurvesColoursAndEmphasis();
    void bankCurveFollowsItsFilters();
    void updateCurveWithUnknownListChangesNothing();
    void sourceCurvesAreReadInPlace();
    void removeAndClear();
    void refreshReplotsOnce();
    void refreshAllocatesNothing();
    void limiterPlot();
};

void TestPlotWidget::newPlotAxes()
{
    PlotWidget plot;
    QVERIFY(dynamic_cast<QwtLogScaleEngine *>(plot.axisScaleEngine(QwtPlot::xBottom)));
    QVERIFY(dynamic_cast<QwtLinearScaleEngine *>(plot.axisScaleEngine(QwtPlot::yLeft)));
    QVERIFY(dynamic_cast<const FreqHzDraw *>(plot.axisScaleDraw(QwtPlot::xBottom)));
    QCOMPARE(plot.axisScaleDraw(QwtPlot::xBottom)->labelRotation(), -40.0);

    const QwtInterval x = axisRange(plot, QwtPlot::xBottom);
    QCOMPARE(x.minValue(), 10.0);
    QCOMPARE(x.maxValue(), 20000.0);
    const QwtInterval y = axisRange(plot, QwtPlot::yLeft);
    QCOMPARE(y.minValue(), -15.0);
    QCOMPARE(y.maxValue(), 15.0);
    QCOMPARE(plot.fMin(), 10.0);
    QCOMPARE(plot.fMax(), 20000.0);
    QCOMPARE(plot.levelMin(), -15.0);
    QCOMPARE(plot.levelMax(), 15.0);
    QVERIFY(plot.replotEnabled());
    QCOMPARE(plot.activeCurve(), 0);

    // Logarithmic: 1 kHz lies halfway between 100 Hz and 10 kHz on the canvas.
    plot.resize(600, 400);
    plot.replot();
    const QwtScaleMap map = plot.canvasMap(QwtPlot::xBottom);
    const double p100 = map.transform(100.0), p1k = map.transform(1000.0), p10k = map.transform(10000.0);
    QVERIFY(std::abs((p1k - p100) - (p10k - p1k)) < 1e-6);

    // The decades are the major ticks.
    const QList<double> major = plot.axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
    for (double decade : {10.0, 100.0, 1000.0, 10000.0})
        QVERIFY2(containsFuzzy(major, decade), qPrintable(QString::number(decade)));
}

void TestPlotWidget::frequencyGridIsTheSharedPlotGrid()
{
    PlotWidget plot;
    double expected[PLOT_POINTS];
    fillPlotGrid(expected);
    for (int i = 0; i < PLOT_POINTS; ++i)
        QCOMPARE(plot.frequencies()[i], expected[i]);
    QCOMPARE(plot.frequencies()[0], 10.0);
    QVERIFY(std::abs(plot.frequencies()[PLOT_POINTS - 1] - 19848.558) < 0.01);
}

void TestPlotWidget::gridAndCanvas()
{
    PlotWidget plot;
    QCOMPARE(plot.canvasBackground().color(), QColor(10, 10, 10));
    const QwtPlotItemList grids = plot.itemList(QwtPlotItem::Rtti_PlotGrid);
    QCOMPARE(grids.size(), 1);
    const auto *grid = static_cast<const QwtPlotGrid *>(grids.first());
    QVERIFY(grid->xMinEnabled());
    QCOMPARE(grid->majorPen().color(), QColor(Qt::white));
    QCOMPARE(grid->majorPen().style(), Qt::DotLine);
    QCOMPARE(grid->minorPen().color(), QColor(Qt::gray));
    QCOMPARE(grid->minorPen().style(), Qt::DotLine);
}

void TestPlotWidget::axisSetters()
{
    PlotWidget plot;
    plot.setFMin(100);
    plot.setFMax(500);
    QwtInterval x = axisRange(plot, QwtPlot::xBottom);
    QCOMPARE(x.minValue(), 95.0);
    QCOMPARE(x.maxValue(), 550.0);
    QCOMPARE(plot.fMin(), 100.0);
    QCOMPARE(plot.fMax(), 500.0);

    plot.setLevelMin(-40);
    plot.setLevelMax(25);
    const QwtInterval y = axisRange(plot, QwtPlot::yLeft);
    QCOMPARE(y.minValue(), -40.0);
    QCOMPARE(y.maxValue(), 25.0);

    // With replotting off the limits still move.
    plot.setReplotEnabled(false);
    plot.setFMax(1000);
    x = axisRange(plot, QwtPlot::xBottom);
    QCOMPARE(x.maxValue(), 1100.0);
}

void TestPlotWidget::autoScaleRanges_data()
{
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("levelMin");
    QTest::addColumn<double>("levelMax");
    QTest::newRow("-72.3..4.1 gives -60..15") << -72.3 << 4.1 << -60.0 << 15.0;
    QTest::newRow("-7..130 gives -15..120") << -7.0 << 130.0 << -15.0 << 120.0;
    QTest::newRow("-32..48 gives -35..50") << -32.0 << 48.0 << -35.0 << 50.0;
    QTest::newRow("-20..20 exact steps") << -20.0 << 20.0 << -20.0 << 20.0;
    QTest::newRow("-16..16 rounds outward") << -16.0 << 16.0 << -20.0 << 20.0;
    QTest::newRow("muted stage, minus infinity") << -std::numeric_limits<double>::infinity() << 3.0 << -60.0 << 15.0;
}

void TestPlotWidget::autoScaleRanges()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, levelMin);
    QFETCH(double, levelMax);

    PlotWidget plot;
    FakeSource source(10, std::isfinite(lo) ? lo : 0.0, hi);
    source.m_levels[0] = lo;
    plot.addDataSource(&source);
    plot.autoScale();
    QCOMPARE(plot.levelMin(), levelMin);
    QCOMPARE(plot.levelMax(), levelMax);
    QCOMPARE(plot.fMin(), 20.0);
    QCOMPARE(plot.fMax(), 3000.0);
    const QwtInterval x = axisRange(plot, QwtPlot::xBottom);
    QCOMPARE(x.minValue(), 19.0);
    QCOMPARE(x.maxValue(), 3300.0);
    const QwtInterval y = axisRange(plot, QwtPlot::yLeft);
    QCOMPARE(y.minValue(), levelMin);
    QCOMPARE(y.maxValue(), levelMax);
}

void TestPlotWidget::autoScaleIgnoresDisabledSources()
{
    PlotWidget plot;
    plot.autoScale();
    QCOMPARE(plot.levelMin(), -15.0);
    QCOMPARE(plot.levelMax(), 15.0);

    // A disabled source and the points past the count do not widen the range.
    FakeSource hidden(10, -50.0, 90.0, false);
    FakeSource shown(10, -3.0, 3.0);
    shown.m_levels[10] = 100.0;
    plot.addDataSource(&hidden);
    plot.addDataSource(&shown);
    plot.autoScale();
    QCOMPARE(plot.levelMin(), -15.0);
    QCOMPARE(plot.levelMax(), 15.0);
}

void TestPlotWidget::freqLabels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("10 Hz") << 10.0 << "10";
    QTest::newRow("100 Hz") << 100.0 << "100";
    QTest::newRow("log tick 100.00000000000004") << 100.00000000000004 << "100";
    QTest::newRow("999 Hz") << 999.0 << "999";
    QTest::newRow("1000 Hz") << 1000.0 << "1k";
    QTest::newRow("log tick 1000.0000000000007") << 1000.0000000000007 << "1k";
    QTest::newRow("1020 Hz, fraction 0.02") << 1020.0 << "1k";
    QTest::newRow("1200 Hz") << 1200.0 << "1.2k";
    QTest::newRow("1500 Hz") << 1500.0 << "1.5k";
    QTest::newRow("2500 Hz") << 2500.0 << "2.5k";
    QTest::newRow("20000 Hz") << 20000.0 << "20k";
}

void TestPlotWidget::freqLabels()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    FreqHzDraw draw;
    QCOMPARE(draw.label(value).text(), text);
}

void TestPlotWidget::labelsFollowTheDefaultLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FreqHzDraw draw;
    QCOMPARE(draw.label(2500.0).text(), QStringLiteral("2,5k"));
    QLocale::setDefault(QLocale::c());
}

void TestPlotWidget::mediumAndMinorTicksAreLabelled()
{
    PlotWidget plot;
    plot.resize(600, 400);
    plot.updateAxes();
    const QwtScaleDiv div = plot.axisScaleDiv(QwtPlot::xBottom);

    RecordingFreqDraw draw;
    draw.setScaleDiv(div);
    draw.setTransformation(new QwtLogTransform);
    draw.move(0, 0);
    draw.setLength(500);
    QImage image(600, 100, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    draw.draw(&painter, QPalette());
    painter.end();

    // Every tick inside the scale carries a label: the decades and the steps
    // between them (20, 30, ... 200, ... 2k, ...).
    QList<double> expected;
    for (int type : {QwtScaleDiv::MajorTick, QwtScaleDiv::MediumTick, QwtScaleDiv::MinorTick}) {
        for (double v : div.ticks(type)) {
            if (div.contains(v))
                expected.append(v);
        }
    }
    QVERIFY(containsFuzzy(div.ticks(QwtScaleDiv::MinorTick) + div.ticks(QwtScaleDiv::MediumTick), 20.0));
    QVERIFY(containsFuzzy(div.ticks(QwtScaleDiv::MinorTick) + div.ticks(QwtScaleDiv::MediumTick), 2000.0));
    for (double v : expected)
        QVERIFY2(containsFuzzy(draw.labelled, v), qPrintable(QString::number(v)));
    QCOMPARE(draw.labelled.size(), expected.size());

    // Without the labels component only the backbone and ticks are drawn.
    RecordingFreqDraw bare;
    bare.setScaleDiv(div);
    bare.setTransformation(new QwtLogTransform);
    bare.setLength(500);
    bare.enableComponent(QwtAbstractScaleDraw::Labels, false);
    QImage image2(600, 100, QImage::Format_ARGB32);
    QPainter painter2(&image2);
    bare.draw(&painter2, QPalette());
    QVERIFY(bare.labelled.isEmpty());
}

void TestPlotWidget::bankCurvesColoursAndEmphasis()
{
    auto low = makeBank({{double(LPF2), 80.0, 0.0, 0.71}});
    auto high = makeBank({{double(HPF2), 80.0, 0.0, 0.71}});
    QList<ElemFilterBank *> lowList{low.get()};
    QList<ElemFilterBank *> highList{high.get()};

    PlotWidget plot;
    plot.addCurve(&lowList, 3);
    plot.addCurve(&highList, 4);
    QCOMPARE(plot.bankCurveCount(), 2);
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotCurve).size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(int(plot.bankCurve(i)->dataSize()), PLOT_POINTS);
        QCOMPARE(plot.bankCurve(i)->plot(), &plot);
        QCOMPARE(plot.bankCurve(i)->yAxis(), int(QwtPlot::yLeft));
        QCOMPARE(plot.bankCurve(i)->pen().width(), 1);
        QCOMPARE(rawData(plot.bankCurve(i))->xData(), plot.frequencies());
        QCOMPARE(rawData(plot.bankCurve(i))->yData(), plot.bankLevels(i));
    }
    QCOMPARE(plot.bankCurve(0)->pen().color(), QColor(Qt::magenta));
    QCOMPARE(plot.bankCurve(1)->pen().color(), QColor(Qt::yellow));

    // The first curve added is the active one from the first update on.
    plot.updateAllCurves();
    QCOMPARE(plot.bankCurve(0)->pen().width(), 2);
    QCOMPARE(plot.bankCurve(0)->z(), 1.0);
    QCOMPARE(plot.bankCurve(1)->pen().width(), 1);
    QCOMPARE(plot.bankCurve(1)->z(), 0.0);

    plot.setActiveTab(4);
    QCOMPARE(plot.activeCurve(), 1);
    QCOMPARE(plot.bankCurve(0)->pen().width(), 1);
    QCOMPARE(plot.bankCurve(0)->z(), 0.0);
    QCOMPARE(plot.bankCurve(1)->pen().width(), 2);
    QCOMPARE(plot.bankCurve(1)->z(), 1.0);
    QCOMPARE(plot.bankCurve(1)->pen().color(), QColor(Qt::yellow));

    plot.setActiveTab(7);
    QCOMPARE(plot.activeCurve(), -1);
    QCOMPARE(plot.bankCurve(0)->pen().width(), 1);
    QCOMPARE(plot.bankCurve(1)->pen().width(), 1);

    QCOMPARE(PlotWidget::curveColor(0), QColor(Qt::red));
    QCOMPARE(PlotWidget::curveColor(1), QColor(Qt::green));
    QCOMPARE(PlotWidget::curveColor(2), QColor(Qt::cyan));
}

void TestPlotWidget::bankCurveFollowsItsFilters()
{
    auto eq = makeBank({{double(PEQ), 1000.0, 6.0, 1.0}, {double(BSHLF), 60.0, -3.0, 0.71}});
    auto xovr = makeBank({{double(HPF2), 40.0, 0.0, 0.71}});
    QList<ElemFilterBank *> banks{eq.get(), xovr.get()};

    PlotWidget plot;
    plot.addCurve(&banks, 2);
    QVector<double> expected = expectedResponse(banks);
    for (int i = 0; i < PLOT_POINTS; i += 37)
        QVERIFY(std::abs(plot.bankLevels(0)[i] - expected[i]) < 1e-9);

    eq->filterAt(0)->setLevel(LiveSlot, -9.0);
    plot.updateCurve(&banks);
    expected = expectedResponse(banks);
    for (int i = 0; i < PLOT_POINTS; ++i)
        QVERIFY(std::abs(plot.bankLevels(0)[i] - expected[i]) < 1e-9);
    // Near 1 kHz the cut now dominates.
    QVERIFY(plot.bankLevels(0)[606] < -8.0);
}

void TestPlotWidget::updateCurveWithUnknownListChangesNothing()
{
    auto eq = makeBank({{double(PEQ), 1000.0, 6.0, 1.0}});
    QList<ElemFilterBank *> banks{eq.get()};
    QList<ElemFilterBank *> other{eq.get()};
    CountingPlot plot;
    plot.addCurve(&banks, 2);
    const QVector<double> before(plot.bankLevels(0), plot.bankLevels(0) + PLOT_POINTS);
    eq->filterAt(0)->setLevel(LiveSlot, 0.0);
    plot.replots = 0;
    plot.updateCurve(&other);
    QCOMPARE(QVector<double>(plot.bankLevels(0), plot.bankLevels(0) + PLOT_POINTS), before);
    QCOMPARE(plot.bankCurve(0)->pen().width(), 1);
    QCOMPARE(plot.replots, 0);
}

void TestPlotWidget::sourceCurvesAreReadInPlace()
{
    PlotWidget plot;
    FakeSource a(12, -1.0, 1.0);
    FakeSource b(30, -2.0, 2.0);
    b.setColor(Qt::darkRed);
    plot.addDataSource(&a);
    plot.addDataSource(&b);
    QCOMPARE(plot.sourceCurveCount(), 2);
    QCOMPARE(int(plot.sourceCurve(0)->dataSize()), 12);
    QCOMPARE(int(plot.sourceCurve(1)->dataSize()), 30);
    QCOMPARE(plot.sourceCurve(1)->pen().color(), QColor(Qt::darkRed));
    QCOMPARE(plot.sourceCurve(1)->pen().width(), 2);
    QCOMPARE(rawData(plot.sourceCurve(0))->xData(), static_cast<const double *>(a.m_freqs));
    QCOMPARE(rawData(plot.sourceCurve(0))->yData(), static_cast<const double *>(a.m_levels));
    QVERIFY(plot.sourceCurve(0)->isVisible());

    // A refresh takes the source's colour, visibility and count as they are now.
    a.m_count = 5;
    a.setEnabled(false);
    a.setColor(Qt::white);
    a.levelReads = 0;
    plot.updateAllCurves();
    QCOMPARE(a.levelReads, 1);
    QCOMPARE(int(plot.sourceCurve(0)->dataSize()), 5);
    QVERIFY(!plot.sourceCurve(0)->isVisible());
    QCOMPARE(plot.sourceCurve(0)->pen().color(), QColor(Qt::white));
    QCOMPARE(plot.sourceCurve(0)->pen().width(), 2);
    QCOMPARE(plot.sourceCurve(0)->sample(4), QPointF(a.m_freqs[4], a.m_levels[4]));

    // No points: an empty curve.
    a.m_count = 0;
    plot.updateAllCurves();
    QCOMPARE(int(plot.sourceCurve(0)->dataSize()), 0);
}

void TestPlotWidget::removeAndClear()
{
    auto eq = makeBank({{double(PEQ), 1000.0, 6.0, 1.0}});
    QList<ElemFilterBank *> banks{eq.get()};
    PlotWidget plot;
    FakeSource a(10, 0.0, 1.0);
    FakeSource b(10, 0.0, 1.0);
    FakeSource never(10, 0.0, 1.0);
    plot.addCurve(&banks, 3);
    plot.addDataSource(&a);
    plot.addDataSource(&b);
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotCurve).size(), 3);

    plot.removeDataSource(&never);
    QCOMPARE(plot.sourceCurveCount(), 2);
    plot.removeDataSource(&a);
    QCOMPARE(plot.sourceCurveCount(), 1);
    QCOMPARE(rawData(plot.sourceCurve(0))->yData(), static_cast<const double *>(b.m_levels));
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotCurve).size(), 2);

    // A source destroyed while attached takes its curve along.
    {
        FakeSource shortLived(10, 0.0, 1.0);
        plot.addDataSource(&shortLived);
        QCOMPARE(plot.sourceCurveCount(), 2);
    }
    QCOMPARE(plot.sourceCurveCount(), 1);
    plot.updateAllCurves();

    plot.setActiveTab(3);
    plot.clearCurves();
    QCOMPARE(plot.bankCurveCount(), 0);
    QCOMPARE(plot.sourceCurveCount(), 0);
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotCurve).size(), 0);
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotGrid).size(), 1);
    QCOMPARE(plot.activeCurve(), 0);
    // The tab map went with the curves.
    plot.addCurve(&banks, 4);
    plot.setActiveTab(3);
    QCOMPARE(plot.activeCurve(), -1);
    plot.updateAllCurves();
}

void TestPlotWidget::refreshReplotsOnce()
{
    auto eq = makeBank({{double(PEQ), 1000.0, 6.0, 1.0}});
    QList<ElemFilterBank *> banks{eq.get()};
    QList<ElemFilterBank *> banks2{eq.get()};
    CountingPlot plot;
    FakeSource a(10, 0.0, 1.0);
    FakeSource b(10, 0.0, 1.0, false);
    plot.addCurve(&banks, 2);
    plot.addCurve(&banks2, 3);
    plot.addDataSource(&a);
    plot.addDataSource(&b);

    plot.replots = 0;
    plot.updateAllCurves();
    QCOMPARE(plot.replots, 1);
    plot.replots = 0;
    plot.setActiveTab(2);
    QCOMPARE(plot.replots, 1);

    plot.setReplotEnabled(false);
    plot.replots = 0;
    plot.updateAllCurves();
    plot.setFMin(20);
    plot.autoScale();
    plot.addDataSource(&a);
    QCOMPARE(plot.replots, 0);
}

void TestPlotWidget::refreshAllocatesNothing()
{
#ifndef TAMSU_COUNT_ALLOCATIONS
    QSKIP("allocations are counted through glibc's malloc, which AddressSanitizer replaces");
#else
    // Every kind of curve: bank curves, an EQ source, target and measured
    // curves (one in branch mode) and a difference.
    auto eq = makeBank({{double(PEQ), 1000.0, 6.0, 1.0}, {double(LPF2), 90.0, 0.0, 0.71}});
    auto left = makeBank({{double(HPF2), 90.0, 0.0, 0.71}});
    QList<ElemFilterBank *> sub{eq.get()}, leftList{left.get()};
    ElemLimiter limiter;

    PlotWidget plot;
    LimiterPlotWidget limiterPlot;
    plot.addCurve(&sub, 2);
    plot.addCurve(&leftList, 3);
    limiterPlot.addCurve(&limiter, 3);
    EQPlotDataSource eqSource(&sub);
    TargetPlotDataSource target;
    SweepPlotDataSource sweep, fullRange;
    DiffPlotDataSource diff;
    const double f[] = {20.0, 200.0, 2000.0};
    const double l[] = {80.0, 85.0, 82.0};
    sweep.loadCurve(f, l, 3);
    sweep.captureEq(&sub);
    fullRange.loadCurve(f, l, 3);
    fullRange.captureEqBranches(&sub, &leftList, &leftList);
    diff.setTarget(&target);
    diff.setSweep(&sweep);
    for (PlotDataSource *s : std::initializer_list<PlotDataSource *>{&eqSource, &target, &sweep, &fullRange, &diff})
        plot.addDataSource(s);
    plot.setReplotEnabled(false);
    plot.updateAllCurves();

    // Edits between refreshes, as the user makes them.
    eq->filterAt(0)->setLevel(LiveSlot, -3.0);
    t_allocations = 0;
    t_counting = true;
    plot.updateAllCurves();
    plot.updateCurve(&sub);
    plot.setActiveTab(2);
    plot.autoScale();
    t_counting = false;
    QCOMPARE(t_allocations, 0L);
#endif
}

void TestPlotWidget::limiterPlot()
{
    ElemLimiter low, high;
    low.setThreshold(SavedSlot, -20.0);
    low.setRatio(SavedSlot, 4.0);
    high.setThreshold(SavedSlot, -10.0);
    high.setRatio(SavedSlot, 2.0);

    LimiterPlotWidget plot;
    QVERIFY(dynamic_cast<QwtLinearScaleEngine *>(plot.axisScaleEngine(QwtPlot::xBottom)));
    const QwtInterval x = axisRange(plot, QwtPlot::xBottom);
    const QwtInterval y = axisRange(plot, QwtPlot::yLeft);
    QCOMPARE(x.minValue(), -50.0);
    QCOMPARE(x.maxValue(), 0.0);
    QCOMPARE(y.minValue(), -50.0);
    QCOMPARE(y.maxValue(), 0.0);
    QCOMPARE(plot.inputLevels()[0], -50.0);
    QVERIFY(std::abs(plot.inputLevels()[PLOT_POINTS - 1] + 0.05) < 1e-12);

    plot.addCurve(&low, 3);
    plot.addCurve(&high, 4);
    QCOMPARE(int(plot.curve(0)->dataSize()), PLOT_POINTS);
    QCOMPARE(plot.curve(0)->pen().color(), QColor(Qt::magenta));
    QCOMPARE(plot.curve(1)->pen().color(), QColor(Qt::yellow));
    // Slope 1 up to the threshold, 1/ratio above it.
    QCOMPARE(plot.curveLevels(0)[200], plot.inputLevels()[200]);                         // -40 dB
    QVERIFY(std::abs(plot.curveLevels(0)[800] - (-20.0 + (-10.0 + 20.0) / 4.0)) < 1e-9); // -10 dB in

    low.setThreshold(LiveSlot, -30.0);
    plot.updateCurve(&low);
    QVERIFY(std::abs(plot.curveLevels(0)[800] - (-30.0 + (-10.0 + 30.0) / 4.0)) < 1e-9);
    QCOMPARE(plot.curve(0)->pen().width(), 2);
    QCOMPARE(plot.curve(0)->z(), 1.0);

    plot.setActiveTab(4);
    QCOMPARE(plot.curve(0)->pen().width(), 1);
    QCOMPARE(plot.curve(1)->pen().width(), 2);
    plot.setActiveTab(9);
    QCOMPARE(plot.activeCurve(), -1);
    QCOMPARE(plot.curve(1)->pen().width(), 1);
}

void TestPlotWidget::axisTitlesAndCursorReadout()
{
    PlotWidget plot;
    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("Hz"));
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("dB"));
    auto *picker = plot.canvas()->findChild<QwtPlotPicker *>(QStringLiteral("plotReadout"));
    QVERIFY(picker);
    QCOMPARE(picker->trackerMode(), QwtPicker::AlwaysOn);
    QCOMPARE(picker->xAxis(), int(QwtPlot::xBottom));
    QCOMPARE(picker->yAxis(), int(QwtPlot::yLeft));
}

void TestPlotWidget::readoutText_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole hertz from 100 Hz") << QPointF(125.4, -3.46) << "125 Hz, -3.5 dB";
    QTest::newRow("tenths below 100 Hz") << QPointF(31.56, 2.0) << "31.6 Hz, 2.0 dB";
    QTest::newRow("no negative zero") << QPointF(1000.0, -0.04) << "1000 Hz, 0.0 dB";
    QTest::newRow("top of the range") << QPointF(19999.6, 24.0) << "20000 Hz, 24.0 dB";
}

void TestPlotWidget::readoutText()
{
    QFETCH(QPointF, point);
    QFETCH(QString, text);
    QCOMPARE(PlotWidget::readout(point), text);
}

QTEST_MAIN(TestPlotWidget)
#include "tst_plotwidget.moc"
