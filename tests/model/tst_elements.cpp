#include "BuiltInDesigns.h"
#include "ElemCrossover.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemLimiter.h"
#include "ElemMixer2.h"
#include "ElemModel.h"
#include "ElemMux2Way.h"
#include "ElemOption.h"
#include "ElemVolumeCtrl.h"
#include "ProjectReader.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<ElemModel> readDesign(const QByteArray &text)
{
    auto model = std::make_unique<ElemModel>();
    ProjectReader reader;
    if (!reader.read(text, model.get()))
        return nullptr;
    return model;
}

QByteArray unassignedText()
{
    QFile f(QLatin1String(BuiltInDesigns::UnassignedDesign));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

ElemFilterBank *bankNamed(ElemContainer *c, const char *name)
{
    const int i = c->filterbanks()->indexOfName(QLatin1String(name));
    return static_cast<ElemFilterBank *>(c->filterbanks()->at(i));
}

bool sameCoefficients(const Biquad &a, const Biquad &b)
{
    return a.A1() == b.A1() && a.A2() == b.A2() && a.B0() == b.B0() && a.B1() == b.B1() && a.B2() == b.B2();
}

} // namespace

class TestElements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(designs); }

    // The slot rule on a stage that already has its biquad: a factory write
    // changes nothing that is heard; saved writes saved and live; live writes
    // live only; saved and live writes redesign the biquad at once.
    void slotRule_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("factory");
        QTest::addColumn<double>("saved");
        QTest::addColumn<double>("live");
        QTest::newRow("factory") << int(FactorySlot) << 6.0 << 0.0 << 0.0;
        QTest::newRow("saved") << int(SavedSlot) << 0.0 << 6.0 << 6.0;
        QTest::newRow("live") << int(LiveSlot) << 0.0 << 0.0 << 6.0;
    }
    void slotRule()
    {
        QFETCH(int, slot);
        QFETCH(double, factory);
        QFETCH(double, saved);
        QFETCH(double, live);

        ElemFilterBank bank;
        auto *stage = new ElemFilter(&bank);
        bank.appendFilter(stage);
        for (int s : {FactorySlot, SavedSlot}) {
            stage->setType(s, PEQ);
            stage->setFreq(s, 1000.0);
            stage->setLevel(s, 0.0);
            stage->setQ(s, 2.0);
        }
        stage->buildBiquad();

        stage->setLevel(slot, 6.0);
        QCOMPARE(stage->level(), live);
        QCOMPARE(stage->biquad()->gain(), live);
        QVERIFY(sameCoefficients(*stage->biquad(), Biquad(PEQ, 1000.0, live, 2.0)));

        // The other two slots show through the restore operations.
        stage->restoreSaved();
        QCOMPARE(stage->level(), saved);
        stage->restoreFactory();
        QCOMPARE(stage->level(), factory);
    }

    void stageBeforeBiquadIsNotDesigned()
    {
        ElemFilter stage;
        stage.setLevel(LiveSlot, 3.0);
        QVERIFY(!stage.biquad());
        stage.buildBiquad();
        QCOMPARE(stage.biquad()->gain(), 3.0);
    }

    void restoreFactoryRedesignsStage()
    {
        ElemFilterBank bank;
        auto *stage = new ElemFilter(&bank);
        bank.appendFilter(stage);
        stage->setType(FactorySlot, PEQ);
        stage->setFreq(FactorySlot, 56.0);
        stage->setLevel(FactorySlot, -7.0);
        stage->setQ(FactorySlot, 3.1);
        stage->setType(SavedSlot, HPF2);
        stage->setFreq(SavedSlot, 30.0);
        stage->setLevel(SavedSlot, -2.7);
        stage->setQ(SavedSlot, 1.4);
        stage->buildBiquad();

        stage->restoreFactory();
        const Biquad *b = stage->biquad();
        QCOMPARE(b->type(), int(PEQ));
        QCOMPARE(b->freq(), 56.0);
        QCOMPARE(b->gain(), -7.0);
        QCOMPARE(b->q(), 3.1);
        QVERIFY(sameCoefficients(*b, Biquad(PEQ, 56.0, -7.0, 3.1)));
    }

    void stageCopiesBankLimitsAtConstruction()
    {
        ElemFilterBank bank;
        bank.limits().allowedTypes = {FLAT, LPF2};
        bank.limits().fmin = 10.0;
        ElemFilter first(&bank);
        bank.limits().fmin = 30.0;
        QCOMPARE(first.allowedTypes(), QVector<int>({FLAT, LPF2}));
        QCOMPARE(first.fmin(), 10.0);
        QVERIFY(!first.limits().fminGiven);
    }

    void muxChannelZeroIsStoredAsTwo_data()
    {
        QTest::addColumn<int>("slot");
        QTest::newRow("factory") << int(FactorySlot);
        QTest::newRow("saved") << int(SavedSlot);
        QTest::newRow("live") << int(LiveSlot);
    }
    void muxChannelZeroIsStoredAsTwo()
    {
        QFETCH(int, slot);
        ElemMux2Way mux;
        mux.setChannel(slot, 0);
        QCOMPARE(mux.valueSlots().at(slot), 2);
        mux.setChannel(slot, 1);
        QCOMPARE(mux.valueSlots().at(slot), 1);
    }

    void crossoverSections_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("hpf");
        QTest::addColumn<QVector<int>>("types");
        QTest::addColumn<QVector<double>>("qs");
        const double r = 0.7071;
        QTest::newRow("FLAT") << int(ALIGN_FLAT) << false << QVector<int>{FLAT, FLAT, FLAT, FLAT}
                              << QVector<double>{r, r, r, r};
        QTest::newRow("BUT6 high-pass") << int(ALIGN_BUT6) << true << QVector<int>{HPF1, FLAT, FLAT, FLAT}
                                        << QVector<double>{r, r, r, r};
        QTest::newRow("LR24 low-pass") << int(ALIGN_LR24) << false << QVector<int>{LPF2, LPF2, FLAT, FLAT}
                                       << QVector<double>{r, r, r, r};
        QTest::newRow("BUT48 high-pass") << int(ALIGN_BUT48) << true << QVector<int>{HPF2, HPF2, HPF2, HPF2}
                                         << QVector<double>{0.5098, 0.6013, 0.9, 2.5628};
        QTest::newRow("LR48 low-pass") << int(ALIGN_LR48) << false << QVector<int>{LPF2, LPF2, LPF2, LPF2}
                                       << QVector<double>{0.5412, 1.3065, 0.5412, 1.3065};
        QTest::newRow("code out of table")
            << 9 << false << QVector<int>{FLAT, FLAT, FLAT, FLAT} << QVector<double>{r, r, r, r};
    }
    void crossoverSections()
    {
        QFETCH(int, alignment);
        QFETCH(bool, hpf);
        QFETCH(QVector<int>, types);
        QFETCH(QVector<double>, qs);

        ElemCrossover xover;
        xover.setI2cAddr(0xFE); // sub-addresses wrap as bytes
        xover.setDspAddr(0x001C);
        xover.setIsHPF(SavedSlot, hpf);
        xover.setFreq(SavedSlot, 80);
        xover.setAlignment(SavedSlot, alignment);
        QVERIFY(!xover.sections());
        xover.rebuildSections();

        ElemFilterBank *bank = xover.sections();
        QVERIFY(bank);
        QCOMPARE(bank->filterCount(), 4);
        QCOMPARE(bank->dspAddr(), uint16_t(0x001C));
        const uint8_t subs[4] = {0xFE, 0xFF, 0x00, 0x01};
        for (int i = 0; i < 4; ++i) {
            const ElemFilter *s = bank->filterAt(i);
            QCOMPARE(s->i2cAddr(), subs[i]);
            QCOMPARE(s->type(), types[i]);
            QCOMPARE(s->freq(), 80.0);
            QCOMPARE(s->level(), 0.0);
            QCOMPARE(s->q(), qs[i]);
            QVERIFY(s->biquad());
            QCOMPARE(s->biquad()->type(), types[i]);
        }
    }

    void crossoverRebuildsOnSavedAndLiveWritesOnly()
    {
        ElemCrossover xover;
        xover.setAlignment(FactorySlot, ALIGN_LR24);
        xover.setAlignment(SavedSlot, ALIGN_LR24);
        xover.setFreq(SavedSlot, 80);
        xover.rebuildSections();
        ElemFilterBank *bank = xover.sections();

        xover.setFreq(FactorySlot, 200);
        QCOMPARE(bank->filterAt(0)->freq(), 80.0);
        xover.setFreq(LiveSlot, 120);
        QCOMPARE(xover.sections(), bank); // the bank is kept, its stages renewed
        QCOMPARE(bank->filterAt(0)->freq(), 120.0);
        xover.setIsHPF(LiveSlot, true);
        QCOMPARE(bank->filterAt(1)->type(), int(HPF2));

        xover.restoreFactory();
        QCOMPARE(bank->filterAt(0)->freq(), 200.0);
        QCOMPARE(bank->filterAt(0)->type(), int(LPF2));
    }

    void volumeWholeDb_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("whole");
        QTest::newRow("-9.5 truncates toward zero") << -9.5 << -9;
        QTest::newRow("+3.9") << 3.9 << 3;
        QTest::newRow("huge saturates") << 1e300 << std::numeric_limits<int32_t>::max();
        QTest::newRow("huge negative saturates") << -1e300 << std::numeric_limits<int32_t>::min();
    }
    void volumeWholeDb()
    {
        QFETCH(double, level);
        QFETCH(int, whole);
        ElemVolumeCtrl vol;
        vol.setLevel(LiveSlot, level);
        QCOMPARE(vol.levelWholeDb(), whole);
    }

    void indexOfName()
    {
        ElemGroup group;
        QCOMPARE(group.indexOfName(QStringLiteral("SXVR")), -1);
        QCOMPARE(group.find(QStringLiteral("SXVR")), nullptr);
        for (const char *n : {"M1", "SSUM", "M1"}) {
            auto *m = new ElemMixer2;
            m->setName(QLatin1String(n));
            group.append(m);
        }
        QCOMPARE(group.indexOfName(QStringLiteral("M1")), 0);
        QCOMPARE(group.indexOfName(QStringLiteral("SSUM")), 1);
        QCOMPARE(group.indexOfName(QStringLiteral("ssum")), -1);
        QCOMPARE(group.indexOfName(QString()), -1);

        // find: the first member of that name, as the asked class or not at all.
        QCOMPARE(group.find<ElemMixer2>(QStringLiteral("M1")), group.at(0));
        QCOMPARE(group.find<const ElemBlock>(QStringLiteral("SSUM")), group.at(1));
        QCOMPARE(group.find(QStringLiteral("SSUM")), group.at(1));
        QCOMPARE(group.find<ElemCrossover>(QStringLiteral("M1")), nullptr);
        QCOMPARE(group.find<ElemMixer2>(QStringLiteral("ssum")), nullptr);

        ElemGroup options; // a group of any other kind never matches
        options.append(new ElemOption);
        QCOMPARE(options.indexOfName(QString()), -1);
        QCOMPARE(options.find(QString()), nullptr);
    }

    void transferCurve_data()
    {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QVector<double>>("expected");
        // Inputs: -30, -6, 0, 12 dB.
        QTest::newRow("ratio 1 is identity") << -6.0 << 1.0 << QVector<double>{-30, -6, 0, 12};
        QTest::newRow("2:1 above -6 dB") << -6.0 << 2.0 << QVector<double>{-30, -6, -3, 3};
        QTest::newRow("30:1 above -3 dB") << -3.0 << 30.0 << QVector<double>{-30, -6, -2.9, -2.5};
    }
    void transferCurve()
    {
        QFETCH(double, threshold);
        QFETCH(double, ratio);
        QFETCH(QVector<double>, expected);
        ElemLimiter lim;
        lim.setThreshold(LiveSlot, threshold);
        lim.setRatio(LiveSlot, ratio);
        const double in[4] = {-30, -6, 0, 12};
        double out[5] = {0, 0, 0, 0, 4242.0}; // the last is a sentinel
        lim.transferCurve(in, out, 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(qAbs(out[i] - expected[i]) < 1e-12, qPrintable(QString::number(out[i])));
        QCOMPARE(out[4], 4242.0);
    }

    void freshModelHasOneSystemAndOptiongroup()
    {
        auto model = readDesign("<project><mixer2 name=\"M1\"/></project>");
        QVERIFY(model);
        QVERIFY(model->system());
        QVERIFY(model->optiongroup());
        QCOMPARE(model->optiongroup()->optionCount(), 0);
        QVERIFY(!model->optiongroup()->selectedOption());
        QCOMPARE(model->system()->model(), QStringLiteral("Unassigned"));
        QVERIFY(model->toXml().contains(QLatin1String("<system>")));
        QVERIFY(model->toXml().contains(QLatin1String("<optiongroup>")));
    }

    void selectedOptionOnlyWithinRange_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2 of two options") << 2 << -1;
        QTest::newRow("negative") << -1 << -1;
    }
    void selectedOptionOnlyWithinRange()
    {
        QFETCH(int, selection);
        QFETCH(int, expectedIndex);
        auto model = readDesign(unassignedText());
        QVERIFY(model);
        ElemOptiongroup *og = model->optiongroup();
        QCOMPARE(og->optionCount(), 2);
        og->setSelection(LiveSlot, selection);
        QCOMPARE(og->selectedOption(), og->optionAt(expectedIndex));
    }

    void restoreAllSavedAfterCommitAllChangesNothing()
    {
        auto model = readDesign(unassignedText());
        QVERIFY(model);
        ElemFilter *stage = bankNamed(model.get(), "SUEQ")->filterAt(2);
        stage->setLevel(LiveSlot, 4.5);
        model->optiongroup()->setSelection(LiveSlot, 1);
        model->system()->setDaisyChainLength(LiveSlot, 3);
        const QString before = model->toXml();

        model->commitAll();
        model->restoreAllSaved();
        QCOMPARE(model->toXml(), before);
        QCOMPARE(stage->biquad()->gain(), 4.5);
    }

    void restoreAllSavedUndoesLiveEdits()
    {
        const QByteArray text = unassignedText();
        auto model = readDesign(text);
        QVERIFY(model);
        const QString original = model->toXml();
        auto *lxvr = static_cast<ElemCrossover *>(model->crossovers()->at(1));
        lxvr->setFreq(LiveSlot, 120);
        bankNamed(model->optiongroup()->optionAt(1), "SBOXEQ")->filterAt(0)->setFreq(LiveSlot, 77.0);
        model->optiongroup()->setSelection(LiveSlot, 1);
        model->system()->setObeyVolumePot(LiveSlot, false);
        QVERIFY(model->toXml() != original);

        model->restoreAllSaved();
        QCOMPARE(model->toXml(), original);
        QCOMPARE(lxvr->sections()->filterAt(0)->freq(), 80.0);
    }

    // Factory values differ from saved ones only in a design that was edited
    // and committed; restoreAllFactory returns every element, the selection
    // and the options' elements to the factory values.
    void restoreAllFactory()
    {
        auto model = readDesign(unassignedText());
        QVERIFY(model);
        const QString factoryText = model->toXml();
        auto *svol = static_cast<ElemVolumeCtrl *>(model->volumectrls()->at(1));
        svol->setLevel(LiveSlot, -3.0);
        model->optiongroup()->setSelection(LiveSlot, 1);
        ElemFilter *box = bankNamed(model->optiongroup()->optionAt(0), "SBOXEQ")->filterAt(1);
        box->setLevel(LiveSlot, 2.0);
        model->system()->setAutoTimeoutSeconds(LiveSlot, 60);
        model->commitAll();

        model->restoreAllFactory();
        QCOMPARE(model->toXml(), factoryText);
        QCOMPARE(model->optiongroup()->selection(), 0);
        QCOMPARE(box->biquad()->gain(), -7.0);
        // The saved values stay those that were committed.
        model->restoreAllSaved();
        QCOMPARE(svol->level(), -3.0);
        QCOMPARE(model->optiongroup()->selection(), 1);
    }
};

QTEST_GUILESS_MAIN(TestElements)
#include "tst_elements.moc"
