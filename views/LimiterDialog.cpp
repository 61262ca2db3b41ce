#include "LimiterDialog.h"
#include "ui_LimiterDialog.h"

#include "AppModel.h"
#include "EQTableDelegate.h"
#include "ElemFilterBank.h"
#include "ElemLimiter.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "ElemOptiongroup.h"
#include "LimiterPlotWidget.h"
#include "PlotWidget.h"
#include "SpinBoxClamp.h"

#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QTableView>

namespace {

// Tab numbers that give the curves their colours (see PlotWidget::curveColor).
constexpr int LowBandTab = 3;     // magenta
constexpr int HighBandTab = 4;    // yellow
constexpr int HardLimiterTab = 2; // cyan

// Ranges of the limiter fields: threshold in dB, ratio, and the three times.
constexpr double ThresholdMin = -50.0, ThresholdMax = 0.0;
constexpr double RatioMin = 1.0, RatioMax = 100.0;
constexpr double TimeMin = 0.021;
constexpr double HardEstTimeMin = 0.02;
constexpr double AttackMax = 100.0, DecayMax = 2000.0, EstTimeMax = 100.0;
constexpr double TimeStep = 0.1;

void bindTable(QTableView *table, AppModel *model, ElemFilterBank *bank)
{
    table->setModel(model);
    table->setRootIndex(model->indexOfElem(bank));
    table->hideColumn(AppModel::NameColumn);
    table->hideColumn(AppModel::I2cAddrColumn);
    table->setColumnWidth(AppModel::FreqColumn, 100);
    table->setItemDelegate(new EQTableDelegate(table));
}

ElemFilterBank *bankNamed(ElemOption *opt, const char *name)
{
    return opt->filterbanks()->find<ElemFilterBank>(QLatin1String(name));
}

ElemLimiter *limiterNamed(ElemOption *opt, const char *name, int *row)
{
    ElemGroup *group = opt->limiters();
    *row = group->indexOfName(QLatin1String(name));
    return group->find<ElemLimiter>(QLatin1String(name));
}

void setUpSpinBox(QDoubleSpinBox *box, double min, double max, double step = -1.0)
{
    box->setRange(min, max);
    if (step > 0.0)
        box->setSingleStep(step);
    box->setKeyboardTracking(false);
}

} // namespace

LimiterDialog::LimiterDialog(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::LimiterDialog>())
{
    m_ui->setupUi(this);
    SpinBoxClamp::installOn(this);
    claimEscape();
    setWindowTitle(QStringLiteral("Dual Band Limiter"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_freqPlot = new PlotWidget(this);
    m_freqPlot->setFMin(10);
    m_freqPlot->setFMax(500);
    m_freqPlot->updateAllCurves();
    m_ui->freqResponseLayout->addWidget(m_freqPlot);

    m_limiterPlot = new LimiterPlotWidget(this);
    m_limiterPlot->updateAllCurves();
    m_ui->limiterLayout->addWidget(m_limiterPlot);

    m_lowMapper = new QDataWidgetMapper(this);
    m_highMapper = new QDataWidgetMapper(this);
    m_hardMapper = new QDataWidgetMapper(this);

    const auto valueChanged = qOverload<double>(&QDoubleSpinBox::valueChanged);
    for (QDoubleSpinBox *box :
         {m_ui->slimLThreshDSB, m_ui->slimLRatioDSB, m_ui->slimLAttackDSB, m_ui->slimLDecayDSB, m_ui->slimLEstTimeDSB})
        connect(box, valueChanged, this, &LimiterDialog::submitLow);
    for (QDoubleSpinBox *box :
         {m_ui->slimHThreshDSB, m_ui->slimHRatioDSB, m_ui->slimHAttackDSB, m_ui->slimHDecayDSB, m_ui->slimHEstTimeDSB})
        connect(box, valueChanged, this, &LimiterDialog::submitHigh);
    for (QDoubleSpinBox *box : {m_ui->hrdlimThresh, m_ui->hrdlimAttack, m_ui->hrdlimDecay, m_ui->hrdlimEst})
        connect(box, valueChanged, this, &LimiterDialog::submitHard);
    connect(m_ui->hrdlimEnable, &QCheckBox::toggled, this, &LimiterDialog::submitHard);

    // After the submits above, so the curves see the new values.
    for (QDoubleSpinBox *box :
         {m_ui->slimLThreshDSB, m_ui->slimLRatioDSB, m_ui->slimHThreshDSB, m_ui->slimHRatioDSB, m_ui->hrdlimThresh})
        connect(box, valueChanged, m_limiterPlot, &LimiterPlotWidget::updateAllCurves);
}

LimiterDialog::~LimiterDialog() = default;

void LimiterDialog::setModel(AppModel *model)
{
    m_appModel = model;
    if (!model)
        return;
    // The bindings refer to elements of this design: when the model installs
    // another one, they go, and so does the dialog.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &LimiterDialog::releaseDesign);

    Elem *root = model->elemAt(model->index(0, 0, QModelIndex()));
    if (!root || root->elemKind() != KindModel)
        return;
    m_design = static_cast<ElemModel *>(root);

    ElemOptiongroup *optiongroup = m_design->optiongroup();
    const bool extended = optiongroup && optiongroup->selection() != 0;
    m_ui->lblBoxEqType->setText(extended ? QStringLiteral("( Extended Bass Config )")
                                         : QStringLiteral("( Normal Config )"));
    ElemOption *opt = optiongroup ? optiongroup->selectedOption() : nullptr;
    if (!opt)
        return;

    m_binding = true;

    if (ElemFilterBank *low = bankNamed(opt, "SLIMLPF")) {
        bindTable(m_ui->slimLpfTable, model, low);
        m_lowBankList.append(low);
        m_freqPlot->addCurve(&m_lowBankList, LowBandTab);
    }
    if (ElemFilterBank *high = bankNamed(opt, "SLIMHPF")) {
        bindTable(m_ui->slimHpfTable, model, high);
        m_highBankList.append(high);
        m_freqPlot->addCurve(&m_highBankList, HighBandTab);
    }
    if (ElemFilterBank *post = bankNamed(opt, "POSTLIMFLT"))
        bindTable(m_ui->postLimTable, model, post);

    const QModelIndex limiterGroup = model->indexOfElem(opt->limiters());
    auto bindMapper = [&](QDataWidgetMapper *mapper) {
        mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper->setModel(model);
        mapper->setRootIndex(limiterGroup);
    };

    int row = -1;
    if (ElemLimiter *low = limiterNamed(opt, "SLIML", &row)) {
        m_limiterPlot->addCurve(low, LowBandTab);
        bindMapper(m_lowMapper);
        setUpSpinBox(m_ui->slimLThreshDSB, ThresholdMin, ThresholdMax);
        setUpSpinBox(m_ui->slimLRatioDSB, RatioMin, RatioMax);
        setUpSpinBox(m_ui->slimLAttackDSB, TimeMin, AttackMax, TimeStep);
        setUpSpinBox(m_ui->slimLDecayDSB, TimeMin, DecayMax, TimeStep);
        setUpSpinBox(m_ui->slimLEstTimeDSB, TimeMin, EstTimeMax, TimeStep);
        m_lowMapper->addMapping(m_ui->slimLThreshDSB, AppModel::ThresholdColumn);
        m_lowMapper->addMapping(m_ui->slimLRatioDSB, AppModel::RatioColumn);
        m_lowMapper->addMapping(m_ui->slimLAttackDSB, AppModel::AttackTimeColumn);
        m_lowMapper->addMapping(m_ui->slimLDecayDSB, AppModel::DecayTimeColumn);
        m_lowMapper->addMapping(m_ui->slimLEstTimeDSB, AppModel::EstTimeColumn);
        m_lowMapper->setCurrentIndex(row);
    }
    if (ElemLimiter *high = limiterNamed(opt, "SLIMH", &row)) {
        m_limiterPlot->addCurve(high, HighBandTab);
        bindMapper(m_highMapper);
        setUpSpinBox(m_ui->slimHThreshDSB, ThresholdMin, ThresholdMax);
        setUpSpinBox(m_ui->slimHRatioDSB, RatioMin, RatioMax);
        setUpSpinBox(m_ui->slimHAttackDSB, TimeMin, AttackMax, TimeStep);
        setUpSpinBox(m_ui->slimHDecayDSB, TimeMin, DecayMax, TimeStep);
        setUpSpinBox(m_ui->slimHEstTimeDSB, TimeMin, EstTimeMax, TimeStep);
        m_highMapper->addMapping(m_ui->slimHThreshDSB, AppModel::ThresholdColumn);
        m_highMapper->addMapping(m_ui->slimHRatioDSB, AppModel::RatioColumn);
        m_highMapper->addMapping(m_ui->slimHAttackDSB, AppModel::AttackTimeColumn);
        m_highMapper->addMapping(m_ui->slimHDecayDSB, AppModel::DecayTimeColumn);
        m_highMapper->addMapping(m_ui->slimHEstTimeDSB, AppModel::EstTimeColumn);
        m_highMapper->setCurrentIndex(row);
    }
    if (ElemLimiter *hard = limiterNamed(opt, "HRDLIM", &row)) {
        m_limiterPlot->addCurve(hard, HardLimiterTab);
        bindMapper(m_hardMapper);
        setUpSpinBox(m_ui->hrdlimThresh, ThresholdMin, ThresholdMax);
        setUpSpinBox(m_ui->hrdlimAttack, TimeMin, AttackMax, TimeStep);
        setUpSpinBox(m_ui->hrdlimDecay, TimeMin, DecayMax, TimeStep);
        setUpSpinBox(m_ui->hrdlimEst, HardEstTimeMin, EstTimeMax, TimeStep);
        m_hardMapper->addMapping(m_ui->hrdlimEnable, AppModel::EnableColumn);
        m_hardMapper->addMapping(m_ui->hrdlimThresh, AppModel::ThresholdColumn);
        m_hardMapper->addMapping(m_ui->hrdlimAttack, AppModel::AttackTimeColumn);
        m_hardMapper->addMapping(m_ui->hrdlimDecay, AppModel::DecayTimeColumn);
        m_hardMapper->addMapping(m_ui->hrdlimEst, AppModel::EstTimeColumn);
        m_hardMapper->setCurrentIndex(row);
    }

    m_binding = false;
    // After the mappers, whose delegates now watch the fields too.
    claimEscape();
    m_freqPlot->updateAllCurves();
    m_limiterPlot->updateAllCurves();
}

void LimiterDialog::claimEscape()
{
    // Escape closes the dialog as its close button does (every edit is
    // already in the design), also while a field has the focus: a spin box
    // claims the key for itself before the dialog could see it, and a
    // mapper's delegate, which filters every field it binds, takes Escape as
    // "revert the field" and swallows it. The filter installed last runs
    // first, so the dialog's goes in again once the mappers are bound.
    for (QAbstractSpinBox *box : findChildren<QAbstractSpinBox *>())
        box->installEventFilter(this);
    m_ui->hrdlimEnable->installEventFilter(this);
}

void LimiterDialog::redraw()
{
    m_freqPlot->updateAllCurves();
}

void LimiterDialog::elemChanged(Elem *elem)
{
    if (elem && elem->elemKind() == KindFilter)
        redraw();
}

void LimiterDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter only confirms a spin box; Escape closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    event->ignore();
}

bool LimiterDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LimiterDialog::submitLow()
{
    if (!m_binding)
        m_lowMapper->submit();
}

void LimiterDialog::submitHigh()
{
    if (!m_binding)
        m_highMapper->submit();
}

void LimiterDialog::submitHard()
{
    if (!m_binding)
        m_hardMapper->submit();
}

void LimiterDialog::releaseDesign()
{
    m_binding = true; // nothing is written while the controls are taken apart
    m_freqPlot->clearCurves();
    m_limiterPlot->clearCurves();
    m_lowBankList.clear();
    m_highBankList.clear();
    for (QDataWidgetMapper *mapper : {m_lowMapper, m_highMapper, m_hardMapper})
        mapper->clearMapping();
    for (QTableView *table : {m_ui->slimLpfTable, m_ui->slimHpfTable, m_ui->postLimTable})
        table->setModel(nullptr);
    m_design = nullptr;
    close();
}
