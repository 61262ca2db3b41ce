#include "ColorSwatch.h"
#include "DiffPlotDataSource.h"
#include "EQPlotDataSource.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "FrequencyGrid.h"
#include "ImportedCurve.h"
#include "PlotWidget.h"
#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"

#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <qwt_plot_curve.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

namespace {

constexpr double PI = 3.141592653589793;
const double NaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<ElemFilterBank> makeBank(std::initializer_list<std::array<double, 4>> stages)
{
    auto bank = std::make_unique<ElemFilterBank>();
    bank->limits().allowedTypes = {FLAT, LPF1, LPF2, HPF1, HPF2, BSHLF, TSHLF, PEQ};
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

// The cascade's transfer function straight from the z^-1 form, as a check
// that does not go through Biquad's own evaluation.
std::complex<double> cascade(const QList<ElemFilterBank *> &banks, double f)
{
    const std::complex<double> zi = std::polar(1.0, -2.0 * PI * f / SAMPLE_RATE);
    std::complex<double> h = 1.0;
    for (const ElemFilterBank *bank : banks) {
        for (int k = 0; k < bank->filterCount(); ++k) {
            const Biquad &b = *bank->filterAt(k)->biquad();
            h *= (b.B0() + b.B1() * zi + b.B2() * zi * zi) / (1.0 - b.A1() * zi - b.A2() * zi * zi);
        }
    }
    return h;
}

double cascadeDb(const QList<ElemFilterBank *> &banks, double f)
{
    return 20.0 * std::log10(std::abs(cascade(banks, f)));
}

// Input data placed between NaN sentinels: a read before or after the given
// points brings a NaN into the stored levels.
struct GuardedInput {
    QVector<double> f, l;
    explicit GuardedInput(const QVector<double> &freqs, const QVector<double> &levels)
    {
        f = QVector<double>(8, NaN) + freqs + QVector<double>(8, NaN);
        l = QVector<double>(8, NaN) + levels + QVector<double>(8, NaN);
    }
    const double *freq() const { return f.constData() + 8; }
    const double *level() const { return l.constData() + 8; }
};

bool allFinite(const double *v, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

// Index of the first grid point at or above f, computed the plain way.
int gridIndexAtOrAbove(double f)
{
    int k = 0;
    while (k < IMPORT_GRID_POINTS && ImportedCurve::gridFrequency(k) < f)
        ++k;
    return k;
}

int gridIndexAtOrBelow(double f)
{
    int k = IMPORT_GRID_POINTS - 1;
    while (k >= 0 && ImportedCurve::gridFrequency(k) > f)
        --k;
    return k;
}

} // namespace

class TestPlotDataSources : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    void importGrid();
    void freshCurvesHoldNoPoints();
    void loadKeepsGridPointLevels();
    void loadInterpolatesInLogFrequency();
    void descendingLoadsLikeAscending();
    void loadClipsToTenHzToTwentyKHz();
    void loadEmpty_data();
    void loadEmpty();
    void emptyCurveOnThePlot();
    void offset();
    void slotsEmitUpdate();
    void eqSourceSumsTheBanks();
    void captureEqFollowsLaterEdits();
    void captureEqBranchesIsTheComplexSum();
    void loadForgetsTheCapture();
    void differenceRange();
    void differenceNeedsBothPartners();
    void differenceFollowsAReload();
    void differenceOfDisjointCurves();
    void colorSwatch();
};

void TestPlotDataSources::importGrid()
{
    QCOMPARE(ImportedCurve::gridFrequency(0), 10.0);
    QVERIFY(std::abs(ImportedCurve::gridFrequency(IMPORT_GRID_POINTS - 1) - 20000.0) < 1e-6);
    QCOMPARE(ImportedCurve::GridRatio, std::pow(2000.0, 1.0 / 1999.0));
    QVERIFY(std::abs(ImportedCurve::LogGridRatio - std::log(ImportedCurve::GridRatio)) < 1e-18);
    // Equal ratios between neighbours: a logarithmic grid.
    for (int k : {1, 500, 1999})
        QVERIFY(
            std::abs(ImportedCurve::gridFrequency(k) / ImportedCurve::gridFrequency(k - 1) - ImportedCurve::GridRatio)
            < 1e-12);
}

// A curve never imported holds no points, so ticking its box draws nothing
// rather than a flat line that looks like a measurement; its difference
// curve is empty too.
void TestPlotDataSources::freshCurvesHoldNoPoints()
{
    TargetPlotDataSource target;
    QCOMPARE(target.pointCount(), 0.0);
    QVERIFY(target.isEnabled());
    QVERIFY(!target.color().isValid());
    QCOMPARE(target.offset(), 0.0);
    SweepPlotDataSource sweep;
    QCOMPARE(sweep.pointCount(), 0.0);
    sweep.levels();
    DiffPlotDataSource diff;
    diff.setTarget(&target);
    diff.setSweep(&sweep);
    diff.levels();
    QCOMPARE(diff.pointCount(), 0.0);

    PlotWidget plot;
    plot.addDataSource(&target);
    plot.addDataSource(&sweep);
    plot.addDataSource(&diff);
    plot.updateAllCurves();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(int(plot.sourceCurve(i)->dataSize()), 0);

    // An import gives the curve its points.
    const QVector<double> f{20.0, 200.0};
    const QVector<double> l{1.0, 2.0};
    target.loadCurve(f.constData(), l.constData(), 2);
    QVERIFY(target.pointCount() > 0);
}

void TestPlotDataSources::loadKeepsGridPointLevels()
{
    // Input exactly on grid points 100..300 with an irregular shape.
    QVector<double> f, l;
    for (int k = 100; k <= 300; ++k) {
        f << ImportedCurve::gridFrequency(k);
        l << 10.0 * std::sin(k * 0.37) + (k % 7);
    }
    const GuardedInput in(f, l);
    TargetPlotDataSource target;
    target.loadCurve(in.freq(), in.level(), f.size());
    QCOMPARE(target.count(), 201);
    for (int j = 0; j < 201; ++j) {
        QCOMPARE(target.frequencies()[j], f[j]);
        QCOMPARE(target.levels()[j], l[j]);
    }
}

void TestPlotDataSources::loadInterpolatesInLogFrequency()
{
    const QVector<double> f{20.0, 200.0};
    const QVector<double> l{0.0, -10.0};
    const GuardedInput in(f, l);
    TargetPlotDataSource target;
    target.loadCurve(in.freq(), in.level(), 2);

    const int k0 = gridIndexAtOrAbove(20.0);
    const int k1 = gridIndexAtOrBelow(200.0);
    QCOMPARE(target.count(), k1 - k0 + 1);
    QCOMPARE(target.frequencies()[0], ImportedCurve::gridFrequency(k0));
    for (int j = 0; j < target.count(); ++j) {
        const double freq = target.frequencies()[j];
        QVERIFY(freq >= 20.0 && freq <= 200.0);
        QVERIFY(std::abs(target.levels()[j] - (-10.0 * std::log10(freq / 20.0))) < 1e-9);
    }

    // A curve from exactly 10 Hz to exactly 20 kHz covers the whole grid.
    const QVector<double> wf{10.0, 20000.0};
    const QVector<double> wl{3.0, 3.0};
    const GuardedInput whole(wf, wl);
    target.loadCurve(whole.freq(), whole.level(), 2);
    QCOMPARE(target.count(), IMPORT_GRID_POINTS);
    QVERIFY(allFinite(target.levels(), IMPORT_GRID_POINTS));
    QCOMPARE(target.levels()[IMPORT_GRID_POINTS - 1], 3.0);
    QCOMPARE(target.levels()[0], 3.0);
}

void TestPlotDataSources::descendingLoadsLikeAscending()
{
    QVector<double> f, l;
    for (int i = 0; i < 50; ++i) {
        f << 7.0 * std::pow(1.17, i);
        l << std::cos(i * 0.5) * 6.0;
    }
    QVector<double> rf(f.rbegin(), f.rend()), rl(l.rbegin(), l.rend());
    const GuardedInput up(f, l), down(rf, rl);
    TargetPlotDataSource a, b;
    a.loadCurve(up.freq(), up.level(), f.size());
    b.loadCurve(down.freq(), down.level(), rf.size());
    QVERIFY(a.count() > 100);
    QCOMPARE(b.count(), a.count());
    for (int j = 0; j < a.count(); ++j) {
        QCOMPARE(b.frequencies()[j], a.frequencies()[j]);
        QCOMPARE(b.levels()[j], a.levels()[j]);
    }
}

void TestPlotDataSources::loadClipsToTenHzToTwentyKHz()
{
    const QVector<double> f{5.0, 50.0, 500.0, 5000.0, 30000.0};
    const QVector<double> l{-40.0, 0.0, 10.0, 0.0, -40.0};
    const GuardedInput in(f, l);
    SweepPlotDataSource sweep;
    sweep.loadCurve(in.freq(), in.level(), f.size());

    // From the first grid point at or above 50 Hz (the first point at or above
    // 10 Hz) to the last at or below 5 kHz (the last point at or below 20 kHz).
    const int k0 = gridIndexAtOrAbove(50.0);
    const int k1 = gridIndexAtOrBelow(5000.0);
    QCOMPARE(sweep.count(), k1 - k0 + 1);
    QCOMPARE(sweep.frequencies()[0], ImportedCurve::gridFrequency(k0));
    QCOMPARE(sweep.frequencies()[sweep.count() - 1], ImportedCurve::gridFrequency(k1));
    QVERIFY(allFinite(sweep.levels(), sweep.count()));
    for (int j = 0; j < sweep.count(); ++j)
        QVERIFY(sweep.levels()[j] >= 0.0 && sweep.levels()[j] <= 10.0);
}

void TestPlotDataSources::loadEmpty_data()
{
    QTest::addColumn<QVector<double>>("freqs");
    const double g100 = ImportedCurve::gridFrequency(100);
    const double g101 = ImportedCurve::gridFrequency(101);
    QTest::newRow("all below 10 Hz") << QVector<double>{1.0, 5.0, 9.99};
    QTest::newRow("all above 20 kHz") << QVector<double>{20000.5, 25000.0, 30000.0};
    QTest::newRow("5 Hz and 25 kHz only") << QVector<double>{5.0, 25000.0};
    QTest::newRow("in-range part between two grid points")
        << QVector<double>{5.0, g100 * 1.0005, g100 * 1.001, g101 * 0.999, 30000.0};
    QTest::newRow("one point between grid points") << QVector<double>{g100 * 1.002};
    QTest::newRow("descending, between grid points") << QVector<double>{30000.0, g101 * 0.999, g100 * 1.001, 2.0};
    QTest::newRow("no points") << QVector<double>{};
    QTest::newRow("frequencies not numbers") << QVector<double>{NaN, NaN, NaN};
}

void TestPlotDataSources::loadEmpty()
{
    QFETCH(QVector<double>, freqs);
    const QVector<double> levels(freqs.size(), 1.0);
    const GuardedInput in(freqs, levels);

    TargetPlotDataSource target;
    target.setOffset(4.0);
    QSignalSpy updates(&target, &TargetPlotDataSource::update);
    target.loadCurve(in.freq(), in.level(), freqs.size());
    QCOMPARE(target.count(), 0);
    QCOMPARE(target.pointCount(), 0.0);
    QCOMPARE(target.offset(), 0.0);
    QCOMPARE(updates.count(), 1);

    SweepPlotDataSource sweep;
    sweep.loadCurve(in.freq(), in.level(), freqs.size());
    QCOMPARE(sweep.count(), 0);
    sweep.setOffset(2.0);
    QCOMPARE(sweep.count(), 0);
}

void TestPlotDataSources::emptyCurveOnThePlot()
{
    PlotWidget plot;
    TargetPlotDataSource target;
    SweepPlotDataSource sweep;
    DiffPlotDataSource diff;
    diff.setEnabled(true);
    plot.addDataSource(&target);
    plot.addDataSource(&sweep);
    plot.addDataSource(&diff);
    const QVector<double> wholeF{10.0, 20000.0}, flat{0.0, 0.0};
    sweep.loadCurve(wholeF.constData(), flat.constData(), 2);
    diff.setTarget(&target);
    diff.setSweep(&sweep);
    QCOMPARE(diff.count(), 0);

    const QVector<double> f{1.0, 2.0};
    const QVector<double> l{0.0, 0.0};
    target.loadCurve(f.constData(), l.constData(), 2);
    plot.updateAllCurves();
    QCOMPARE(int(plot.sourceCurve(0)->dataSize()), 0);
    QCOMPARE(int(plot.sourceCurve(1)->dataSize()), IMPORT_GRID_POINTS);
    QCOMPARE(int(plot.sourceCurve(2)->dataSize()), 0);
    plot.autoScale();
    QCOMPARE(plot.levelMin(), -15.0);
}

void TestPlotDataSources::offset()
{
    const QVector<double> f{20.0, 200.0, 2000.0};
    const QVector<double> l{-3.0, 1.0, 5.0};
    TargetPlotDataSource target;
    target.loadCurve(f.constData(), l.constData(), 3);
    const QVector<double> loaded(target.levels(), target.levels() + target.count());

    target.setOffset(3.0);
    QCOMPARE(target.offset(), 3.0);
    target.setOffset(-2.0);
    QCOMPARE(target.offset(), -2.0);
    for (int j = 0; j < target.count(); ++j)
        QVERIFY(std::abs(target.levels()[j] - (loaded[j] - 2.0)) < 1e-12);

    // A new load carries no offset.
    target.loadCurve(f.constData(), l.constData(), 3);
    QCOMPARE(target.offset(), 0.0);
    for (int j = 0; j < target.count(); ++j)
        QCOMPARE(target.levels()[j], loaded[j]);

    // The measured curve's offset shifts its prediction too.
    SweepPlotDataSource sweep;
    sweep.loadCurve(f.constData(), l.constData(), 3);
    sweep.setOffset(6.0);
    const double *shown = sweep.levels();
    for (int j = 0; j < sweep.count(); ++j)
        QVERIFY(std::abs(shown[j] - (loaded[j] + 6.0)) < 1e-12);
}

void TestPlotDataSources::slotsEmitUpdate()
{
    TargetPlotDataSource target;
    SweepPlotDataSource sweep;
    DiffPlotDataSource diff;
    EQPlotDataSource eq(nullptr);
    QSignalSpy t(&target, &TargetPlotDataSource::update);
    QSignalSpy s(&sweep, &SweepPlotDataSource::update);
    QSignalSpy d(&diff, &DiffPlotDataSource::update);
    QSignalSpy e(&eq, &EQPlotDataSource::update);

    target.setColor(Qt::red);
    target.setEnabled(false);
    target.setOffset(1.0);
    sweep.setColor(Qt::red);
    sweep.setEnabled(false);
    sweep.setOffset(1.0);
    diff.setColor(Qt::red);
    diff.setEnabled(true);
    eq.setColor(Qt::red);
    eq.setEnabled(false);
    QCOMPARE(t.count(), 3);
    QCOMPARE(s.count(), 3);
    QCOMPARE(d.count(), 2);
    QCOMPARE(e.count(), 2);
    QCOMPARE(target.color(), QColor(Qt::red));
    QVERIFY(!target.isEnabled());
    QVERIFY(diff.isEnabled());
    QVERIFY(!eq.isEnabled());

    // Partners and captures announce nothing.
    diff.setTarget(&target);
    diff.setSweep(&sweep);
    sweep.captureEq(nullptr);
    QCOMPARE(d.count(), 2);
    QCOMPARE(s.count(), 3);

    DiffPlotDataSource fresh;
    QVERIFY(!fresh.isEnabled());
    QCOMPARE(fresh.color(), QColor(Qt::green));
    QCOMPARE(fresh.pointCount(), 0.0);
}

void TestPlotDataSources::eqSourceSumsTheBanks()
{
    auto eq = makeBank({{double(PEQ), 1000.0, 6.0, 1.0}, {double(BSHLF), 60.0, 4.0, 0.71}});
    auto xovr = makeBank({{double(LPF2), 90.0, 0.0, 0.71}, {double(LPF2), 90.0, 0.0, 0.71}});
    QList<ElemFilterBank *> banks{eq.get(), xovr.get()};
    EQPlotDataSource source(&banks);
    QCOMPARE(source.pointCount(), double(PLOT_POINTS));
    QVERIFY(source.isEnabled());

    double grid[PLOT_POINTS];
    fillPlotGrid(grid);
    const double *levels = source.levels();
    for (int i = 0; i < PLOT_POINTS; ++i) {
        QCOMPARE(source.frequencies()[i], grid[i]);
        QVERIFY(std::abs(levels[i] - cascadeDb(banks, grid[i])) < 1e-6);
    }

    // Recomputed on every read.
    eq->filterAt(0)->setLevel(LiveSlot, -6.0);
    levels = source.levels();
    for (int i = 0; i < PLOT_POINTS; i += 10)
        QVERIFY(std::abs(levels[i] - cascadeDb(banks, grid[i])) < 1e-6);

    EQPlotDataSource none(nullptr);
    QCOMPARE(none.levels()[500], 0.0);
}

void TestPlotDataSources::captureEqFollowsLaterEdits()
{
    auto eq = makeBank({{double(PEQ), 200.0, 0.0, 2.0}, {double(HPF2), 30.0, 0.0, 0.71}});
    QList<ElemFilterBank *> banks{eq.get()};
    const QVector<double> f{10.0, 100.0, 1000.0, 20000.0};
    const QVector<double> l{80.0, 90.0, 85.0, 70.0};
    SweepPlotDataSource sweep;
    sweep.loadCurve(f.constData(), l.constData(), 4);
    sweep.captureEq(&banks);
    QVERIFY(!sweep.branchMode());
    const int n = sweep.count();
    const QVector<double> measured(sweep.measuredLevels(), sweep.measuredLevels() + n);

    // Right after the capture the curve is the measurement.
    const double *shown = sweep.levels();
    for (int i = 0; i < n; ++i)
        QVERIFY(std::abs(shown[i] - measured[i]) < 1e-9);

    // Raising the PEQ stage from 0 to +6 dB adds the stage's new response.
    eq->filterAt(0)->setLevel(LiveSlot, 6.0);
    const Biquad stage(PEQ, 200.0, 6.0, 2.0);
    QVector<double> stageDb(n);
    stage.magnitudeDb(sweep.frequencies(), stageDb.data(), n);
    shown = sweep.levels();
    for (int i = 0; i < n; ++i)
        QVERIFY(std::abs(shown[i] - (measured[i] + stageDb[i])) < 1e-9);
    QVERIFY(std::abs(stageDb[gridIndexAtOrAbove(200.0)] - 6.0) < 0.05);
}

void TestPlotDataSources::captureEqBranchesIsTheComplexSum()
{
    // Sub low-passed, left and right high-passed at the same frequency: near
    // the crossover the three outputs add with their phases, which a sum of
    // dB values would miss.
    auto sub = makeBank({{double(LPF2), 80.0, 0.0, 0.71}, {double(PEQ), 45.0, 3.0, 2.0}});
    auto left = makeBank({{double(HPF2), 80.0, 0.0, 0.71}});
    auto right = makeBank({{double(HPF2), 80.0, 0.0, 0.71}, {double(TSHLF), 3000.0, -2.0, 0.71}});
    QList<ElemFilterBank *> a{sub.get()}, b{left.get()}, c{right.get()};

    const QVector<double> f{10.0, 20000.0};
    const QVector<double> l{90.0, 90.0};
    SweepPlotDataSource sweep;
    sweep.loadCurve(f.constData(), l.constData(), 2);
    sweep.captureEqBranches(&a, &b, &c);
    QVERIFY(sweep.branchMode());
    const int n = sweep.count();
    QCOMPARE(n, IMPORT_GRID_POINTS);

    auto independentSumDb = [&](double freq) {
        return 20.0 * std::log10(std::abs(cascade(a, freq) + cascade(b, freq) + cascade(c, freq)));
    };
    for (int i = 0; i < n; ++i)
        QVERIFY2(std::abs(sweep.eqAtImport()[i] - independentSumDb(sweep.frequencies()[i])) < 1e-6,
                 qPrintable(QString::number(sweep.frequencies()[i])));
    // Not the sum of the dB values.
    const int k80 = gridIndexAtOrAbove(80.0);
    const double f80 = sweep.frequencies()[k80];
    QVERIFY(std::abs(sweep.eqAtImport()[k80] - (cascadeDb(a, f80) + cascadeDb(b, f80) + cascadeDb(c, f80))) > 1.0);

    // Unchanged filters: the measurement itself.
    const double *shown = sweep.levels();
    for (int i = 0; i < n; ++i)
        QVERIFY(std::abs(shown[i] - 90.0) < 1e-9);

    // After an edit: the measurement with the EQ at import replaced by the new sum.
    const QVector<double> eqAtImport(sweep.eqAtImport(), sweep.eqAtImport() + n);
    left->filterAt(0)->setFreq(LiveSlot, 120.0);
    sub->filterAt(1)->setLevel(LiveSlot, -4.0);
    shown = sweep.levels();
    for (int i = 0; i < n; ++i) {
        const double expected = 90.0 - eqAtImport[i] + independentSumDb(sweep.frequencies()[i]);
        QVERIFY(std::abs(shown[i] - expected) < 1e-6);
    }

    // Switching back to a single list leaves branch mode.
    sweep.captureEq(&a);
    QVERIFY(!sweep.branchMode());
    QVERIFY(std::abs(sweep.eqAtImport()[k80] - cascadeDb(a, f80)) < 1e-6);
}

void TestPlotDataSources::loadForgetsTheCapture()
{
    auto eq = makeBank({{double(PEQ), 100.0, 6.0, 1.0}});
    QList<ElemFilterBank *> banks{eq.get()};
    const QVector<double> f{20.0, 2000.0};
    const QVector<double> l{70.0, 70.0};
    SweepPlotDataSource sweep;
    sweep.loadCurve(f.constData(), l.constData(), 2);
    sweep.captureEq(&banks);
    eq->filterAt(0)->setLevel(LiveSlot, 0.0);

    // A new measurement shows as it is until it is captured.
    const QVector<double> f2{50.0, 500.0};
    sweep.loadCurve(f2.constData(), l.constData(), 2);
    const double *shown = sweep.levels();
    for (int i = 0; i < sweep.count(); ++i)
        QCOMPARE(shown[i], 70.0);
}

void TestPlotDataSources::differenceRange()
{
    // Target 20..200 Hz, measurement 10 Hz..20 kHz.
    const QVector<double> tf{20.0, 200.0};
    const QVector<double> tl{0.0, -10.0};
    const QVector<double> sf{10.0, 20000.0};
    const QVector<double> sl{85.0, 85.0};
    TargetPlotDataSource target;
    SweepPlotDataSource sweep;
    target.loadCurve(tf.constData(), tl.constData(), 2);
    sweep.loadCurve(sf.constData(), sl.constData(), 2);
    DiffPlotDataSource diff;
    diff.setTarget(&target);
    diff.setSweep(&sweep);

    // From the first grid point at or above 20 Hz up to, but not including,
    // the last grid point at or below 200 Hz.
    const int k0 = gridIndexAtOrAbove(20.0);
    const int k1 = gridIndexAtOrBelow(200.0);
    QCOMPARE(diff.count(), k1 - k0);
    QCOMPARE(diff.pointCount(), double(k1 - k0));
    QCOMPARE(diff.sweepStart(), k0);
    QCOMPARE(diff.sweepEnd(), k1 - 1);
    QCOMPARE(diff.targetStart(), 0);
    QCOMPARE(diff.targetEnd(), k1 - k0 - 1);
    QCOMPARE(diff.frequencies()[0], ImportedCurve::gridFrequency(k0));
    QCOMPARE(diff.frequencies()[diff.count() - 1], ImportedCurve::gridFrequency(k1 - 1));

    const double *d = diff.levels();
    for (int i = 0; i < diff.count(); ++i) {
        const double freq = diff.frequencies()[i];
        QVERIFY(std::abs(d[i] - (85.0 + 10.0 * std::log10(freq / 20.0))) < 1e-9);
    }

    // The offsets enter the difference.
    target.setOffset(5.0);
    sweep.setOffset(-1.0);
    d = diff.levels();
    QVERIFY(std::abs(d[0] - (85.0 - 1.0 - 5.0 + 10.0 * std::log10(diff.frequencies()[0] / 20.0))) < 1e-9);

    // Fresh partners hold no points, and neither does their difference.
    TargetPlotDataSource t2;
    SweepPlotDataSource s2;
    DiffPlotDataSource none;
    none.setSweep(&s2);
    none.setTarget(&t2);
    QCOMPARE(none.count(), 0);
    none.levels();
    QCOMPARE(none.count(), 0);
}

void TestPlotDataSources::differenceNeedsBothPartners()
{
    TargetPlotDataSource target;
    SweepPlotDataSource sweep;
    DiffPlotDataSource onlyTarget, onlySweep;
    onlyTarget.setTarget(&target);
    onlySweep.setSweep(&sweep);
    QCOMPARE(onlyTarget.count(), 0);
    QCOMPARE(onlySweep.count(), 0);
    QCOMPARE(onlyTarget.levels()[0], 0.0);
    QCOMPARE(onlySweep.pointCount(), 0.0);

    // A partner with an empty curve gives no points either.
    const QVector<double> f{1.0, 2.0};
    target.loadCurve(f.constData(), f.constData(), 2);
    DiffPlotDataSource both;
    both.setTarget(&target);
    both.setSweep(&sweep);
    QCOMPARE(both.count(), 0);
    both.levels();
    QCOMPARE(both.count(), 0);
}

void TestPlotDataSources::differenceFollowsAReload()
{
    // Both partners over the whole grid: the difference covers it less its
    // last point.
    const QVector<double> wholeF{10.0, 20000.0}, flat{0.0, 0.0};
    TargetPlotDataSource target;
    SweepPlotDataSource sweep;
    target.loadCurve(wholeF.constData(), flat.constData(), 2);
    sweep.loadCurve(wholeF.constData(), flat.constData(), 2);
    DiffPlotDataSource diff;
    diff.setTarget(&target);
    diff.setSweep(&sweep);
    QCOMPARE(diff.count(), IMPORT_GRID_POINTS - 1);

    // The target narrows to 1..2 kHz; a refresh before the next setTarget
    // already pairs the right points.
    const QVector<double> tf{1000.0, 2000.0};
    const QVector<double> tl{-3.0, -3.0};
    target.loadCurve(tf.constData(), tl.constData(), 2);
    const double *d = diff.levels();
    const int k0 = gridIndexAtOrAbove(1000.0);
    const int k1 = gridIndexAtOrBelow(2000.0);
    QCOMPARE(diff.count(), k1 - k0);
    QCOMPARE(diff.frequencies()[0], ImportedCurve::gridFrequency(k0));
    for (int i = 0; i < diff.count(); ++i)
        QCOMPARE(d[i], 3.0);
}

void TestPlotDataSources::differenceOfDisjointCurves()
{
    const QVector<double> lowF{20.0, 100.0}, highF{1000.0, 5000.0}, lv{0.0, 0.0};
    TargetPlotDataSource target;
    SweepPlotDataSource sweep;
    target.loadCurve(lowF.constData(), lv.constData(), 2);
    sweep.loadCurve(highF.constData(), lv.constData(), 2);
    DiffPlotDataSource diff;
    diff.setTarget(&target);
    diff.setSweep(&sweep);
    QCOMPARE(diff.count(), 0);
    diff.levels();
    QCOMPARE(diff.count(), 0);
}

void TestPlotDataSources::colorSwatch()
{
    QWidget parent;
    ColorSwatch swatch(&parent, QColor(255, 189, 55));
    QCOMPARE(swatch.color(), QColor(255, 189, 55));
    QCOMPARE(swatch.styleSheet(),
             QStringLiteral("border-image: url(:/qrc_resources/TransparentSwatch.png); height: 16;width: 16;"
                            "background-color: rgb(255,189,55);"));
    QSignalSpy changed(&swatch, &ColorSwatch::colorChanged);

    // Answers the colour dialog that the click opens.
    auto answerDialog = [](bool accept, QColor choice) {
        QTimer::singleShot(0, [=] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QColorDialog *>(w)) {
                    if (!dialog->isVisible())
                        continue;
                    dialog->setCurrentColor(choice);
                    accept ? dialog->accept() : dialog->reject();
                }
            }
        });
    };

    answerDialog(false, QColor(1, 2, 3));
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(swatch.color(), QColor(255, 189, 55));

    answerDialog(true, QColor(10, 20, 30));
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(10, 20, 30));
    QCOMPARE(swatch.color(), QColor(10, 20, 30));
    QVERIFY(swatch.styleSheet().endsWith(QStringLiteral("background-color: rgb(10,20,30);")));

    // The swatch drives a source's colour.
    TargetPlotDataSource target;
    connect(&swatch, &ColorSwatch::colorChanged, &target, &TargetPlotDataSource::setColor);
    answerDialog(true, QColor(200, 0, 100));
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QCOMPARE(target.color(), QColor(200, 0, 100));
}

QTEST_MAIN(TestPlotDataSources)
#include "tst_plotdatasources.moc"
