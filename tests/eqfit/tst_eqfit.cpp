#include "Biquad.h"
#include "EqFit.h"
#include "EqFitCases.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(EqFitInput)

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

EqFitInput caseInput(const QString &name)
{
    for (const EqFitCases::Case &c : EqFitCases::all()) {
        if (c.name.startsWith(name))
            return c.input;
    }
    qFatal("no case %s", qPrintable(name));
    return EqFitInput();
}

// The combined level of the stages at `n` log-spaced frequencies from 1 Hz
// to 23999 Hz, each stage evaluated on its own (the exact reference), and
// its largest value. Independent of the fit's own peak search.
double densePeak(const QVector<Biquad> &stages, int n = 60000)
{
    QVector<double> freqs(n), levels(n, 0.0);
    for (int i = 0; i < n; ++i)
        freqs[i] = std::pow(23999.0, double(i) / (n - 1));
    for (const Biquad &b : stages)
        b.addMagnitudeDb(freqs.constData(), levels.data(), n);
    return *std::max_element(levels.begin(), levels.end());
}

// The RMS difference over the range between the prediction and the moved
// target, computed from the input with every stage evaluated on its own.
double referenceRms(const EqFitInput &in, const EqFitResult &r)
{
    QVector<Biquad> eq = in.chainStages + in.keptStages + eqFitBiquads(r.stages);
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < in.measuredFreqs.size(); ++i) {
        const double f = in.measuredFreqs.at(i);
        if (f < r.from || f > r.to)
            continue;
        double level = in.measuredLevels.at(i) - (in.eqAtImport.isEmpty() ? 0.0 : in.eqAtImport.at(i));
        for (const Biquad &b : eq)
            b.addMagnitudeDb(&f, &level, 1);
        // The cases share the measured curve's grid, so the target is read as it is.
        const double e = level - (in.targetLevels.at(i) + r.levelDb);
        sum += e * e;
        ++n;
    }
    return std::sqrt(sum / n);
}

bool onStoredGrid(const EqFitStage &s)
{
    auto isThousandths = [](double x) {
        return QString::number(x, 'f', 3).toDouble() == x; // what a project file holds and reads back
    };
    return s.freq == std::round(s.freq) && isThousandths(s.gain) && isThousandths(s.q);
}

} // namespace

class TestEqFit : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    void constructedCasesReachTheTarget_data();
    void constructedCasesReachTheTarget();
    void boostLimitHeldEverywhere_data();
    void boostLimitHeldEverywhere();
    void bankLimitsHeld();
    void keptStagesStayAndCountTowardsTheBoost();
    void levelRule_data();
    void levelRule();
    void chainAndImportEqEnterThePrediction();
    void refusedInput_data();
    void refusedInput();
    void stopKeepsTheBestSoFar();
    void cascadePeakFindsANarrowPeakBetweenGridPoints();
};

void TestEqFit::constructedCasesReachTheTarget_data()
{
    QTest::addColumn<EqFitInput>("input");
    QTest::addColumn<bool>("correctable");
    QTest::addColumn<double>("bound"); // dB RMS after the fit
    for (const EqFitCases::Case &c : EqFitCases::all()) {
        // 1.0 dB for every case ten stages can correct; the exactly
        // correctable one to far below that (stages on the stored grid).
        const double bound = c.name.startsWith(QLatin1String("corrected exactly")) ? 0.05 : 1.0;
        QTest::newRow(qPrintable(c.name)) << c.input << c.correctable << bound;
    }
}

void TestEqFit::constructedCasesReachTheTarget()
{
    QFETCH(EqFitInput, input);
    QFETCH(bool, correctable);
    QFETCH(double, bound);

    const EqFitResult r = fitEq(input);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.stopped);
    QVERIFY(r.stages.size() <= 10);
    QVERIFY2(r.rmsAfterDb < r.rmsBeforeDb, qPrintable(QString::number(r.rmsAfterDb)));
    if (correctable)
        QVERIFY2(r.rmsAfterDb <= bound, qPrintable(QStringLiteral("after %1 dB").arg(r.rmsAfterDb)));
    // The reported figure is the one the amplifier's stages give, stage by stage.
    QVERIFY(std::abs(referenceRms(input, r) - r.rmsAfterDb) < 1e-6);
    for (const EqFitStage &s : r.stages)
        QVERIFY(onStoredGrid(s));
    for (int k = 1; k < r.stages.size(); ++k)
        QVERIFY(r.stages.at(k - 1).freq <= r.stages.at(k).freq);

    // Never worse than the plain greedy start with one joint refinement.
    const EqFitResult baseline = fitEq(input, EqFitControl(), EqFitMethod::Baseline);
    QVERIFY(baseline.ok);
    QVERIFY2(r.rmsAfterDb <= baseline.rmsAfterDb + 1e-9,
             qPrintable(QStringLiteral("fit %1 dB, baseline %2 dB").arg(r.rmsAfterDb).arg(baseline.rmsAfterDb)));
}

void TestEqFit::boostLimitHeldEverywhere_data()
{
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<double>("maxBoost");
    QTest::newRow("deep null, +6 dB") << QStringLiteral("room modes and a deep null") << 6.0;
    QTest::newRow("deep null, +1.5 dB") << QStringLiteral("room modes and a deep null") << 1.5;
    QTest::newRow("roll-off, +6 dB") << QStringLiteral("room modes and a roll-off") << 6.0;
    QTest::newRow("roll-off, cuts only") << QStringLiteral("room modes and a roll-off") << 0.0;
    QTest::newRow("full range, +3 dB") << QStringLiteral("full range") << 3.0;
}

void TestEqFit::boostLimitHeldEverywhere()
{
    QFETCH(QString, caseName);
    QFETCH(double, maxBoost);
    EqFitInput in = caseInput(caseName);
    in.maxBoostDb = maxBoost;
    const EqFitResult r = fitEq(in);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.stages.isEmpty());
    const double peak = densePeak(eqFitBiquads(r.stages));
    QVERIFY2(peak <= maxBoost + 1e-9, qPrintable(QStringLiteral("combined boost %1 dB").arg(peak)));
    QVERIFY(r.maxBoostDb <= maxBoost + 1e-9);
    // The reported peak is the real one (the dense grid can only miss some of it).
    QVERIFY(r.maxBoostDb >= peak - 1e-9);
    // Cuts-only fits set no boost at all.
    if (maxBoost == 0.0) {
        for (const EqFitStage &s : r.stages)
            QVERIFY(s.gain < 0.0);
    }
}

void TestEqFit::bankLimitsHeld()
{
    EqFitInput in = caseInput(QStringLiteral("room modes, Q"));
    in.fmin = 40.0;
    in.fmax = 150.0;
    in.dBmin = -6.5;
    in.dBmax = 2.0;
    in.qMax = 12.0;
    in.stageCount = 4;
    const EqFitResult r = fitEq(in);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.stages.isEmpty());
    QVERIFY(r.stages.size() <= 4);
    for (const EqFitStage &s : r.stages) {
        QVERIFY2(s.freq >= 40.0 && s.freq <= 150.0, qPrintable(QString::number(s.freq)));
        QVERIFY2(s.gain >= -6.5 && s.gain <= 2.0, qPrintable(QString::number(s.gain)));
        QVERIFY2(s.q >= 0.1 && s.q <= 12.0, qPrintable(QString::number(s.q)));
        QVERIFY(onStoredGrid(s));
    }
}

void TestEqFit::keptStagesStayAndCountTowardsTheBoost()
{
    EqFitInput in = caseInput(QStringLiteral("room modes, Q"));
    // A kept +5 dB stage leaves 1 dB of boost near 62 Hz, where the dip asks for 5.
    in.keptStages = {Biquad(PEQ, 63, 5.0, 2.0)};
    in.stageCount = 7;
    const EqFitResult r = fitEq(in);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.stages.size() <= 7);
    const double peak = densePeak(in.keptStages + eqFitBiquads(r.stages));
    QVERIFY2(peak <= 6.0 + 1e-9, qPrintable(QString::number(peak)));
    QVERIFY(r.rmsAfterDb < 1.5);

    // Kept stages that alone boost beyond the limit leave nothing to fit.
    in.keptStages = {Biquad(PEQ, 63, 7.0, 2.0)};
    const EqFitResult refused = fitEq(in);
    QVERIFY(!refused.ok);
    QVERIFY(refused.error.contains(QLatin1String("kept already boost by 7.00 dB")));
}

void TestEqFit::levelRule_data()
{
    QTest::addColumn<double>("offset");     // target minus the measurement's own shape, dB
    QTest::addColumn<double>("givenLevel"); // NaN: the mean difference
    QTest::addColumn<double>("levelUsed");
    QTest::newRow("target 7.5 dB below: moved up by 7.5") << -7.5 << NaN << 7.5;
    QTest::newRow("target 12 dB above: moved down by 12") << 12.0 << NaN << -12.0;
    QTest::newRow("given level is used as it is") << -7.5 << 5.5 << 5.5;
}

void TestEqFit::levelRule()
{
    QFETCH(double, offset);
    QFETCH(double, givenLevel);
    QFETCH(double, levelUsed);
    // A measurement that is exactly the target's shape: only the level differs.
    EqFitInput in = caseInput(QStringLiteral("room modes, Q"));
    in.measuredLevels = in.targetLevels;
    for (double &l : in.targetLevels)
        l += offset;
    in.targetLevelDb = givenLevel;
    const EqFitResult r = fitEq(in);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY2(std::abs(r.levelDb - levelUsed) < 1e-9, qPrintable(QString::number(r.levelDb)));
    // Before the fit the curves differ by the level left over, and a flat
    // difference is no work for a bank that may boost at most 6 dB: what
    // can be cut, is.
    const double left = std::abs(offset + levelUsed);
    QVERIFY(std::abs(r.rmsBeforeDb - left) < 1e-9);
    if (left == 0.0) {
        QVERIFY(r.stages.isEmpty());
        QCOMPARE(r.rmsAfterDb, 0.0);
    }
}

void TestEqFit::chainAndImportEqEnterThePrediction()
{
    // Measured with a +6 dB stage at 50 Hz that the fit replaces: taken out
    // of the measurement, the modes are what is left to correct.
    EqFitInput in = caseInput(QStringLiteral("corrected exactly"));
    const Biquad atImport(PEQ, 50, 6.0, 3.0);
    in.eqAtImport.resize(in.measuredFreqs.size());
    for (int i = 0; i < in.measuredFreqs.size(); ++i) {
        atImport.magnitudeDb(&in.measuredFreqs[i], &in.eqAtImport[i], 1);
        in.measuredLevels[i] += in.eqAtImport[i];
    }
    in.replacedStages = {atImport};
    // A crossover section of the chain is part of prediction and target alike.
    const Biquad section(LPF2, 120, 0.0, 0.7071);
    in.chainStages = {section};
    for (int i = 0; i < in.targetFreqs.size(); ++i)
        section.addMagnitudeDb(&in.targetFreqs[i], &in.targetLevels[i], 1);

    const EqFitResult r = fitEq(in);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY2(r.rmsAfterDb < 0.05, qPrintable(QString::number(r.rmsAfterDb)));
    QVERIFY(r.rmsBeforeDb > 1.0);
    QVERIFY(std::abs(referenceRms(in, r) - r.rmsAfterDb) < 1e-6);

    // The prediction is what the plot shows for the measured curve: measured,
    // minus the EQ of the import, plus the chain and the fitted stages.
    const QVector<double> predicted = eqFitPrediction(in, r.stages);
    const QVector<Biquad> now = QVector<Biquad>{section} + eqFitBiquads(r.stages);
    for (int i = 0; i < in.measuredFreqs.size(); i += 97) {
        double level = in.measuredLevels.at(i) - in.eqAtImport.at(i);
        for (const Biquad &b : now)
            b.addMagnitudeDb(&in.measuredFreqs[i], &level, 1);
        QVERIFY(std::abs(predicted.at(i) - level) < 1e-9);
    }
}

void TestEqFit::refusedInput_data()
{
    QTest::addColumn<EqFitInput>("input");
    QTest::addColumn<QString>("message");

    const EqFitInput good = caseInput(QStringLiteral("room modes, Q"));

    EqFitInput handful = good;
    handful.measuredFreqs = {30, 40, 50, 60, 70};
    handful.measuredLevels = {80, 81, 82, 83, 84};
    QTest::newRow("a measured curve of a handful of points")
        << handful
        << QStringLiteral(
               "The range 30-70 Hz holds 5 points of the measured curve; Auto EQ needs at "
               "least 10.");

    EqFitInput noOverlap = good;
    noOverlap.from = 400.0;
    noOverlap.to = 900.0;
    noOverlap.targetFreqs = noOverlap.targetFreqs.mid(0, 700); // ends near 100 Hz
    noOverlap.targetLevels = noOverlap.targetLevels.mid(0, 700);
    QTest::newRow("no overlap with the range") << noOverlap << QStringLiteral("holds 0 points of the target curve");

    EqFitInput nan = good;
    nan.measuredLevels[700] = NaN;
    QTest::newRow("NaN level") << nan
                               << QStringLiteral("measured curve holds a frequency or level that is not a number");

    EqFitInput absurd = good;
    absurd.targetLevels[900] = 1e6;
    QTest::newRow("absurd level") << absurd << QStringLiteral("target curve holds a frequency or level");

    EqFitInput disorder = good;
    std::swap(disorder.measuredFreqs[10], disorder.measuredFreqs[11]);
    QTest::newRow("frequencies out of order") << disorder << QStringLiteral("out of order");

    EqFitInput above = good;
    above.measuredLevels = good.targetLevels;
    for (double &l : above.targetLevels)
        l += 60.0;
    above.targetLevelDb = 0.0;
    QTest::newRow("target 60 dB above the measurement")
        << above << QStringLiteral("The target lies 60.0 dB above the measurement over the range 15-250 Hz");

    EqFitInput noPeq = good;
    noPeq.peqAllowed = false;
    QTest::newRow("bank types without PEQ") << noPeq << QStringLiteral("do not include PEQ");

    EqFitInput noStage = good;
    noStage.stageCount = 0;
    QTest::newRow("no stage free") << noStage << QStringLiteral("No stage of the bank is free");

    EqFitInput negative = good;
    negative.maxBoostDb = -1.0;
    QTest::newRow("negative largest boost") << negative << QStringLiteral("largest boost must be 0 dB or more");

    EqFitInput backwards = good;
    backwards.from = 200.0;
    backwards.to = 100.0;
    QTest::newRow("range backwards") << backwards << QStringLiteral("The frequency range is empty.");

    EqFitInput outOfBank = good;
    outOfBank.fmin = 2000.0;
    QTest::newRow("bank limits outside the range") << outOfBank << QStringLiteral("leave no room for a stage");
}

void TestEqFit::refusedInput()
{
    QFETCH(EqFitInput, input);
    QFETCH(QString, message);
    const EqFitResult r = fitEq(input);
    QVERIFY(!r.ok);
    QVERIFY(r.stages.isEmpty());
    QVERIFY2(r.error.startsWith(QLatin1String("ERROR: ")), qPrintable(r.error));
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
}

void TestEqFit::stopKeepsTheBestSoFar()
{
    const EqFitInput in = caseInput(QStringLiteral("room modes and a deep null"));
    std::atomic<bool> stop{false};
    EqFitControl control;
    control.stop = &stop;
    QVector<double> fractions;
    control.progress = [&](const EqFitProgress &p) {
        fractions.append(p.fraction);
        if (p.stages >= 2)
            stop = true;
    };
    const EqFitResult r = fitEq(in, control);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.stopped);
    QVERIFY(!r.stages.isEmpty());
    QVERIFY(r.stages.size() <= 3);
    QVERIFY(r.rmsAfterDb < r.rmsBeforeDb);
    QVERIFY(densePeak(eqFitBiquads(r.stages)) <= 6.0 + 1e-9);
    for (const EqFitStage &s : r.stages)
        QVERIFY(onStoredGrid(s));
    QVERIFY(!fractions.isEmpty());
    QCOMPARE(fractions.last(), 1.0);
    QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
}

void TestEqFit::cascadePeakFindsANarrowPeakBetweenGridPoints()
{
    // A Q 150 boost is 0.7 % wide: its top lies between the points of any
    // coarse scan, and a stacked pair adds up at one frequency only.
    const QVector<Biquad> narrow = {Biquad(PEQ, 1003.7, 5.0, 150.0)};
    QVERIFY(std::abs(cascadePeakDb(narrow) - 5.0) < 1e-6);
    const QVector<Biquad> stacked = {Biquad(PEQ, 61, 4.0, 30.0), Biquad(PEQ, 62, 4.0, 30.0)};
    const double peak = cascadePeakDb(stacked);
    QVERIFY(std::abs(peak - densePeak(stacked, 400000)) < 1e-4);
    QVERIFY(peak > 4.0 && peak < 8.0);
    QCOMPARE(cascadePeakDb({}), 0.0);
}

QTEST_GUILESS_MAIN(TestEqFit)
#include "tst_eqfit.moc"
