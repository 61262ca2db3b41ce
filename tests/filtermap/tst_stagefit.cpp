// Filter text onto the amplifier's stages: every derivation against the
// cookbook's designs computed here, independently of the code under test;
// whole-Hz rounding with its refit; the minimax approximations against a
// brute-force search; the clamps with the deviations they cause.
#include "Biquad.h"
#include "FilterSpecs.h"
#include "FilterText.h"
#include "SourceFilter.h"
#include "StageFit.h"

#include <QTest>

#include <cmath>
#include <complex>
#include <vector>

Q_DECLARE_METATYPE(StageFit::Status)
Q_DECLARE_METATYPE(FilterSpec)

namespace {

// --- the audio-EQ cookbook, written out here ----------------------------------------------

enum class Cook { Peak, LowShelf, HighShelf, LowPass, HighPass, LowPass1, HighPass1 };

struct Coeffs {
    long double b0, b1, b2, a0, a1, a2;
};

// Designed at 48 kHz from centre frequency, gain (dB) and Q.
Coeffs cookbook(Cook kind, double f0, double gain, double q)
{
    const long double pi = 3.141592653589793238462643383279503L;
    const long double w0 = 2 * pi * f0 / 48000.0L;
    const long double cw = std::cos(w0), sw = std::sin(w0);
    const long double alpha = sw / (2 * q);
    const long double A = std::pow(10.0L, gain / 40.0L);
    const long double sa = 2 * std::sqrt(A) * alpha;
    switch (kind) {
    case Cook::Peak:
        return {1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A};
    case Cook::LowShelf:
        return {A * ((A + 1) - (A - 1) * cw + sa), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - sa),
                (A + 1) + (A - 1) * cw + sa,       -2 * ((A - 1) + (A + 1) * cw),    (A + 1) + (A - 1) * cw - sa};
    case Cook::HighShelf:
        return {A * ((A + 1) + (A - 1) * cw + sa), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - sa),
                (A + 1) - (A - 1) * cw + sa,       2 * ((A - 1) - (A + 1) * cw),      (A + 1) - (A - 1) * cw - sa};
    case Cook::LowPass:
        return {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    case Cook::HighPass:
        return {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    case Cook::LowPass1: {
        const long double k = std::tan(w0 / 2);
        return {k, k, 0, 1 + k, k - 1, 0};
    }
    case Cook::HighPass1: {
        const long double k = std::tan(w0 / 2);
        return {1, -1, 0, 1 + k, k - 1, 0};
    }
    }
    return {1, 0, 0, 1, 0, 0};
}

double levelDb(const Coeffs &c, double f)
{
    const long double pi = 3.141592653589793238462643383279503L;
    const std::complex<long double> z = std::polar(1.0L, -2 * pi * f / 48000.0L);
    const std::complex<long double> h = (c.b0 + c.b1 * z + c.b2 * z * z) / (c.a0 + c.a1 * z + c.a2 * z * z);
    return double(20 * std::log10(std::abs(h)));
}

// 10 Hz to 20 kHz, 4000 points evenly in log frequency, and 401 close ones
// around each of `around`.
std::vector<double> denseGrid(std::initializer_list<double> around)
{
    std::vector<double> f;
    for (int i = 0; i < 4000; ++i)
        f.push_back(10.0 * std::pow(2000.0, i / 3999.0));
    for (const double c : around) {
        for (int k = -200; k <= 200; ++k) {
            const double x = c * std::pow(2.0, k / 2000.0);
            if (x >= 10.0 && x <= 20000.0)
                f.push_back(x);
        }
    }
    return f;
}

// The largest difference between a stage (the amplifier's own Biquad, its
// reference evaluation) and a cookbook design.
double maxDifference(const StageValues &stage, const Coeffs &c, const std::vector<double> &grid)
{
    const Biquad b(stage.type, stage.freq, stage.level, stage.q);
    std::vector<double> levels(grid.size());
    b.magnitudeDb(grid.data(), levels.data(), int(grid.size()));
    double worst = 0.0;
    for (size_t i = 0; i < grid.size(); ++i)
        worst = std::max(worst, std::fabs(levels[i] - levelDb(c, grid[i])));
    return worst;
}

const auto spec = filterSpec;

SourceFilter source(const FilterSpec &f)
{
    SourceFilter s;
    QString why;
    if (!SourceFilter::fromSpec(f, &s, &why))
        qFatal("no design: %s", qPrintable(why));
    return s;
}

const double None = std::nan("");
const double Butterworth = 1.0 / std::sqrt(2.0);

using Family = FilterSpec::Family;

} // namespace

class TestStageFit : public QObject
{
    Q_OBJECT

private slots:
    void derivationsReproduceTheCookbook_data();
    void derivationsReproduceTheCookbook();
    void wholeHzSourcesStayExactAfterRounding_data();
    void wholeHzSourcesStayExactAfterRounding();
    void shelfCornersMoveToWholeHz_data();
    void shelfCornersMoveToWholeHz();
    void fractionalFrequenciesTakeTheBetterNeighbour_data();
    void fractionalFrequenciesTakeTheBetterNeighbour();
    void approximationsAreMinimax_data();
    void approximationsAreMinimax();
    void clampsReportAskedAndSet_data();
    void clampsReportAskedAndSet();
    void sourceDesignsFollowTheFilterLine_data();
    void sourceDesignsFollowTheFilterLine();
    void stagesWithoutFilterText();
};

void TestStageFit::derivationsReproduceTheCookbook_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("cook");
    QTest::addColumn<double>("fc");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");

    const int peak = int(Family::Peaking);
    for (const double fc : {20.0, 45.0, 1000.0, 15000.0}) {
        for (const double gain : {-24.0, -6.5, -0.5, 0.5, 6.0, 24.0}) {
            for (const double q : {0.3, 4.0, 40.0}) {
                QTest::addRow("PK %g Hz %g dB Q %g", fc, gain, q) << peak << int(Cook::Peak) << fc << gain << q;
            }
        }
    }
    for (const double fc : {25.0, 40.0, 100.0, 2000.0, 12000.0}) {
        for (const double gain : {-12.0, -3.0, 3.0, 15.0}) {
            QTest::addRow("LSC %g Hz %g dB", fc, gain)
                << int(Family::LowShelf) << int(Cook::LowShelf) << fc << gain << Butterworth;
            QTest::addRow("HSC %g Hz %g dB", fc, gain)
                << int(Family::HighShelf) << int(Cook::HighShelf) << fc << gain << Butterworth;
        }
    }
    for (const double fc : {20.0, 80.0, 5000.0}) {
        for (const double q : {0.5, Butterworth, 2.0}) {
            QTest::addRow("LPQ %g Hz Q %g", fc, q) << int(Family::LowPass) << int(Cook::LowPass) << fc << None << q;
            QTest::addRow("HPQ %g Hz Q %g", fc, q) << int(Family::HighPass) << int(Cook::HighPass) << fc << None << q;
        }
        QTest::addRow("LP1 %g Hz", fc) << int(Family::LowPass) << int(Cook::LowPass1) << fc << None << None;
        QTest::addRow("HP1 %g Hz", fc) << int(Family::HighPass) << int(Cook::HighPass1) << fc << None << None;
    }
}

void TestStageFit::derivationsReproduceTheCookbook()
{
    QFETCH(int, family);
    QFETCH(int, cook);
    QFETCH(double, fc);
    QFETCH(double, gain);
    QFETCH(double, q);
    FilterSpec f = spec(Family(family), "x", fc, gain, q);
    if (Cook(cook) == Cook::LowPass1 || Cook(cook) == Cook::HighPass1)
        f.order = 1;
    StageValues stage;
    QVERIFY(StageMapping::derive(source(f), &stage));
    const Coeffs c = cookbook(Cook(cook), fc, std::isnan(gain) ? 0.0 : gain, std::isnan(q) ? Butterworth : q);
    const double difference = maxDifference(stage, c, denseGrid({fc, stage.freq}));
    QVERIFY2(difference < 1e-6, qPrintable(QStringLiteral("%1 dB").arg(difference)));
}

void TestStageFit::wholeHzSourcesStayExactAfterRounding_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("cook");
    QTest::addColumn<double>("fc");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
    for (const double fc : {20.0, 45.0, 63.0, 1000.0, 15000.0}) {
        for (const double gain : {-24.0, -6.5, 3.25, 24.0}) {
            for (const double q : {0.1, 1.41, 4.0, 25.0}) {
                QTest::addRow("PK %g Hz %g dB Q %g", fc, gain, q)
                    << int(Family::Peaking) << int(Cook::Peak) << fc << gain << q;
            }
        }
    }
    for (const double fc : {30.0, 80.0, 5000.0}) {
        QTest::addRow("LPQ %g Hz", fc) << int(Family::LowPass) << int(Cook::LowPass) << fc << None << 0.707;
        QTest::addRow("HPQ %g Hz", fc) << int(Family::HighPass) << int(Cook::HighPass) << fc << None << 1.3;
    }
}

void TestStageFit::wholeHzSourcesStayExactAfterRounding()
{
    QFETCH(int, family);
    QFETCH(int, cook);
    QFETCH(double, fc);
    QFETCH(double, gain);
    QFETCH(double, q);
    const int type = family == int(Family::Peaking) ? PEQ : family == int(Family::LowPass) ? LPF2 : HPF2;
    const StageFit fit = StageMapping::fit(source(spec(Family(family), "x", fc, gain, q)), type, StageLimits());
    QCOMPARE(fit.status, StageFit::Status::Exact);
    QCOMPARE(fit.values.freq, fc);
    // What a project file holds: three decimals.
    QCOMPARE(fit.values.level, std::round(fit.values.level * 1000.0) / 1000.0);
    QCOMPARE(fit.values.q, std::round(fit.values.q * 1000.0) / 1000.0);
    const Coeffs c = cookbook(Cook(cook), fc, std::isnan(gain) ? 0.0 : gain, q);
    const double difference = maxDifference(fit.values, c, denseGrid({fc}));
    QVERIFY2(difference <= 0.01, qPrintable(QStringLiteral("%1 dB").arg(difference)));
    QVERIFY(std::fabs(difference - fit.maxDeviation) < 1e-3);
}

void TestStageFit::shelfCornersMoveToWholeHz_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<double>("fc");
    QTest::addColumn<double>("gain");
    QTest::addColumn<StageFit::Status>("status");
    QTest::addColumn<double>("corner");
    // The corner of the derived shelf is rarely whole: above a few hundred
    // Hz the nearest whole Hz is close enough to be exact, at bass
    // frequencies it is not, and the report says so.
    QTest::newRow("LSC 40 Hz +3 dB") << int(Family::LowShelf) << 40.0 << 3.0 << StageFit::Status::Approximated << 37.0;
    QTest::newRow("LSC 30 Hz +9 dB") << int(Family::LowShelf) << 30.0 << 9.0 << StageFit::Status::Approximated << 23.0;
    QTest::newRow("LSC 1000 Hz +6 dB") << int(Family::LowShelf) << 1000.0 << 6.0 << StageFit::Status::Exact << 842.0;
    QTest::newRow("HSC 2000 Hz -6 dB") << int(Family::HighShelf) << 2000.0 << -6.0 << StageFit::Status::Exact << 2371.0;
}

void TestStageFit::shelfCornersMoveToWholeHz()
{
    QFETCH(int, family);
    QFETCH(double, fc);
    QFETCH(double, gain);
    const bool low = family == int(Family::LowShelf);
    const SourceFilter s = source(spec(Family(family), low ? "LSC" : "HSC", fc, gain, 0.707));
    const StageFit fit = StageMapping::fit(s, low ? BSHLF : TSHLF, StageLimits());
    QTEST(fit.status, "status");
    QTEST(fit.values.freq, "corner");
    const Coeffs c = cookbook(low ? Cook::LowShelf : Cook::HighShelf, fc, gain, 0.707);
    const double difference = maxDifference(fit.values, c, denseGrid({fc}));
    QVERIFY2(std::fabs(difference - fit.maxDeviation) < 1e-3,
             qPrintable(QStringLiteral("%1 dB measured, %2 dB reported").arg(difference).arg(fit.maxDeviation)));
    if (fit.status == StageFit::Status::Approximated) {
        QCOMPARE(fit.notes.size(), 1);
        QVERIFY2(fit.notes.at(0).startsWith(QLatin1String("corner ")), qPrintable(fit.notes.at(0)));
        // The refit level beats the level of the source.
        StageValues plain = fit.values;
        plain.level = gain;
        QVERIFY(maxDifference(plain, c, denseGrid({fc})) >= difference - 1e-9);
    }
}

void TestStageFit::fractionalFrequenciesTakeTheBetterNeighbour_data()
{
    QTest::addColumn<double>("fc");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("expectedFreq");
    QTest::addColumn<StageFit::Status>("status");
    QTest::newRow("31.5 Hz, Q 6.25") << 31.5 << -7.8 << 6.25 << 32.0 << StageFit::Status::Approximated;
    QTest::newRow("62.3 Hz rounds down") << 62.3 << 2.5 << 4.8 << 62.0 << StageFit::Status::Approximated;
    QTest::newRow("44.8 Hz rounds up") << 44.8 << -4.2 << 3.1 << 45.0 << StageFit::Status::Approximated;
    // Broad and high up: half a Hz does not matter.
    QTest::newRow("1000.4 Hz, Q 1") << 1000.4 << -3.0 << 1.0 << 1000.0 << StageFit::Status::Exact;
    // High Q at a low frequency: a dB and more is lost.
    QTest::newRow("20.5 Hz, Q 20") << 20.5 << -12.0 << 20.0 << 21.0 << StageFit::Status::Approximated;
}

void TestStageFit::fractionalFrequenciesTakeTheBetterNeighbour()
{
    QFETCH(double, fc);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(double, expectedFreq);
    const StageFit fit = StageMapping::fit(source(spec(Family::Peaking, "PK", fc, gain, q)), PEQ, StageLimits());
    QTEST(fit.status, "status");
    const Coeffs c = cookbook(Cook::Peak, fc, gain, q);
    const std::vector<double> grid = denseGrid({fc, std::floor(fc), std::ceil(fc)});
    const double difference = maxDifference(fit.values, c, grid);
    QVERIFY2(std::fabs(difference - fit.maxDeviation) < 2e-3,
             qPrintable(QStringLiteral("%1 dB measured, %2 dB reported").arg(difference).arg(fit.maxDeviation)));
    // Better than either neighbour with the derived level and Q, rounded.
    for (const double f : {std::floor(fc), std::ceil(fc)}) {
        StageValues plain{PEQ, f, std::round(gain * 1000) / 1000,
                          std::round(q * std::pow(10.0, std::fabs(gain) / 40) * 1000) / 1000};
        QVERIFY(maxDifference(plain, c, grid) >= difference - 1e-6);
    }
    if (fit.status == StageFit::Status::Exact)
        return;
    // The frequency is the better neighbour: the other one, fitted the same
    // way (the limits hold it there), does no better.
    QCOMPARE(fit.values.freq, expectedFreq);
    StageLimits other;
    other.fmin = other.fmax = fit.values.freq == std::floor(fc) ? std::ceil(fc) : std::floor(fc);
    const StageFit there = StageMapping::fit(source(spec(Family::Peaking, "PK", fc, gain, q)), PEQ, other);
    QCOMPARE(there.values.freq, other.fmin);
    QVERIFY(there.maxDeviation >= fit.maxDeviation);
    QCOMPARE(fit.notes.size(), 1);
    QVERIFY(fit.notes.at(0).contains(QLatin1String("frequency resolution at 1 Hz")));
    if (QByteArray(QTest::currentDataTag()) == "20.5 Hz, Q 20")
        QVERIFY2(fit.maxDeviation > 1.0, qPrintable(QString::number(fit.maxDeviation)));
}

void TestStageFit::approximationsAreMinimax_data()
{
    QTest::addColumn<FilterSpec>("filter");
    QTest::addColumn<int>("type");
    FilterSpec ls = spec(Family::LowShelf, "LS", 90.0, 4.0, None);
    QTest::newRow("LS without slope (0.9)") << ls << int(BSHLF);
    FilterSpec lsc = spec(Family::LowShelf, "LSC 6 dB", 60.0, 6.0, None);
    lsc.hasSlope = true;
    lsc.slope = 6.0;
    QTest::newRow("LSC 6 dB") << lsc << int(BSHLF);
    FilterSpec ls6 = spec(Family::LowShelf, "LS 6dB", 50.0, 7.2, None);
    ls6.shelfForm = FilterSpec::ShelfForm::Corner6dB;
    QTest::newRow("LS 6dB") << ls6 << int(BSHLF);
    QTest::newRow("HS Q 0.9") << spec(Family::HighShelf, "HS Q", 5000.0, -2.0, 0.9) << int(TSHLF);
    QTest::newRow("LSC Q 0.5 cut") << spec(Family::LowShelf, "LSC", 120.0, -8.0, 0.5) << int(BSHLF);
}

void TestStageFit::approximationsAreMinimax()
{
    QFETCH(FilterSpec, filter);
    QFETCH(int, type);
    const SourceFilter s = source(filter);
    const StageFit fit = StageMapping::fit(s, type, StageLimits());
    QCOMPARE(fit.status, StageFit::Status::Approximated);
    QCOMPARE(fit.notes, QStringList{QStringLiteral("no amplifier stage has this exact shape")});
    const Coeffs c = cookbook(type == BSHLF ? Cook::LowShelf : Cook::HighShelf, s.frequency(), s.gain(), s.q());
    const std::vector<double> grid = denseGrid({s.frequency()});
    const double difference = maxDifference(fit.values, c, grid);
    QVERIFY(std::fabs(difference - fit.maxDeviation) < 2e-3);

    // No representable stage nearby does noticeably better: whole Hz within
    // 12% of the fit's, levels within 0.3 dB of it in steps of 0.02 dB,
    // judged on a coarser grid.
    double best = HUGE_VAL;
    StageValues t = fit.values;
    std::vector<double> coarse;
    for (int i = 0; i < 600; ++i)
        coarse.push_back(10.0 * std::pow(2000.0, i / 599.0));
    for (double f = std::floor(fit.values.freq * 0.88); f <= std::ceil(fit.values.freq * 1.12);
         f += std::max(1.0, std::round(fit.values.freq / 100.0))) {
        for (int k = -15; k <= 15; ++k) {
            t.freq = f;
            t.level = fit.values.level + 0.02 * k;
            best = std::min(best, maxDifference(t, c, coarse));
        }
    }
    QVERIFY2(difference <= best + 0.005,
             qPrintable(QStringLiteral("fit %1 dB, search %2 dB").arg(difference).arg(best)));
}

void TestStageFit::clampsReportAskedAndSet_data()
{
    QTest::addColumn<FilterSpec>("filter");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("note");
    QTest::addColumn<double>("minDeviation");
    QTest::newRow("frequency below fmin")
        << spec(Family::Peaking, "PK", 15.0, -6.0, 4.0) << int(PEQ) << "frequency 15 Hz asked, 20 Hz set" << 0.5;
    QTest::newRow("level above dBmax") << spec(Family::Peaking, "PK", 50.0, 30.0, 2.0) << int(PEQ)
                                       << "level 30.000 dB asked, 24.000 dB set" << 5.9;
    QTest::newRow("Q above 150") << spec(Family::Peaking, "PK", 100.0, -24.0, 50.0) << int(PEQ)
                                 << "Q 199.054 asked, 150.000 set" << 0.0;
    QTest::newRow("pass Q above 2.6") << spec(Family::LowPass, "LPQ", 80.0, None, 5.0) << int(LPF2)
                                      << "Q 5.000 asked, 2.600 set" << 5.0;
    QTest::newRow("shelf above fmax") << spec(Family::HighShelf, "HSC", 19500.0, 6.0, 0.7071) << int(TSHLF)
                                      << "frequency 20181.823 Hz asked, 20000 Hz set" << 0.0;
}

void TestStageFit::clampsReportAskedAndSet()
{
    QFETCH(FilterSpec, filter);
    QFETCH(int, type);
    QFETCH(double, minDeviation);
    const SourceFilter s = source(filter);
    const StageFit fit = StageMapping::fit(s, type, StageLimits());
    QCOMPARE(fit.status, StageFit::Status::Clamped);
    QCOMPARE(fit.notes.size(), 1);
    QTEST(fit.notes.at(0), "note");
    // The stage stays within the limits, and the deviation reported is the one it has.
    QVERIFY(fit.values.freq >= 20.0 && fit.values.freq <= 20000.0);
    QVERIFY(fit.values.level >= -24.0 && fit.values.level <= 24.0);
    QVERIFY(fit.values.q >= 0.1 && fit.values.q <= StageLimits::qMax(type));
    Cook cook = Cook::Peak;
    if (type == LPF2)
        cook = Cook::LowPass;
    else if (type == TSHLF)
        cook = Cook::HighShelf;
    const Coeffs c = cookbook(cook, s.frequency(), s.gain(), s.q());
    const double difference = maxDifference(fit.values, c, denseGrid({s.frequency(), fit.values.freq}));
    QVERIFY2(std::fabs(difference - fit.maxDeviation) < 2e-3,
             qPrintable(QStringLiteral("%1 dB measured, %2 dB reported").arg(difference).arg(fit.maxDeviation)));
    QVERIFY(fit.maxDeviation >= minDeviation);
}

void TestStageFit::sourceDesignsFollowTheFilterLine_data()
{
    QTest::addColumn<FilterSpec>("filter");
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("q");
    // Bandwidth: the cookbook's digital form.
    FilterSpec bw = spec(Family::Peaking, "PK", 100.0, -3.0, None);
    bw.hasBandwidth = true;
    bw.bandwidth = 0.5;
    const double w0 = 2 * M_PI * 100.0 / 48000.0;
    QTest::newRow("BW Oct 0.5") << bw << 100.0 << 1.0 / (2 * std::sinh(std::log(2.0) / 2 * 0.5 * w0 / std::sin(w0)));
    // Slope S = x / 12.
    FilterSpec lsc = spec(Family::LowShelf, "LSC 6 dB", 100.0, -6.0, None);
    lsc.hasSlope = true;
    lsc.slope = 6.0;
    const double a = std::pow(10.0, -6.0 / 40.0);
    QTest::newRow("LSC 6 dB") << lsc << 100.0 << 1.0 / std::sqrt((a + 1 / a) * (1 / 0.5 - 1) + 2);
    QTest::newRow("LSC 12 dB is Butterworth") << [] {
        FilterSpec f = spec(Family::LowShelf, "LSC 12 dB", 100.0, 6.0, None);
        f.hasSlope = true;
        f.slope = 12.0;
        return f;
    }() << 100.0 << Butterworth;
    // Corner forms: the centre moves by the gain.
    FilterSpec ls12 = spec(Family::LowShelf, "LS 12dB", 10000.0, -2.5, None);
    ls12.shelfForm = FilterSpec::ShelfForm::Corner12dB;
    QTest::newRow("LS 12dB") << ls12 << 10000.0 * std::pow(10.0, 2.5 / 80.0) << Butterworth;
    FilterSpec hs6 = spec(Family::HighShelf, "HS 6dB", 12000.0, 10.0, None);
    hs6.shelfForm = FilterSpec::ShelfForm::Corner6dB;
    const double a10 = std::pow(10.0, 10.0 / 40.0);
    QTest::newRow("HS 6dB") << hs6 << 12000.0 / a10 << 1.0 / std::sqrt((a10 + 1 / a10) * (1 / 0.5 - 1) + 2);
    QTest::newRow("LP without Q is Butterworth")
        << spec(Family::LowPass, "LP", 80.0, None, None) << 80.0 << Butterworth;
}

void TestStageFit::sourceDesignsFollowTheFilterLine()
{
    QFETCH(FilterSpec, filter);
    const SourceFilter s = source(filter);
    QFETCH(double, centre);
    QFETCH(double, q);
    QVERIFY(std::fabs(s.frequency() - centre) < 1e-9 * centre);
    QVERIFY(std::fabs(s.q() - q) < 1e-12);
}

void TestStageFit::stagesWithoutFilterText()
{
    FilterSpec f;
    QString why;
    QVERIFY(!StageMapping::specForStage(StageValues{FLAT, 1000.0, 0.0, 1.0}, &f, &why));
    QVERIFY(why.isEmpty());
    QVERIFY(!StageMapping::specForStage(StageValues{FLAT, 1000.0, -3.0, 1.0}, &f, &why));
    QCOMPARE(why, QStringLiteral("FLAT -3.000 dB has no form in filter text"));
    QVERIFY(!StageMapping::specForStage(StageValues{INVERT, 50.0, 0.0, 4.0}, &f, &why));
    QCOMPARE(why, QStringLiteral("INVERT has no form in filter text"));

    // Designs that 48 kHz cannot hold are refused.
    SourceFilter s;
    QVERIFY(!SourceFilter::fromSpec(spec(Family::Peaking, "PK", 24000.0, -3.0, 2.0), &s, &why));
    QCOMPARE(why, QStringLiteral("24000 Hz is not below half the amplifier's 48 kHz sample rate"));
    FilterSpec steep = spec(Family::LowShelf, "LSC 48 dB", 100.0, 20.0, None);
    steep.hasSlope = true;
    steep.slope = 48.0;
    QVERIFY(!SourceFilter::fromSpec(steep, &s, &why));
    QCOMPARE(why, QStringLiteral("a slope of 48 dB per octave is too steep for 20 dB"));
}

QTEST_GUILESS_MAIN(TestStageFit)
#include "tst_stagefit.moc"
