#include "BuiltInDesigns.h"
#include "CurveBanks.h"
#include "DesignLoader.h"
#include "ElemCrossover.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemOption.h"

#include <QtTest>

#include <memory>

// Which banks make up the EQ curves, on the built-in design and on designs
// that lack parts of it.
class TestCurveBanks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void builtInDesign();
    void developerModeAddsSelectedBoxEq();
    void selectionWithoutOptionAddsNothing();
    void missingEqBankGivesEmptyList();
    void missingCrossoverLeavesEqAlone();

private:
    static QStringList names(const QList<ElemFilterBank *> &banks);
    std::unique_ptr<ElemModel> m_design;
};

QStringList TestCurveBanks::names(const QList<ElemFilterBank *> &banks)
{
    QStringList out;
    for (ElemFilterBank *bank : banks)
        out << (bank ? bank->name() : QStringLiteral("<null>"));
    return out;
}

void TestCurveBanks::initTestCase()
{
    DesignLoader::Design loaded = DesignLoader::loadDesign(QLatin1String(BuiltInDesigns::UnassignedDesign));
    QVERIFY2(loaded.model, qPrintable(loaded.message));
    m_design = std::move(loaded.model);
}

void TestCurveBanks::builtInDesign()
{
    const ElemModel &design = *m_design;
    ElemCrossover *sxvr = CurveBanks::crossover(&design, QStringLiteral("SXVR"));
    ElemCrossover *lxvr = CurveBanks::crossover(&design, QStringLiteral("LXVR"));
    QVERIFY(sxvr && sxvr->sections());
    QVERIFY(lxvr && lxvr->sections());

    const QList<ElemFilterBank *> sub = CurveBanks::sub(design, false);
    QCOMPARE(sub.size(), 2);
    QCOMPARE(sub.at(0)->name(), QStringLiteral("SUEQ"));
    QCOMPARE(sub.at(1), sxvr->sections());

    // Both side outputs run through the one crossover "LXVR".
    const QList<ElemFilterBank *> left = CurveBanks::left(design);
    const QList<ElemFilterBank *> right = CurveBanks::right(design);
    QCOMPARE(names(left).first(), QStringLiteral("LUEQ"));
    QCOMPARE(names(right).first(), QStringLiteral("RUEQ"));
    QCOMPARE(left.size(), 2);
    QCOMPARE(right.size(), 2);
    QCOMPARE(left.at(1), lxvr->sections());
    QCOMPARE(right.at(1), lxvr->sections());
}

void TestCurveBanks::developerModeAddsSelectedBoxEq()
{
    ElemOptiongroup *group = m_design->optiongroup();
    QVERIFY(group && group->optionCount() >= 2);
    for (int selection = 0; selection < 2; ++selection) {
        group->setSelection(LiveSlot, selection);
        ElemFilterBank *box = CurveBanks::filterBank(group->optionAt(selection), QStringLiteral("SBOXEQ"));
        QVERIFY(box);
        QCOMPARE(CurveBanks::boxEqBank(*m_design), box);
        const QList<ElemFilterBank *> sub = CurveBanks::sub(*m_design, true);
        QCOMPARE(sub.size(), 3);
        QCOMPARE(sub.at(2), box);
        QCOMPARE(CurveBanks::sub(*m_design, false).size(), 2);
    }
    group->setSelection(LiveSlot, group->factorySelection());
}

void TestCurveBanks::selectionWithoutOptionAddsNothing()
{
    ElemOptiongroup *group = m_design->optiongroup();
    group->setSelection(LiveSlot, group->optionCount());
    QVERIFY(!CurveBanks::boxEqBank(*m_design));
    QCOMPARE(names(CurveBanks::sub(*m_design, true)).size(), 2);
    group->setSelection(LiveSlot, -1);
    QVERIFY(!CurveBanks::boxEqBank(*m_design));
    group->setSelection(LiveSlot, group->factorySelection());
}

void TestCurveBanks::missingEqBankGivesEmptyList()
{
    // Crossovers alone make no curve: the curve exists only with its EQ bank.
    ElemModel design;
    auto *sxvr = new ElemCrossover;
    sxvr->setName(QStringLiteral("SXVR"));
    design.addElem(sxvr);
    sxvr->rebuildSections();
    auto *lxvr = new ElemCrossover;
    lxvr->setName(QStringLiteral("LXVR"));
    design.addElem(lxvr);
    lxvr->rebuildSections();

    QVERIFY(CurveBanks::sub(design, true).isEmpty());
    QVERIFY(CurveBanks::left(design).isEmpty());
    QVERIFY(CurveBanks::right(design).isEmpty());
    QVERIFY(!CurveBanks::filterBank(nullptr, QStringLiteral("SUEQ")));
    QVERIFY(!CurveBanks::crossover(nullptr, QStringLiteral("SXVR")));
}

void TestCurveBanks::missingCrossoverLeavesEqAlone()
{
    ElemModel design;
    auto *sueq = new ElemFilterBank;
    sueq->setName(QStringLiteral("SUEQ"));
    design.addElem(sueq);
    // A name is matched exactly: "sxvr" is not the crossover "SXVR".
    auto *other = new ElemCrossover;
    other->setName(QStringLiteral("sxvr"));
    design.addElem(other);
    other->rebuildSections();

    QCOMPARE(names(CurveBanks::sub(design, false)), QStringList{QStringLiteral("SUEQ")});
}

QTEST_GUILESS_MAIN(TestCurveBanks)
#include "tst_curvebanks.moc"
