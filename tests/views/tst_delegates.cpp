#include "AppModel.h"
#include "BuiltInDesigns.h"
#include "DelayDelegate.h"
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "EQTableDelegate.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "SystemDelegate.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// What a 2-decimal spin box makes of a value.
double twoDecimals(double v)
{
    return QString::number(v, 'f', 2).toDouble();
}

// Text typed into a spin box but not yet confirmed: the delegate has to
// interpret it before reading the value.
void typeInto(QDoubleSpinBox *box, const QString &text)
{
    auto *edit = box->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setText(text);
}

// The cell of an index in a table view, grid line included.
QRect cell(const QTableView &view, const QModelIndex &index)
{
    return QRect(view.columnViewportPosition(index.column()), view.rowViewportPosition(index.row()),
                 view.columnWidth(index.column()), view.rowHeight(index.row()));
}

} // namespace

class TestDelegates : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ElemModel> m_design;
    std::unique_ptr<AppModel> m_model;

    QModelIndex top() const { return m_model->index(0, 0); }

    QModelIndex groupIndex(int row) const { return m_model->index(row, 0, top()); }

    ElemFilterBank *bank(const char *name, int option = -1) const
    {
        ElemGroup *g = option < 0 ? m_design->filterbanks() : m_design->optiongroup()->optionAt(option)->filterbanks();
        return static_cast<ElemFilterBank *>(g->at(g->indexOfName(QLatin1String(name))));
    }

    ElemDelay *delay(const char *name) const
    {
        ElemGroup *g = m_design->delays();
        return static_cast<ElemDelay *>(g->at(g->indexOfName(QLatin1String(name))));
    }

    // An EQ table over a bank, as the main window and the limiter dialog
    // build them.
    struct Table {
        QTableView view;
        EQTableDelegate *delegate;
    };
    std::unique_ptr<Table> tableOver(const ElemFilterBank *b) const
    {
        auto t = std::make_unique<Table>();
        t->view.setModel(m_model.get());
        t->view.setRootIndex(m_model->indexOfElem(b));
        t->delegate = new EQTableDelegate(&t->view);
        t->view.setItemDelegate(t->delegate);
        return t;
    }

    template <typename W>
    W *openEditor(Table &t, const QModelIndex &index) const
    {
        QWidget *w = t.delegate->createEditor(t.view.viewport(), QStyleOptionViewItem(), index);
        t.delegate->setEditorData(w, index);
        return qobject_cast<W *>(w);
    }

private slots:
    void initTestCase()
    {
        initDesignResources();
        QLocale::setDefault(QLocale::c());
    }

    void init()
    {
        DesignLoader::Design d = DesignLoader::loadDesign(QLatin1String(BuiltInDesigns::UnassignedDesign));
        QVERIFY2(d.model, qPrintable(d.message));
        m_design = std::move(d.model);
        m_model = std::make_unique<AppModel>();
        m_model->setRoot(m_design.get());
    }

    void cleanup()
    {
        m_model.reset();
        m_design.reset();
    }

    // --- EQTableDelegate --------------------------------------------------------

    void typeComboOffersAllowedTypes_data()
    {
        QTest::addColumn<QString>("bankName");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("stageType");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("selected");

        QTest::newRow("default bank, PEQ")
            << "SUEQ" << -1 << int(PEQ) << QStringList{"FLAT", "BSHLF", "TSHLF", "PEQ"} << "PEQ";
        QTest::newRow("default bank, TSHLF")
            << "SUEQ" << -1 << int(TSHLF) << QStringList{"FLAT", "BSHLF", "TSHLF", "PEQ"} << "TSHLF";
        QTest::newRow("post-limiter bank")
            << "POSTLIMFLT" << 0 << int(LPF2) << QStringList{"FLAT", "LPF1", "LPF2"} << "LPF2";
        QTest::newRow("box EQ bank") << "SBOXEQ" << 1 << int(INVERT)
                                     << QStringList{"FLAT", "INVERT", "HPF1", "HPF2", "BSHLF", "PEQ"} << "INVERT";
        QTest::newRow("code 12 matches nothing, selection stays")
            << "SUEQ" << -1 << int(BPASS) << QStringList{"FLAT", "BSHLF", "TSHLF", "PEQ"} << "FLAT";
    }
    void typeComboOffersAllowedTypes()
    {
        QFETCH(QString, bankName);
        QFETCH(int, option);
        QFETCH(int, stageType);
        QFETCH(QStringList, names);
        QFETCH(QString, selected);

        ElemFilterBank *b = bank(qPrintable(bankName), option);
        b->filterAt(0)->setType(LiveSlot, stageType);
        auto t = tableOver(b);
        QSignalSpy written(m_model.get(), &AppModel::elemChanged);
        auto *combo = openEditor<QComboBox>(*t, m_model->indexOfElem(b->filterAt(0), AppModel::TypeColumn));
        QVERIFY(combo);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i) {
            shown << combo->itemText(i);
            QCOMPARE(combo->itemData(i).toInt(), filterTypeFromName(combo->itemText(i)));
        }
        QCOMPARE(shown, names);
        QCOMPARE(combo->currentText(), selected);
        QCOMPARE(written.count(), 0);
        delete combo;
    }

    // The type names say what they are, in the table cell and in its editor.
    void typeNamesExplainThemselves_data()
    {
        QTest::addColumn<QString>("bankName");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("stageType");
        QTest::addColumn<QString>("tip");
        QTest::newRow("BSHLF") << "SUEQ" << -1 << int(BSHLF) << "Bass shelf";
        QTest::newRow("TSHLF") << "SUEQ" << -1 << int(TSHLF) << "Treble shelf";
        QTest::newRow("PEQ") << "SUEQ" << -1 << int(PEQ) << "Parametric EQ";
        QTest::newRow("FLAT") << "SUEQ" << -1 << int(FLAT) << "Flat";
        QTest::newRow("HPF2") << "SBOXEQ" << 1 << int(HPF2) << "Second-order high-pass";
        QTest::newRow("INVERT") << "SBOXEQ" << 1 << int(INVERT) << "Invert";
        QTest::newRow("LPF1") << "POSTLIMFLT" << 0 << int(LPF1) << "First-order low-pass";
    }
    void typeNamesExplainThemselves()
    {
        QFETCH(QString, bankName);
        QFETCH(int, option);
        QFETCH(int, stageType);
        QFETCH(QString, tip);

        ElemFilterBank *b = bank(qPrintable(bankName), option);
        b->filterAt(0)->setType(LiveSlot, stageType);
        auto t = tableOver(b);
        const QModelIndex index = m_model->indexOfElem(b->filterAt(0), AppModel::TypeColumn);
        QVERIFY2(index.data(Qt::ToolTipRole).toString().startsWith(tip),
                 qPrintable(index.data(Qt::ToolTipRole).toString()));
        // Only the type column explains itself.
        QVERIFY(m_model->indexOfElem(b->filterAt(0), AppModel::FreqColumn).data(Qt::ToolTipRole).isNull());

        auto *combo = openEditor<QComboBox>(*t, index);
        QVERIFY(combo);
        const int item = combo->findData(stageType);
        QVERIFY(item >= 0);
        QVERIFY2(combo->itemData(item, Qt::ToolTipRole).toString().startsWith(tip),
                 qPrintable(combo->itemData(item, Qt::ToolTipRole).toString()));
        delete combo;
    }

    // The type change sequence: level 0, Q by type, the type, then the
    // frequency if it is outside the new type's range. Each is its own write.
    void typeChange_data()
    {
        QTest::addColumn<int>("fromType");
        QTest::addColumn<double>("fromFreq");
        QTest::addColumn<int>("toType");
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("q");
        QTest::addColumn<int>("writes");

        QTest::newRow("PEQ 30 Hz to TSHLF moves to 4470 Hz") << int(PEQ) << 30.0 << int(TSHLF) << 4470.0 << 0.71 << 4;
        QTest::newRow("PEQ 40 Hz to BSHLF moves to 1000 Hz") << int(PEQ) << 40.0 << int(BSHLF) << 1000.0 << 0.71 << 4;
        QTest::newRow("PEQ 80 Hz to BSHLF stays") << int(PEQ) << 80.0 << int(BSHLF) << 80.0 << 0.71 << 3;
        QTest::newRow("TSHLF 5 kHz to PEQ gets Q 4") << int(TSHLF) << 5000.0 << int(PEQ) << 5000.0 << 4.0 << 3;
        QTest::newRow("BSHLF 19 kHz to TSHLF stays") << int(BSHLF) << 19000.0 << int(TSHLF) << 19000.0 << 0.71 << 3;
        QTest::newRow("BSHLF above 20 kHz to PEQ is centred") << int(BSHLF) << 20500.0 << int(PEQ) << 630.0 << 4.0 << 4;
        QTest::newRow("re-selecting the current type writes nothing")
            << int(PEQ) << 30.0 << int(PEQ) << 30.0 << 2.0 << 0;
        // A flat stage shows no frequency, which reads as 0 Hz.
        QTest::newRow("PEQ to FLAT centres the hidden frequency")
            << int(PEQ) << 1000.0 << int(FLAT) << 630.0 << 0.71 << 4;
    }
    void typeChange()
    {
        QFETCH(int, fromType);
        QFETCH(double, fromFreq);
        QFETCH(int, toType);
        QFETCH(double, freq);
        QFETCH(double, q);
        QFETCH(int, writes);

        ElemFilterBank *b = bank("SUEQ");
        ElemFilter *stage = b->filterAt(2);
        stage->setType(LiveSlot, fromType);
        stage->setFreq(LiveSlot, fromFreq);
        stage->setLevel(LiveSlot, 3.0);
        stage->setQ(LiveSlot, 2.0);
        auto t = tableOver(b);
        const QModelIndex index = m_model->indexOfElem(stage, AppModel::TypeColumn);
        auto *combo = openEditor<QComboBox>(*t, index);
        QVERIFY(combo);

        QSignalSpy written(m_model.get(), &AppModel::elemChanged);
        combo->setCurrentIndex(combo->findData(toType));
        t->delegate->setModelData(combo, m_model.get(), index);
        delete combo;

        QCOMPARE(written.count(), writes);
        QCOMPARE(stage->type(), toType);
        QCOMPARE(stage->freq(), freq);
        QCOMPARE(stage->q(), q);
        QCOMPARE(stage->level(), writes ? 0.0 : 3.0);
        // The stage's biquad follows every write.
        QCOMPARE(stage->biquad()->type(), toType);
        QCOMPARE(stage->biquad()->freq(), freq);
    }

    void shelfFromHighMinimum()
    {
        // A bank whose own minimum is above the shelf's keeps its minimum.
        ElemFilterBank *b = bank("SUEQ");
        ElemFilter *stage = b->filterAt(0);
        stage->limits().fmin = 100.0;
        stage->setFreq(LiveSlot, 60.0);
        auto t = tableOver(b);
        const QModelIndex index = m_model->indexOfElem(stage, AppModel::TypeColumn);
        auto *combo = openEditor<QComboBox>(*t, index);
        combo->setCurrentIndex(combo->findText(QStringLiteral("BSHLF")));
        t->delegate->setModelData(combo, m_model.get(), index);
        delete combo;
        QCOMPARE(stage->freq(), std::round(std::sqrt(100.0 * 20000.0) / 10.0) * 10.0);
    }

    void spinBoxRanges_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("freq");
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");

        const int F = AppModel::FreqColumn, L = AppModel::LevelColumn, Q = AppModel::QColumn,
                  B = AppModel::BandwidthColumn;
        QTest::newRow("freq at 1000 Hz steps 122 Hz")
            << int(PEQ) << 1000.0 << F << 20.0 << 20000.0 << 1000 * (1.122 - 1.0) << 0;
        QTest::newRow("freq at 5 Hz steps 1 Hz") << int(PEQ) << 5.0 << F << 20.0 << 20000.0 << 1.0 << 0;
        QTest::newRow("freq at 8.2 Hz steps just over 1 Hz") << int(PEQ) << 8.2 << F << 20.0 << 20000.0 << 1.0 << 0;
        QTest::newRow("level") << int(PEQ) << 1000.0 << L << -24.0 << 24.0 << 1.0 << 2;
        QTest::newRow("PEQ Q") << int(PEQ) << 1000.0 << Q << 0.1 << 150.0 << 0.5 << 2;
        QTest::newRow("LPF2 Q") << int(LPF2) << 1000.0 << Q << 0.1 << 2.6 << 0.1 << 2;
        QTest::newRow("PEQ bandwidth") << int(PEQ) << 1000.0 << B << twoDecimals(qToBandwidth(150))
                                       << twoDecimals(qToBandwidth(0.1)) << 0.1 << 2;
        QTest::newRow("HPF2 bandwidth") << int(HPF2) << 1000.0 << B << twoDecimals(qToBandwidth(2.6))
                                        << twoDecimals(qToBandwidth(0.1)) << 0.1 << 2;
    }
    void spinBoxRanges()
    {
        QFETCH(int, type);
        QFETCH(double, freq);
        QFETCH(int, column);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, decimals);

        ElemFilterBank *b = bank("SUEQ");
        ElemFilter *stage = b->filterAt(0);
        stage->setType(LiveSlot, type);
        stage->setFreq(LiveSlot, freq);
        auto t = tableOver(b);
        auto *box = openEditor<QDoubleSpinBox>(*t, m_model->indexOfElem(stage, column));
        QVERIFY(box);
        QVERIFY(!box->keyboardTracking());
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->singleStep(), step);
        QCOMPARE(box->decimals(), decimals);
        delete box;
        // The exact numbers behind the rounded bandwidth range.
        QVERIFY(qAbs(qToBandwidth(150) - 0.0096) < 0.0001);
        QVERIFY(qAbs(qToBandwidth(2.6) - 0.5515) < 0.0001);
        QVERIFY(qAbs(qToBandwidth(0.1) - 6.672) < 0.001);
    }

    void frequencyEditorFollowsWrittenValue()
    {
        ElemFilterBank *b = bank("SUEQ");
        auto t = tableOver(b);
        const QModelIndex index = m_model->indexOfElem(b->filterAt(0), AppModel::FreqColumn);
        auto *box = openEditor<QDoubleSpinBox>(*t, index);
        QCOMPARE(box->value(), 50.0);
        typeInto(box, QStringLiteral("2000"));
        t->delegate->setModelData(box, m_model.get(), index);
        QCOMPARE(b->filterAt(0)->freq(), 2000.0);
        QCOMPARE(box->singleStep(), 2000 * (1.122 - 1.0));
        delete box;
    }

    // Typed text counts even when the editor is committed before it was
    // confirmed; each column writes its own parameter.
    void spinBoxWritesTypedValue_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("freq");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("q");
        QTest::addColumn<int>("writes");

        QTest::newRow("freq") << int(AppModel::FreqColumn) << "250" << 250.0 << 0.0 << 10.0 << 1;
        QTest::newRow("level") << int(AppModel::LevelColumn) << "-4.5" << 50.0 << -4.5 << 10.0 << 1;
        QTest::newRow("q") << int(AppModel::QColumn) << "3.3" << 50.0 << 0.0 << 3.3 << 1;
        QTest::newRow("bandwidth 1 octave")
            << int(AppModel::BandwidthColumn) << "1" << 50.0 << 0.0 << std::sqrt(2.0) << 1;
        QTest::newRow("text beyond the range is not taken")
            << int(AppModel::QColumn) << "400" << 50.0 << 0.0 << 10.0 << 0;
    }
    void spinBoxWritesTypedValue()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(double, freq);
        QFETCH(double, level);
        QFETCH(double, q);
        QFETCH(int, writes);

        ElemFilterBank *b = bank("SUEQ");
        ElemFilter *stage = b->filterAt(0);
        auto t = tableOver(b);
        const QModelIndex index = m_model->indexOfElem(stage, column);
        auto *box = openEditor<QDoubleSpinBox>(*t, index);
        QSignalSpy written(m_model.get(), &AppModel::elemChanged);
        typeInto(box, typed);
        t->delegate->setModelData(box, m_model.get(), index);
        delete box;
        QCOMPARE(written.count(), writes);
        QCOMPARE(stage->freq(), freq);
        QCOMPARE(stage->level(), level);
        QCOMPARE(stage->q(), q);
    }

    // The cells show rounded values; committing an editor the user did not
    // change must not round the stage.
    void untouchedEditorKeepsStage()
    {
        ElemFilterBank *b = bank("SUEQ");
        ElemFilter *stage = b->filterAt(0);
        stage->setFreq(LiveSlot, 123.4);
        stage->setQ(LiveSlot, 0.707);
        auto t = tableOver(b);
        QSignalSpy written(m_model.get(), &AppModel::elemChanged);
        for (int column : {AppModel::FreqColumn, AppModel::QColumn, AppModel::BandwidthColumn}) {
            const QModelIndex index = m_model->indexOfElem(stage, column);
            auto *box = openEditor<QDoubleSpinBox>(*t, index);
            t->delegate->setModelData(box, m_model.get(), index);
            delete box;
        }
        QCOMPARE(written.count(), 0);
        QCOMPARE(stage->freq(), 123.4);
        QCOMPARE(stage->q(), 0.707);
    }

    // In a shown table: the editor covers its cell, a spin box writes each
    // confirmed value at once, and choosing a type applies it and closes the
    // editor.
    void editingInTheView()
    {
        ElemFilterBank *b = bank("SUEQ");
        ElemFilter *stage = b->filterAt(1);
        auto t = tableOver(b);
        t->view.resize(800, 400);
        t->view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t->view));

        const QModelIndex freq = m_model->indexOfElem(stage, AppModel::FreqColumn);
        t->view.setCurrentIndex(freq);
        t->view.edit(freq);
        auto *box = qobject_cast<QDoubleSpinBox *>(t->view.indexWidget(freq));
        QVERIFY(box);
        QCOMPARE(box->geometry(), cell(t->view, freq));
        box->stepBy(1); // 50 Hz steps by 6.1 Hz, shown without decimals
        QCOMPARE(stage->freq(), 56.0);
        QTest::keyClick(box, Qt::Key_Escape);

        const QModelIndex type = m_model->indexOfElem(stage, AppModel::TypeColumn);
        t->view.setCurrentIndex(type);
        t->view.edit(type);
        QPointer<QComboBox> combo = qobject_cast<QComboBox *>(t->view.indexWidget(type));
        QVERIFY(combo);
        QCOMPARE(combo->geometry(), cell(t->view, type));
        QCOMPARE(combo->currentText(), QStringLiteral("PEQ"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("TSHLF")));
        QCOMPARE(stage->type(), int(TSHLF));
        QCOMPARE(stage->freq(), 4470.0);
        QVERIFY(!t->view.indexWidget(type));
        QTRY_VERIFY(combo.isNull());
    }

    // --- DelayDelegate ----------------------------------------------------------

    void delayConversions_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("entered");
        QTest::addColumn<int>("stored");

        QTest::newRow("ms: 48 samples show 1.00") << 2 << 48 << 1.0 << 2.0 << 96;
        QTest::newRow("ms: 1.0 is 48 samples") << 2 << 1 << 0.02 << 1.0 << 48;
        QTest::newRow("ms: 0.01 is raised to 1 sample") << 2 << 96 << 2.0 << 0.01 << 1;
        QTest::newRow("ms: any other unit code") << 7 << 48 << 1.0 << 0.5 << 24;
        QTest::newRow("in: 48 samples show 13.56") << 0 << 48 << 13.56 << 1.0 << 3;
        QTest::newRow("in: 13.56 is 48 samples") << 0 << 1 << 0.28 << 13.56 << 48;
        QTest::newRow("in: 0 is raised to 1 sample") << 0 << 48 << 13.56 << 0.0 << 1;
        QTest::newRow("cm: 100 samples show 71.75") << 1 << 100 << 71.75 << 10.0 << 13;
        QTest::newRow("cm: 100 cm is 139 samples") << 1 << 1 << 0.72 << 100.0 << 139;
    }
    void delayConversions()
    {
        QFETCH(int, unit);
        QFETCH(int, samples);
        QFETCH(double, shown);
        QFETCH(double, entered);
        QFETCH(int, stored);

        ElemDelay *d = delay("SUD");
        d->setDelaySamples(LiveSlot, samples);
        m_design->setDelayUnit(ElemModel::DelayUnit(unit));
        QDoubleSpinBox box;
        box.setMaximum(217); // as in the form
        QDataWidgetMapper mapper;
        mapper.setModel(m_model.get());
        mapper.setItemDelegate(new DelayDelegate(&mapper));
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper.setRootIndex(groupIndex(AppModel::DelayRow));
        mapper.addMapping(&box, AppModel::ParamColumn);
        mapper.setCurrentIndex(m_design->delays()->indexOfName(QStringLiteral("SUD")));

        QCOMPARE(box.value(), shown);
        QCOMPARE(box.maximum(), DelayDelegate::unitMaximum(unit));
        QCOMPARE(box.singleStep(), DelayDelegate::unitStep(unit));
        QSignalSpy written(m_model.get(), &AppModel::elemChanged);
        typeInto(&box, QString::number(entered, 'f', 2));
        QVERIFY(mapper.submit());
        QCOMPARE(written.count(), 1);
        QCOMPARE(d->delaySamples(), stored);
    }

    void delayUnitTable_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("units");
        QTest::addColumn<double>("back");
        QTest::addColumn<int>("backSamples");

        QTest::newRow("inches") << 0 << 217.0 << 1.0 << 48 << 48 * 0.023542 * 12 << 13.56 << 48;
        QTest::newRow("centimetres") << 1 << 551.0 << 1.0 << 139 << 139 * 0.007175 * 100 << 100.0 << 139;
        QTest::newRow("milliseconds") << 2 << 16.0 << 0.1 << 48 << 48 * 0.020833 << 1.0 << 48;
        QTest::newRow("0.01 ms truncates to 0") << 2 << 16.0 << 0.1 << 1 << 0.020833 << 0.01 << 0;
        QTest::newRow("negative unit is ms") << -1 << 16.0 << 0.1 << 480 << 480 * 0.020833 << 10.0 << 480;
    }
    void delayUnitTable()
    {
        QFETCH(int, unit);
        QFETCH(double, maximum);
        QFETCH(double, step);
        QFETCH(int, samples);
        QFETCH(double, units);
        QFETCH(double, back);
        QFETCH(int, backSamples);
        QCOMPARE(DelayDelegate::unitMaximum(unit), maximum);
        QCOMPARE(DelayDelegate::unitStep(unit), step);
        QCOMPARE(DelayDelegate::samplesToUnits(samples, unit), units);
        QCOMPARE(DelayDelegate::unitsToSamples(back, unit), backSamples);
    }

    // The window re-populates the delay boxes when the unit changes, and each
    // box submits on valueChanged: filling the box writes nothing, and
    // submitting what it shows keeps the stored count, although converting
    // the shown value back would give another count.
    void unitSwitchKeepsSamples_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("samples");

        QTest::newRow("200 samples in inches") << 0 << 200;
        QTest::newRow("10 samples in centimetres") << 1 << 10;
        QTest::newRow("1000 samples beyond 16 ms") << 2 << 1000;
        QTest::newRow("700 samples in inches") << 0 << 700;
    }
    void unitSwitchKeepsSamples()
    {
        QFETCH(int, unit);
        QFETCH(int, samples);

        ElemDelay *d = delay("LUD");
        d->setDelaySamples(LiveSlot, samples);
        m_design->setDelayUnit(unit == 2 ? ElemModel::Inches : ElemModel::Milliseconds);
        QDoubleSpinBox box;
        box.setKeyboardTracking(false);
        box.setMaximum(217);
        QDataWidgetMapper mapper;
        mapper.setModel(m_model.get());
        mapper.setItemDelegate(new DelayDelegate(&mapper));
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper.setRootIndex(groupIndex(AppModel::DelayRow));
        mapper.addMapping(&box, AppModel::ParamColumn);
        connect(&box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), &mapper, &QDataWidgetMapper::submit);
        mapper.setCurrentIndex(m_design->delays()->indexOfName(QStringLiteral("LUD")));
        QCOMPARE(d->delaySamples(), samples);

        QSignalSpy written(m_model.get(), &AppModel::elemChanged);
        m_design->setDelayUnit(ElemModel::DelayUnit(unit));
        mapper.revert();
        QCOMPARE(written.count(), 0);
        QCOMPARE(box.maximum(), DelayDelegate::unitMaximum(unit));
        QVERIFY(mapper.submit());
        QCOMPARE(written.count(), 1);
        QCOMPARE(d->delaySamples(), samples);
        // Converting what the box shows would have moved the design.
        QVERIFY(qMax(1, DelayDelegate::unitsToSamples(box.value(), unit)) != samples);
    }

    // --- SystemDelegate ---------------------------------------------------------

    void timeoutMinutes_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<double>("shown");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<int>("stored");

        QTest::newRow("90 s show 1.5 min") << 90 << 1.5 << "3" << 180;
        QTest::newRow("0 min stores 1 s") << 90 << 1.5 << "0" << 1;
        QTest::newRow("0.01 min truncates to 0 s, stored as 1") << 1800 << 30.0 << "0.01" << 1;
        QTest::newRow("2.5 min") << 1800 << 30.0 << "2.5" << 150;
        QTest::newRow("600 min") << 1800 << 30.0 << "600" << 36000;
        QTest::newRow("untouched 59 s stays (0.98 min would be 58 s)") << 59 << 0.98 << "0.98" << 59;
        QTest::newRow("untouched 0 s becomes 1 s") << 0 << 0.0 << "0" << 1;
    }
    void timeoutMinutes()
    {
        QFETCH(int, seconds);
        QFETCH(double, shown);
        QFETCH(QString, entered);
        QFETCH(int, stored);

        m_design->system()->setAutoTimeoutSeconds(LiveSlot, uint16_t(seconds));
        QDoubleSpinBox box;
        box.setRange(0, 600); // as in the form
        QDataWidgetMapper mapper;
        mapper.setModel(m_model.get());
        mapper.setItemDelegate(new SystemDelegate(&mapper));
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper.setRootIndex(top());
        mapper.addMapping(&box, AppModel::AutoTimeoutColumn);
        QSignalSpy boxChanged(&box, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
        mapper.setCurrentIndex(AppModel::SystemRow);
        QCOMPARE(box.value(), shown);
        QCOMPARE(boxChanged.count(), 0); // filling is not an edit

        QSignalSpy written(m_model.get(), &AppModel::elemChanged);
        typeInto(&box, entered);
        QVERIFY(mapper.submit());
        QCOMPARE(written.count(), 1);
        QCOMPARE(int(m_design->system()->autoTimeoutSeconds()), stored);
    }

    void daisyChainComboAndOtherColumns()
    {
        ElemSystem *system = m_design->system();
        QComboBox position, length;
        position.addItems({"1", "2", "3"});
        length.addItems({"1", "2", "3", "4"});
        QDoubleSpinBox notAMinutesBox; // column 0 through the delegate: untouched
        notAMinutesBox.setValue(7);
        QDataWidgetMapper mapper;
        mapper.setModel(m_model.get());
        mapper.setItemDelegate(new SystemDelegate(&mapper));
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper.setRootIndex(top());
        mapper.addMapping(&notAMinutesBox, AppModel::ObeyVolumePotColumn);
        mapper.addMapping(&position, AppModel::DaisyChainPosColumn);
        mapper.addMapping(&length, AppModel::DaisyChainLengthColumn);
        mapper.setCurrentIndex(AppModel::SystemRow);
        QCOMPARE(notAMinutesBox.value(), 7.0);

        length.setCurrentIndex(3);
        position.setCurrentIndex(2);
        QVERIFY(mapper.submit());
        QCOMPARE(int(system->daisyChainPos()), 3);
        QCOMPARE(int(system->daisyChainLength()), 4);
        QCOMPARE(system->obeyVolumePot(), true);
    }
};

QTEST_MAIN(TestDelegates)
#include "tst_delegates.moc"
