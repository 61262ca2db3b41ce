#include "PlotCurves.h"

#include "ColorSwatch.h"
#include "CurveSwatchTable.h"
#include "DiffPlotDataSource.h"
#include "EQPlotDataSource.h"
#include "PlotWidget.h"
#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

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

PlotCurves::PlotCurves(const Controls &controls, const std::array<QList<ElemFilterBank *> *, EqCurveCount> &bankLists,
                       QObject *parent)
    : QObject(parent), m_controls(controls), m_bankLists(bankLists)
{}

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
    if (curve && m_plot)
        m_plot->addDataSource(curve);
}

void PlotCurves::detach(PlotDataSource *curve)
{
    if (curve && m_plot)
        m_plot->removeDataSource(curve);
}

int PlotCurves::channelOf(const QString &channel)
{
    for (int ch = 0; ch < ChannelCount; ++ch) {
        if (channel.contains(QLatin1String(ChannelWords[ch]), Qt::CaseSensitive))
            return ch;
    }
    return -1;
}

void PlotCurves::beginLoad(int retention)
{
    switch (retention) {
    case 0:
        if (m_plot)
            m_plot->clearCurves();
        m_controls.eqVisible[Sub]->setChecked(true);
        m_controls.eqVisible[Left]->setChecked(false);
        m_controls.eqVisible[Right]->setChecked(false);
        break;
    case 1:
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

void PlotCurves::rebuildTargets(int retention)
{
    if ((retention == 1 || retention == 2) && m_target[Sub])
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
        ColorSwatch *swatch = m_controls.swatches[TargetSwatch[ch]];
        curve->setColor(swatch->color());
        curve->setEnabled(false);
        curve->setOffset(0.0);
        m_controls.targetVisible[ch]->setChecked(false);
        m_controls.targetOffset[ch]->setValue(0.0);
        connect(swatch, &ColorSwatch::colorChanged, curve, &TargetPlotDataSource::setColor);
        connect(m_controls.targetVisible[ch], &QCheckBox::clicked, curve, &TargetPlotDataSource::setEnabled);
        connect(m_controls.targetOffset[ch], qOverload<double>(&QDoubleSpinBox::valueChanged), curve,
                &TargetPlotDataSource::setOffset);
        connect(curve, &TargetPlotDataSource::update, this, &PlotCurves::curveChanged);
        m_target[ch] = curve;
        attach(curve);
    }
}

void PlotCurves::rebuildMeasured(int retention)
{
    if (retention == 2 && m_sweep[Sub] && m_diff[Sub])
        return;
    for (int ch = 0; ch < ChannelCount; ++ch) {
        delete m_diff[ch];
        m_diff[ch] = nullptr;
        delete m_sweep[ch];
        m_sweep[ch] = nullptr;
    }
    for (int ch = 0; ch < ChannelCount; ++ch) {
        auto *curve = new SweepPlotDataSource(this);
        ColorSwatch *swatch = m_controls.swatches[SweepSwatch[ch]];
        curve->setColor(swatch->color());
        curve->setEnabled(false);
        curve->setOffset(0.0);
        m_controls.sweepVisible[ch]->setChecked(false);
        m_controls.sweepOffset[ch]->setValue(0.0);
        connect(swatch, &ColorSwatch::colorChanged, curve, &SweepPlotDataSource::setColor);
        connect(m_controls.sweepVisible[ch], &QCheckBox::clicked, curve, &SweepPlotDataSource::setEnabled);
        connect(m_controls.sweepOffset[ch], qOverload<double>(&QDoubleSpinBox::valueChanged), curve,
                &SweepPlotDataSource::setOffset);
        connect(curve, &SweepPlotDataSource::update, this, &PlotCurves::curveChanged);
        m_sweep[ch] = curve;
        attach(curve);
    }
    for (int ch = 0; ch < ChannelCount; ++ch) {
        auto *curve = new DiffPlotDataSource(this);
        ColorSwatch *swatch = m_controls.swatches[DiffSwatch[ch]];
        curve->setColor(swatch->color());
        curve->setEnabled(false);
        m_controls.diffVisible[ch]->setChecked(false);
        connect(swatch, &ColorSwatch::colorChanged, curve, &DiffPlotDataSource::setColor);
        connect(m_controls.diffVisible[ch], &QCheckBox::clicked, curve, &DiffPlotDataSource::setEnabled);
        connect(curve, &DiffPlotDataSource::update, this, &PlotCurves::curveChanged);
        curve->setTarget(m_target[ch]);
        curve->setSweep(m_sweep[ch]);
        m_diff[ch] = curve;
        attach(curve);
    }
}

EQPlotDataSource *PlotCurves::makeEqCurve(Channel channel, bool enabled)
{
    auto *curve = new EQPlotDataSource(m_bankLists[channel], this);
    ColorSwatch *swatch = m_controls.swatches[EqSwatch[channel]];
    curve->setColor(swatch->color());
    curve->setEnabled(enabled);
    connect(swatch, &ColorSwatch::colorChanged, curve, &EQPlotDataSource::setColor);
    connect(m_controls.eqVisible[channel], &QCheckBox::toggled, curve, &EQPlotDataSource::setEnabled);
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
    if (m_bankLists[channel]->isEmpty())
        return;
    m_eq[channel] = makeEqCurve(channel, m_controls.eqVisible[channel]->isChecked());
    attach(m_eq[channel]);
}

void PlotCurves::replaceEqCurvesKeepingState()
{
    if (m_plot)
        m_plot->clearCurves();
    for (int ch = 0; ch < EqCurveCount; ++ch) {
        const bool enabled = m_eq[ch] ? m_eq[ch]->isEnabled() : true;
        deleteEqCurve(Channel(ch));
        // A design without the output's EQ bank has no curve for it.
        if (!m_bankLists[ch]->isEmpty())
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

bool PlotCurves::importCurve(const QString &curveType, const QString &channel, const double *freq, const double *level,
                             int n)
{
    const int ch = channelOf(channel);
    if (ch < 0)
        return false;
    if (curveType.contains(QLatin1String("Target"), Qt::CaseSensitive)) {
        TargetPlotDataSource *curve = m_target[ch];
        if (!curve)
            return false;
        curve->setEnabled(false);
        curve->loadCurve(freq, level, n);
        m_controls.targetVisible[ch]->setChecked(true);
        m_controls.targetOffset[ch]->setValue(0.0);
        curve->setEnabled(true);
        if (m_diff[ch])
            m_diff[ch]->setTarget(curve);
        return true;
    }
    if (curveType.contains(QLatin1String("Sweep"), Qt::CaseSensitive)) {
        SweepPlotDataSource *curve = m_sweep[ch];
        if (!curve)
            return false;
        curve->setEnabled(false);
        curve->loadCurve(freq, level, n);
        // The EQ in force at the import, so that later EQ edits move the
        // measured curve as they would move the measurement.
        if (ch == FullRange)
            curve->captureEqBranches(m_bankLists[Sub], m_bankLists[Left], m_bankLists[Right]);
        else
            curve->captureEq(m_bankLists[ch]);
        m_controls.sweepVisible[ch]->setChecked(true);
        m_controls.sweepOffset[ch]->setValue(0.0);
        curve->setEnabled(true);
        if (m_diff[ch])
            m_diff[ch]->setSweep(curve);
        return true;
    }
    return false;
}
