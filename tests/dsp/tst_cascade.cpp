#include "Biquad.h"
#include "CascadeResponse.h"
#include "FrequencyGrid.h"
#include "StageSets.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

struct Stage {
    int type;
    double freq, gain, q;
};

} // namespace

Q_DECLARE_METATYPE(QVector<double>)

// The fast cascade evaluation must give what the per-point evaluation of
// each section gives, summed in dB, to 1e-9 dB on the whole plot grid.
class TestCascade : public QObject
{
    Q_OBJECT

private slots:
    void matchesPerPointSum_data()
    {
        QTest::addColumn<QVector<double>>("stages"); // type, freq, gain, q, ...
        addStageSetRows();
    }
    void matchesPerPointSum()
    {
        QFETCH(QVector<double>, stages);
        double freqs[PLOT_POINTS];
        fillPlotGrid(freqs);

        std::vector<double> reference(PLOT_POINTS, 0.0);
        CascadeResponse fast(freqs, PLOT_POINTS, SAMPLE_RATE);
        for (int s = 0; s + 3 < stages.size(); s += 4) {
            const Biquad b(int(stages[s]), stages[s + 1], stages[s + 2], stages[s + 3]);
            b.addMagnitudeDb(freqs, reference.data(), PLOT_POINTS);
            fast.add(b);
        }
        std::vector<double> out(PLOT_POINTS + 1, 12345.0); // the last is a sentinel
        fast.writeDb(out.data());
        QCOMPARE(out[PLOT_POINTS], 12345.0);
        double worst = 0;
        for (int i = 0; i < PLOT_POINTS; ++i) {
            QVERIFY(std::isfinite(out[i]));
            worst = std::max(worst, std::abs(out[i] - reference[i]));
        }
        QVERIFY2(worst < 1e-9, qPrintable(QStringLiteral("worst difference %1 dB").arg(worst)));

        // addDb adds to what is there; reset starts over at 0 dB.
        std::vector<double> twice(out.begin(), out.end() - 1);
        fast.addDb(twice.data());
        QVERIFY(std::abs(twice[500] - 2 * out[500]) < 1e-9);
        fast.reset();
        fast.writeDb(out.data());
        QCOMPARE(out[0], 0.0);
        QCOMPARE(out[PLOT_POINTS - 1], 0.0);
    }

    void muteIsMinusInfinity()
    {
        const double f[2] = {10.0, 1000.0};
        CascadeResponse fast(f, 2, SAMPLE_RATE);
        fast.add(Biquad(PEQ, 100, 6, 1));
        fast.add(Biquad(MUTE, 100, 0, 1));
        double out[2];
        fast.writeDb(out);
        QVERIFY(std::isinf(out[0]) && out[0] < 0);
        QVERIFY(std::isinf(out[1]) && out[1] < 0);
    }

    // A notch that falls exactly on a grid point is minus infinity there,
    // never a NaN from a squared magnitude rounded below zero.
    void zeroOnGridPointIsNotNaN()
    {
        // HPF2_WITH_NOTCH puts its zero where tan(pi f / fs) = K / 1.825.
        const double fc = 200.0;
        const double k = std::tan(M_PI * fc / SAMPLE_RATE);
        const double fNotch = std::atan(k / 1.825) * SAMPLE_RATE / M_PI;
        const double f[3] = {fNotch * 0.5, fNotch, fNotch * 2};
        CascadeResponse fast(f, 3, SAMPLE_RATE);
        fast.add(Biquad(HPF2_WITH_NOTCH, fc, 0, 0.7071));
        double out[3];
        fast.writeDb(out);
        for (double v : out)
            QVERIFY(!std::isnan(v));
        QVERIFY(out[1] < -100.0);
    }
};

QTEST_GUILESS_MAIN(TestCascade)
#include "tst_cascade.moc"
