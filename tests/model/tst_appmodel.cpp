#include "AppModel.h"
#include "BuiltInDesigns.h"
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemOption.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

// Items are named by paths resolved against the current design, so that the
// case tables can be written before the design is loaded:
//   "none"                       an invalid index
//   "model"                      the design (top level, row 0)
//   "group:R"                    row R of the design's children
//   "system", "optiongroup"      rows 10 and 11
//   "elem:R:NAME"                member NAME of group row R of the design
//   "stage:BANK:N"               stage N of filter bank BANK of the design
//   "option:K"                   option K of the option group
//   "ogroup:K:R"                 row R of option K's children
//   "oelem:K:R:NAME"             member NAME of group row R of option K
//   "ostage:K:BANK:N"            stage N of bank BANK of option K
// The column is given separately and applies to the last step only.

namespace {

const int TypeCode = AppModel::TypeCodeRole;
const int CellText = AppModel::CellTextRole;

} // namespace

class TestAppModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ElemModel> m_design;
    std::unique_ptr<AppModel> m_model;

    QModelIndex top(int column = 0) const { return m_model->index(0, column); }

    QModelIndex member(const QModelIndex &groupIndex, const QString &name, int column) const
    {
        const auto *g = static_cast<const ElemGroup *>(m_model->elemAt(groupIndex));
        if (!g)
            return QModelIndex();
        return m_model->index(g->indexOfName(name), column, groupIndex);
    }

    QModelIndex resolve(const QString &path, int column) const
    {
        const QStringList p = path.split(QLatin1Char(':'));
        const QString &what = p.at(0);
        if (what == QLatin1String("none"))
            return QModelIndex();
        if (what == QLatin1String("model"))
            return top(column);
        if (what == QLatin1String("group"))
            return m_model->index(p.at(1).toInt(), column, top());
        if (what == QLatin1String("system"))
            return m_model->index(AppModel::SystemRow, column, top());
        if (what == QLatin1String("optiongroup"))
            return m_model->index(AppModel::OptiongroupRow, column, top());
        if (what == QLatin1String("elem"))
            return member(m_model->index(p.at(1).toInt(), 0, top()), p.at(2), column);
        if (what == QLatin1String("stage")) {
            const QModelIndex bank = member(m_model->index(AppModel::FilterBankRow, 0, top()), p.at(1), 0);
            return m_model->index(p.at(2).toInt(), column, bank);
        }
        const QModelIndex og = m_model->index(AppModel::OptiongroupRow, 0, top());
        if (what == QLatin1String("option"))
            return m_model->index(p.at(1).toInt(), column, og);
        const QModelIndex option = m_model->index(p.at(1).toInt(), 0, og);
        if (what == QLatin1String("ogroup"))
            return m_model->index(p.at(2).toInt(), column, option);
        if (what == QLatin1String("oelem"))
            return member(m_model->index(p.at(2).toInt(), 0, option), p.at(3), column);
        if (what == QLatin1String("ostage")) {
            const QModelIndex bank = member(m_model->index(AppModel::FilterBankRow, 0, option), p.at(2), 0);
            return m_model->index(p.at(3).toInt(), column, bank);
        }
        qFatal("unknown path %s", qPrintable(path));
        return QModelIndex();
    }

    ElemFilter *sueqStage(int n) const
    {
        return m_design->filterbanks()->find<ElemFilterBank>(QStringLiteral("SUEQ"))->filterAt(n);
    }

    template <typename T>
    T *named(ElemGroup *g, const char *name) const
    {
        return g->find<T>(QLatin1String(name));
    }

private slots:
    void initTestCase() { initDesignResources(); }

    // The built-in "Unassigned" design, with a few values set so that every
    // kind of cell has a case: SUEQ stages 0..6 are PEQ (as built in), FLAT,
    // INVERT, LPF1, LPF2, code 12 and MUTE; a multiplier is added (the
    // built-in designs have none).
    void init()
    {
        DesignLoader::Design d = DesignLoader::loadDesign(QLatin1String(BuiltInDesigns::UnassignedDesign));
        QVERIFY2(d.model, qPrintable(d.message));
        m_design = std::move(d.model);

        sueqStage(1)->setType(SavedSlot, FLAT);
        sueqStage(2)->setType(SavedSlot, INVERT);
        sueqStage(3)->setType(SavedSlot, LPF1);
        sueqStage(3)->setFreq(SavedSlot, 123.4);
        sueqStage(4)->setType(SavedSlot, LPF2);
        sueqStage(4)->setQ(SavedSlot, 0.707);
        sueqStage(5)->setType(SavedSlot, BPASS);
        sueqStage(6)->setType(SavedSlot, MUTE);
        named<ElemVolumeCtrl>(m_design->volumectrls(), "SVOL")->setLevel(SavedSlot, -3.7);
        named<ElemVolumeCtrl>(m_design->volumectrls(), "LVOL")->setLevel(SavedSlot, 2.9);
        named<ElemPolaritySwitch>(m_design->polarityswitches(), "LPOL")->setPolarity(SavedSlot, false);
        named<ElemMuteCtrl>(m_design->mutectrls(), "LMUTE")->setMuted(SavedSlot, true);
        auto *mult = new ElemMultiplier;
        mult->setName(QStringLiteral("MULT"));
        mult->setI2cAddr(0x0b);
        mult->setMultiplier(SavedSlot, 1.25);
        QVERIFY(m_design->addElem(mult));

        m_model = std::make_unique<AppModel>();
        new QAbstractItemModelTester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_model.get());
        m_model->setRoot(m_design.get());
    }

    void cleanup()
    {
        m_model.reset();
        m_design.reset();
    }

    // --- the tree -------------------------------------------------------------

    void noRootMeansNoIndex()
    {
        AppModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());
        QVERIFY(!model.parent(QModelIndex()).isValid());
        QCOMPARE(model.data(QModelIndex()).toString(), QStringLiteral("invalid"));
        QVERIFY(!model.setData(QModelIndex(), 1));
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        QCOMPARE(model.indexOfElem(m_design.get()), QModelIndex());
    }

    void children_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");

        QTest::newRow("model") << "model" << 12 << 4;
        QTest::newRow("mixer2 group") << "group:0" << 3 << 4;
        QTest::newRow("crossover group") << "group:1" << 2 << 5;
        QTest::newRow("filterbank group at row 4") << "group:4" << 5 << 1;
        QTest::newRow("delay group at row 5") << "group:5" << 7 << 3;
        QTest::newRow("multiplier group") << "group:7" << 1 << 3;
        QTest::newRow("empty limiter group") << "group:8" << 0 << 0;
        QTest::newRow("mutectrl group") << "group:9" << 5 << 3;
        QTest::newRow("filter bank") << "elem:4:SUEQ" << 10 << 7;
        QTest::newRow("stage") << "stage:SUEQ:0" << 0 << 0;
        QTest::newRow("system") << "system" << 0 << 4;
        QTest::newRow("optiongroup") << "optiongroup" << 2 << 1;
        QTest::newRow("option") << "option:1" << 10 << 1;
        QTest::newRow("option's limiter group") << "ogroup:0:8" << 3 << 8;
        QTest::newRow("option's filterbank group") << "ogroup:1:4" << 4 << 1;
        QTest::newRow("option's bank") << "oelem:0:4:POSTLIMFLT" << 2 << 7;
        QTest::newRow("limiter in option") << "oelem:0:8:SLIML" << 0 << 0;
    }
    void children()
    {
        QFETCH(QString, path);
        QFETCH(int, rows);
        QFETCH(int, columns);
        const QModelIndex parent = resolve(path, 0);
        QVERIFY(parent.isValid());
        QCOMPARE(m_model->rowCount(parent), rows);
        QCOMPARE(m_model->columnCount(parent), columns);
        QVERIFY(!m_model->index(rows, 0, parent).isValid());
        QVERIFY(!m_model->index(0, columns, parent).isValid());
        QVERIFY(!m_model->index(-1, 0, parent).isValid());
        QVERIFY(!m_model->index(0, -1, parent).isValid());
    }

    // The design's children in the order of the project file (filterbank
    // before delay), then the system and the option group.
    void topRowOrder()
    {
        const Elem *expected[12] = {
            m_design->mixer2s(),     m_design->crossovers(), m_design->mux2ways(),         m_design->volumectrls(),
            m_design->filterbanks(), m_design->delays(),     m_design->polarityswitches(), m_design->multipliers(),
            m_design->limiters(),    m_design->mutectrls(),  m_design->system(),           m_design->optiongroup(),
        };
        for (int r = 0; r < 12; ++r) {
            const QModelIndex i = m_model->index(r, 0, top());
            QCOMPARE(m_model->elemAt(i), expected[r]);
            QCOMPARE(m_model->parent(i), top());
        }
        ElemOption *option = m_design->optiongroup()->optionAt(1);
        const QModelIndex optionIndex = resolve(QStringLiteral("option:1"), 0);
        QCOMPARE(m_model->elemAt(optionIndex), option);
        QCOMPARE(m_model->elemAt(m_model->index(4, 0, optionIndex)), option->filterbanks());
        QCOMPARE(m_model->elemAt(m_model->index(8, 0, optionIndex)), option->limiters());
    }

    void columnsOutsideTheTable()
    {
        // The top level and the system answer in any column; the groups
        // only within the design's four.
        QVERIFY(m_model->index(0, 9).isValid());
        QVERIFY(!m_model->index(1, 0).isValid());
        QVERIFY(m_model->index(AppModel::SystemRow, AppModel::DaisyChainPackedColumn, top()).isValid());
        QVERIFY(m_model->index(AppModel::SystemRow, 20, top()).isValid());
        QVERIFY(!m_model->index(AppModel::FilterBankRow, 4, top()).isValid());
        QVERIFY(!m_model->index(12, 0, top()).isValid());
        // Members answer within their own field count.
        QVERIFY(resolve(QStringLiteral("elem:1:SXVR"), 4).isValid());
        QVERIFY(!resolve(QStringLiteral("elem:1:SXVR"), 5).isValid());
        QVERIFY(resolve(QStringLiteral("oelem:0:8:SLIML"), 7).isValid());
        QVERIFY(!resolve(QStringLiteral("oelem:0:8:SLIML"), 8).isValid());
        QVERIFY(!resolve(QStringLiteral("stage:SUEQ:0"), 7).isValid());
        QVERIFY(!resolve(QStringLiteral("option:0"), 1).isValid());
        QVERIFY(!resolve(QStringLiteral("stage:SUEQ:10"), 0).isValid());
        // Only column 0 has children.
        QCOMPARE(m_model->rowCount(top(1)), 0);
        QVERIFY(!m_model->index(0, 0, top(1)).isValid());
    }

    void parentsAreColumnZero()
    {
        const QModelIndex stage = resolve(QStringLiteral("ostage:1:SBOXEQ:3"), 5);
        const QModelIndex bank = m_model->parent(stage);
        QCOMPARE(bank.column(), 0);
        QCOMPARE(bank.row(),
                 m_design->optiongroup()->optionAt(1)->filterbanks()->indexOfName(QStringLiteral("SBOXEQ")));
        const QModelIndex group = m_model->parent(bank);
        QCOMPARE(group.row(), int(AppModel::FilterBankRow));
        const QModelIndex option = m_model->parent(group);
        QCOMPARE(option.row(), 1);
        const QModelIndex og = m_model->parent(option);
        QCOMPARE(og.row(), int(AppModel::OptiongroupRow));
        QCOMPARE(m_model->parent(og), top());
        QVERIFY(!m_model->parent(top()).isValid());
        QVERIFY(!m_model->parent(top(3)).isValid());
    }

    void indexOfElemFindsItems()
    {
        auto *bank = m_design->optiongroup()->optionAt(1)->filterbanks()->find<ElemFilterBank>(
            QStringLiteral("POSTLIMFLT"));
        ElemFilter *stage = bank->filterAt(1);
        QVERIFY(stage);
        const QModelIndex i = m_model->indexOfElem(stage, AppModel::QColumn);
        QCOMPARE(m_model->elemAt(i), stage);
        QCOMPARE(i.row(), 1);
        QCOMPARE(i.column(), int(AppModel::QColumn));
        QCOMPARE(m_model->indexOfElem(m_design->system(), AppModel::DaisyChainPackedColumn).row(),
                 int(AppModel::SystemRow));
        QVERIFY(!m_model->indexOfElem(stage, 7).isValid());
        // An element of another design is not in the tree.
        ElemModel other;
        QVERIFY(!m_model->indexOfElem(other.system()).isValid());
        ElemFilterBank loose;
        QVERIFY(!m_model->indexOfElem(&loose).isValid());
    }

    // After a reset to another design, nothing of the old one is reachable.
    void setRootResets()
    {
        QPersistentModelIndex stage = resolve(QStringLiteral("stage:SUEQ:0"), 3);
        QVERIFY(stage.isValid());
        QSignalSpy aboutToReset(m_model.get(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);

        ElemModel empty;
        m_model->setRoot(&empty);
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(reset.count(), 1);
        QVERIFY(!stage.isValid());
        QCOMPARE(m_model->root(), &empty);
        // A fresh design: empty groups, no options.
        QCOMPARE(m_model->rowCount(m_model->index(AppModel::FilterBankRow, 0, top())), 0);
        QCOMPARE(m_model->rowCount(m_model->index(AppModel::OptiongroupRow, 0, top())), 0);
        QVERIFY(!m_model->index(0, 0, m_model->index(AppModel::OptiongroupRow, 0, top())).isValid());

        m_model->setRoot(nullptr);
        QCOMPARE(reset.count(), 2);
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY(!top().isValid());
    }

    // An index of another model over the same design is not ours to read.
    void foreignIndexIsInvalid()
    {
        AppModel other;
        other.setRoot(m_design.get());
        const QModelIndex foreign = other.index(0, 0);
        QVERIFY(foreign.isValid());
        QCOMPARE(m_model->elemAt(foreign), nullptr);
        QCOMPARE(m_model->data(foreign).toString(), QStringLiteral("invalid"));
        QVERIFY(!m_model->setData(foreign, 1));
        QVERIFY(!m_model->parent(foreign).isValid());
    }

    // --- data -----------------------------------------------------------------

    void data_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        const int D = Qt::DisplayRole;
        const QVariant none;
        auto text = [](const char *s) { return QVariant(QString::fromLatin1(s)); };

        QTest::newRow("invalid index") << "none" << 0 << D << text("invalid");
        QTest::newRow("invalid index, tool-tip role") << "none" << 0 << int(Qt::ToolTipRole) << none;
        QTest::newRow("tool-tip role") << "elem:0:M1" << 0 << int(Qt::ToolTipRole) << none;
        QTest::newRow("decoration role") << "stage:SUEQ:0" << 2 << int(Qt::DecorationRole) << none;
        QTest::newRow("model") << "model" << 0 << D << none;
        QTest::newRow("group") << "group:4" << 0 << D << none;
        QTest::newRow("option") << "option:0" << 0 << D << none;

        QTest::newRow("mixer name") << "elem:0:M1" << 0 << D << text("M1");
        QTest::newRow("mixer hex") << "elem:0:M1" << 1 << D << text("21");
        QTest::newRow("hex is lower case") << "elem:0:SLIMSUM" << 1 << D << text("6f");
        QTest::newRow("hex without leading zero") << "elem:7:MULT" << 1 << D << text("b");
        QTest::newRow("mixer scalar1") << "elem:0:M1" << 2 << D << text("-0.50");
        QTest::newRow("mixer scalar2, edit role") << "elem:0:M1" << 3 << int(Qt::EditRole) << text("0.50");

        QTest::newRow("crossover isHPF false") << "elem:1:SXVR" << 2 << D << QVariant(false);
        QTest::newRow("crossover isHPF true") << "elem:1:LXVR" << 2 << D << QVariant(true);
        QTest::newRow("crossover freq") << "elem:1:SXVR" << 3 << D << text("80");
        QTest::newRow("crossover alignment LR24") << "elem:1:LXVR" << 4 << D << text("5");
        QTest::newRow("mux channel") << "elem:2:SLIMBP" << 2 << D << text("2");
        QTest::newRow("mux hex") << "elem:2:SXVRBP" << 1 << D << text("2f");
        QTest::newRow("volume -3.7 dB shows -3") << "elem:3:SVOL" << 2 << D << text("-3");
        QTest::newRow("volume 2.9 dB shows 2") << "elem:3:LVOL" << 2 << D << text("2");
        QTest::newRow("bank name") << "elem:4:SUEQ" << 0 << D << text("SUEQ");

        QTest::newRow("stage name is empty text") << "stage:SUEQ:0" << 0 << D << text("");
        QTest::newRow("stage hex") << "stage:SUEQ:0" << 1 << D << text("40");
        QTest::newRow("PEQ type") << "stage:SUEQ:0" << 2 << D << text("PEQ");
        QTest::newRow("PEQ type, type code role") << "stage:SUEQ:0" << 2 << TypeCode << QVariant(int(PEQ));
        QTest::newRow("PEQ type, cell text role") << "stage:SUEQ:0" << 2 << CellText << text("PEQ");
        QTest::newRow("PEQ freq") << "stage:SUEQ:0" << 3 << D << text("50");
        QTest::newRow("PEQ freq, cell text role") << "stage:SUEQ:0" << 3 << CellText << text("50");
        QTest::newRow("PEQ level") << "stage:SUEQ:0" << 4 << D << text("0.0");
        QTest::newRow("PEQ q") << "stage:SUEQ:0" << 5 << D << text("10.00");
        QTest::newRow("PEQ bandwidth") << "stage:SUEQ:0" << 6 << D << text("0.14");
        QTest::newRow("PEQ q, type code role") << "stage:SUEQ:0" << 5 << TypeCode << text("10.00");
        QTest::newRow("FLAT type") << "stage:SUEQ:1" << 2 << D << text("FLAT");
        for (int c = 3; c <= 6; ++c)
            QTest::addRow("FLAT column %d empty", c) << "stage:SUEQ:1" << c << D << text("");
        QTest::newRow("INVERT freq empty") << "stage:SUEQ:2" << 3 << D << text("");
        QTest::newRow("INVERT level empty") << "stage:SUEQ:2" << 4 << D << text("");
        QTest::newRow("LPF1 freq rounds") << "stage:SUEQ:3" << 3 << D << text("123");
        QTest::newRow("LPF1 has no q") << "stage:SUEQ:3" << 5 << D << text("");
        QTest::newRow("LPF1 has no bandwidth") << "stage:SUEQ:3" << 6 << D << text("");
        QTest::newRow("LPF2 q") << "stage:SUEQ:4" << 5 << D << text("0.71");
        QTest::newRow("code 12 shows as number") << "stage:SUEQ:5" << 2 << D << text("12");
        QTest::newRow("code 12, type code role") << "stage:SUEQ:5" << 2 << TypeCode << QVariant(12);
        QTest::newRow("MUTE keeps freq") << "stage:SUEQ:6" << 3 << D << text("50");
        QTest::newRow("MUTE has no q") << "stage:SUEQ:6" << 5 << D << text("");
        QTest::newRow("HPF2 in option 0") << "ostage:0:SBOXEQ:0" << 2 << D << text("HPF2");

        QTest::newRow("delay samples") << "elem:5:SUD" << 2 << D << text("1");
        QTest::newRow("delay hex") << "elem:5:SUD" << 1 << D << text("c8");
        QTest::newRow("polarity normal") << "elem:6:SPOL" << 2 << D << text("1");
        QTest::newRow("polarity inverted") << "elem:6:LPOL" << 2 << D << text("0");
        QTest::newRow("multiplier") << "elem:7:MULT" << 2 << D << text("1.250");
        QTest::newRow("limiter enable") << "oelem:0:8:SLIML" << 2 << D << text("1");
        QTest::newRow("limiter threshold") << "oelem:0:8:SLIML" << 3 << D << text("-6");
        QTest::newRow("limiter ratio") << "oelem:0:8:HRDLIM" << 4 << D << text("30.00");
        QTest::newRow("limiter attack") << "oelem:0:8:SLIML" << 5 << D << text("1.0000");
        QTest::newRow("limiter decay") << "oelem:0:8:SLIML" << 6 << D << text("20.0000");
        QTest::newRow("limiter est") << "oelem:0:8:SLIML" << 7 << D << text("1.0000");
        QTest::newRow("limiter name") << "oelem:1:8:SLIMH" << 0 << D << text("SLIMH");
        QTest::newRow("not muted") << "elem:9:SMUTE" << 2 << D << text("0");
        QTest::newRow("muted") << "elem:9:LMUTE" << 2 << D << text("1");
        QTest::newRow("mute beyond") << "elem:9:LMUTE" << 2 << int(Qt::CheckStateRole) << none;

        QTest::newRow("obey volume pot") << "system" << 0 << D << QVariant(true);
        QTest::newRow("timeout seconds") << "system" << 1 << D << QVariant(1800);
        QTest::newRow("daisy position") << "system" << 2 << D << QVariant(1);
        QTest::newRow("daisy length, edit role") << "system" << 3 << int(Qt::EditRole) << QVariant(1);
        QTest::newRow("system packed column reads nothing") << "system" << 4 << D << none;
        QTest::newRow("selection") << "optiongroup" << 0 << D << QVariant(0);
    }
    void data()
    {
        QFETCH(QString, path);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        const QModelIndex index = resolve(path, column);
        QCOMPARE(index.isValid(), path != QLatin1String("none"));
        const QVariant actual = m_model->data(index, role);
        QCOMPARE(actual.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(actual.userType(), expected.userType());
            QCOMPARE(actual, expected);
        }
    }

    // --- flags ----------------------------------------------------------------

    void flags_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("editable");

        QTest::newRow("PEQ type") << "stage:SUEQ:0" << 2 << true;
        for (int c = 3; c <= 6; ++c)
            QTest::addRow("PEQ column %d", c) << "stage:SUEQ:0" << c << true;
        QTest::newRow("FLAT type") << "stage:SUEQ:1" << 2 << true;
        for (int c = 3; c <= 6; ++c)
            QTest::addRow("FLAT column %d", c) << "stage:SUEQ:1" << c << false;
        QTest::newRow("INVERT freq") << "stage:SUEQ:2" << 3 << false;
        QTest::newRow("INVERT level") << "stage:SUEQ:2" << 4 << false;
        QTest::newRow("INVERT q") << "stage:SUEQ:2" << 5 << false;
        QTest::newRow("LPF1 freq") << "stage:SUEQ:3" << 3 << true;
        QTest::newRow("LPF1 q") << "stage:SUEQ:3" << 5 << false;
        QTest::newRow("LPF1 bandwidth") << "stage:SUEQ:3" << 6 << false;
        QTest::newRow("LPF2 q") << "stage:SUEQ:4" << 5 << true;
        QTest::newRow("LPF2 bandwidth") << "stage:SUEQ:4" << 6 << true;
        QTest::newRow("HPF2 q") << "ostage:0:SBOXEQ:0" << 5 << true;
        QTest::newRow("code 12 q") << "stage:SUEQ:5" << 5 << false;
        QTest::newRow("code 12 freq") << "stage:SUEQ:5" << 3 << true;
        QTest::newRow("MUTE level") << "stage:SUEQ:6" << 4 << true;
        QTest::newRow("stage name") << "stage:SUEQ:0" << 0 << true;
        QTest::newRow("model") << "model" << 0 << true;
        QTest::newRow("group") << "group:4" << 0 << true;
        QTest::newRow("limiter") << "oelem:0:8:SLIML" << 7 << true;
        QTest::newRow("system timeout") << "system" << 1 << true;
        QTest::newRow("invalid") << "none" << 0 << false;
    }
    void flags()
    {
        QFETCH(QString, path);
        QFETCH(int, column);
        QFETCH(bool, editable);
        const Qt::ItemFlags expected = editable ? Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled
                                                : Qt::ItemFlags();
        QCOMPARE(m_model->flags(resolve(path, column)), expected);
    }

    // --- setData --------------------------------------------------------------

    // Every write is announced by the one element signal, whatever the kind;
    // the only other signal gives the edit history the values before a write.
    void oneChangeSignal()
    {
        const QStringList expected = {"elemChanged(Elem*)", "fieldEdited(Elem*,int,QVariantList)"};
        const QMetaObject &mo = AppModel::staticMetaObject;
        QStringList actual;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            if (mo.method(i).methodType() == QMetaMethod::Signal)
                actual << QString::fromLatin1(mo.method(i).methodSignature());
        }
        QCOMPARE(actual, expected);
    }

    // Each row writes one value and reads one cell back (display role). An
    // accepted write announces exactly once the written element, of the
    // given kind; a refused one announces nothing.
    void setData_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("readColumn");
        QTest::addColumn<QVariant>("readBack");
        const int E = Qt::EditRole;
        const int None = KindElem;
        auto text = [](const char *s) { return QVariant(QString::fromLatin1(s)); };

        QTest::newRow("mixer scalar1") << "elem:0:M1" << 2 << QVariant(0.25) << E << true << int(KindMixer2) << 2
                                       << text("0.25");
        QTest::newRow("mixer scalar2 from text")
            << "elem:0:M1" << 3 << text("1.5") << E << true << int(KindMixer2) << 3 << text("1.50");
        QTest::newRow("mixer name not writable")
            << "elem:0:M1" << 0 << text("X") << E << false << None << 0 << text("M1");
        QTest::newRow("crossover isHPF") << "elem:1:SXVR" << 2 << QVariant(true) << E << true << int(KindCrossover) << 2
                                         << QVariant(true);
        QTest::newRow("crossover freq") << "elem:1:SXVR" << 3 << QVariant(120) << E << true << int(KindCrossover) << 3
                                        << text("120");
        QTest::newRow("crossover alignment")
            << "elem:1:SXVR" << 4 << QVariant(6) << E << true << int(KindCrossover) << 4 << text("6");
        QTest::newRow("crossover hex not writable")
            << "elem:1:SXVR" << 1 << QVariant(1) << E << false << None << 1 << text("23");
        QTest::newRow("mux 0 is stored as 2")
            << "elem:2:SXVRBP" << 2 << QVariant(0) << E << true << int(KindMux2Way) << 2 << text("2");
        QTest::newRow("mux 1") << "elem:2:SLIMBP" << 2 << QVariant(1) << E << true << int(KindMux2Way) << 2
                               << text("1");
        QTest::newRow("volume") << "elem:3:SVOL" << 2 << QVariant(-6.5) << E << true << int(KindVolumeCtrl) << 2
                                << text("-6");
        QTest::newRow("stage type") << "stage:SUEQ:0" << 2 << QVariant(int(BSHLF)) << E << true << int(KindFilter) << 2
                                    << text("BSHLF");
        QTest::newRow("stage freq from text")
            << "stage:SUEQ:0" << 3 << text("440") << E << true << int(KindFilter) << 3 << text("440");
        QTest::newRow("stage level") << "stage:SUEQ:0" << 4 << QVariant(-3.5) << E << true << int(KindFilter) << 4
                                     << text("-3.5");
        QTest::newRow("stage q") << "stage:SUEQ:0" << 5 << QVariant(2.0) << E << true << int(KindFilter) << 5
                                 << text("2.00");
        QTest::newRow("stage bandwidth 1 octave")
            << "stage:SUEQ:0" << 6 << QVariant(1.0) << E << true << int(KindFilter) << 5 << text("1.41");
        QTest::newRow("stage bandwidth 0 refused")
            << "stage:SUEQ:0" << 6 << QVariant(0.0) << E << false << None << 5 << text("10.00");
        QTest::newRow("stage bandwidth -1 refused")
            << "stage:SUEQ:0" << 6 << QVariant(-1.0) << E << false << None << 5 << text("10.00");
        QTest::newRow("stage bandwidth not a number")
            << "stage:SUEQ:0" << 6 << text("wide") << E << false << None << 5 << text("10.00");
        QTest::newRow("stage hex not writable")
            << "stage:SUEQ:0" << 1 << QVariant(3) << E << false << None << 1 << text("40");
        QTest::newRow("option stage") << "ostage:1:SBOXEQ:0" << 4 << QVariant(6.0) << E << true << int(KindFilter) << 4
                                      << text("6.0");
        QTest::newRow("delay") << "elem:5:SUD" << 2 << QVariant(48) << E << true << int(KindDelay) << 2 << text("48");
        QTest::newRow("delay from bad text is 0")
            << "elem:5:SUD" << 2 << text("abc") << E << true << int(KindDelay) << 2 << text("0");
        QTest::newRow("polarity 0 inverts")
            << "elem:6:SPOL" << 2 << QVariant(0) << E << true << int(KindPolaritySwitch) << 2 << text("0");
        QTest::newRow("polarity non-zero is normal")
            << "elem:6:LPOL" << 2 << QVariant(5) << E << true << int(KindPolaritySwitch) << 2 << text("1");
        QTest::newRow("polarity from checked state")
            << "elem:6:SPOL" << 2 << QVariant(false) << E << true << int(KindPolaritySwitch) << 2 << text("0");
        QTest::newRow("multiplier") << "elem:7:MULT" << 2 << QVariant(0.5) << E << true << int(KindMultiplier) << 2
                                    << text("0.500");
        QTest::newRow("limiter enable") << "oelem:0:8:SLIML" << 2 << QVariant(false) << E << true << int(KindLimiter)
                                        << 2 << text("0");
        QTest::newRow("limiter threshold")
            << "oelem:0:8:SLIML" << 3 << QVariant(-10.0) << E << true << int(KindLimiter) << 3 << text("-10");
        QTest::newRow("limiter ratio") << "oelem:0:8:SLIML" << 4 << QVariant(4.0) << E << true << int(KindLimiter) << 4
                                       << text("4.00");
        QTest::newRow("limiter attack") << "oelem:0:8:SLIML" << 5 << QVariant(0.5) << E << true << int(KindLimiter) << 5
                                        << text("0.5000");
        QTest::newRow("limiter decay") << "oelem:0:8:SLIML" << 6 << QVariant(100.0) << E << true << int(KindLimiter)
                                       << 6 << text("100.0000");
        QTest::newRow("limiter est") << "oelem:1:8:HRDLIM" << 7 << QVariant(2.5) << E << true << int(KindLimiter) << 7
                                     << text("2.5000");
        QTest::newRow("limiter name not writable")
            << "oelem:0:8:SLIML" << 0 << text("X") << E << false << None << 0 << text("SLIML");
        QTest::newRow("mute") << "elem:9:SMUTE" << 2 << QVariant(true) << E << true << int(KindMuteCtrl) << 2
                              << text("1");
        QTest::newRow("unmute from text")
            << "elem:9:LMUTE" << 2 << text("0") << E << true << int(KindMuteCtrl) << 2 << text("0");
        QTest::newRow("obey volume pot") << "system" << 0 << QVariant(false) << E << true << int(KindSystem) << 0
                                         << QVariant(false);
        QTest::newRow("timeout") << "system" << 1 << QVariant(90) << E << true << int(KindSystem) << 1 << QVariant(90);
        QTest::newRow("timeout keeps low 16 bits")
            << "system" << 1 << QVariant(65536 + 7) << E << true << int(KindSystem) << 1 << QVariant(7);
        QTest::newRow("daisy position keeps low 8 bits")
            << "system" << 2 << QVariant(300) << E << true << int(KindSystem) << 2 << QVariant(44);
        QTest::newRow("daisy length") << "system" << 3 << QVariant(3u) << E << true << int(KindSystem) << 3
                                      << QVariant(3);
        QTest::newRow("daisy packed: position")
            << "system" << 4 << QVariant(0x235) << E << true << int(KindSystem) << 2 << QVariant(0x23);
        QTest::newRow("daisy packed: length")
            << "system" << 4 << QVariant(0x235) << E << true << int(KindSystem) << 3 << QVariant(5);
        QTest::newRow("system column 5") << "system" << 5 << QVariant(1) << E << false << None << 1 << QVariant(1800);
        QTest::newRow("selection") << "optiongroup" << 0 << QVariant(1) << E << true << int(KindOptiongroup) << 0
                                   << QVariant(1);

        QTest::newRow("display role refused")
            << "elem:3:SVOL" << 2 << QVariant(5.0) << int(Qt::DisplayRole) << false << None << 2 << text("-3");
        QTest::newRow("type code role refused")
            << "stage:SUEQ:0" << 2 << QVariant(1) << TypeCode << false << None << 2 << text("PEQ");
        QTest::newRow("model refused") << "model" << 0 << QVariant(1) << E << false << None << 0 << QVariant();
        QTest::newRow("group refused") << "group:4" << 0 << QVariant(1) << E << false << None << 0 << QVariant();
        QTest::newRow("bank refused") << "elem:4:SUEQ" << 0 << text("X") << E << false << None << 0 << text("SUEQ");
        QTest::newRow("option refused") << "option:0" << 0 << QVariant(1) << E << false << None << 0 << QVariant();
        QTest::newRow("invalid index refused")
            << "none" << 0 << QVariant(1) << E << false << None << 0 << text("invalid");
    }
    void setData()
    {
        QFETCH(QString, path);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(int, role);
        QFETCH(bool, accepted);
        QFETCH(int, kind);
        QFETCH(int, readColumn);
        QFETCH(QVariant, readBack);

        QSignalSpy announced(m_model.get(), &AppModel::elemChanged);
        const QModelIndex index = resolve(path, column);
        Elem *elem = m_model->elemAt(index);
        QCOMPARE(m_model->setData(index, value, role), accepted);

        if (accepted) {
            QCOMPARE(announced.count(), 1);
            QCOMPARE(announced.at(0).at(0).value<Elem *>(), elem);
            QCOMPARE(elem->elemKind(), kind);
        } else {
            QCOMPARE(announced.count(), 0);
        }
        const QVariant actual = m_model->data(resolve(path, readColumn));
        QCOMPARE(actual.isValid(), readBack.isValid());
        if (readBack.isValid()) {
            QCOMPARE(actual.userType(), readBack.userType());
            QCOMPARE(actual, readBack);
        }
    }

    // Every kind shows its name and sub-address (a stage has no name, a
    // bank no sub-address column) and refuses to have them written.
    void nameAndAddressAreReadOnly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hex");

        QTest::newRow("mixer2") << "elem:0:M1"
                                << "M1"
                                << "21";
        QTest::newRow("crossover") << "elem:1:LXVR"
                                   << "LXVR"
                                   << "27";
        QTest::newRow("mux2way") << "elem:2:SXVRBP"
                                 << "SXVRBP"
                                 << "2f";
        QTest::newRow("volumectrl") << "elem:3:SVOL"
                                    << "SVOL"
                                    << "31";
        QTest::newRow("filterbank") << "elem:4:SUEQ"
                                    << "SUEQ" << QString();
        QTest::newRow("filter stage") << "stage:SUEQ:0"
                                      << ""
                                      << "40";
        QTest::newRow("delay") << "elem:5:SUD"
                               << "SUD"
                               << "c8";
        QTest::newRow("polarityswitch") << "elem:6:SPOL"
                                        << "SPOL"
                                        << "70";
        QTest::newRow("multiplier") << "elem:7:MULT"
                                    << "MULT"
                                    << "b";
        QTest::newRow("limiter") << "oelem:0:8:SLIML"
                                 << "SLIML"
                                 << "4a";
        QTest::newRow("mutectrl") << "elem:9:SMUTE"
                                  << "SMUTE"
                                  << "72";
    }
    void nameAndAddressAreReadOnly()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, hex);
        QSignalSpy announced(m_model.get(), &AppModel::elemChanged);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);

        const QModelIndex nameIndex = resolve(path, AppModel::NameColumn);
        QCOMPARE(m_model->data(nameIndex), QVariant(name));
        QVERIFY(!m_model->setData(nameIndex, QStringLiteral("X")));
        QCOMPARE(m_model->data(nameIndex), QVariant(name));

        const QModelIndex hexIndex = resolve(path, AppModel::I2cAddrColumn);
        QCOMPARE(hexIndex.isValid(), !hex.isNull());
        if (hexIndex.isValid()) {
            QCOMPARE(m_model->data(hexIndex), QVariant(hex));
            QVERIFY(!m_model->setData(hexIndex, 1));
            QVERIFY(!m_model->setData(hexIndex, QStringLiteral("7f")));
            QCOMPARE(m_model->data(hexIndex), QVariant(hex));
        }
        QCOMPARE(announced.count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    // Which cells each write reports changed, before the element is
    // announced; other kinds report nothing.
    void dataChangedRange_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");

        QTest::newRow("crossover freq") << "elem:1:SXVR" << 3 << QVariant(100) << 3 << 3;
        QTest::newRow("crossover alignment") << "elem:1:LXVR" << 4 << QVariant(1) << 4 << 4;
        QTest::newRow("stage type: the row's parameters") << "stage:SUEQ:1" << 2 << QVariant(int(PEQ)) << 2 << 6;
        QTest::newRow("stage freq") << "stage:SUEQ:0" << 3 << QVariant(60.0) << 3 << 3;
        QTest::newRow("stage level") << "stage:SUEQ:0" << 4 << QVariant(1.0) << 4 << 4;
        QTest::newRow("stage q: q and bandwidth") << "stage:SUEQ:0" << 5 << QVariant(3.0) << 5 << 6;
        QTest::newRow("stage bandwidth: q and bandwidth") << "stage:SUEQ:0" << 6 << QVariant(0.5) << 5 << 6;
        QTest::newRow("mux: none") << "elem:2:SLIMBP" << 2 << QVariant(1) << -1 << -1;
        QTest::newRow("system: none") << "system" << 1 << QVariant(60) << -1 << -1;
        QTest::newRow("limiter: none") << "oelem:0:8:SLIML" << 3 << QVariant(-3.0) << -1 << -1;
    }
    void dataChangedRange()
    {
        QFETCH(QString, path);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(int, first);
        QFETCH(int, last);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        QStringList order;
        QObject context;
        connect(m_model.get(), &QAbstractItemModel::dataChanged, &context, [&order] { order << "dataChanged"; });
        connect(m_model.get(), &AppModel::elemChanged, &context, [&order] { order << "elemChanged"; });
        const QModelIndex index = resolve(path, column);
        QVERIFY(m_model->setData(index, value));
        if (first < 0) {
            QCOMPARE(changed.count(), 0);
            QCOMPARE(order, QStringList{"elemChanged"});
            return;
        }
        QCOMPARE(order, QStringList({"dataChanged", "elemChanged"}));
        QCOMPARE(changed.count(), 1);
        const QModelIndex topLeft = changed.at(0).at(0).value<QModelIndex>();
        const QModelIndex bottomRight = changed.at(0).at(1).value<QModelIndex>();
        QCOMPARE(topLeft, index.sibling(index.row(), first));
        QCOMPARE(bottomRight, index.sibling(index.row(), last));
    }

    // The edit goes to the live slot through the setter: the stage's biquad
    // and the crossover's sections follow at once, the saved value stays.
    void writesAreLiveAndRecompute()
    {
        ElemFilter *stage = sueqStage(0);
        QVERIFY(m_model->setData(resolve(QStringLiteral("stage:SUEQ:0"), AppModel::FreqColumn), 63.0));
        QCOMPARE(stage->freq(), 63.0);
        QCOMPARE(stage->biquad()->freq(), 63.0);
        stage->restoreSaved();
        QCOMPARE(stage->freq(), 50.0);

        auto *xovr = named<ElemCrossover>(m_design->crossovers(), "SXVR");
        QCOMPARE(xovr->sections()->filterAt(0)->type(), int(FLAT));
        QVERIFY(m_model->setData(resolve(QStringLiteral("elem:1:SXVR"), AppModel::AlignmentColumn), int(ALIGN_LR24)));
        QCOMPARE(xovr->alignment(), int(ALIGN_LR24));
        QCOMPARE(xovr->sections()->filterAt(0)->type(), int(LPF2));

        // The option group's selection is written like any other value.
        QVERIFY(m_model->setData(resolve(QStringLiteral("optiongroup"), 0), 1));
        QCOMPARE(m_design->optiongroup()->selection(), 1);
        QCOMPARE(m_design->optiongroup()->selectedOption(), m_design->optiongroup()->optionAt(1));
    }

    void bandwidthOneOctave()
    {
        ElemFilter *stage = sueqStage(0);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        QVERIFY(m_model->setData(resolve(QStringLiteral("stage:SUEQ:0"), AppModel::BandwidthColumn), 1.0));
        // 1/(2 sinh(ln 2 / 2)) is exactly sqrt(2).
        QCOMPARE(stage->q(), 1.0 / (2.0 * std::sinh(std::log(2.0) / 2.0)));
        QCOMPARE(stage->q(), std::sqrt(2.0));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().column(), int(AppModel::QColumn));
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().column(), int(AppModel::BandwidthColumn));
    }

    void flatToPeqOpensTheRow()
    {
        const QModelIndex type = resolve(QStringLiteral("stage:SUEQ:1"), AppModel::TypeColumn);
        for (int c = 3; c <= 6; ++c) {
            QCOMPARE(m_model->flags(type.sibling(type.row(), c)), Qt::NoItemFlags);
            QCOMPARE(m_model->data(type.sibling(type.row(), c)).toString(), QString());
        }
        QVERIFY(m_model->setData(type, int(PEQ)));
        for (int c = 3; c <= 6; ++c) {
            QVERIFY(m_model->flags(type.sibling(type.row(), c)) & Qt::ItemIsEditable);
            QVERIFY(!m_model->data(type.sibling(type.row(), c)).toString().isEmpty());
        }
    }

    // --- headers --------------------------------------------------------------

    void headerData_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        const int H = Qt::Horizontal, V = Qt::Vertical, D = Qt::DisplayRole;
        const char *names[] = {"Name", "I2CAddr", "FilterType", "Freq(Hz)", "Level(dB)", "Q", "BW(oct)"};
        for (int s = 0; s < 7; ++s)
            QTest::addRow("horizontal %d", s) << H << s << D << QVariant(QString::fromLatin1(names[s]));
        QTest::newRow("horizontal 7") << H << 7 << D << QVariant();
        QTest::newRow("horizontal -1") << H << -1 << D << QVariant();
        QTest::newRow("vertical 0 reads 1") << V << 0 << D << QVariant(QStringLiteral("1"));
        QTest::newRow("vertical 11") << V << 11 << D << QVariant(QStringLiteral("12"));
        QTest::newRow("edit role") << H << 0 << int(Qt::EditRole) << QVariant();
        QTest::newRow("vertical, tool-tip role") << V << 0 << int(Qt::ToolTipRole) << QVariant();
    }
    void headerData()
    {
        QFETCH(int, orientation);
        QFETCH(int, section);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        QCOMPARE(m_model->headerData(section, Qt::Orientation(orientation), role), expected);
    }
};

QTEST_GUILESS_MAIN(TestAppModel)
#include "tst_appmodel.moc"
