#include "AutoEqDialog.h"

#include "EditHistory.h"
#include "ui_AutoEqDialog.h"

#include "AppModel.h"
#include "CurveBanks.h"
#include "DesignSession.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "PlotWidget.h"
#include "PreviewPlotDataSource.h"
#include "SpinBoxClamp.h"
#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"

#include <QPushButton>
#include <QThread>

namespace {

PlotCurves::Channel plotChannel(AutoEqWorkflow::Channel channel)
{
    switch (channel) {
    case AutoEqWorkflow::Channel::Sub:
        return PlotCurves::Sub;
    case AutoEqWorkflow::Channel::Left:
        return PlotCurves::Left;
    default:
        return PlotCurves::Right;
    }
}

// The output's name as the import dialog writes it.
QString importChannelName(AutoEqWorkflow::Channel channel)
{
    switch (channel) {
    case AutoEqWorkflow::Channel::Sub:
        return QStringLiteral("Subwoofer");
    case AutoEqWorkflow::Channel::Left:
        return QStringLiteral("Left");
    default:
        return QStringLiteral("Right");
    }
}

QString decimals(double x, int n)
{
    const QString text = QString::number(x, 'f', n);
    return text.toDouble() == 0.0 ? QString::number(0.0, 'f', n) : text;
}

} // namespace

AutoEqDialog::AutoEqDialog(DesignSession *session, AppModel *model, PlotCurves *curves, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AutoEqDialog>()), m_session(session), m_model(model), m_curves(curves)
{
    m_ui->setupUi(this);
    SpinBoxClamp::installOn(this);
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("applyButton"));
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setText(QStringLiteral("&Apply"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));

    // The predicted curve in a lighter shade of the output's measured curve.
    m_preview = new PreviewPlotDataSource(QColor(Qt::white), this);
    m_preview->setObjectName(QStringLiteral("autoEqPreview"));

    connect(m_ui->fitButton, &QPushButton::clicked, this, &AutoEqDialog::fit);
    connect(m_ui->stopButton, &QPushButton::clicked, this, &AutoEqDialog::stop);
    connect(m_ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &AutoEqDialog::apply);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &AutoEqDialog::reject);
    connect(m_ui->channelCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &AutoEqDialog::channelChanged);
    connect(m_ui->autoRangeCheck, &QCheckBox::toggled, this, [this](bool automatic) {
        m_ui->fromSpin->setEnabled(!automatic);
        m_ui->toSpin->setEnabled(!automatic);
        inputsChanged();
    });
    connect(m_ui->autoLevelCheck, &QCheckBox::toggled, this, [this](bool automatic) {
        m_ui->levelSpin->setEnabled(!automatic);
        inputsChanged();
    });
    connect(m_ui->fromSpin, qOverload<int>(&QSpinBox::valueChanged), this, &AutoEqDialog::inputsChanged);
    connect(m_ui->toSpin, qOverload<int>(&QSpinBox::valueChanged), this, &AutoEqDialog::inputsChanged);
    connect(m_ui->maxBoostSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &AutoEqDialog::inputsChanged);
    connect(m_ui->stagesSpin, qOverload<int>(&QSpinBox::valueChanged), this, &AutoEqDialog::inputsChanged);
    connect(m_ui->keepStagesCheck, &QCheckBox::toggled, this, &AutoEqDialog::inputsChanged);
    connect(m_ui->levelSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &AutoEqDialog::inputsChanged);
    channelChanged();
}

AutoEqDialog::~AutoEqDialog()
{
    stopWorker();
    endPreview();
}

QString AutoEqDialog::missingCurveText(const PlotCurves &curves, Channel channel)
{
    const PlotCurves::Channel ch = plotChannel(channel);
    const bool measured = curves.isImported(PlotCurves::CurveKind::Measured, ch);
    const bool target = curves.isImported(PlotCurves::CurveKind::Target, ch);
    if (measured && target)
        return QString();
    const QString what = !measured && !target ? QStringLiteral("a measured and a target curve")
        : !measured                           ? QStringLiteral("a measured curve")
                                              : QStringLiteral("a target curve");
    const QString type = !measured ? QStringLiteral("Measured Results") : QStringLiteral("Target (Goal) Response");
    return QStringLiteral(
               "Auto EQ for the %1 output needs its measured and its target curve. Import %2 first: "
               "File > Import Curve..., curve type \"%3\", channel \"%1\".")
        .arg(importChannelName(channel), what, type);
}

void AutoEqDialog::setChannel(Channel channel)
{
    m_ui->channelCombo->setCurrentIndex(int(channel));
}

AutoEqDialog::Channel AutoEqDialog::channel() const
{
    return Channel(m_ui->channelCombo->currentIndex());
}

void AutoEqDialog::channelChanged()
{
    const Channel ch = channel();
    m_ui->fromSpin->setValue(int(AutoEqWorkflow::defaultFrom(ch)));
    m_ui->toSpin->setValue(int(AutoEqWorkflow::defaultTo(ch)));
    const ElemFilterBank *bank = m_session->design()
        ? CurveBanks::filterBank(m_session->design(), AutoEqWorkflow::bankName(ch))
        : nullptr;
    m_ui->stagesSpin->setMaximum(bank ? std::max(1, bank->filterCount()) : 10);
    m_ui->stagesSpin->setValue(m_ui->stagesSpin->maximum());
    const QColor measured = m_curves->color(CurveSwatchTable::Curve(CurveSwatchTable::MeasuredSub + int(ch)));
    m_preview->setColor(measured.lighter(170));
    inputsChanged();
}

void AutoEqDialog::inputsChanged()
{
    // A result belongs to the inputs it was fitted with.
    forgetResult();
    const QString missing = missingCurveText(*m_curves, channel());
    m_ui->messageLabel->setText(missing);
    m_ui->fitButton->setEnabled(missing.isEmpty() && !isFitting());
}

void AutoEqDialog::fit()
{
    if (isFitting())
        return;
    const Channel ch = channel();
    const QString missing = missingCurveText(*m_curves, ch);
    if (!missing.isEmpty()) {
        m_ui->messageLabel->setText(missing);
        return;
    }
    forgetResult();

    // The curves as the plot has them: the measurement with its offset and
    // the EQ recorded at its import, the target with its offset.
    const PlotCurves::Channel pc = plotChannel(ch);
    SweepPlotDataSource *sweep = m_curves->sweepCurve(pc);
    TargetPlotDataSource *target = m_curves->targetCurve(pc);
    AutoEqWorkflow::Curve measuredCurve, targetCurve;
    measuredCurve.freqs = QVector<double>(sweep->frequencies(), sweep->frequencies() + sweep->count());
    measuredCurve.levels = QVector<double>(sweep->measuredLevels(), sweep->measuredLevels() + sweep->count());
    const QVector<double> eqAtImport(sweep->eqAtImport(), sweep->eqAtImport() + sweep->count());
    targetCurve.freqs = QVector<double>(target->frequencies(), target->frequencies() + target->count());
    targetCurve.levels = QVector<double>(target->levels(), target->levels() + target->count());

    AutoEqWorkflow::Options options;
    if (!m_ui->autoRangeCheck->isChecked()) {
        options.from = m_ui->fromSpin->value();
        options.to = m_ui->toSpin->value();
    }
    options.maxBoostDb = m_ui->maxBoostSpin->value();
    options.stages = m_ui->stagesSpin->value();
    options.keepUserStages = m_ui->keepStagesCheck->isChecked();
    if (!m_ui->autoLevelCheck->isChecked())
        options.targetLevelDb = m_ui->levelSpin->value();

    m_plan = AutoEqWorkflow::plan(*m_session, ch, measuredCurve, eqAtImport, targetCurve, options);
    if (!m_plan.ok) {
        m_ui->messageLabel->setText(m_plan.error);
        return;
    }
    m_ui->messageLabel->setText(QStringLiteral("Fitting..."));
    m_stop = false;
    setFitting(true);
    const EqFitInput input = m_plan.input;
    m_worker = QThread::create([this, input] {
        EqFitControl control;
        control.stop = &m_stop;
        control.progress = [this](const EqFitProgress &p) {
            QMetaObject::invokeMethod(
                this, [this, p] { showProgress(p.fraction, p.rmsDb); }, Qt::QueuedConnection);
        };
        m_workerResult = fitEq(input, control);
    });
    m_worker->setObjectName(QStringLiteral("autoEqFit"));
    connect(m_worker, &QThread::finished, this, &AutoEqDialog::fitFinished);
    m_worker->start();
}

void AutoEqDialog::stop()
{
    m_stop = true;
}

void AutoEqDialog::showProgress(double fraction, double rmsDb)
{
    if (!isFitting())
        return;
    m_ui->progressBar->setValue(int(fraction * 100.0 + 0.5));
    m_ui->rmsLabel->setText(QStringLiteral("RMS difference so far: %1 dB").arg(decimals(rmsDb, 2)));
}

void AutoEqDialog::fitFinished()
{
    if (!m_worker)
        return;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    setFitting(false);
    m_result = m_workerResult;
    if (!m_result.ok) {
        m_ui->messageLabel->setText(m_result.error);
        m_ui->progressBar->setValue(0);
    } else {
        m_hasResult = true;
        m_ui->messageLabel->setText(m_result.stopped ? QStringLiteral("Stopped: the best fit found until then.")
                                                     : QString());
        m_ui->progressBar->setValue(100);
        showResult();
    }
    emit fitEnded();
}

void AutoEqDialog::showResult()
{
    m_ui->rmsLabel->setText(
        QStringLiteral("RMS difference over %1-%2 Hz: before %3 dB, after %4 dB (target level %5 dB)")
            .arg(QString::number(m_result.from, 'g', 6), QString::number(m_result.to, 'g', 6),
                 decimals(m_result.rmsBeforeDb, 2), decimals(m_result.rmsAfterDb, 2), decimals(m_result.levelDb, 2)));
    const QVector<AutoEqWorkflow::StageValues> values = AutoEqWorkflow::stageValues(m_plan, m_result);
    QTableWidget *table = m_ui->stagesTable;
    table->setRowCount(0);
    for (const AutoEqWorkflow::StageValues &v : values) {
        const int row = table->rowCount();
        table->insertRow(row);
        const QStringList cells = {QString::number(v.stage + 1), QStringLiteral("PEQ"), decimals(v.freq, 0),
                                   decimals(v.level, 3), decimals(v.q, 3)};
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);

    // The measured curve as it will be once the stages are applied.
    m_preview->setCurve(m_plan.input.measuredFreqs, eqFitPrediction(m_plan.input, m_result.stages));
    m_preview->setEnabled(true);
    PlotWidget *plot = m_curves->plot();
    plot->removeDataSource(m_preview);
    plot->addDataSource(m_preview);
    m_previewShown = true;
    plot->updateAllCurves();
}

void AutoEqDialog::forgetResult()
{
    m_hasResult = false;
    m_result = EqFitResult();
    m_ui->stagesTable->setRowCount(0);
    m_ui->rmsLabel->setText(QStringLiteral("RMS difference: fit to see it"));
    m_ui->progressBar->setValue(0);
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    endPreview();
}

void AutoEqDialog::setFitting(bool fitting)
{
    m_ui->fitButton->setEnabled(!fitting && missingCurveText(*m_curves, channel()).isEmpty());
    m_ui->stopButton->setEnabled(fitting);
    m_ui->inputsGroup->setEnabled(!fitting);
    if (fitting)
        m_ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
}

void AutoEqDialog::apply()
{
    if (isFitting() || !m_hasResult)
        return;
    // The stages go through the item model like a table edit: the tables,
    // the plot and a connected amplifier follow, and the undo history takes
    // the whole apply as one step.
    std::unique_ptr<EditHistory::Group> step;
    if (m_history)
        step = std::make_unique<EditHistory::Group>(m_history, QStringLiteral("Auto EQ"));
    const AutoEqWorkflow::Applied applied = AutoEqWorkflow::apply(
        *m_session, m_plan, m_result, [this](ElemFilter *stage, const AutoEqWorkflow::StageValues &v) {
            m_model->setLiveValues(stage, {v.type, v.freq, v.level, v.q});
            return true;
        });
    step.reset();
    if (!applied.ok) {
        m_ui->messageLabel->setText(applied.message);
        return;
    }
    endPreview();
    emit this->applied(applied.connectionLost);
    accept();
}

void AutoEqDialog::reject()
{
    stopWorker();
    endPreview();
    QDialog::reject();
}

void AutoEqDialog::stopWorker()
{
    if (!m_worker)
        return;
    m_stop = true;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    setFitting(false);
}

void AutoEqDialog::endPreview()
{
    if (!m_previewShown)
        return;
    m_previewShown = false;
    PlotWidget *plot = m_curves->plot();
    plot->removeDataSource(m_preview);
    m_preview->setEnabled(false);
    plot->updateAllCurves();
}
