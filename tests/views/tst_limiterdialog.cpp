#include "AppModel.h"
#include "BuiltInDesigns.h"
#include "DesignLoader.h"
#include "EQTableDelegate.h"
#include "ElemFilterBank.h"
#include "ElemLimiter.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "ElemOptiongroup.h"
#include "LimiterDialog.h"
#include "LimiterPlotWidget.h"
#include "PlotWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <memory>

namespace {

const char *const BuiltInDesign = BuiltInDesigns::UnassignedDesign;

std::unique_ptr<ElemModel> loadBuiltIn()
{
    return DesignLoader::loadDesign(QString::fromLatin1(BuiltInDesign)).model;
}

ElemLimiter *limiter(ElemModel *design, int option, const char *name)
{
    ElemGroup *g = design->optiongroup()->optionAt(option)->limiters();
    return static_cast<ElemLimiter *>(g->at(g->indexOfName(QLatin1String(name))));
}

ElemFilterBank *bank(ElemModel *design, int option, const char *name)
{
    ElemGroup *g = design->optiongroup()->optionAt(option)->filterbanks();
    return static_cast<ElemFilterBank *>(g->at(g->indexOfName(QLatin1String(name))));
}

// Every limiter value of both options, to show what an action left alone.
QList<double> limiterValues(ElemModel *design)
{
    QList<double> v;
    for (int o = 0; o < design->optiongroup()->optionCount(); ++o) {
        for (const char *name : {"SLIML", "SLIMH", "HRDLIM"}) {
            const ElemLimiter *l = limiter(design, o, name);
            v << l->enable() << l->threshold() << l->ratio() << l->attackTime() << l->decayTime() << l->estTime();
        }
    }
    return v;
}

template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// Types a value into a spin box and confirms it with Enter.
void enterValue(QDoubleSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void deletePosted()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestLimiterDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnTheBuiltInDesign();
    void openingWritesNothing();
    void editReachesTheElement();
    void hardLimiterFields();
    void tableEditRedrawsTheSplitFilters();
    void otherEditsLeaveTheSplitFilters();
    void extendedOptionIsEdited();
    void missingPostLimiterBank();
    void selectionWithoutOption();
    void enterDoesNotClose();
    void escapeClosesLikeTheCloseButton();
    void escapeInAFocusedField_data();
    void escapeInAFocusedField();
    void typedNumbersBeyondRangeBecomeTheLimit();
    void closingReleasesTheDialog();
    void modelResetClosesTheDialog();

private:
    LimiterDialog *open();

    std::unique_ptr<ElemModel> m_design;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<QWidget> m_window;
};

void TestLimiterDialog::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(loadBuiltIn());
}

void TestLimiterDialog::init()
{
    m_design = loadBuiltIn();
    m_model = std::make_unique<AppModel>();
    m_model->setRoot(m_design.get());
    m_window = std::make_unique<QWidget>();
}

void TestLimiterDialog::cleanup()
{
    m_window.reset();
    deletePosted();
    m_model.reset();
    m_design.reset();
}

LimiterDialog *TestLimiterDialog::open()
{
    auto *dialog = new LimiterDialog(m_window.get());
    dialog->setModel(m_model.get());
    connect(m_model.get(), &AppModel::elemChanged, dialog, &LimiterDialog::elemChanged);
    dialog->setModal(true);
    dialog->show();
    return dialog;
}

void TestLimiterDialog::opensOnTheBuiltInDesign()
{
    LimiterDialog *dialog = open();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dual Band Limiter"));
    QCOMPARE(child<QLabel>(dialog, "lblBoxEqType")->text(), QStringLiteral("( Normal Config )"));
    auto *tabs = child<QTabWidget>(dialog, "tabWidget");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Low Band"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("High Band"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Hard Limiter"));
    QCOMPARE(child<QDialogButtonBox>(dialog, "buttonBox")->standardButtons(), QDialogButtonBox::Ok);
    QCOMPARE(child<QCheckBox>(dialog, "hrdlimEnable")->text(), QStringLiteral("Enable Hard Limiter?"));
    QCOMPARE(child<QLabel>(dialog, "label_12")->text(), QStringLiteral("Post-Limiter Filter"));

    // The tables show the stages of their banks, without name and address.
    const struct {
        const char *table;
        const char *bank;
    } tables[] = {{"slimLpfTable", "SLIMLPF"}, {"slimHpfTable", "SLIMHPF"}, {"postLimTable", "POSTLIMFLT"}};
    for (const auto &t : tables) {
        auto *view = child<QTableView>(dialog, t.table);
        QCOMPARE(view->model(), m_model.get());
        QCOMPARE(m_model->elemAt(view->rootIndex()), static_cast<Elem *>(bank(m_design.get(), 0, t.bank)));
        QCOMPARE(view->model()->rowCount(view->rootIndex()), bank(m_design.get(), 0, t.bank)->filterCount());
        QVERIFY(view->isColumnHidden(0));
        QVERIFY(view->isColumnHidden(1));
        QVERIFY(!view->isColumnHidden(2));
        QVERIFY(qobject_cast<EQTableDelegate *>(view->itemDelegate()));
    }

    // The fields show the limiters' values, with their ranges.
    const ElemLimiter *low = limiter(m_design.get(), 0, "SLIML");
    const ElemLimiter *hard = limiter(m_design.get(), 0, "HRDLIM");
    auto *lowThresh = child<QDoubleSpinBox>(dialog, "slimLThreshDSB");
    QCOMPARE(lowThresh->value(), low->threshold());
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimLRatioDSB")->value(), low->ratio());
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimLDecayDSB")->value(), low->decayTime());
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimHThreshDSB")->value(),
             limiter(m_design.get(), 0, "SLIMH")->threshold());
    QCOMPARE(child<QDoubleSpinBox>(dialog, "hrdlimThresh")->value(), hard->threshold());
    QCOMPARE(child<QCheckBox>(dialog, "hrdlimEnable")->isChecked(), hard->enable());
    QCOMPARE(lowThresh->minimum(), -50.0);
    QCOMPARE(lowThresh->maximum(), 0.0);
    QVERIFY(!lowThresh->keyboardTracking());
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimHRatioDSB")->minimum(), 1.0);
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimHRatioDSB")->maximum(), 100.0);
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimLAttackDSB")->minimum(), 0.021);
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimLAttackDSB")->singleStep(), 0.1);
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimHDecayDSB")->maximum(), 2000.0);
    QCOMPARE(child<QDoubleSpinBox>(dialog, "hrdlimEst")->minimum(), 0.02);
    QCOMPARE(child<QDoubleSpinBox>(dialog, "slimLEstTimeDSB")->minimum(), 0.021);

    // Split filters on the frequency plot: low magenta (emphasised), high yellow.
    PlotWidget *freq = dialog->freqPlot();
    QCOMPARE(freq->bankCurveCount(), 2);
    QCOMPARE(freq->bankCurve(0)->pen().color(), QColor(Qt::magenta));
    QCOMPARE(freq->bankCurve(1)->pen().color(), QColor(Qt::yellow));
    QCOMPARE(freq->bankCurve(0)->pen().width(), 2);
    QCOMPARE(freq->bankCurve(1)->pen().width(), 1);
    freq->updateAxes();
    QCOMPARE(freq->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 9.5);
    QCOMPARE(freq->axisScaleDiv(QwtPlot::xBottom).upperBound(), 550.0);
    QVERIFY(freq->isVisible());

    // Limiter curves: low magenta, high yellow, hard cyan.
    LimiterPlotWidget *lim = dialog->limiterPlot();
    QCOMPARE(lim->curveCount(), 3);
    QCOMPARE(lim->curve(0)->pen().color(), QColor(Qt::magenta));
    QCOMPARE(lim->curve(1)->pen().color(), QColor(Qt::yellow));
    QCOMPARE(lim->curve(2)->pen().color(), QColor(Qt::cyan));
    QVERIFY(lim->isVisible());
}

void TestLimiterDialog::openingWritesNothing()
{
    QSignalSpy written(m_model.get(), &AppModel::elemChanged);
    const QList<double> before = limiterValues(m_design.get());
    open();
    QCOMPARE(written.count(), 0);
    QCOMPARE(limiterValues(m_design.get()), before);
}

void TestLimiterDialog::editReachesTheElement()
{
    LimiterDialog *dialog = open();
    QPointer<LimiterDialog> guard(dialog);
    ElemLimiter *low = limiter(m_design.get(), 0, "SLIML");
    const double ratio = low->ratio();
    QSignalSpy changed(m_model.get(), &AppModel::elemChanged);
    auto *thresh = child<QDoubleSpinBox>(dialog, "slimLThreshDSB");

    // Typing alone writes nothing.
    thresh->setFocus();
    thresh->selectAll();
    QTest::keyClicks(thresh, "-20");
    QCOMPARE(changed.count(), 0);
    QVERIFY(low->threshold() != -20.0);

    QTest::keyClick(thresh, Qt::Key_Return);
    QCOMPARE(low->threshold(), -20.0);
    QCOMPARE(low->ratio(), ratio);
    QVERIFY(changed.count() > 0);
    for (const QList<QVariant> &args : changed)
        QCOMPARE(args.at(0).value<Elem *>(), low);
    QVERIFY(guard && dialog->isVisible());

    // The transfer curve follows: slope 1 below -20 dB, 1/ratio above.
    const LimiterPlotWidget *lim = dialog->limiterPlot();
    QCOMPARE(lim->curveLevels(0)[200], lim->inputLevels()[200]);                 // -40 dB
    QVERIFY(std::abs(lim->curveLevels(0)[800] - (-20.0 + 10.0 / ratio)) < 1e-9); // -10 dB in

    // The ratio field writes the ratio.
    enterValue(child<QDoubleSpinBox>(dialog, "slimLRatioDSB"), "4");
    QCOMPARE(low->ratio(), 4.0);
    QVERIFY(std::abs(lim->curveLevels(0)[800] - (-20.0 + 10.0 / 4.0)) < 1e-9);

    // The high band's fields reach "SLIMH" only.
    const double lowThreshold = low->threshold();
    enterValue(child<QDoubleSpinBox>(dialog, "slimHDecayDSB"), "250");
    QCOMPARE(limiter(m_design.get(), 0, "SLIMH")->decayTime(), 250.0);
    QCOMPARE(low->threshold(), lowThreshold);

    // OK closes and changes nothing further.
    const int writes = changed.count();
    const QList<double> values = limiterValues(m_design.get());
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(changed.count(), writes);
    QCOMPARE(limiterValues(m_design.get()), values);
    deletePosted();
    QVERIFY(!guard);
}

void TestLimiterDialog::hardLimiterFields()
{
    LimiterDialog *dialog = open();
    ElemLimiter *hard = limiter(m_design.get(), 0, "HRDLIM");
    const bool wasEnabled = hard->enable();
    child<QCheckBox>(dialog, "hrdlimEnable")->click();
    QCOMPARE(hard->enable(), !wasEnabled);

    enterValue(child<QDoubleSpinBox>(dialog, "hrdlimThresh"), "-3");
    QCOMPARE(hard->threshold(), -3.0);
    QCOMPARE(hard->enable(), !wasEnabled);
    const LimiterPlotWidget *lim = dialog->limiterPlot();
    QVERIFY(std::abs(lim->curveLevels(2)[999] - (-3.0 + (lim->inputLevels()[999] + 3.0) / hard->ratio())) < 1e-9);

    // Values are held to the field's range.
    child<QDoubleSpinBox>(dialog, "hrdlimAttack")->setValue(500.0);
    QCOMPARE(hard->attackTime(), 100.0);
    child<QDoubleSpinBox>(dialog, "hrdlimEst")->setValue(0.0);
    QCOMPARE(hard->estTime(), 0.02);
}

void TestLimiterDialog::tableEditRedrawsTheSplitFilters()
{
    LimiterDialog *dialog = open();
    ElemFilterBank *low = bank(m_design.get(), 0, "SLIMLPF");
    const QModelIndex root = m_model->indexOfElem(low);
    const PlotWidget *freq = dialog->freqPlot();
    const QVector<double> before(freq->bankLevels(0), freq->bankLevels(0) + PLOT_POINTS);

    QVERIFY(m_model->setData(m_model->index(0, AppModel::FreqColumn, root), 150.0, Qt::EditRole));
    QCOMPARE(low->filterAt(0)->freq(), 150.0);
    const QVector<double> after(freq->bankLevels(0), freq->bankLevels(0) + PLOT_POINTS);
    QVERIFY(after != before);
    // Well below both corners the low-pass passes; well above it falls off
    // sooner now.
    QVERIFY(std::abs(after[0]) < 0.5);
    QVERIFY(after[600] < before[600] - 3.0);
}

// Only a filter stage's edit redraws the split filters: a stage changed
// behind the model's back stays unseen through limiter and crossover edits,
// and shows with the next stage edit.
void TestLimiterDialog::otherEditsLeaveTheSplitFilters()
{
    LimiterDialog *dialog = open();
    ElemFilterBank *low = bank(m_design.get(), 0, "SLIMLPF");
    const PlotWidget *freq = dialog->freqPlot();
    const QVector<double> before(freq->bankLevels(0), freq->bankLevels(0) + PLOT_POINTS);
    low->filterAt(0)->setFreq(LiveSlot, 150.0);

    const QModelIndex limiters = m_model->indexOfElem(m_design->optiongroup()->optionAt(0)->limiters());
    const int slimh = m_design->optiongroup()->optionAt(0)->limiters()->indexOfName(QStringLiteral("SLIMH"));
    QVERIFY(m_model->setData(m_model->index(slimh, AppModel::ThresholdColumn, limiters), -12.0));
    const QModelIndex xovrs = m_model->index(AppModel::CrossoverRow, 0, m_model->index(0, 0));
    QVERIFY(m_model->setData(m_model->index(0, AppModel::XovrFreqColumn, xovrs), 90));
    QCOMPARE(QVector<double>(freq->bankLevels(0), freq->bankLevels(0) + PLOT_POINTS), before);

    const QModelIndex stage = m_model->indexOfElem(low->filterAt(0), AppModel::LevelColumn);
    QVERIFY(m_model->setData(stage, low->filterAt(0)->level()));
    QVERIFY(QVector<double>(freq->bankLevels(0), freq->bankLevels(0) + PLOT_POINTS) != before);
}

void TestLimiterDialog::extendedOptionIsEdited()
{
    m_design->optiongroup()->setSelection(LiveSlot, 1);
    const QList<double> before = limiterValues(m_design.get());
    LimiterDialog *dialog = open();
    QCOMPARE(child<QLabel>(dialog, "lblBoxEqType")->text(), QStringLiteral("( Extended Bass Config )"));

    ElemLimiter *second = limiter(m_design.get(), 1, "SLIML");
    ElemLimiter *first = limiter(m_design.get(), 0, "SLIML");
    auto *thresh = child<QDoubleSpinBox>(dialog, "slimLThreshDSB");
    QCOMPARE(thresh->value(), second->threshold());
    QCOMPARE(m_model->elemAt(child<QTableView>(dialog, "slimLpfTable")->rootIndex()),
             static_cast<Elem *>(bank(m_design.get(), 1, "SLIMLPF")));

    const double firstThreshold = first->threshold();
    enterValue(thresh, "-33");
    QCOMPARE(second->threshold(), -33.0);
    QCOMPARE(first->threshold(), firstThreshold);
    // Only the second option's low band moved.
    QList<double> after = limiterValues(m_design.get());
    QCOMPARE(after.mid(0, 18), before.mid(0, 18));
}

void TestLimiterDialog::missingPostLimiterBank()
{
    DesignLoader::Text text = DesignLoader::readDesignText(QString::fromLatin1(BuiltInDesign));
    QVERIFY(!text.text.isEmpty());
    text.text.replace("\"POSTLIMFLT\"", "\"POSTLIMFLX\"");
    DesignLoader::Design parsed = DesignLoader::parseDesign(text.text);
    QVERIFY(parsed.model);
    m_model->setRoot(parsed.model.get());
    m_design = std::move(parsed.model);

    LimiterDialog *dialog = open();
    QVERIFY(!child<QTableView>(dialog, "postLimTable")->model()
            || child<QTableView>(dialog, "postLimTable")->model() != m_model.get());
    QCOMPARE(child<QTableView>(dialog, "slimLpfTable")->model(), m_model.get());
    QCOMPARE(dialog->limiterPlot()->curveCount(), 3);
    enterValue(child<QDoubleSpinBox>(dialog, "slimHThreshDSB"), "-25");
    QCOMPARE(limiter(m_design.get(), 0, "SLIMH")->threshold(), -25.0);
}

void TestLimiterDialog::selectionWithoutOption()
{
    m_design->optiongroup()->setSelection(LiveSlot, 7);
    QVERIFY(!m_design->optiongroup()->selectedOption());
    QSignalSpy written(m_model.get(), &AppModel::elemChanged);
    const QList<double> before = limiterValues(m_design.get());

    LimiterDialog *dialog = open();
    QCOMPARE(child<QLabel>(dialog, "lblBoxEqType")->text(), QStringLiteral("( Extended Bass Config )"));
    QCOMPARE(dialog->freqPlot()->bankCurveCount(), 0);
    QCOMPARE(dialog->limiterPlot()->curveCount(), 0);
    QVERIFY(child<QTableView>(dialog, "slimLpfTable")->model() != m_model.get());

    // Unbound fields write nothing anywhere.
    enterValue(child<QDoubleSpinBox>(dialog, "slimLThreshDSB"), "-12");
    child<QCheckBox>(dialog, "hrdlimEnable")->click();
    dialog->redraw();
    QCOMPARE(written.count(), 0);
    QCOMPARE(limiterValues(m_design.get()), before);

    // No model at all.
    LimiterDialog bare(m_window.get());
    bare.setModel(nullptr);
    AppModel empty;
    LimiterDialog noDesign(m_window.get());
    noDesign.setModel(&empty);
    noDesign.redraw();
}

void TestLimiterDialog::enterDoesNotClose()
{
    LimiterDialog *dialog = open();
    QPointer<LimiterDialog> guard(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Enter);
    QTest::keyClick(child<QDoubleSpinBox>(dialog, "slimLRatioDSB"), Qt::Key_Return);
    deletePosted();
    QVERIFY(guard);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->result(), 0);
}

void TestLimiterDialog::escapeClosesLikeTheCloseButton()
{
    // The edits made stay in the design, as with the close button.
    LimiterDialog *dialog = open();
    QPointer<LimiterDialog> guard(dialog);
    ElemLimiter *low = limiter(m_design.get(), 0, "SLIML");
    enterValue(child<QDoubleSpinBox>(dialog, "slimLThreshDSB"), "-30");
    QTest::keyClick(dialog, Qt::Key_Escape);
    deletePosted();
    QVERIFY(!guard);
    QCOMPARE(low->threshold(), -30.0);
}

void TestLimiterDialog::escapeInAFocusedField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("throughWindow"); // as the keyboard sends it, or to the focus widget

    for (const char *field : {"slimLThreshDSB", "slimHRatioDSB", "hrdlimThresh", "hrdlimEnable"}) {
        QTest::addRow("%s, key to the focus widget", field) << field << false;
        QTest::addRow("%s, key to the window", field) << field << true;
    }
}

// Escape pressed while a field has the focus (a number typed into it and
// not yet committed) closes the dialog too: neither the spin box nor the
// field's binding may keep the key.
void TestLimiterDialog::escapeInAFocusedField()
{
    QFETCH(QString, field);
    QFETCH(bool, throughWindow);
    LimiterDialog *dialog = open();
    QPointer<LimiterDialog> guard(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto *box = child<QWidget>(dialog, qPrintable(field));
    auto *tabs = child<QTabWidget>(dialog, "tabWidget");
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(box))
            tabs->setCurrentIndex(i);
    }
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus == box || box->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_1);

    if (throughWindow) // the press alone: the window is gone before a release could reach it
        QTest::keyPress(dialog->windowHandle(), Qt::Key_Escape);
    else
        QTest::keyClick(focus, Qt::Key_Escape);
    deletePosted();
    QVERIFY(!guard);
}

void TestLimiterDialog::typedNumbersBeyondRangeBecomeTheLimit()
{
    LimiterDialog *dialog = open();
    ElemLimiter *low = limiter(m_design.get(), 0, "SLIML");
    // Left to the boxes, "500" would stop at "50" and "-600" at "-6".
    enterValue(child<QDoubleSpinBox>(dialog, "slimLRatioDSB"), "500");
    QCOMPARE(low->ratio(), 100.0);
    enterValue(child<QDoubleSpinBox>(dialog, "slimLThreshDSB"), "-600");
    QCOMPARE(low->threshold(), -50.0);
}

void TestLimiterDialog::closingReleasesTheDialog()
{
    const int childrenBefore = m_window->children().size();
    for (int i = 0; i < 30; ++i) {
        LimiterDialog *dialog = open();
        QPointer<LimiterDialog> guard(dialog);
        if (i % 2)
            dialog->accept();
        else
            dialog->close();
        deletePosted();
        QVERIFY(!guard);
    }
    QCOMPARE(m_window->children().size(), childrenBefore);

    // The model no longer reaches a closed dialog.
    QVERIFY(m_model->setData(
        m_model->index(0, AppModel::FreqColumn, m_model->indexOfElem(bank(m_design.get(), 0, "SLIMLPF"))), 300.0,
        Qt::EditRole));
}

void TestLimiterDialog::modelResetClosesTheDialog()
{
    LimiterDialog *dialog = open();
    QPointer<LimiterDialog> guard(dialog);
    std::unique_ptr<ElemModel> next = loadBuiltIn();
    m_model->setRoot(next.get());
    m_design = std::move(next); // the old design is gone now
    QVERIFY(!guard || dialog->freqPlot()->bankCurveCount() == 0);
    if (guard)
        dialog->redraw();
    deletePosted();
    QVERIFY(!guard);
}

QTEST_MAIN(TestLimiterDialog)
#include "tst_limiterdialog.moc"
