#include "PlotCurves.h"

#include "CurveBanks.h"
#include "DiffPlotDataSource.h"
#include "EQPlotDataSource.h"
#include "ElemModel.h"
#include "PlotWidget.h"
#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"

namespace {

constexpr CurveSwatchTable::Curve EqSwatch[PlotCurves::EqCurveCount] = {
    CurveSwatchTable::EqSub, CurveSwatchTable::EqLeft, CurveSwatchTable::EqRight};
constexpr CurveSwatchTable::Curve TargetSwatch[PlotCurves::ChannelCount] = {
    CurveSwatchTable::TargetSub, CurveSwatchTable::TargetLeft, CurveSwatchTable::TargetRight,
    CurveSwatchTable::TargetFullRange};
constexpr CurveSwatchTable::Curve SweepSwatch[PlotCurves::ChannelCount] = {
    CurveSwatchTable::MeasuredSub, CurveSwatchTable::MeasuredLeft, CurveSwatchTable::MeasuredRight,
    CurveSwatchTable::MeasuredFullRange};
constexpr CurveSwatchTable::Curve DiffSwatch[PlotCurves::ChannelCount] = {
    CurveSwatchTable::DifferenceSub, CurveSwatchTable::DifferenceLeft, CurveSwatchTable::DifferenceRight,
    CurveSwatchTable::DifferenceFullRange};

// Channel words of the import dialog, tested in this order.
const char *const ChannelWords[PlotCurves::ChannelCount] = {"Sub", "Left", "Right", "Full"};

} // namespace

PlotCurves::PlotCurves(PlotWidget *plot, QObject *parent) : QObject(parent), m_plot(plot)
{
    for (int i = 0; i < CurveSwatchTable::CurveCount; ++i) {
        const CurveSwatchTable::Rgb &rgb = CurveSwatchTable::initialColors[i];
        m_colors[i] = QColor(rgb.red, rgb.green, rgb.blue);
    }
}

PlotCurves::~PlotCurves()
{
    // The plot may outlive this object: take every curve off it first.
    for (EQPlotDataSource *curve : m_eq)
        detach(curve);
    for (int ch = 0; ch < ChannelCount; ++ch) {
        detach(m_diff[ch]);
        detach(m_sweep[ch]);
        detach(m_target[ch]);
    }
}

void PlotCurves::attach(PlotDataSource *curve)
{
    if (curve)
        m_plot->addDataSource(curve);
}

void PlotCurves::detach(PlotDataSource *curve)
{
    if (curve)
        m_plot->removeDataSource(curve);
}

bool PlotCurves::curveKindOf(const QString &curveType, CurveKind *kind)
{
    if (curveType.contains(QLatin1String("Target"), Qt::CaseSensitive)) {
        *kind = CurveKind::Target;
        return true;
    }
    if (curveType.contains(QLatin1String("Sweep"), Qt::CaseSensitive)) {
        *kind = CurveKind::Measured;
        return true;
    }
    return false;
}

int PlotCurves::channelOf(const QString &channel)
{
    for (int ch = 0; ch < ChannelCount; ++ch) {
        if (channel.contains(QLatin1String(ChannelWords[ch]), Qt::CaseSensitive))
            return ch;
    }
    return -1;
}

void PlotCurves::showDesign(const ElemModel &design, bool developerMode, Retention retention)
{
    const PlotWidget::ReplotSuspension hold(m_plot);
    // The first design shown finds an empty plot.
    if (m_target[Sub])
        beginLoad(retention);
    rebuildTargets(retention);
    rebuildMeasured(retention);
    m_banks[Sub] = CurveBanks::sub(design, developerMode);
    m_banks[Left] = CurveBanks::left(design);
    m_banks[Right] = CurveBanks::right(design);
    for (int ch = 0; ch < EqCurveCount; ++ch)
        replaceEqCurve(Channel(ch));
    if (design.optiongroup())
        showSelectedOption(design, developerMode);
}

void PlotCurves::showSelectedOption(const ElemModel &design, bool developerMode)
{
    const PlotWidget::ReplotSuspension hold(m_plot);
    m_banks[Sub] = CurveBanks::sub(design, developerMode);
    replaceEqCurvesKeepingState();
}

void PlotCurves::refreshAndScale()
{
    {
        const PlotWidget::ReplotSuspension hold(m_plot);
        m_plot->updateAllCurves();
    }
    m_plot->autoScale();
}

void PlotCurves::beginLoad(Retention retention)
{
    switch (retention) {
    case RebuildAllCurves:
        m_plot->clearCurves();
        for (int ch = 0; ch < EqCurveCount; ++ch)
            setEqVisible(Channel(ch), ch == Sub);
        emit controlsChanged();
        break;
    case KeepTargetCurves:
        for (int ch = 0; ch < ChannelCount; ++ch)
            detach(m_sweep[ch]);
        for (int ch = 0; ch < ChannelCount; ++ch)
            detach(m_diff[ch]);
        for (EQPlotDataSource *curve : m_eq)
            detach(curve);
        break;
    default:
        for (EQPlotDataSource *curve : m_eq)
            detach(curve);
        break;
    }
}

void PlotCurves::rebuildTargets(Retention retention)
{
    if (retention != RebuildAllCurves && m_target[Sub])
        return;
    // The difference curves read the targets: they go first and are made
    // again with the measured curves.
    for (int ch = 0; ch < ChannelCount; ++ch) {
        delete m_diff[ch];
        m_diff[ch] = nullptr;
        delete m_target[ch];
        m_target[ch] = nullptr;
    }
    for (int ch = 0; ch < ChannelCount; ++ch) {
        auto *curve = new TargetPlotDataSource(this);
        curve->setColor(m_colors[TargetSwatch[ch]]);
        curve->setEnabled(false);
        curve->setOffset(0.0);
        m_targetVisible[ch] = false;
        m_targetOffset[ch] = 0.0;
        m_targetImported[ch] = false;
        connect(curve, &TargetPlotDataSource::update, this, &PlotCurves::curveChanged);
        m_target[ch] = curve;
        attach(curve);
    }
    emit controlsChanged();
}

void PlotCurves::rebuildMeasured(Retention retention)
{
    if (retention == KeepTargetAndMeasuredCurves && m_sweep[Sub] && m_diff[Sub])
        return;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        delete m_diff[ch];
        m_diff[ch] = nullptr;
        delete m_sweep[ch];
        m_sweep[ch] = nullptr;
    }
    for (int ch = 0; ch < ChannelCount; ++ch) {
        auto *curve = new SweepPlotDataSource(this);
        curve->setColor(m_colors[SweepSwatch[ch]]);
        curve->setEnabled(false);
        curve->setOffset(0.0);
        m_measuredVisible[ch] = false;
        m_measuredOffset[ch] = 0.0;
        m_measuredImported[ch] = false;
        connect(curve, &SweepPlotDataSource::update, this, &PlotCurves::curveChanged);
        m_sweep[ch] = curve;
        attach(curve);
    }
    for (int ch = 0; ch < ChannelCount; ++ch) {
        auto *curve = new DiffPlotDataSource(this);
        curve->setColor(m_colors[DiffSwatch[ch]]);
        curve->setEnabled(false);
        m_diffVisible[ch] = false;
        connect(curve, &DiffPlotDataSource::update, this, &PlotCurves::curveChanged);
        curve->setTarget(m_target[ch]);
        curve->setSweep(m_sweep[ch]);
        m_diff[ch] = curve;
        attach(curve);
    }
    emit controlsChanged();
}

EQPlotDataSource *PlotCurves::makeEqCurve(Channel channel, bool enabled)
{
    auto *curve = new EQPlotDataSource(&m_banks[channel], this);
    curve->setColor(m_colors[EqSwatch[channel]]);
    curve->setEnabled(enabled);
    connect(curve, &EQPlotDataSource::update, this, &PlotCurves::curveChanged);
    return curve;
}

void PlotCurves::deleteEqCurve(Channel channel)
{
    detach(m_eq[channel]);
    delete m_eq[channel];
    m_eq[channel] = nullptr;
}

void PlotCurves::replaceEqCurve(Channel channel)
{
    deleteEqCurve(channel);
    if (m_banks[channel].isEmpty())
        return;
    m_eq[channel] = makeEqCurve(channel, m_eqVisible[channel]);
    attach(m_eq[channel]);
}

void PlotCurves::replaceEqCurvesKeepingState()
{
    m_plot->clearCurves();
    for (int ch = 0; ch < EqCurveCount; ++ch) {
        const bool enabled = m_eq[ch] ? m_eq[ch]->isEnabled() : true;
        deleteEqCurve(Channel(ch));
        // A design without the output's EQ bank has no curve for it.
        if (!m_banks[ch].isEmpty())
            m_eq[ch] = makeEqCurve(Channel(ch), enabled);
    }
    for (EQPlotDataSource *curve : m_eq)
        attach(curve);
    for (TargetPlotDataSource *curve : m_target)
        attach(curve);
    for (SweepPlotDataSource *curve : m_sweep)
        attach(curve);
    for (DiffPlotDataSource *curve : m_diff)
        attach(curve);
}

void PlotCurves::releaseEqCurves()
{
    for (int ch = 0; ch < EqCurveCount; ++ch)
        deleteEqCurve(Channel(ch));
}

bool PlotCurves::importCurve(CurveKind kind, Channel ch, const double *freq, const double *level, int n)
{
    if (kind == CurveKind::Target) {
        TargetPlotDataSource *curve = m_target[ch];
        if (!curve)
            return false;
        curve->setEnabled(false);
        curve->loadCurve(freq, level, n);
        m_targetVisible[ch] = true;
        m_targetOffset[ch] = 0.0;
        m_targetImported[ch] = true;
        curve->setOffset(0.0);
        curve->setEnabled(true);
        if (m_diff[ch])
            m_diff[ch]->setTarget(curve);
        emit controlsChanged();
        return true;
    }
    SweepPlotDataSource *curve = m_sweep[ch];
    if (!curve)
        return false;
    curve->setEnabled(false);
    curve->loadCurve(freq, level, n);
    // The EQ in force at the import, so that later EQ edits move the
    // measured curve as they would move the measurement.
    if (ch == FullRange)
        curve->captureEqBranches(&m_banks[Sub], &m_banks[Left], &m_banks[Right]);
    else
        curve->captureEq(&m_banks[ch]);
    m_measuredVisible[ch] = true;
    m_measuredOffset[ch] = 0.0;
    m_measuredImported[ch] = true;
    curve->setOffset(0.0);
    curve->setEnabled(true);
    if (m_diff[ch])
        m_diff[ch]->setSweep(curve);
    emit controlsChanged();
    return true;
}

// --- what the controls show ---------------------------------------------------------

void PlotCurves::setColor(CurveSwatchTable::Curve which, const QColor &color)
{
    m_colors[which] = color;
    PlotDataSource *curve = nullptr;
    if (which < TargetSwatch[0])
        curve = m_eq[which - EqSwatch[0]];
    else if (which < SweepSwatch[0])
        curve = m_target[which - TargetSwatch[0]];
    else if (which < DiffSwatch[0])
        curve = m_sweep[which - SweepSwatch[0]];
    else
        curve = m_diff[which - DiffSwatch[0]];
    if (curve)
        curve->setColor(color);
}

void PlotCurves::setEqVisible(Channel channel, bool visible)
{
    m_eqVisible[channel] = visible;
    if (m_eq[channel])
        m_eq[channel]->setEnabled(visible);
}

void PlotCurves::setTargetVisible(Channel channel, bool visible)
{
    m_targetVisible[channel] = visible;
    if (m_target[channel])
        m_target[channel]->setEnabled(visible);
}

void PlotCurves::setTargetOffset(Channel channel, double db)
{
    m_targetOffset[channel] = db;
    if (m_target[channel])
        m_target[channel]->setOffset(db);
}

void PlotCurves::setMeasuredVisible(Channel channel, bool visible)
{
    m_measuredVisible[channel] = visible;
    if (m_sweep[channel])
        m_sweep[channel]->setEnabled(visible);
}

void PlotCurves::setMeasuredOffset(Channel channel, double db)
{
    m_measuredOffset[channel] = db;
    if (m_sweep[channel])
        m_sweep[channel]->setOffset(db);
}

void PlotCurves::setDiffVisible(Channel channel, bool visible)
{
    m_diffVisible[channel] = visible;
    if (m_diff[channel])
        m_diff[channel]->setEnabled(visible);
}
