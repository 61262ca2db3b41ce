#include "Biquad.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <limits>

namespace {

constexpr double PI = 3.141592653589793;
constexpr double SENTINEL = 12345.678;

// The 1000-point grid the EQ plots use, 10 Hz to just under 20 kHz.
QVector<double> plotGrid()
{
    QVector<double> f(1000);
    for (int i = 0; i < f.size(); ++i)
        f[i] = 10.0 * std::pow(2000.0, i / 1000.0);
    return f;
}

// H(e^{jw}) straight from the z^-1 form, in long double, as an independent
// check of the evaluation that multiplies numerator and denominator by e^{j2w}.
std::complex<long double> transfer(const Biquad &b, double f)
{
    const long double w = 2.0L * 3.141592653589793238462643383279503L * f / b.sampleRate();
    const std::complex<long double> zi = std::polar(1.0L, -w);
    const std::complex<long double> num = (long double)b.B0() + (long double)b.B1() * zi
        + (long double)b.B2() * zi * zi;
    const std::complex<long double> den = 1.0L - (long double)b.A1() * zi - (long double)b.A2() * zi * zi;
    return num / den;
}

double wrappedDifference(double a, double b)
{
    return std::remainder(a - b, 2.0 * PI);
}

// Section i of a crossover as the crossover builds it from the alignment table.
Biquad crossoverSection(int alignment, int i, bool isHPF, double crossoverFreq)
{
    const AlignmentSection &s = alignmentTable[alignment][i];
    int type = FLAT;
    if (s.kind == 1)
        type = isHPF ? HPF1 : LPF1;
    else if (s.kind == 2)
        type = isHPF ? HPF2 : LPF2;
    const double freq = isHPF ? crossoverFreq / s.freqFactor : crossoverFreq * s.freqFactor;
    return Biquad(type, freq, 0.0, s.q);
}

void addParameterColumns()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
}

void addSectionRows()
{
    addParameterColumns();
    QTest::newRow("LPF1 80 Hz -3 dB") << int(LPF1) << 80.0 << -3.0 << 1.0;
    QTest::newRow("HPF1 35 Hz +2.5 dB") << int(HPF1) << 35.0 << 2.5 << 1.0;
    QTest::newRow("LPF2 1 kHz Q 0.7071") << int(LPF2) << 1000.0 << 0.0 << 0.7071;
    QTest::newRow("HPF2 25 Hz -6 dB Q 0.5") << int(HPF2) << 25.0 << -6.0 << 0.5;
    QTest::newRow("PEQ +6 dB 1 kHz Q 1") << int(PEQ) << 1000.0 << 6.0 << 1.0;
    QTest::newRow("PEQ -24 dB 2 kHz Q 150") << int(PEQ) << 2000.0 << -24.0 << 150.0;
    QTest::newRow("BSHLF +6 dB 100 Hz") << int(BSHLF) << 100.0 << 6.0 << 1.0;
    QTest::newRow("TSHLF -10 dB 8 kHz") << int(TSHLF) << 8000.0 << -10.0 << 1.0;
    QTest::newRow("HPF2_WITH_NOTCH 30 Hz Q 0.7071") << int(HPF2_WITH_NOTCH) << 30.0 << 0.0 << 0.7071;
    QTest::newRow("INVERT -3 dB") << int(INVERT) << 1000.0 << -3.0 << 1.0;
}

} // namespace

class TestResponse : public QObject
{
    Q_OBJECT

private slots:
    void referencePoints_data();
    void referencePoints();
    void multiplyMatchesComplexProduct_data();
    void multiplyMatchesComplexProduct();
    void addMagnitudeDbAccumulates();
    void muteIsMinusInfinity();
    void invertFlipsSign();
    void emptyRangeTouchesNothing();
    void alignmentCascades_data();
    void alignmentCascades();
};

void TestResponse::referencePoints_data()
{
    addParameterColumns();
    QTest::addColumn<double>("at");
    QTest::addColumn<double>("expectedDb");
    QTest::addColumn<double>("expectedPhase");
    // 20 log10 |H| and arg H at 50 significant digits, from the reference
    // coefficients (the analog prototypes through the prewarped bilinear
    // transform) evaluated at z = e^{j 2 pi f / 48000}.
    QTest::newRow("LPF2 1000 Hz at 20 Hz")
        << int(LPF2) << 1000.0 << 0.0 << 0.7071 << 20.0 << -7.5736050984515684e-7 << -0.028247913857289833;
    QTest::newRow("LPF2 1000 Hz at 1000 Hz")
        << int(LPF2) << 1000.0 << 0.0 << 0.7071 << 1000.0 << -3.0103832551202766 << -1.5707963267948966;
    QTest::newRow("LPF2 1000 Hz at 7000 Hz")
        << int(LPF2) << 1000.0 << 0.0 << 0.7071 << 7000.0 << -35.059183001912770 << -2.9525342883131891;
    QTest::newRow("LPF2 1000 Hz at 23000 Hz")
        << int(LPF2) << 1000.0 << 0.0 << 0.7071 << 23000.0 << -94.677649408471319 << -3.1355171735389621;
    QTest::newRow("HPF2 25 Hz at 10 Hz") << int(HPF2) << 25.0 << -6.0 << 0.5 << 10.0 << -23.206771357858135
                                         << 2.3805804163614574;
    QTest::newRow("HPF2 25 Hz at 25 Hz") << int(HPF2) << 25.0 << -6.0 << 0.5 << 25.0 << -12.020599913279624
                                         << 1.5707963267948966;
    QTest::newRow("HPF2 25 Hz at 400 Hz")
        << int(HPF2) << 25.0 << -6.0 << 0.5 << 400.0 << -6.0338477788897410 << 0.12480928299889295;
    QTest::newRow("PEQ 1000 Hz at 500 Hz")
        << int(PEQ) << 1000.0 << 6.0 << 1.0 << 500.0 << 2.8216560218057897 << 0.33811980713150855;
    QTest::newRow("PEQ 1000 Hz at 1000 Hz")
        << int(PEQ) << 1000.0 << 6.0 << 1.0 << 1000.0 << 6.0000000000000000 << 1.3946360657378671e-50;
    QTest::newRow("PEQ 1000 Hz at 1500 Hz")
        << int(PEQ) << 1000.0 << 6.0 << 1.0 << 1500.0 << 4.3974543609096522 << -0.29973547154788041;
    QTest::newRow("PEQ 63 Hz at 50 Hz") << int(PEQ) << 63.0 << -9.5 << 4.3 << 50.0 << -4.1090982399116542
                                        << -0.51672244041762425;
    QTest::newRow("PEQ 63 Hz at 63 Hz") << int(PEQ) << 63.0 << -9.5 << 4.3 << 63.0 << -9.5000000000000000
                                        << 8.9558508638616354e-47;
    QTest::newRow("PEQ 63 Hz at 80 Hz") << int(PEQ) << 63.0 << -9.5 << 4.3 << 80.0 << -3.9661704820990294
                                        << 0.51434616958605010;
    QTest::newRow("BSHLF 100 Hz at 30 Hz")
        << int(BSHLF) << 100.0 << 6.0 << 1.0 << 30.0 << 5.9737925079874711 << -0.13151593211631441;
    QTest::newRow("BSHLF 100 Hz at 100 Hz")
        << int(BSHLF) << 100.0 << 6.0 << 1.0 << 100.0 << 3.9629279804471425 << -0.46222388649577466;
    QTest::newRow("BSHLF 100 Hz at 300 Hz")
        << int(BSHLF) << 100.0 << 6.0 << 1.0 << 300.0 << 0.15501475879664046 << -0.22006043964628277;
    QTest::newRow("TSHLF 8000 Hz at 2000 Hz")
        << int(TSHLF) << 8000.0 << -10.0 << 1.0 << 2000.0 << -0.10413482147011451 << -0.27358994330234834;
    QTest::newRow("TSHLF 8000 Hz at 8000 Hz")
        << int(TSHLF) << 8000.0 << -10.0 << 1.0 << 8000.0 << -7.4036268949424385 << -0.71015491478676263;
    QTest::newRow("TSHLF 8000 Hz at 20000 Hz")
        << int(TSHLF) << 8000.0 << -10.0 << 1.0 << 20000.0 << -9.9977620141132686 << -0.097161658866389971;
    QTest::newRow("HPF1 35 Hz at 10 Hz") << int(HPF1) << 35.0 << 2.5 << 1.0 << 10.0 << -8.7221716825492540
                                         << 1.2924970921170946;
    QTest::newRow("HPF1 35 Hz at 35 Hz") << int(HPF1) << 35.0 << 2.5 << 1.0 << 35.0 << -0.51029995663981195
                                         << 0.78539816339744831;
    QTest::newRow("HPF1 35 Hz at 200 Hz")
        << int(HPF1) << 35.0 << 2.5 << 1.0 << 200.0 << 2.3690075601104103 << 0.17323626506850707;
    QTest::newRow("LPF1 80 Hz at 20 Hz") << int(LPF1) << 80.0 << -3.0 << 1.0 << 20.0 << -3.2632850098651370
                                         << -0.24497664727021009;
    QTest::newRow("LPF1 80 Hz at 80 Hz") << int(LPF1) << 80.0 << -3.0 << 1.0 << 80.0 << -6.0102999566398120
                                         << -0.78539816339744831;
    QTest::newRow("LPF1 80 Hz at 2000 Hz")
        << int(LPF1) << 80.0 << -3.0 << 1.0 << 2000.0 << -31.015394398082199 << -1.5310456379666423;
    QTest::newRow("HPF2_WITH_NOTCH 30 Hz at 12 Hz")
        << int(HPF2_WITH_NOTCH) << 30.0 << 0.0 << 0.7071 << 12.0 << -17.172101655624146 << -0.59267751976347525;
    QTest::newRow("HPF2_WITH_NOTCH 30 Hz at 30 Hz")
        << int(HPF2_WITH_NOTCH) << 30.0 << 0.0 << 0.7071 << 30.0 << -6.1114499927123686 << 1.5707963267948966;
    QTest::newRow("HPF2_WITH_NOTCH 30 Hz at 100 Hz")
        << int(HPF2_WITH_NOTCH) << 30.0 << 0.0 << 0.7071 << 100.0 << -0.27298212812539182 << 0.43626151302145075;
    QTest::newRow("INVERT 1000 Hz at 100 Hz")
        << int(INVERT) << 1000.0 << -3.0 << 1.0 << 100.0 << -3.0000000000000000 << 3.1415926535897932;
}

void TestResponse::referencePoints()
{
    QFETCH(int, type);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(double, at);
    QFETCH(double, expectedDb);
    QFETCH(double, expectedPhase);

    const Biquad b(type, freq, gain, q);
    double level = 0.0;
    b.magnitudeDb(&at, &level, 1);
    // Double evaluation is good to about 1e-12 dB here; 1e-9 dB is the
    // agreement the plots rely on between evaluators.
    QVERIFY2(std::fabs(level - expectedDb) <= 1e-9, qPrintable(QStringLiteral("%1 dB").arg(level, 0, 'g', 17)));

    double re = 1.0, im = 0.0;
    b.multiplyResponse(&at, &re, &im, 1);
    QVERIFY2(std::fabs(20.0 * std::log10(std::hypot(re, im)) - expectedDb) <= 1e-9,
             qPrintable(QString::number(std::hypot(re, im), 'g', 17)));
    QVERIFY2(std::fabs(wrappedDifference(std::atan2(im, re), expectedPhase)) <= 1e-9,
             qPrintable(QStringLiteral("%1 rad").arg(std::atan2(im, re), 0, 'g', 17)));
}

void TestResponse::multiplyMatchesComplexProduct_data()
{
    addSectionRows();
}

void TestResponse::multiplyMatchesComplexProduct()
{
    QFETCH(int, type);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);

    const Biquad b(type, freq, gain, q);
    const QVector<double> f = plotGrid();
    const int n = f.size();
    // One slot past the end of each array is a sentinel the call must not touch.
    QVector<double> re(n + 1, SENTINEL), im(n + 1, SENTINEL), level(n + 1, SENTINEL);
    for (int i = 0; i < n; ++i) {
        re[i] = 0.3 + 0.001 * i;
        im[i] = -1.7 + 0.002 * i;
    }
    const QVector<double> re0 = re, im0 = im;
    b.multiplyResponse(f.constData(), re.data(), im.data(), n);
    b.magnitudeDb(f.constData(), level.data(), n);
    QCOMPARE(re[n], SENTINEL);
    QCOMPARE(im[n], SENTINEL);
    QCOMPARE(level[n], SENTINEL);

    for (int i = 0; i < n; ++i) {
        const std::complex<long double> h = transfer(b, f[i]);
        const std::complex<long double> expected = std::complex<long double>(re0[i], im0[i]) * h;
        const long double scale = std::abs(expected);
        // Relative to the product's size. Both sides work in extended
        // precision, yet at low frequencies their terms still cancel: beside
        // the notch of HPF2_WITH_NOTCH, 80 dB down, a few 1e-12 remain. A
        // plain double evaluation would be off by up to 3e-9 there.
        QVERIFY2(std::fabs(double(re[i] - expected.real())) <= 1e-10 * scale
                     && std::fabs(double(im[i] - expected.imag())) <= 1e-10 * scale,
                 qPrintable(QStringLiteral("at %1 Hz").arg(f[i])));
        const double expectedDb = double(20.0L * std::log10(std::abs(h)));
        QVERIFY2(std::fabs(level[i] - expectedDb) <= 1e-9, qPrintable(QStringLiteral("at %1 Hz").arg(f[i])));
        const double multipliedDb = 20.0 * std::log10(std::hypot(re[i], im[i]) / std::hypot(re0[i], im0[i]));
        QVERIFY2(std::fabs(multipliedDb - level[i]) <= 1e-9, qPrintable(QStringLiteral("at %1 Hz").arg(f[i])));
    }
}

void TestResponse::addMagnitudeDbAccumulates()
{
    const Biquad peq(PEQ, 1000.0, 6.0, 1.0);
    const Biquad lpf(LPF2, 3000.0, 0.0, 0.7071);
    const Biquad shelf(BSHLF, 80.0, -4.0, 1.0);
    const QVector<double> f = plotGrid();
    const int n = f.size();

    QVector<double> a(n), b(n), c(n);
    peq.magnitudeDb(f.constData(), a.data(), n);
    lpf.magnitudeDb(f.constData(), b.data(), n);
    shelf.magnitudeDb(f.constData(), c.data(), n);

    // Existing contents are kept and added to, as a cascade is built up.
    QVector<double> sum(n + 1, 5.0);
    sum[n] = SENTINEL;
    peq.addMagnitudeDb(f.constData(), sum.data(), n);
    lpf.addMagnitudeDb(f.constData(), sum.data(), n);
    shelf.addMagnitudeDb(f.constData(), sum.data(), n);
    QCOMPARE(sum[n], SENTINEL);
    for (int i = 0; i < n; ++i)
        QVERIFY(std::fabs(sum[i] - (5.0 + a[i] + b[i] + c[i])) <= 1e-12);
}

void TestResponse::muteIsMinusInfinity()
{
    const Biquad mute(MUTE, 1000.0, 0.0, 1.0);
    const QVector<double> f = plotGrid();
    const int n = f.size();

    // A muted stage silences the whole cascade: its log of zero swamps the rest.
    QVector<double> level(n, 3.0);
    mute.addMagnitudeDb(f.constData(), level.data(), n);
    for (double l : level)
        QVERIFY(std::isinf(l) && l < 0.0);

    QVector<double> re(n, 0.7), im(n, -0.2);
    mute.multiplyResponse(f.constData(), re.data(), im.data(), n);
    for (int i = 0; i < n; ++i) {
        QCOMPARE(re[i], 0.0);
        QCOMPARE(im[i], 0.0);
    }
}

void TestResponse::invertFlipsSign()
{
    const Biquad invert(INVERT, 1000.0, 0.0, 1.0);
    const QVector<double> f = plotGrid();
    const int n = f.size();
    QVector<double> re(n, 1.0), im(n, 0.5), level(n);
    invert.multiplyResponse(f.constData(), re.data(), im.data(), n);
    invert.magnitudeDb(f.constData(), level.data(), n);
    for (int i = 0; i < n; ++i) {
        QVERIFY(std::fabs(re[i] + 1.0) <= 1e-15);
        QVERIFY(std::fabs(im[i] + 0.5) <= 1e-15);
        QCOMPARE(level[i], 0.0);
    }
}

void TestResponse::emptyRangeTouchesNothing()
{
    const Biquad peq(PEQ, 1000.0, 6.0, 1.0);
    const double f = 1000.0;
    double level = SENTINEL, re = SENTINEL, im = SENTINEL;
    peq.magnitudeDb(&f, &level, 0);
    peq.addMagnitudeDb(&f, &level, 0);
    peq.multiplyResponse(&f, &re, &im, 0);
    QCOMPARE(level, SENTINEL);
    QCOMPARE(re, SENTINEL);
    QCOMPARE(im, SENTINEL);
}

void TestResponse::alignmentCascades_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("isHPF");
    QTest::addColumn<double>("crossoverFreq");
    // Butterworth of order n, squared for Linkwitz-Riley (power 2); order 0 is flat.
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("power");

    struct Shape {
        int alignment;
        int order;
        int power;
    };
    const Shape shapes[] = {
        {ALIGN_FLAT, 0, 1},  {ALIGN_BUT6, 1, 1}, {ALIGN_BUT12, 2, 1}, {ALIGN_BUT24, 4, 1},
        {ALIGN_BUT48, 8, 1}, {ALIGN_LR24, 2, 2}, {ALIGN_LR48, 4, 2},
    };
    for (const Shape &s : shapes) {
        for (bool isHPF : {false, true}) {
            for (double freq : {80.0, 2000.0}) {
                const QString tag = QStringLiteral("%1 %2 %3 Hz")
                                        .arg(alignmentName(s.alignment),
                                             isHPF ? QStringLiteral("HPF") : QStringLiteral("LPF"))
                                        .arg(freq);
                QTest::newRow(qPrintable(tag)) << s.alignment << isHPF << freq << s.order << s.power;
            }
        }
    }
}

void TestResponse::alignmentCascades()
{
    QFETCH(int, alignment);
    QFETCH(bool, isHPF);
    QFETCH(double, crossoverFreq);
    QFETCH(int, order);
    QFETCH(int, power);

    const QVector<double> f = plotGrid();
    const int n = f.size();
    QVector<double> level(n, 0.0);
    double cornerLevel = 0.0;
    for (int i = 0; i < SECTIONS_PER_CROSSOVER; ++i) {
        const Biquad section = crossoverSection(alignment, i, isHPF, crossoverFreq);
        section.addMagnitudeDb(f.constData(), level.data(), n);
        section.addMagnitudeDb(&crossoverFreq, &cornerLevel, 1);
    }

    // The bilinear transform maps the analog magnitude onto tan(pi f / fs), so
    // |H|^2 = (1 + W^(2n))^-power with W the warped frequency ratio. The
    // table's four-digit Qs put the cascades up to 0.00075 dB off the exact
    // shapes (BUT48 worst, through 2.5628); 0.002 dB still catches a wrong
    // section or a wrong digit in the larger Qs.
    const double k = std::tan(PI * crossoverFreq / SAMPLE_RATE);
    for (int i = 0; i < n; ++i) {
        double expected = 0.0;
        if (order > 0) {
            double ratio = std::tan(PI * f[i] / SAMPLE_RATE) / k;
            if (isHPF)
                ratio = 1.0 / ratio;
            expected = -10.0 * power * std::log10(1.0 + std::pow(ratio, 2 * order));
        }
        QVERIFY2(std::fabs(level[i] - expected) <= 0.002,
                 qPrintable(QStringLiteral("%1 dB at %2 Hz, expected %3").arg(level[i]).arg(f[i]).arg(expected)));
    }

    // At the crossover frequency itself: -3.01 dB for Butterworth, -6.02 dB for Linkwitz-Riley.
    const double corner = order == 0 ? 0.0 : -10.0 * power * std::log10(2.0);
    QVERIFY2(std::fabs(cornerLevel - corner) <= 0.002, qPrintable(QString::number(cornerLevel)));
}

QTEST_GUILESS_MAIN(TestResponse)
#include "tst_response.moc"
