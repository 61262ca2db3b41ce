#include "AutoEqWorkflow.h"
#include "DesignLoader.h"
#include "DesignSession.h"
#include "DspEncoding.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "EqFitCases.h"
#include "HidBackend.h"
#include "SimBridge.h"
#include "SimHidBackend.h"
#include "SimTraffic.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace AutoEqWorkflow;

namespace {

const QString kUnassigned = QStringLiteral(":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3");

EqFitCases::Case caseNamed(const QString &prefix)
{
    for (const EqFitCases::Case &c : EqFitCases::all()) {
        if (c.name.startsWith(prefix))
            return c;
    }
    return EqFitCases::Case();
}

// A measurement of one output of the session's design, taken with the
// design's EQ as it is now (its user EQ bank neutral): the case's room
// response plus that EQ. The target follows the output's crossover.
struct Measurement {
    Curve measured;
    QVector<double> eqAtImport;
    Curve target;
};

Measurement measure(const DesignSession &session, Channel channel, const QString &caseName)
{
    const EqFitCases::Case c = caseNamed(caseName);
    Measurement m;
    m.measured = {c.input.measuredFreqs, c.input.measuredLevels};
    m.eqAtImport = eqNow(*session.design(), false, channel, m.measured.freqs);
    m.target = {c.input.targetFreqs, c.input.targetLevels};
    for (int i = 0; i < m.measured.levels.size(); ++i) {
        m.measured.levels[i] += m.eqAtImport.at(i);
        m.target.levels[i] += m.eqAtImport.at(i);
    }
    return m;
}

// The RMS difference over the result's range between the measured curve as
// the design now predicts it and the moved target (the cases share one grid).
double rmsWithDesignNow(const DesignSession &session, Channel channel, const Measurement &m, const EqFitResult &r)
{
    const QVector<double> now = eqNow(*session.design(), false, channel, m.measured.freqs);
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < m.measured.freqs.size(); ++i) {
        const double f = m.measured.freqs.at(i);
        if (f < r.from || f > r.to)
            continue;
        const double e = m.measured.levels.at(i) - m.eqAtImport.at(i) + now.at(i) - (m.target.levels.at(i) + r.levelDb);
        sum += e * e;
        ++n;
    }
    return std::sqrt(sum / n);
}

ElemFilterBank *bankOf(const DesignSession &session, Channel channel)
{
    return static_cast<ElemFilterBank *>(session.design()->filterbanks()->find<ElemFilterBank>(bankName(channel)));
}

} // namespace

// Auto EQ on the open design: the plan for an output's bank, and the stages
// written into the design and, connected, into the amplifier.
class TestAutoEqWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    void fitAndApplyBringTheOutputToTheTarget_data();
    void fitAndApplyBringTheOutputToTheTarget();
    void keepUserStages();
    void appliedStagesReachTheAmplifierThroughTheEditPath();
    void projectFileHoldsWhatWasFitted();
    void refusedPlans();
    void applyRefusedAfterTheDesignChanged();
};

void TestAutoEqWorkflow::fitAndApplyBringTheOutputToTheTarget_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("chainStages"); // the crossover's sections
    QTest::newRow("sub, room modes") << int(Channel::Sub) << "room modes, Q" << 15.0 << 250.0 << 4;
    QTest::newRow("left, full range") << int(Channel::Left) << "full range" << 20.0 << 20000.0 << 4;
    QTest::newRow("right, full range") << int(Channel::Right) << "full range" << 20.0 << 20000.0 << 4;
}

void TestAutoEqWorkflow::fitAndApplyBringTheOutputToTheTarget()
{
    QFETCH(int, channel);
    QFETCH(QString, caseName);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, chainStages);
    const Channel ch = Channel(channel);
    DesignSession session(false, false);
    QVERIFY(session.loadFile(kUnassigned).ok);
    const Measurement m = measure(session, ch, caseName);

    const Plan p = plan(session, ch, m.measured, m.eqAtImport, m.target, Options());
    QVERIFY2(p.ok, qPrintable(p.error));
    QCOMPARE(p.bank, bankOf(session, ch));
    QCOMPARE(p.freeStages.size(), 10);
    QCOMPARE(p.input.stageCount, 10);
    QCOMPARE(p.input.chainStages.size(), chainStages);
    QCOMPARE(p.input.replacedStages.size(), 10);
    const EqFitResult r = fitEq(p.input);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.from, from);
    QCOMPARE(r.to, to);
    QVERIFY(r.rmsAfterDb < 1.0);

    const Applied a = apply(session, p, r);
    QVERIFY(a.ok && !a.connectionLost);
    // Fitted stages in ascending frequency, then neutral PEQs at 0 dB.
    const ElemFilterBank *bank = bankOf(session, ch);
    for (int k = 0; k < bank->filterCount(); ++k) {
        const ElemFilter *stage = bank->filterAt(k);
        QCOMPARE(stage->type(), int(PEQ));
        if (k < r.stages.size()) {
            QCOMPARE(stage->freq(), r.stages.at(k).freq);
            QCOMPARE(stage->level(), r.stages.at(k).gain);
            QCOMPARE(stage->q(), r.stages.at(k).q);
        } else {
            QCOMPARE(stage->level(), 0.0);
        }
    }
    // The design now predicts what the fit reported.
    QVERIFY(std::abs(rmsWithDesignNow(session, ch, m, r) - r.rmsAfterDb) < 1e-6);
}

void TestAutoEqWorkflow::keepUserStages()
{
    DesignSession session(false, false);
    QVERIFY(session.loadFile(kUnassigned).ok);
    ElemFilterBank *bank = bankOf(session, Channel::Sub);
    ElemFilter *set = bank->filterAt(3);
    set->setFreq(LiveSlot, 63.0);
    set->setLevel(LiveSlot, -2.0);
    set->setQ(LiveSlot, 5.0);
    const Measurement m = measure(session, Channel::Sub, QStringLiteral("room modes, Q"));

    Options keep;
    keep.keepUserStages = true;
    keep.stages = 12; // more than there are: as many as are free
    const Plan p = plan(session, Channel::Sub, m.measured, m.eqAtImport, m.target, keep);
    QVERIFY2(p.ok, qPrintable(p.error));
    QCOMPARE(p.freeStages, (QVector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(p.input.stageCount, 9);
    QCOMPARE(p.input.keptStages.size(), 1);
    const EqFitResult r = fitEq(p.input);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(apply(session, p, r).ok);
    QCOMPARE(set->freq(), 63.0);
    QCOMPARE(set->level(), -2.0);
    QCOMPARE(set->q(), 5.0);
    QVERIFY(std::abs(rmsWithDesignNow(session, Channel::Sub, m, r) - r.rmsAfterDb) < 1e-6);

    // Without keeping, the same stage is the fit's like any other.
    Options replace;
    replace.stages = 2;
    const Plan all = plan(session, Channel::Sub, m.measured, m.eqAtImport, m.target, replace);
    QCOMPARE(all.freeStages.size(), 10);
    QCOMPARE(all.input.stageCount, 2);
    const EqFitResult two = fitEq(all.input);
    QVERIFY(two.ok && two.stages.size() <= 2);
    QVERIFY(apply(session, all, two).ok);
    QCOMPARE(set->level(), 0.0);
}

void TestAutoEqWorkflow::appliedStagesReachTheAmplifierThroughTheEditPath()
{
    auto bridge = std::make_shared<SimBridge>(QStringLiteral("Tamsu KX20 Subwoofer"), QStringLiteral("SIM00001"));
    auto backend = SimHidBackend::install(bridge);
    {
        DesignSession session(false, false);
        QVERIFY(session.loadFile(kUnassigned).ok);
        QVERIFY(session.connectToAmplifier().ok);
        QVERIFY(session.saveToAmplifier().ok);
        const Measurement m = measure(session, Channel::Sub, QStringLiteral("room modes, Q"));
        const Plan p = plan(session, Channel::Sub, m.measured, m.eqAtImport, m.target, Options());
        const EqFitResult r = fitEq(p.input);
        QVERIFY(r.ok && !r.stages.isEmpty());

        bridge->clearTranscript();
        QVERIFY(apply(session, p, r).ok);
        // Each stage the fit changed, once, with its new live frames, in bank order.
        QList<QByteArray> expected;
        const ElemFilterBank *bank = bankOf(session, Channel::Sub);
        for (int k = 0; k < r.stages.size(); ++k)
            expected += asWrites(DspEncoding::liveFrames(bank->filterAt(k)));
        QCOMPARE(simWrites(*bridge), expected);

        // Applied again, nothing changes and nothing is sent.
        bridge->clearTranscript();
        QVERIFY(apply(session, p, r).ok);
        QVERIFY(simWrites(*bridge).isEmpty());
        session.disconnect();
    }
    HidBackend::install(nullptr);
}

void TestAutoEqWorkflow::projectFileHoldsWhatWasFitted()
{
    DesignSession session(false, false);
    QVERIFY(session.loadFile(kUnassigned).ok);
    const Measurement m = measure(session, Channel::Sub, QStringLiteral("room modes and 0.5 dB"));
    const Plan p = plan(session, Channel::Sub, m.measured, m.eqAtImport, m.target, Options());
    const EqFitResult r = fitEq(p.input);
    QVERIFY(r.ok);
    QVERIFY(apply(session, p, r).ok);
    const QVector<double> before = eqNow(*session.design(), false, Channel::Sub, m.measured.freqs);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fitted.pf3"));
    QVERIFY(session.saveToDisk(path).ok);
    DesignSession reloaded(false, false);
    QVERIFY(reloaded.loadFile(path).ok);
    const ElemFilterBank *a = bankOf(session, Channel::Sub);
    const ElemFilterBank *b = bankOf(reloaded, Channel::Sub);
    for (int k = 0; k < a->filterCount(); ++k) {
        QCOMPARE(b->filterAt(k)->type(), a->filterAt(k)->type());
        QCOMPARE(b->filterAt(k)->freq(), a->filterAt(k)->freq());
        QCOMPARE(b->filterAt(k)->level(), a->filterAt(k)->level());
        QCOMPARE(b->filterAt(k)->q(), a->filterAt(k)->q());
    }
    // What was plotted is what the reloaded design plots, to the last bit.
    QCOMPARE(eqNow(*reloaded.design(), false, Channel::Sub, m.measured.freqs), before);
}

void TestAutoEqWorkflow::refusedPlans()
{
    QByteArray text = DesignLoader::readDesignText(kUnassigned).text;
    text.replace("<filterbank name=\"SUEQ\">", "<filterbank name=\"SUEQ\" types=\"FLAT BSHLF TSHLF\">");
    DesignSession session(false, false);
    QVERIFY(session.applyDesignText(text).ok);
    const Measurement m = measure(session, Channel::Sub, QStringLiteral("room modes, Q"));
    const Plan noPeq = plan(session, Channel::Sub, m.measured, m.eqAtImport, m.target, Options());
    QVERIFY(noPeq.ok);
    const EqFitResult refused = fitEq(noPeq.input);
    QVERIFY(!refused.ok);
    QVERIFY(refused.error.contains(QLatin1String("do not include PEQ")));

    // Every stage set by the user and kept: nothing is free.
    QVERIFY(session.loadFile(kUnassigned).ok);
    ElemFilterBank *bank = bankOf(session, Channel::Sub);
    for (int k = 0; k < bank->filterCount(); ++k)
        bank->filterAt(k)->setLevel(LiveSlot, -1.0);
    Options keep;
    keep.keepUserStages = true;
    const Plan full = plan(session, Channel::Sub, m.measured, m.eqAtImport, m.target, keep);
    QVERIFY(full.ok);
    QVERIFY(full.freeStages.isEmpty());
    const EqFitResult none = fitEq(full.input);
    QVERIFY(!none.ok);
    QVERIFY(none.error.contains(QLatin1String("No stage of the bank is free")));
}

void TestAutoEqWorkflow::applyRefusedAfterTheDesignChanged()
{
    DesignSession session(false, false);
    QVERIFY(session.loadFile(kUnassigned).ok);
    const Measurement m = measure(session, Channel::Sub, QStringLiteral("room modes, Q"));
    const Plan p = plan(session, Channel::Sub, m.measured, m.eqAtImport, m.target, Options());
    const EqFitResult r = fitEq(p.input);
    QVERIFY(r.ok);
    QVERIFY(session.loadFile(kUnassigned).ok); // a new design object
    const Applied a = apply(session, p, r);
    QVERIFY(!a.ok);
    QVERIFY(a.message.contains(QLatin1String("design changed")));
    for (int k = 0; k < bankOf(session, Channel::Sub)->filterCount(); ++k)
        QCOMPARE(bankOf(session, Channel::Sub)->filterAt(k)->level(), 0.0);
}

QTEST_GUILESS_MAIN(TestAutoEqWorkflow)
#include "tst_autoeq.moc"
