#include "LimiterPlotWidget.h"

#include "ElemLimiter.h"
#include "PlotWidget.h"
#include "RawSeriesData.h"

#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_engine.h>

namespace {

constexpr int ActiveWidth = 2;
constexpr int NormalWidth = 1;

} // namespace

struct LimiterPlotWidget::LimiterCurve {
    ElemLimiter *limiter = nullptr; // not owned
    QwtPlotCurve *curve = nullptr;  // attached; deleted by the plot
    RawSeriesData *data = nullptr;  // owned by curve
    QPen pen;
    double levels[PLOT_POINTS];
};

LimiterPlotWidget::LimiterPlotWidget(QWidget *parent) : QwtPlot(parent)
{
    setGeometry(0, 0, 420, 280);
    setCanvasBackground(QColor(10, 10, 10));

    setAxisScaleEngine(QwtPlot::xBottom, new QwtLinearScaleEngine);
    setAxisScale(QwtPlot::xBottom, XMin, XMax);
    setAxisScale(QwtPlot::yLeft, XMin, XMax);

    m_grid = new QwtPlotGrid;
    m_grid->enableXMin(true);
    m_grid->setMajorPen(QPen(Qt::white, 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->setMinorPen(QPen(Qt::gray, 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    m_grid->attach(this);

    for (int i = 0; i < PLOT_POINTS; ++i)
        m_inputLevels[i] = XMin + (XMax - XMin) * i / PLOT_POINTS;
}

LimiterPlotWidget::~LimiterPlotWidget() = default;

const QwtPlotCurve *LimiterPlotWidget::curve(int i) const
{
    return (i >= 0 && i < curveCount()) ? m_curves[size_t(i)]->curve : nullptr;
}

const double *LimiterPlotWidget::curveLevels(int i) const
{
    return (i >= 0 && i < curveCount()) ? m_curves[size_t(i)]->levels : nullptr;
}

void LimiterPlotWidget::addCurve(ElemLimiter *limiter, int tabNum)
{
    auto lc = std::make_unique<LimiterCurve>();
    lc->limiter = limiter;
    if (limiter)
        limiter->transferCurve(m_inputLevels, lc->levels, PLOT_POINTS);
    else
        std::copy(m_inputLevels, m_inputLevels + PLOT_POINTS, lc->levels);
    lc->pen = QPen(PlotWidget::curveColor(tabNum), NormalWidth);
    m_tabToCurve[tabNum] = curveCount();

    lc->curve = new QwtPlotCurve;
    lc->curve->setYAxis(QwtPlot::yLeft);
    lc->curve->setPen(lc->pen);
    lc->data = new RawSeriesData;
    lc->data->setRawSamples(m_inputLevels, lc->levels, PLOT_POINTS);
    lc->curve->setData(lc->data);
    lc->curve->attach(this);
    m_curves.push_back(std::move(lc));
    replot();
}

void LimiterPlotWidget::clearCurves()
{
    for (auto &lc : m_curves) {
        lc->curve->detach();
        delete lc->curve;
    }
    m_curves.clear();
    m_tabToCurve.clear();
    replot();
}

void LimiterPlotWidget::computeCurve(int index)
{
    LimiterCurve &lc = *m_curves[size_t(index)];
    if (lc.limiter)
        lc.limiter->transferCurve(m_inputLevels, lc.levels, PLOT_POINTS);
    const bool active = index == m_activeCurve;
    const int width = active ? ActiveWidth : NormalWidth;
    if (lc.pen.width() != width)
        lc.pen.setWidth(width);
    lc.curve->setZ(active ? 1.0 : 0.0);
    lc.curve->setPen(lc.pen);
    lc.data->setRawSamples(m_inputLevels, lc.levels, PLOT_POINTS);
    lc.curve->itemChanged();
}

void LimiterPlotWidget::updateCurve(ElemLimiter *limiter)
{
    bool found = false;
    for (int i = 0; i < curveCount(); ++i) {
        if (m_curves[size_t(i)]->limiter == limiter) {
            computeCurve(i);
            found = true;
        }
    }
    if (found)
        replot();
}

void LimiterPlotWidget::setActiveTab(int tabNum)
{
    const auto it = m_tabToCurve.constFind(tabNum);
    m_activeCurve = it != m_tabToCurve.constEnd() ? it.value() : -1;
    updateAllCurves();
}

void LimiterPlotWidget::updateAllCurves()
{
    for (int i = 0; i < curveCount(); ++i)
        computeCurve(i);
    replot();
}
