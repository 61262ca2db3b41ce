#pragma once

#include "FrequencyGrid.h"

#include <QMap>
#include <QPen>
#include <qwt_plot.h>

#include <memory>
#include <vector>

class ElemLimiter;
class QwtPlotCurve;
class QwtPlotGrid;
class RawSeriesData;

// Static input/output level curves of limiter elements, in dB on linear axes
// from -50 to 0 dB. Each curve is the limiter's transferCurve over 1000 input
// levels (-50 dB up to -0.05 dB in 0.05 dB steps), in the colour of a tab
// number; the active tab's curve is drawn 2 pixels wide and on top.
//
// Limiters are not owned and must outlive the plot's curves. Every refresh
// recomputes into fixed arrays, allocates nothing and replots once.
class LimiterPlotWidget : public QwtPlot
{
    Q_OBJECT

public:
    explicit LimiterPlotWidget(QWidget *parent = nullptr);
    ~LimiterPlotWidget() override;

    // Colours as PlotWidget::curveColor(tabNum).
    void addCurve(ElemLimiter *limiter, int tabNum);
    // Removes every curve; the active curve index stays.
    void clearCurves();

    const double *inputLevels() const { return m_inputLevels; }
    int curveCount() const { return int(m_curves.size()); }
    const QwtPlotCurve *curve(int i) const;
    const double *curveLevels(int i) const;
    int activeCurve() const { return m_activeCurve; }

public slots:
    // Recomputes the curves of this limiter (an unknown limiter changes nothing).
    void updateCurve(ElemLimiter *limiter);
    void setActiveTab(int tabNum);
    void updateAllCurves();

private:
    struct LimiterCurve;

    void computeCurve(int index);

    static constexpr double XMin = -50.0;
    static constexpr double XMax = 0.0;

    QwtPlotGrid *m_grid = nullptr; // attached; deleted by the plot
    double m_inputLevels[PLOT_POINTS];
    std::vector<std::unique_ptr<LimiterCurve>> m_curves;
    QMap<int, int> m_tabToCurve;
    int m_activeCurve = 0;
};
