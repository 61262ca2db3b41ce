#include "Biquad.h"

#include <QByteArray>
#include <QDataStream>
#include <QtTest>

#include <climits>
#include <cmath>
#include <complex>
#include <limits>

namespace {

constexpr double PI = 3.141592653589793;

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

double levelAt(const Biquad &b, double f)
{
    double out = 0.0;
    b.magnitudeDb(&f, &out, 1);
    return out;
}

// The 1000-point grid the EQ plots use, 10 Hz to just under 20 kHz.
QVector<double> plotGrid()
{
    QVector<double> f(1000);
    for (int i = 0; i < f.size(); ++i)
        f[i] = 10.0 * std::pow(2000.0, i / 1000.0);
    return f;
}

bool coefficientsFinite(const Biquad &b)
{
    return std::isfinite(b.A1()) && std::isfinite(b.A2()) && std::isfinite(b.B0()) && std::isfinite(b.B1())
        && std::isfinite(b.B2());
}

void addCoefficientColumns()
{
    QTest::addColumn<double>("a1");
    QTest::addColumn<double>("a2");
    QTest::addColumn<double>("b0");
    QTest::addColumn<double>("b1");
    QTest::addColumn<double>("b2");
}

void addParameterColumns()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
}

// The reference coefficients were computed at 50 significant digits from the
// analog prototypes (1/(s+1), 1/(s^2+s/Q+1), the symmetric peaking and
// shelving forms, and (s^2+1/3.330625)/(s^2+s/Q+1)) through the bilinear
// transform with the corner prewarped to tan(pi f/fs). The double design lands
// within a few ulp of them (5e-16 at most, near fs/2 included); 1e-14 leaves
// room for another maths library's tan, while a slip in a formula, or
// 1/sqrt(2) in place of the table's 0.7071, moves a coefficient by 1e-7 or more.
constexpr double COEFF_TOL = 1e-14;

void compareCoefficients(const Biquad &b, double a1, double a2, double b0, double b1, double b2)
{
    QVERIFY2(std::fabs(b.A1() - a1) <= COEFF_TOL, qPrintable(QString::number(b.A1() - a1)));
    QVERIFY2(std::fabs(b.A2() - a2) <= COEFF_TOL, qPrintable(QString::number(b.A2() - a2)));
    QVERIFY2(std::fabs(b.B0() - b0) <= COEFF_TOL, qPrintable(QString::number(b.B0() - b0)));
    QVERIFY2(std::fabs(b.B1() - b1) <= COEFF_TOL, qPrintable(QString::number(b.B1() - b1)));
    QVERIFY2(std::fabs(b.B2() - b2) <= COEFF_TOL, qPrintable(QString::number(b.B2() - b2)));
}

} // namespace

class TestBiquad : public QObject
{
    Q_OBJECT

private slots:
    void designMatchesReference_data();
    void designMatchesReference();
    void alignmentSectionsMatchReference_data();
    void alignmentSectionsMatchReference();
    void crossoverEdgeCases();
    void closedFormLevels_data();
    void closedFormLevels();
    void polesInsideUnitCircle_data();
    void polesInsideUnitCircle();
    void unitySections_data();
    void unitySections();
    void zeroDbEqualisersPassFlat_data();
    void zeroDbEqualisersPassFlat();
    void invertAndMute();
    void nearNyquistStaysFinite_data();
    void nearNyquistStaysFinite();
    void settersRedesignAtOnce();
    void bandwidthAndQ_data();
    void bandwidthAndQ();
    void decibels_data();
    void decibels();
    void filterTypeNames_data();
    void filterTypeNames();
    void alignmentNames_data();
    void alignmentNames();
    void unknownNames();
    void analyseRecoversParameters_data();
    void analyseRecoversParameters();
    void analyseUnitySection();
    void analyseUnrecognisedSection_data();
    void analyseUnrecognisedSection();
    void streamRoundTrip();
    void streamRejectsBadRecords();
};

void TestBiquad::designMatchesReference_data()
{
    addParameterColumns();
    addCoefficientColumns();
    QTest::newRow("FLAT +6 dB") << int(FLAT) << 1000.0 << 6.0 << 1.0 << 0.0 << 0.0 << 1.9952623149688796 << 0.0 << 0.0;
    QTest::newRow("INVERT -3 dB") << int(INVERT) << 1000.0 << -3.0 << 1.0 << 0.0 << 0.0 << -0.70794578438413791 << 0.0
                                  << 0.0;
    QTest::newRow("MUTE") << int(MUTE) << 1000.0 << 0.0 << 1.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("LPF1 1 kHz") << int(LPF1) << 1000.0 << 0.0 << 1.0 << 0.87697646299275687 << 0.0
                                << 0.061511768503621566 << 0.061511768503621566 << 0.0;
    QTest::newRow("LPF1 80 Hz -3 dB") << int(LPF1) << 80.0 << -3.0 << 1.0 << 0.98958247531875401 << 0.0
                                      << 0.0036875213409029047 << 0.0036875213409029047 << 0.0;
    QTest::newRow("HPF1 1 kHz") << int(HPF1) << 1000.0 << 0.0 << 1.0 << 0.87697646299275687 << 0.0
                                << 0.93848823149637843 << -0.93848823149637843 << 0.0;
    QTest::newRow("HPF1 35 Hz +2.5 dB") << int(HPF1) << 35.0 << 2.5 << 1.0 << 0.99542897377185483 << 0.0
                                        << 1.3304736514422179 << -1.3304736514422179 << 0.0;
    QTest::newRow("LPF2 1 kHz Q 0.7071") << int(LPF2) << 1000.0 << 0.0 << 0.7071 << 1.8153396116625289
                                         << -0.83100410561115456 << 0.0039161234871564274 << 0.0078322469743128548
                                         << 0.0039161234871564274;
    QTest::newRow("LPF2 120 Hz +3 dB Q 1.5")
        << int(LPF2) << 120.0 << 3.0 << 1.5 << 1.9893375462701267 << -0.98958299618689650 << 8.6676805690485147e-5
        << 1.7335361138097029e-4 << 8.6676805690485147e-5;
    QTest::newRow("HPF2 1 kHz Q 0.7071") << int(HPF2) << 1000.0 << 0.0 << 0.7071 << 1.8153396116625289
                                         << -0.83100410561115456 << 0.91158592931842085 << -1.8231718586368417
                                         << 0.91158592931842085;
    QTest::newRow("HPF2 25 Hz -6 dB Q 0.5")
        << int(HPF2) << 25.0 << -6.0 << 0.5 << 1.9934657011950086 << -0.99347637546022680 << 0.49955111750775240
        << -0.99910223501550479 << 0.49955111750775240;
    QTest::newRow("PEQ boost +6 dB 1 kHz Q 1")
        << int(PEQ) << 1000.0 << 6.0 << 1.0 << 1.8614084445321082 << -0.87747046462353918 << 1.0609745145154188
        << -1.8614084445321082 << 0.81649595010812036;
    QTest::newRow("PEQ boost +12 dB 15 kHz Q 0.3")
        << int(PEQ) << 15000.0 << 12.0 << 0.3 << -0.30134935803050853 << 0.21253617861613214 << 2.8073286470050255
        << 0.30134935803050853 << -2.0198648256211577;
    QTest::newRow("PEQ cut -9.5 dB 63 Hz Q 4.3")
        << int(PEQ) << 63.0 << -9.5 << 4.3 << 1.9942231304995442 << -0.99429094372803504 << 0.99810164013467527
        << -1.9942231304995442 << 0.99618930359335977;
    QTest::newRow("PEQ cut -24 dB 2 kHz Q 150")
        << int(PEQ) << 2000.0 << -24.0 << 150.0 << 1.9057930741376939 << -0.97302217444526198 << 0.98736218008122436
        << -1.9057930741376939 << 0.98565999436403762;
    QTest::newRow("BSHLF boost +6 dB 100 Hz")
        << int(BSHLF) << 100.0 << 6.0 << 1.0 << 1.9814885091445733 << -0.98165828261713413 << 1.0038255658114763
        << -1.9814040245749126 << 0.97791720137531845;
    QTest::newRow("BSHLF cut -4.5 dB 250 Hz (Q unused)")
        << int(BSHLF) << 250.0 << -4.5 << 3.0 << 1.9400563909403965 << -0.94180146730901507 << 0.99318290042014076
        << -1.9404091911595292 << 0.94826576666974161;
    QTest::newRow("TSHLF boost +3 dB 5 kHz")
        << int(TSHLF) << 5000.0 << 3.0 << 1.0 << 1.1092287926184269 << -0.39815229392143959 << 1.3153220258055069
        << -1.6264232110557721 << 0.60002468655327787;
    QTest::newRow("TSHLF cut -10 dB 8 kHz (Q unused)")
        << int(TSHLF) << 8000.0 << -10.0 << 0.2 << 1.1435691853799357 << -0.41306174827278292 << 0.43452238003344224
        << -0.26949256289284727 << 0.10446274575225229;
    QTest::newRow("HPF2_WITH_NOTCH 30 Hz Q 0.7071 (gain unused)")
        << int(HPF2_WITH_NOTCH) << 30.0 << 5.0 << 0.7071 << 1.9944463575772032 << -0.99446173611082177
        << 0.99722817774991906 << -1.9944517381881868 << 0.99722817774991906;
    QTest::newRow("HPF2_WITH_NOTCH 1 kHz Q 2")
        << int(HPF2_WITH_NOTCH) << 1000.0 << 0.0 << 2.0 << 1.9202296564369380 << -0.93679924244717251
        << 0.96550095420199850 << -1.9260269904801135 << 0.96550095420199850;
    QTest::newRow("PEQ +6 dB 23 kHz Q 2 (near fs/2)")
        << int(PEQ) << 23000.0 << 6.0 << 2.0 << -1.9202296564369380 << -0.93679924244717251 << 1.0314506661349070
        << 1.9202296564369380 << 0.90534857631226552;
    QTest::newRow("LPF2 23.9 kHz (near fs/2)")
        << int(LPF2) << 23900.0 << 0.0 << 0.7071 << -1.9814883348730705 << -0.98165810833069981 << 0.99078661080094257
        << 1.9815732216018851 << 0.99078661080094257;
    QTest::newRow("HPF1 23.99 kHz (near fs/2)") << int(HPF1) << 23990.0 << 0.0 << 1.0 << -0.99869185905046492 << 0.0
                                                << 6.5407047476753796e-4 << -6.5407047476753796e-4 << 0.0;
}

void TestBiquad::designMatchesReference()
{
    QFETCH(int, type);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(double, a1);
    QFETCH(double, a2);
    QFETCH(double, b0);
    QFETCH(double, b1);
    QFETCH(double, b2);

    const Biquad b(type, freq, gain, q);
    compareCoefficients(b, a1, a2, b0, b1, b2);
    QCOMPARE(b.type(), type);
    QCOMPARE(b.freq(), freq);
    QCOMPARE(b.gain(), gain);
    QCOMPARE(b.q(), q);
    QCOMPARE(b.sampleRate(), SAMPLE_RATE);
}

void TestBiquad::alignmentSectionsMatchReference_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("isHPF");
    QTest::addColumn<int>("crossoverFreq");
    addCoefficientColumns();
    // References designed as above from the four-digit Q of each section.
    QTest::newRow("FLAT LPF 80 Hz section 1") << int(ALIGN_FLAT) << 0 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("FLAT LPF 80 Hz section 2") << int(ALIGN_FLAT) << 1 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("FLAT LPF 80 Hz section 3") << int(ALIGN_FLAT) << 2 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("FLAT LPF 80 Hz section 4") << int(ALIGN_FLAT) << 3 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("FLAT HPF 120 Hz section 1")
        << int(ALIGN_FLAT) << 0 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("FLAT HPF 120 Hz section 2")
        << int(ALIGN_FLAT) << 1 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("FLAT HPF 120 Hz section 3")
        << int(ALIGN_FLAT) << 2 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("FLAT HPF 120 Hz section 4")
        << int(ALIGN_FLAT) << 3 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT6 LPF 80 Hz section 1") << int(ALIGN_BUT6) << 0 << false << 80 << 0.98958247531875401 << 0.0
                                              << 0.0052087623406229956 << 0.0052087623406229956 << 0.0;
    QTest::newRow("BUT6 LPF 80 Hz section 2") << int(ALIGN_BUT6) << 1 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT6 LPF 80 Hz section 3") << int(ALIGN_BUT6) << 2 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT6 LPF 80 Hz section 4") << int(ALIGN_BUT6) << 3 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT6 HPF 120 Hz section 1") << int(ALIGN_BUT6) << 0 << true << 120 << 0.98441412741609690 << 0.0
                                               << 0.99220706370804845 << -0.99220706370804845 << 0.0;
    QTest::newRow("BUT6 HPF 120 Hz section 2")
        << int(ALIGN_BUT6) << 1 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT6 HPF 120 Hz section 3")
        << int(ALIGN_BUT6) << 2 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT6 HPF 120 Hz section 4")
        << int(ALIGN_BUT6) << 3 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT12 LPF 80 Hz section 1")
        << int(ALIGN_BUT12) << 0 << false << 80 << 1.9851905179604824 << -0.98529937318476246 << 2.7213806070021799e-5
        << 5.4427612140043598e-5 << 2.7213806070021799e-5;
    QTest::newRow("BUT12 LPF 80 Hz section 2")
        << int(ALIGN_BUT12) << 1 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT12 LPF 80 Hz section 3")
        << int(ALIGN_BUT12) << 2 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT12 LPF 80 Hz section 4")
        << int(ALIGN_BUT12) << 3 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT12 HPF 120 Hz section 1")
        << int(ALIGN_BUT12) << 0 << true << 120 << 1.9777862754264193 << -0.97803030011574467 << 0.98895414388554098
        << -1.9779082877710820 << 0.98895414388554098;
    QTest::newRow("BUT12 HPF 120 Hz section 2")
        << int(ALIGN_BUT12) << 1 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT12 HPF 120 Hz section 3")
        << int(ALIGN_BUT12) << 2 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT12 HPF 120 Hz section 4")
        << int(ALIGN_BUT12) << 3 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT24 LPF 80 Hz section 1")
        << int(ALIGN_BUT24) << 0 << false << 80 << 1.9807275968726167 << -0.98083620737868380 << 2.7152626516778836e-5
        << 5.4305253033557672e-5 << 2.7152626516778836e-5;
    QTest::newRow("BUT24 LPF 80 Hz section 2")
        << int(ALIGN_BUT24) << 1 << false << 80 << 1.9919076266583607 << -0.99201685020616803 << 2.7305886951832134e-5
        << 5.4611773903664268e-5 << 2.7305886951832134e-5;
    QTest::newRow("BUT24 LPF 80 Hz section 3")
        << int(ALIGN_BUT24) << 2 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT24 LPF 80 Hz section 4")
        << int(ALIGN_BUT24) << 3 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT24 HPF 120 Hz section 1")
        << int(ALIGN_BUT24) << 0 << true << 120 << 1.9711488120260416 << -0.97139201776694764 << 0.98563520744824732
        << -1.9712704148964946 << 0.98563520744824732;
    QTest::newRow("BUT24 HPF 120 Hz section 2")
        << int(ALIGN_BUT24) << 1 << true << 120 << 1.9878041373935582 << -0.98804939811413972 << 0.99396338387692449
        << -1.9879267677538490 << 0.99396338387692449;
    QTest::newRow("BUT24 HPF 120 Hz section 3")
        << int(ALIGN_BUT24) << 2 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT24 HPF 120 Hz section 4")
        << int(ALIGN_BUT24) << 3 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("BUT48 LPF 80 Hz section 1")
        << int(ALIGN_BUT48) << 0 << false << 80 << 1.9795593091792105 << -0.97966785562380955 << 2.7136611149772644e-5
        << 5.4273222299545288e-5 << 2.7136611149772644e-5;
    QTest::newRow("BUT48 LPF 80 Hz section 2")
        << int(ALIGN_BUT48) << 1 << false << 80 << 1.9826263811008383 << -0.98273509572415822 << 2.7178655829979831e-5
        << 5.4357311659959663e-5 << 2.7178655829979831e-5;
    QTest::newRow("BUT48 LPF 80 Hz section 3")
        << int(ALIGN_BUT48) << 2 << false << 80 << 1.9883229560923715 << -0.98843198307963972 << 2.7256746817056572e-5
        << 5.4513493634113144e-5 << 2.7256746817056572e-5;
    QTest::newRow("BUT48 LPF 80 Hz section 4")
        << int(ALIGN_BUT48) << 3 << false << 80 << 1.9958128217562570 << -0.99592225944013060 << 2.7359420968390371e-5
        << 5.4718841936780741e-5 << 2.7359420968390371e-5;
    QTest::newRow("BUT48 HPF 120 Hz section 1")
        << int(ALIGN_BUT48) << 0 << true << 120 << 1.9694137140368519 << -0.96965670569661425 << 0.98476760493336654
        << -1.9695352098667331 << 0.98476760493336654;
    QTest::newRow("BUT48 HPF 120 Hz section 2")
        << int(ALIGN_BUT48) << 1 << true << 120 << 1.9739709696164987 << -0.97421452356294031 << 0.98704637329485976
        << -1.9740927465897195 << 0.98704637329485976;
    QTest::newRow("BUT48 HPF 120 Hz section 3")
        << int(ALIGN_BUT48) << 2 << true << 120 << 1.9824538033272727 << -0.98269840390897849 << 0.99128805180906281
        << -1.9825761036181256 << 0.99128805180906281;
    QTest::newRow("BUT48 HPF 120 Hz section 4")
        << int(ALIGN_BUT48) << 3 << true << 120 << 1.9936437762400228 << -0.99388975747124434 << 0.99688338342781678
        << -1.9937667668556336 << 0.99688338342781678;
    QTest::newRow("LR24 LPF 80 Hz section 1")
        << int(ALIGN_LR24) << 0 << false << 80 << 1.9851905179604824 << -0.98529937318476246 << 2.7213806070021799e-5
        << 5.4427612140043598e-5 << 2.7213806070021799e-5;
    QTest::newRow("LR24 LPF 80 Hz section 2")
        << int(ALIGN_LR24) << 1 << false << 80 << 1.9851905179604824 << -0.98529937318476246 << 2.7213806070021799e-5
        << 5.4427612140043598e-5 << 2.7213806070021799e-5;
    QTest::newRow("LR24 LPF 80 Hz section 3") << int(ALIGN_LR24) << 2 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("LR24 LPF 80 Hz section 4") << int(ALIGN_LR24) << 3 << false << 80 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("LR24 HPF 120 Hz section 1")
        << int(ALIGN_LR24) << 0 << true << 120 << 1.9777862754264193 << -0.97803030011574467 << 0.98895414388554098
        << -1.9779082877710820 << 0.98895414388554098;
    QTest::newRow("LR24 HPF 120 Hz section 2")
        << int(ALIGN_LR24) << 1 << true << 120 << 1.9777862754264193 << -0.97803030011574467 << 0.98895414388554098
        << -1.9779082877710820 << 0.98895414388554098;
    QTest::newRow("LR24 HPF 120 Hz section 3")
        << int(ALIGN_LR24) << 2 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("LR24 HPF 120 Hz section 4")
        << int(ALIGN_LR24) << 3 << true << 120 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("LR48 LPF 80 Hz section 1")
        << int(ALIGN_LR48) << 0 << false << 80 << 1.9807275968726167 << -0.98083620737868380 << 2.7152626516778836e-5
        << 5.4305253033557672e-5 << 2.7152626516778836e-5;
    QTest::newRow("LR48 LPF 80 Hz section 2")
        << int(ALIGN_LR48) << 1 << false << 80 << 1.9919076266583607 << -0.99201685020616803 << 2.7305886951832134e-5
        << 5.4611773903664268e-5 << 2.7305886951832134e-5;
    QTest::newRow("LR48 LPF 80 Hz section 3")
        << int(ALIGN_LR48) << 2 << false << 80 << 1.9807275968726167 << -0.98083620737868380 << 2.7152626516778836e-5
        << 5.4305253033557672e-5 << 2.7152626516778836e-5;
    QTest::newRow("LR48 LPF 80 Hz section 4")
        << int(ALIGN_LR48) << 3 << false << 80 << 1.9919076266583607 << -0.99201685020616803 << 2.7305886951832134e-5
        << 5.4611773903664268e-5 << 2.7305886951832134e-5;
    QTest::newRow("LR48 HPF 120 Hz section 1")
        << int(ALIGN_LR48) << 0 << true << 120 << 1.9711488120260416 << -0.97139201776694764 << 0.98563520744824732
        << -1.9712704148964946 << 0.98563520744824732;
    QTest::newRow("LR48 HPF 120 Hz section 2")
        << int(ALIGN_LR48) << 1 << true << 120 << 1.9878041373935582 << -0.98804939811413972 << 0.99396338387692449
        << -1.9879267677538490 << 0.99396338387692449;
    QTest::newRow("LR48 HPF 120 Hz section 3")
        << int(ALIGN_LR48) << 2 << true << 120 << 1.9711488120260416 << -0.97139201776694764 << 0.98563520744824732
        << -1.9712704148964946 << 0.98563520744824732;
    QTest::newRow("LR48 HPF 120 Hz section 4")
        << int(ALIGN_LR48) << 3 << true << 120 << 1.9878041373935582 << -0.98804939811413972 << 0.99396338387692449
        << -1.9879267677538490 << 0.99396338387692449;
}

void TestBiquad::alignmentSectionsMatchReference()
{
    QFETCH(int, alignment);
    QFETCH(int, section);
    QFETCH(bool, isHPF);
    QFETCH(int, crossoverFreq);
    QFETCH(double, a1);
    QFETCH(double, a2);
    QFETCH(double, b0);
    QFETCH(double, b1);
    QFETCH(double, b2);

    compareCoefficients(crossoverSection(alignment, section, isHPF, crossoverFreq), a1, a2, b0, b1, b2);
}

void TestBiquad::crossoverEdgeCases()
{
    // BUT6 high-pass: one HPF1 at the crossover frequency, then three unity sections.
    const Biquad first = crossoverSection(ALIGN_BUT6, 0, true, 90);
    QCOMPARE(first.type(), int(HPF1));
    QCOMPARE(first.freq(), 90.0);
    QCOMPARE(first.gain(), 0.0);
    for (int i = 1; i < SECTIONS_PER_CROSSOVER; ++i) {
        const Biquad s = crossoverSection(ALIGN_BUT6, i, true, 90);
        QCOMPARE(s.type(), int(FLAT));
        QCOMPARE(s.A1(), 0.0);
        QCOMPARE(s.A2(), 0.0);
        QCOMPARE(s.B0(), 1.0);
        QCOMPARE(s.B1(), 0.0);
        QCOMPARE(s.B2(), 0.0);
    }

    // LR24: two identical second-order sections with the table's Q 0.7071, not 1/sqrt(2).
    const Biquad s1 = crossoverSection(ALIGN_LR24, 0, false, 90);
    const Biquad s2 = crossoverSection(ALIGN_LR24, 1, false, 90);
    QCOMPARE(s1.type(), int(LPF2));
    QCOMPARE(s1.q(), 0.7071);
    QCOMPARE(s2.A1(), s1.A1());
    QCOMPARE(s2.A2(), s1.A2());
    QCOMPARE(s2.B0(), s1.B0());
    QCOMPARE(s2.B1(), s1.B1());
    QCOMPARE(s2.B2(), s1.B2());

    // BUT48's last Q is 2.5628 exactly (the exact Butterworth value rounds to 2.5629).
    QCOMPARE(alignmentTable[ALIGN_BUT48][3].q, 2.5628);
}

void TestBiquad::closedFormLevels_data()
{
    addParameterColumns();
    QTest::addColumn<double>("at");
    // Expected level in dB; minus infinity stands for a zero of the transfer
    // function, where anything at or below -100 dB is accepted.
    QTest::addColumn<double>("expectedDb");

    const double zero = -std::numeric_limits<double>::infinity();
    const double halfPower = -10.0 * std::log10(2.0);
    const auto shelfCorner = [](double gain) {
        // |H|^2 at the corner of the symmetric shelf is (V^2 + 1) / 2 for a
        // boost and its inverse for a cut.
        const double v = std::pow(10.0, std::fabs(gain) / 20.0);
        const double db = 10.0 * std::log10((v * v + 1.0) / 2.0);
        return gain >= 0.0 ? db : -db;
    };
    const double notchK = std::tan(PI * 30.0 / 48000.0) / 1.825;
    const double notchFreq = std::atan(notchK) * 48000.0 / PI;

    QTest::newRow("FLAT +6 dB at DC") << int(FLAT) << 1000.0 << 6.0 << 1.0 << 0.0 << 6.0;
    QTest::newRow("FLAT +6 dB at Nyquist") << int(FLAT) << 1000.0 << 6.0 << 1.0 << 24000.0 << 6.0;
    QTest::newRow("INVERT -3 dB") << int(INVERT) << 1000.0 << -3.0 << 1.0 << 440.0 << -3.0;
    QTest::newRow("LPF1 +2 dB at DC") << int(LPF1) << 1000.0 << 2.0 << 1.0 << 0.0 << 2.0;
    QTest::newRow("LPF1 +2 dB at corner") << int(LPF1) << 1000.0 << 2.0 << 1.0 << 1000.0 << 2.0 + halfPower;
    QTest::newRow("LPF1 at Nyquist") << int(LPF1) << 1000.0 << 2.0 << 1.0 << 24000.0 << zero;
    QTest::newRow("HPF1 at DC") << int(HPF1) << 1000.0 << -2.0 << 1.0 << 0.0 << zero;
    QTest::newRow("HPF1 -2 dB at corner") << int(HPF1) << 1000.0 << -2.0 << 1.0 << 1000.0 << -2.0 + halfPower;
    QTest::newRow("HPF1 -2 dB at Nyquist") << int(HPF1) << 1000.0 << -2.0 << 1.0 << 24000.0 << -2.0;
    QTest::newRow("LPF2 Q 0.7071 at corner")
        << int(LPF2) << 1000.0 << 0.0 << 0.7071 << 1000.0 << 20.0 * std::log10(0.7071);
    QTest::newRow("LPF2 Q 0.7071 at DC") << int(LPF2) << 1000.0 << 0.0 << 0.7071 << 0.0 << 0.0;
    QTest::newRow("LPF2 at Nyquist") << int(LPF2) << 1000.0 << 0.0 << 0.7071 << 24000.0 << zero;
    QTest::newRow("LPF2 +3 dB Q 2 at corner")
        << int(LPF2) << 120.0 << 3.0 << 2.0 << 120.0 << 3.0 + 20.0 * std::log10(2.0);
    QTest::newRow("HPF2 Q 0.7071 at corner")
        << int(HPF2) << 1000.0 << 0.0 << 0.7071 << 1000.0 << 20.0 * std::log10(0.7071);
    QTest::newRow("HPF2 at DC") << int(HPF2) << 25.0 << -6.0 << 0.5 << 0.0 << zero;
    QTest::newRow("HPF2 -6 dB at Nyquist") << int(HPF2) << 25.0 << -6.0 << 0.5 << 24000.0 << -6.0;
    QTest::newRow("PEQ +6 dB Q 1 at centre") << int(PEQ) << 1000.0 << 6.0 << 1.0 << 1000.0 << 6.0;
    QTest::newRow("PEQ +6 dB Q 1 at DC") << int(PEQ) << 1000.0 << 6.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("PEQ +6 dB Q 1 at Nyquist") << int(PEQ) << 1000.0 << 6.0 << 1.0 << 24000.0 << 0.0;
    QTest::newRow("PEQ -9.5 dB Q 4.3 at centre") << int(PEQ) << 63.0 << -9.5 << 4.3 << 63.0 << -9.5;
    QTest::newRow("PEQ -9.5 dB Q 4.3 at DC") << int(PEQ) << 63.0 << -9.5 << 4.3 << 0.0 << 0.0;
    QTest::newRow("PEQ -9.5 dB Q 4.3 at Nyquist") << int(PEQ) << 63.0 << -9.5 << 4.3 << 24000.0 << 0.0;
    QTest::newRow("PEQ +12 dB Q 0.3 at centre 15 kHz") << int(PEQ) << 15000.0 << 12.0 << 0.3 << 15000.0 << 12.0;
    QTest::newRow("PEQ -24 dB Q 150 at centre") << int(PEQ) << 2000.0 << -24.0 << 150.0 << 2000.0 << -24.0;
    QTest::newRow("BSHLF +6 dB at DC") << int(BSHLF) << 100.0 << 6.0 << 1.0 << 0.0 << 6.0;
    QTest::newRow("BSHLF +6 dB at corner") << int(BSHLF) << 100.0 << 6.0 << 1.0 << 100.0 << shelfCorner(6.0);
    QTest::newRow("BSHLF +6 dB at Nyquist") << int(BSHLF) << 100.0 << 6.0 << 1.0 << 24000.0 << 0.0;
    QTest::newRow("BSHLF -4.5 dB at DC") << int(BSHLF) << 250.0 << -4.5 << 3.0 << 0.0 << -4.5;
    QTest::newRow("BSHLF -4.5 dB at corner") << int(BSHLF) << 250.0 << -4.5 << 3.0 << 250.0 << shelfCorner(-4.5);
    QTest::newRow("BSHLF -4.5 dB at Nyquist") << int(BSHLF) << 250.0 << -4.5 << 3.0 << 24000.0 << 0.0;
    QTest::newRow("TSHLF +3 dB at DC") << int(TSHLF) << 5000.0 << 3.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("TSHLF +3 dB at corner") << int(TSHLF) << 5000.0 << 3.0 << 1.0 << 5000.0 << shelfCorner(3.0);
    QTest::newRow("TSHLF +3 dB at Nyquist") << int(TSHLF) << 5000.0 << 3.0 << 1.0 << 24000.0 << 3.0;
    QTest::newRow("TSHLF -10 dB at DC") << int(TSHLF) << 8000.0 << -10.0 << 0.2 << 0.0 << 0.0;
    QTest::newRow("TSHLF -10 dB at corner") << int(TSHLF) << 8000.0 << -10.0 << 0.2 << 8000.0 << shelfCorner(-10.0);
    QTest::newRow("TSHLF -10 dB at Nyquist") << int(TSHLF) << 8000.0 << -10.0 << 0.2 << 24000.0 << -10.0;
    QTest::newRow("HPF2_WITH_NOTCH at Nyquist") << int(HPF2_WITH_NOTCH) << 30.0 << 0.0 << 0.7071 << 24000.0 << 0.0;
    QTest::newRow("HPF2_WITH_NOTCH at DC")
        << int(HPF2_WITH_NOTCH) << 30.0 << 0.0 << 0.7071 << 0.0 << 20.0 * std::log10(1.0 / 3.330625);
    QTest::newRow("HPF2_WITH_NOTCH at its notch") << int(HPF2_WITH_NOTCH) << 30.0 << 0.0 << 0.7071 << notchFreq << zero;
    QTest::newRow("HPF2_WITH_NOTCH ignores gain") << int(HPF2_WITH_NOTCH) << 30.0 << 9.0 << 0.7071 << 24000.0 << 0.0;
}

void TestBiquad::closedFormLevels()
{
    QFETCH(int, type);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(double, at);
    QFETCH(double, expectedDb);

    const double level = levelAt(Biquad(type, freq, gain, q), at);
    if (std::isinf(expectedDb)) {
        QVERIFY2(level <= -100.0, qPrintable(QString::number(level)));
    } else {
        // The bilinear design meets these values exactly; 1e-9 dB leaves room
        // for the cancellation in the sums near DC of low-frequency sections.
        QVERIFY2(std::fabs(level - expectedDb) <= 1e-9,
                 qPrintable(QStringLiteral("%1 dB, expected %2").arg(level, 0, 'g', 17).arg(expectedDb, 0, 'g', 17)));
    }
}

void TestBiquad::polesInsideUnitCircle_data()
{
    addParameterColumns();
    QTest::newRow("LPF1 10 Hz") << int(LPF1) << 10.0 << 0.0 << 1.0;
    QTest::newRow("HPF1 20 kHz") << int(HPF1) << 20000.0 << 0.0 << 1.0;
    QTest::newRow("LPF2 10 Hz Q 0.5") << int(LPF2) << 10.0 << 0.0 << 0.5;
    QTest::newRow("LPF2 20 kHz Q 2.6") << int(LPF2) << 20000.0 << 0.0 << 2.6;
    QTest::newRow("HPF2 15 Hz Q 2.5628") << int(HPF2) << 15.0 << 0.0 << 2.5628;
    QTest::newRow("PEQ +24 dB 20 Hz Q 150") << int(PEQ) << 20.0 << 24.0 << 150.0;
    QTest::newRow("PEQ -24 dB 20 kHz Q 0.1") << int(PEQ) << 20000.0 << -24.0 << 0.1;
    QTest::newRow("PEQ +6 dB 23 kHz Q 2") << int(PEQ) << 23000.0 << 6.0 << 2.0;
    QTest::newRow("BSHLF +24 dB 20 Hz") << int(BSHLF) << 20.0 << 24.0 << 1.0;
    QTest::newRow("BSHLF -24 dB 20 Hz") << int(BSHLF) << 20.0 << -24.0 << 1.0;
    QTest::newRow("TSHLF +24 dB 20 kHz") << int(TSHLF) << 20000.0 << 24.0 << 1.0;
    QTest::newRow("TSHLF -24 dB 10 kHz") << int(TSHLF) << 10000.0 << -24.0 << 1.0;
    QTest::newRow("HPF2_WITH_NOTCH 20 Hz Q 0.7071") << int(HPF2_WITH_NOTCH) << 20.0 << 0.0 << 0.7071;
}

void TestBiquad::polesInsideUnitCircle()
{
    QFETCH(int, type);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);

    const Biquad b(type, freq, gain, q);
    // Poles are the roots of z^2 - A1 z - A2.
    const std::complex<double> root = std::sqrt(std::complex<double>(b.A1() * b.A1() + 4.0 * b.A2(), 0.0));
    const std::complex<double> p1 = (b.A1() + root) / 2.0;
    const std::complex<double> p2 = (b.A1() - root) / 2.0;
    QVERIFY2(std::abs(p1) < 1.0, qPrintable(QString::number(std::abs(p1), 'g', 17)));
    QVERIFY2(std::abs(p2) < 1.0, qPrintable(QString::number(std::abs(p2), 'g', 17)));
}

void TestBiquad::unitySections_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("gain");
    QTest::newRow("FLAT 0 dB") << int(FLAT) << 0.0;
    QTest::newRow("ALLPASS1") << int(ALLPASS1) << 6.0;
    QTest::newRow("ALLPASS2") << int(ALLPASS2) << 6.0;
    QTest::newRow("BPASS") << int(BPASS) << 6.0;
    QTest::newRow("NOTCH") << int(NOTCH) << -6.0;
    QTest::newRow("HORNEQ") << int(HORNEQ) << -6.0;
    QTest::newRow("code 16") << 16 << 6.0;
    QTest::newRow("code 1000") << 1000 << 6.0;
    QTest::newRow("code INT_MAX") << INT_MAX << 6.0;
    QTest::newRow("code -1") << -1 << 6.0;
    QTest::newRow("code INT_MIN") << INT_MIN << 6.0;
}

void TestBiquad::unitySections()
{
    QFETCH(int, type);
    QFETCH(double, gain);

    const Biquad b(type, 1234.0, gain, 0.7);
    QCOMPARE(b.A1(), 0.0);
    QCOMPARE(b.A2(), 0.0);
    QCOMPARE(b.B0(), 1.0);
    QCOMPARE(b.B1(), 0.0);
    QCOMPARE(b.B2(), 0.0);
    QCOMPARE(b.type(), type);

    // Switching a designed section to such a type clears every coefficient it had.
    Biquad c(PEQ, 1000.0, gain, 1.0);
    c.setType(type);
    QCOMPARE(c.A1(), 0.0);
    QCOMPARE(c.A2(), 0.0);
    QCOMPARE(c.B0(), 1.0);
    QCOMPARE(c.B1(), 0.0);
    QCOMPARE(c.B2(), 0.0);
}

void TestBiquad::zeroDbEqualisersPassFlat_data()
{
    addParameterColumns();
    QTest::newRow("PEQ 0 dB 1 kHz Q 1") << int(PEQ) << 1000.0 << 0.0 << 1.0;
    QTest::newRow("PEQ 0 dB 40 Hz Q 150") << int(PEQ) << 40.0 << 0.0 << 150.0;
    QTest::newRow("BSHLF 0 dB 100 Hz") << int(BSHLF) << 100.0 << 0.0 << 1.0;
    QTest::newRow("TSHLF 0 dB 8 kHz") << int(TSHLF) << 8000.0 << 0.0 << 1.0;
}

void TestBiquad::zeroDbEqualisersPassFlat()
{
    QFETCH(int, type);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);

    // At 0 dB the boost branch runs with V = 1: the numerator equals the
    // denominator term by term, so the section passes everything unchanged.
    const Biquad b(type, freq, gain, q);
    QCOMPARE(b.B0(), 1.0);
    QCOMPARE(b.B1(), -b.A1());
    QCOMPARE(b.B2(), -b.A2());

    const QVector<double> f = plotGrid();
    QVector<double> level(f.size());
    b.magnitudeDb(f.constData(), level.data(), f.size());
    for (double l : level)
        QVERIFY2(std::fabs(l) < 1e-12, qPrintable(QString::number(l)));
}

void TestBiquad::invertAndMute()
{
    const Biquad invert(INVERT, 1000.0, 0.0, 1.0);
    QCOMPARE(invert.B0(), -1.0);
    QCOMPARE(invert.A1(), 0.0);
    QCOMPARE(invert.A2(), 0.0);
    QCOMPARE(invert.B1(), 0.0);
    QCOMPARE(invert.B2(), 0.0);
    QCOMPARE(levelAt(invert, 440.0), 0.0);

    const Biquad mute(MUTE, 1000.0, 12.0, 1.0);
    QCOMPARE(mute.A1(), 0.0);
    QCOMPARE(mute.A2(), 0.0);
    QCOMPARE(mute.B0(), 0.0);
    QCOMPARE(mute.B1(), 0.0);
    QCOMPARE(mute.B2(), 0.0);
}

void TestBiquad::nearNyquistStaysFinite_data()
{
    QTest::addColumn<double>("freq");
    QTest::newRow("23999.9 Hz") << 23999.9;
    QTest::newRow("24000 Hz (fs/2)") << 24000.0;
}

void TestBiquad::nearNyquistStaysFinite()
{
    QFETCH(double, freq);

    // K = tan(pi f / fs) is about 1.6e16 at fs/2; the formulas still give
    // finite coefficients and a usable response below the corner.
    const QVector<double> f = plotGrid();
    QVector<double> level(f.size());
    for (int type = MUTE; type <= HPF2_WITH_NOTCH; ++type) {
        for (double gain : {-12.0, 0.0, 12.0}) {
            const Biquad b(type, freq, gain, 0.7071);
            QVERIFY2(coefficientsFinite(b), qPrintable(filterTypeName(type)));
            std::fill(level.begin(), level.end(), 0.0);
            b.addMagnitudeDb(f.constData(), level.data(), f.size());
            for (double l : level)
                QVERIFY2(!std::isnan(l), qPrintable(filterTypeName(type)));
            // Analysing such a section must not fail either.
            const Biquad analysed(b.A1(), b.A2(), b.B0(), b.B1(), b.B2());
            QVERIFY(coefficientsFinite(analysed));
        }
    }
}

void TestBiquad::settersRedesignAtOnce()
{
    const auto sameCoefficients = [](const Biquad &a, const Biquad &b) {
        return a.A1() == b.A1() && a.A2() == b.A2() && a.B0() == b.B0() && a.B1() == b.B1() && a.B2() == b.B2();
    };

    Biquad b(PEQ, 1000.0, 6.0, 1.0);
    QCOMPARE(b.bandwidth(), qToBandwidth(1.0));

    b.setType(LPF2);
    QVERIFY(sameCoefficients(b, Biquad(LPF2, 1000.0, 6.0, 1.0)));
    b.setFreq(250.0);
    QVERIFY(sameCoefficients(b, Biquad(LPF2, 250.0, 6.0, 1.0)));
    b.setGain(-3.0);
    QVERIFY(sameCoefficients(b, Biquad(LPF2, 250.0, -3.0, 1.0)));
    b.setQ(2.5);
    QVERIFY(sameCoefficients(b, Biquad(LPF2, 250.0, -3.0, 2.5)));
    QCOMPARE(b.type(), int(LPF2));
    QCOMPARE(b.freq(), 250.0);
    QCOMPARE(b.gain(), -3.0);
    QCOMPARE(b.q(), 2.5);
    // The bandwidth is taken from q at construction only.
    QCOMPARE(b.bandwidth(), qToBandwidth(1.0));
}

void TestBiquad::bandwidthAndQ_data()
{
    QTest::addColumn<double>("q");
    // Octaves from (2/ln 2) asinh(1/(2q)) at 50 digits; NaN where no
    // reference value is given.
    QTest::addColumn<double>("octaves");
    const double none = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("Q 0.1 (lower editor limit)") << 0.1 << 6.672286654631401;
    QTest::newRow("Q 0.5") << 0.5 << none;
    QTest::newRow("Q 0.7071") << 0.7071 << none;
    QTest::newRow("Q 1.4142 is about one octave") << 1.4142 << 1.0000092237580644;
    QTest::newRow("Q 2.6 (shelf and pass upper limit)") << 2.6 << 0.5515182686789777;
    QTest::newRow("Q 4.3") << 4.3 << none;
    QTest::newRow("Q 150 (PEQ upper limit)") << 150.0 << 0.009617949128298922;
}

void TestBiquad::bandwidthAndQ()
{
    QFETCH(double, q);
    QFETCH(double, octaves);

    const double bw = qToBandwidth(q);
    if (!std::isnan(octaves))
        QVERIFY2(std::fabs(bw - octaves) <= 1e-13 * octaves, qPrintable(QString::number(bw, 'g', 17)));
    // A round trip through the bandwidth editor must give the same Q back.
    QVERIFY2(std::fabs(bandwidthToQ(bw) - q) <= 1e-13 * q, qPrintable(QString::number(bandwidthToQ(bw), 'g', 17)));
    QCOMPARE(Biquad(PEQ, 1000.0, 3.0, q).bandwidth(), bw);
}

void TestBiquad::decibels_data()
{
    QTest::addColumn<double>("db");
    QTest::addColumn<double>("linear");
    QTest::newRow("0 dB") << 0.0 << 1.0;
    QTest::newRow("+20 dB") << 20.0 << 10.0;
    QTest::newRow("-40 dB") << -40.0 << 0.01;
    QTest::newRow("+6.0206 dB") << 20.0 * std::log10(2.0) << 2.0;
    QTest::newRow("-3.0103 dB") << -10.0 * std::log10(2.0) << std::sqrt(0.5);
}

void TestBiquad::decibels()
{
    QFETCH(double, db);
    QFETCH(double, linear);
    QVERIFY(std::fabs(dbToLinear(db) - linear) <= 1e-14 * linear);
    QVERIFY(std::fabs(linearToDb(linear) - db) <= 1e-13);
}

void TestBiquad::filterTypeNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    const char *names[] = {"MUTE",  "FLAT", "INVERT",   "LPF1",     "LPF2",  "HPF1",  "HPF2",   "BSHLF",
                           "TSHLF", "PEQ",  "ALLPASS1", "ALLPASS2", "BPASS", "NOTCH", "HORNEQ", "HPF2_WITH_NOTCH"};
    for (int code = 0; code < 16; ++code)
        QTest::newRow(names[code]) << code << QString::fromLatin1(names[code]);
}

void TestBiquad::filterTypeNames()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(filterTypeName(code), name);
    QCOMPARE(Biquad::typeName(code), name);
    QCOMPARE(filterTypeFromName(name), code);
}

void TestBiquad::alignmentNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("FLAT") << int(ALIGN_FLAT) << QStringLiteral("FLAT");
    QTest::newRow("BUT6") << int(ALIGN_BUT6) << QStringLiteral("BUT6");
    QTest::newRow("BUT12") << int(ALIGN_BUT12) << QStringLiteral("BUT12");
    QTest::newRow("BUT24") << int(ALIGN_BUT24) << QStringLiteral("BUT24");
    QTest::newRow("BUT48") << int(ALIGN_BUT48) << QStringLiteral("BUT48");
    QTest::newRow("LR24") << int(ALIGN_LR24) << QStringLiteral("LR24");
    QTest::newRow("LR48") << int(ALIGN_LR48) << QStringLiteral("LR48");
}

void TestBiquad::alignmentNames()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(alignmentName(code), name);
    QCOMPARE(alignmentFromName(name), code);
}

void TestBiquad::unknownNames()
{
    QCOMPARE(filterTypeName(16), QStringLiteral("UNKNOWN"));
    QCOMPARE(filterTypeName(-1), QStringLiteral("UNKNOWN"));
    QCOMPARE(filterTypeName(INT_MIN), QStringLiteral("UNKNOWN"));
    QCOMPARE(filterTypeFromName(QStringLiteral("UNKNOWN")), -1);
    QCOMPARE(filterTypeFromName(QStringLiteral("peq")), -1);
    QCOMPARE(filterTypeFromName(QStringLiteral("PEQ ")), -1);
    QCOMPARE(filterTypeFromName(QString()), -1);

    QCOMPARE(alignmentName(7), QStringLiteral("Unknown"));
    QCOMPARE(alignmentName(-1), QStringLiteral("Unknown"));
    QCOMPARE(alignmentFromName(QStringLiteral("Unknown")), -1);
    QCOMPARE(alignmentFromName(QStringLiteral("lr24")), -1);
    QCOMPARE(alignmentFromName(QString()), -1);
}

void TestBiquad::analyseRecoversParameters_data()
{
    addParameterColumns();
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<double>("expectedFreq");
    QTest::addColumn<double>("expectedGain");
    QTest::addColumn<double>("expectedQ");

    QTest::newRow("FLAT +3.5 dB") << int(FLAT) << 1000.0 << 3.5 << 1.0 << int(FLAT) << 100.0 << 3.5 << 1.0;
    QTest::newRow("INVERT -6 dB") << int(INVERT) << 1000.0 << -6.0 << 1.0 << int(INVERT) << 100.0 << -6.0 << 1.0;
    QTest::newRow("MUTE") << int(MUTE) << 1000.0 << 0.0 << 1.0 << int(MUTE) << 100.0 << -100.0 << 1.0;
    QTest::newRow("LPF1 80 Hz -3 dB") << int(LPF1) << 80.0 << -3.0 << 1.0 << int(LPF1) << 80.0 << -3.0 << 1.0;
    QTest::newRow("LPF1 12 kHz (fs/4, A1 about 0)")
        << int(LPF1) << 12000.0 << 0.0 << 1.0 << int(LPF1) << 12000.0 << 0.0 << 1.0;
    QTest::newRow("HPF1 35 Hz +2.5 dB") << int(HPF1) << 35.0 << 2.5 << 1.0 << int(HPF1) << 35.0 << 2.5 << 1.0;
    QTest::newRow("LPF2 120 Hz +3 dB Q 1.5") << int(LPF2) << 120.0 << 3.0 << 1.5 << int(LPF2) << 120.0 << 3.0 << 1.5;
    QTest::newRow("LPF2 80 Hz Q 0.7071") << int(LPF2) << 80.0 << 0.0 << 0.7071 << int(LPF2) << 80.0 << 0.0 << 0.7071;
    QTest::newRow("HPF2 25 Hz -6 dB Q 0.5") << int(HPF2) << 25.0 << -6.0 << 0.5 << int(HPF2) << 25.0 << -6.0 << 0.5;
    QTest::newRow("HPF2 2 kHz Q 2.5628") << int(HPF2) << 2000.0 << 0.0 << 2.5628 << int(HPF2) << 2000.0 << 0.0
                                         << 2.5628;
    QTest::newRow("PEQ boost +6 dB 1 kHz Q 1") << int(PEQ) << 1000.0 << 6.0 << 1.0 << int(PEQ) << 1000.0 << 6.0 << 1.0;
    QTest::newRow("PEQ boost +12 dB 15 kHz Q 0.3")
        << int(PEQ) << 15000.0 << 12.0 << 0.3 << int(PEQ) << 15000.0 << 12.0 << 0.3;
    QTest::newRow("PEQ cut -9.5 dB 63 Hz Q 4.3") << int(PEQ) << 63.0 << -9.5 << 4.3 << int(PEQ) << 63.0 << -9.5 << 4.3;
    QTest::newRow("PEQ cut -0.1 dB 500 Hz Q 0.7071")
        << int(PEQ) << 500.0 << -0.1 << 0.7071 << int(PEQ) << 500.0 << -0.1 << 0.7071;
    QTest::newRow("PEQ 0 dB 250 Hz Q 2 (cut branch of the analysis)")
        << int(PEQ) << 250.0 << 0.0 << 2.0 << int(PEQ) << 250.0 << 0.0 << 2.0;
    QTest::newRow("BSHLF boost +6 dB 100 Hz") << int(BSHLF) << 100.0 << 6.0 << 1.0 << int(BSHLF) << 100.0 << 6.0 << 1.0;
    QTest::newRow("BSHLF cut -4.5 dB 250 Hz")
        << int(BSHLF) << 250.0 << -4.5 << 3.0 << int(BSHLF) << 250.0 << -4.5 << 1.0;
    QTest::newRow("TSHLF boost +3 dB 5 kHz")
        << int(TSHLF) << 5000.0 << 3.0 << 1.0 << int(TSHLF) << 5000.0 << 3.0 << 1.0;
    QTest::newRow("TSHLF cut -10 dB 8 kHz")
        << int(TSHLF) << 8000.0 << -10.0 << 0.2 << int(TSHLF) << 8000.0 << -10.0 << 1.0;
    QTest::newRow("ALLPASS1 is unity, seen as FLAT")
        << int(ALLPASS1) << 700.0 << 4.0 << 2.0 << int(FLAT) << 100.0 << 0.0 << 1.0;
}

void TestBiquad::analyseRecoversParameters()
{
    QFETCH(int, type);
    QFETCH(double, freq);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(int, expectedType);
    QFETCH(double, expectedFreq);
    QFETCH(double, expectedGain);
    QFETCH(double, expectedQ);

    const Biquad designed(type, freq, gain, q);
    const Biquad b(designed.A1(), designed.A2(), designed.B0(), designed.B1(), designed.B2());
    QCOMPARE(filterTypeName(b.type()), filterTypeName(expectedType));
    // freq, gain and q are rounded to whole Hz, 0.1 dB and four decimals, so
    // the values designed from such numbers come back exactly.
    QCOMPARE(b.freq(), expectedFreq);
    QCOMPARE(b.gain(), expectedGain);
    QCOMPARE(b.q(), expectedQ);
    QCOMPARE(b.bandwidth(), 1.0);
    // Analysis never touches the coefficients.
    QCOMPARE(b.A1(), designed.A1());
    QCOMPARE(b.A2(), designed.A2());
    QCOMPARE(b.B0(), designed.B0());
    QCOMPARE(b.B1(), designed.B1());
    QCOMPARE(b.B2(), designed.B2());
}

void TestBiquad::analyseUnitySection()
{
    // The scratch object the filter bank reader makes to name types.
    const Biquad b(0.0, 0.0, 1.0, 0.0, 0.0, SAMPLE_RATE);
    QCOMPARE(b.type(), int(FLAT));
    QCOMPARE(b.gain(), 0.0);
    QVERIFY(!std::signbit(b.gain()));
    QCOMPARE(b.freq(), 100.0);
    QCOMPARE(b.q(), 1.0);
    QCOMPARE(b.bandwidth(), 1.0);
    QCOMPARE(b.sampleRate(), SAMPLE_RATE);
    QCOMPARE(b.typeName(b.type()), QStringLiteral("FLAT"));
}

void TestBiquad::analyseUnrecognisedSection_data()
{
    addCoefficientColumns();
    QTest::newRow("second order, no known shape") << 0.5 << 0.2 << 0.3 << 0.1 << 0.7;
    QTest::newRow("first order, no known shape") << 0.5 << 0.0 << 0.3 << 0.1 << 0.0;
    QTest::newRow("level at Nyquist undefined (E = 0)") << 0.5 << 1.5 << 1.0 << 0.5 << 0.25;
}

void TestBiquad::analyseUnrecognisedSection()
{
    QFETCH(double, a1);
    QFETCH(double, a2);
    QFETCH(double, b0);
    QFETCH(double, b1);
    QFETCH(double, b2);

    const Biquad b(a1, a2, b0, b1, b2);
    QCOMPARE(b.type(), int(MUTE));
    QCOMPARE(b.freq(), 100.0);
    QCOMPARE(b.gain(), 0.0);
    QCOMPARE(b.q(), 1.0);
    QCOMPARE(b.A1(), a1);
    QCOMPARE(b.A2(), a2);
    QCOMPARE(b.B0(), b0);
    QCOMPARE(b.B1(), b1);
    QCOMPARE(b.B2(), b2);
}

void TestBiquad::streamRoundTrip()
{
    const Biquad original(PEQ, 63.0, -9.5, 4.3);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << original;
        QCOMPARE(out.status(), QDataStream::Ok);
    }
    // Five doubles, then the rate as a 32-bit integer, in the stream's byte order.
    QCOMPARE(bytes.size(), 5 * 8 + 4);
    {
        QDataStream raw(bytes);
        double a1, a2, b0, b1, b2;
        qint32 rate;
        raw >> a1 >> a2 >> b0 >> b1 >> b2 >> rate;
        QCOMPARE(a1, original.A1());
        QCOMPARE(a2, original.A2());
        QCOMPARE(b0, original.B0());
        QCOMPARE(b1, original.B1());
        QCOMPARE(b2, original.B2());
        QCOMPARE(rate, qint32(SAMPLE_RATE));
        QVERIFY(raw.atEnd());
    }

    Biquad read(FLAT, 1000.0, 0.0, 1.0);
    QDataStream in(bytes);
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.A1(), original.A1());
    QCOMPARE(read.A2(), original.A2());
    QCOMPARE(read.B0(), original.B0());
    QCOMPARE(read.B1(), original.B1());
    QCOMPARE(read.B2(), original.B2());
    QCOMPARE(read.sampleRate(), SAMPLE_RATE);
    // Reading analyses the coefficients it finds.
    QCOMPARE(read.type(), int(PEQ));
    QCOMPARE(read.freq(), 63.0);
    QCOMPARE(read.gain(), -9.5);
    QCOMPARE(read.q(), 4.3);
}

void TestBiquad::streamRejectsBadRecords()
{
    const Biquad before(LPF2, 120.0, 3.0, 1.5);

    QByteArray shortRecord;
    {
        QDataStream out(&shortRecord, QIODevice::WriteOnly);
        out << 0.1 << 0.2 << 0.3;
    }
    Biquad b = before;
    QDataStream in(shortRecord);
    in >> b;
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
    QCOMPARE(b.type(), int(LPF2));
    QCOMPARE(b.B0(), before.B0());
    QCOMPARE(b.A1(), before.A1());

    QByteArray zeroRate;
    {
        QDataStream out(&zeroRate, QIODevice::WriteOnly);
        out << 0.0 << 0.0 << 1.0 << 0.0 << 0.0 << qint32(0);
    }
    Biquad c = before;
    QDataStream in2(zeroRate);
    in2 >> c;
    QCOMPARE(in2.status(), QDataStream::ReadCorruptData);
    QCOMPARE(c.type(), int(LPF2));
    QCOMPARE(c.sampleRate(), SAMPLE_RATE);
    QCOMPARE(c.B0(), before.B0());
}

QTEST_GUILESS_MAIN(TestBiquad)
#include "tst_biquad.moc"
