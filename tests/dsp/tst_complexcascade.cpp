#include "Biquad.h"
#include "ComplexCascadeResponse.h"
#include "FrequencyGrid.h"
#include "StageSets.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using Complex = std::complex<long double>;

// The cascade straight from the z^-1 form in extended precision.
Complex direct(const std::vector<Biquad> &stages, double f)
{
    const long double w = 2.0L * 3.14159265358979323846264338327950288L * f / SAMPLE_RATE;
    const Complex zi = std::polar(1.0L, -w);
    Complex h = 1.0L;
    for (const Biquad &b : stages) {
        const Complex num = (long double)b.B0() + (long double)b.B1() * zi + (long double)b.B2() * zi * zi;
        const Complex den = 1.0L - (long double)b.A1() * zi - (long double)b.A2() * zi * zi;
        h *= num / den;
    }
    return h;
}

} // namespace

Q_DECLARE_METATYPE(QVector<double>)

// The fast complex cascade must give the cascade's complex response on the
// whole plot grid: its level to 1e-9 dB and its phase to 1e-9 rad of the
// direct evaluation, also next to zeros and poles near DC.
class TestComplexCascade : public QObject
{
    Q_OBJECT

private slots:
    void matchesDirectEvaluation_data()
    {
        QTest::addColumn<QVector<double>>("stages"); // type, freq, gain, q, ...
        addStageSetRows();
        QTest::newRow("all-passes") << QVector<double>{ALLPASS1, 100, 0, 1, ALLPASS2, 300, 0, 0.7};
    }
    void matchesDirectEvaluation()
    {
        QFETCH(QVector<double>, stages);
        double freqs[PLOT_POINTS];
        fillPlotGrid(freqs);

        std::vector<Biquad> chain;
        ComplexCascadeResponse fast(freqs, PLOT_POINTS, SAMPLE_RATE);
        for (int s = 0; s + 3 < stages.size(); s += 4) {
            chain.emplace_back(int(stages[s]), stages[s + 1], stages[s + 2], stages[s + 3]);
            fast.add(chain.back());
        }
        // Sentinels past the end catch a write beyond the grid.
        std::vector<double> re(PLOT_POINTS + 1, 0.0), im(PLOT_POINTS + 1, 0.0);
        re[PLOT_POINTS] = im[PLOT_POINTS] = 12345.0;
        fast.addTo(re.data(), im.data());
        QCOMPARE(re[PLOT_POINTS], 12345.0);
        QCOMPARE(im[PLOT_POINTS], 12345.0);

        for (int i = 0; i < PLOT_POINTS; ++i) {
            const Complex h = direct(chain, freqs[i]);
            const long double expectedDb = 20.0L * std::log10(std::abs(h));
            const double db = 10.0 * std::log10(re[i] * re[i] + im[i] * im[i]);
            // The notch's zero lies between grid points: its depth stays finite.
            QVERIFY2(
                std::abs(db - double(expectedDb)) < 1e-9,
                qPrintable(QStringLiteral("%1 Hz: %2 dB, expected %3").arg(freqs[i]).arg(db).arg(double(expectedDb))));
            const double phase = std::atan2(im[i], re[i]);
            double diff = std::abs(phase - double(std::arg(h)));
            diff = std::min(diff, 2.0 * M_PI - diff);
            QVERIFY2(diff < 1e-9, qPrintable(QStringLiteral("%1 Hz: phase off by %2").arg(freqs[i]).arg(diff)));
        }
    }

    // Sums: addTo adds, and reset starts again at 1 + 0j.
    void addsAndResets()
    {
        const double freqs[3] = {20.0, 1000.0, 20000.0};
        ComplexCascadeResponse cascade(freqs, 3, SAMPLE_RATE);
        double re[3] = {1.0, 2.0, 3.0};
        double im[3] = {0.5, 0.0, -0.5};
        cascade.addTo(re, im); // empty cascade: + 1
        QCOMPARE(re[0], 2.0);
        QCOMPARE(im[2], -0.5);

        cascade.add(Biquad(INVERT, 100, 0, 1));
        cascade.addTo(re, im); // - 1: back where it began
        QCOMPARE(re[1], 2.0);
        QCOMPARE(im[1], 0.0);

        cascade.add(Biquad(MUTE, 100, 0, 1));
        cascade.reset();
        double zero[3] = {0.0, 0.0, 0.0};
        double zeroIm[3] = {0.0, 0.0, 0.0};
        cascade.addTo(zero, zeroIm);
        QCOMPARE(zero[2], 1.0);

        cascade.add(Biquad(MUTE, 100, 0, 1));
        cascade.addTo(zero, zeroIm);
        QCOMPARE(zero[2], 1.0); // a muted cascade adds nothing
        QCOMPARE(zeroIm[2], 0.0);
    }
};

QTEST_GUILESS_MAIN(TestComplexCascade)
#include "tst_complexcascade.moc"
