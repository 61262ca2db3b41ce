#pragma once

#include "FrequencyGrid.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPen>
#include <qwt_plot.h>

#include <memory>
#include <vector>

class ElemFilterBank;
class FreqHzDraw;
class PlotDataSource;
class QwtPlotCurve;
class QwtPlotGrid;
class RawSeriesData;

// Frequency responses in dB over a logarithmic frequency axis.
//
// Two kinds of curves:
// - bank curves (addCurve): the summed response of a list of filter banks,
//   computed here on the fixed 1000-point grid of fillPlotGrid (10 Hz to about
//   19848.6 Hz), drawn in the colour of a tab number; the curve of the active
//   tab is drawn 2 pixels wide and on top;
// - data-source curves (addDataSource): whatever a PlotDataSource holds,
//   read in place from the source's own arrays.
//
// The plot never listens to elements or sources: its owner calls
// updateAllCurves() or updateCurve() after a change. Bank lists and sources
// are not owned and must outlive their curves: remove a source
// (removeDataSource) or clear the plot (clearCurves) before destroying it.
//
// Every refresh recomputes into fixed arrays and rebinds the curves to them;
// it allocates nothing and replots once at the end (unless replotting is
// switched off while the owner rebuilds).
class CascadeResponse;

class PlotWidget : public QwtPlot
{
    Q_OBJECT

public:
    explicit PlotWidget(QWidget *parent = nullptr);
    ~PlotWidget() override;

    // Adds a bank curve over the banks in *fbList (not owned) in the colour
    // of tabNum (0 red, 1 green, 2 cyan, 3 magenta, 4 yellow; other numbers
    // draw in an invalid colour, which Qt paints black). The newest curve
    // added for a tab number is the one setActiveTab() finds.
    void addCurve(QList<ElemFilterBank *> *fbList, int tabNum);

    // Recomputes every bank curve and re-reads every source, then replots once.
    void updateAllCurves();
    // The same for the curves that follow the stages of `bank` only (an edit
    // of one of its stages leaves every other curve as it is).
    void updateCurvesDependingOn(const ElemFilterBank *bank);

    // A source destroyed while attached takes its curves with it.
    void addDataSource(PlotDataSource *source);
    // Removes the first curve of this source; no replot. Unknown sources are ignored.
    void removeDataSource(PlotDataSource *source);
    // Removes every bank and source curve. The active curve index, the axes
    // and the colours stay.
    void clearCurves();

    // Levels to fit the enabled sources (bounded to -60..120 dB, at least
    // -15..15 dB), frequencies 20 Hz to 3 kHz.
    void autoScale();

    // Axis limits, Hz and dB. The frequency axis shows fMin * 0.95 up to
    // fMax * 1.1. No check that min < max.
    void setFMin(double hz);
    void setFMax(double hz);
    void setLevelMin(double db);
    void setLevelMax(double db);
    double fMin() const { return m_fMin; }
    double fMax() const { return m_fMax; }
    double levelMin() const { return m_levelMin; }
    double levelMax() const { return m_levelMax; }

    // The plot's size in the main window, whose size is fixed; pictures of
    // the plot made without the window take it.
    static constexpr QSize WindowSize{751, 330};

    // Off while the owner rebuilds the curves; switching it on does not replot
    // by itself (the owner follows with updateAllCurves() and autoScale()).
    void setReplotEnabled(bool enabled) { m_replotEnabled = enabled; }
    bool replotEnabled() const { return m_replotEnabled; }

    // Suspends redrawing for its lifetime and restores what was set before
    // (without a redraw of its own), so that nested rebuilds draw once.
    class ReplotSuspension
    {
    public:
        explicit ReplotSuspension(PlotWidget *plot) : m_plot(plot), m_was(plot->replotEnabled())
        {
            m_plot->setReplotEnabled(false);
        }
        ~ReplotSuspension() { m_plot->setReplotEnabled(m_was); }
        ReplotSuspension(const ReplotSuspension &) = delete;
        ReplotSuspension &operator=(const ReplotSuspension &) = delete;
        // Whether redrawing was on before.
        bool wasEnabled() const { return m_was; }

    private:
        PlotWidget *m_plot;
        bool m_was;
    };

    // Inspection, mainly for tests and the main window's checks.
    const double *frequencies() const { return m_freqs; }
    int bankCurveCount() const { return int(m_bankCurves.size()); }
    const QwtPlotCurve *bankCurve(int i) const;
    const double *bankLevels(int i) const;
    int sourceCurveCount() const { return int(m_sourceCurves.size()); }
    const QwtPlotCurve *sourceCurve(int i) const;
    // Index into the bank curves, -1 for none.
    int activeCurve() const { return m_activeCurve; }
    static QColor curveColor(int tabNum);
    // The cursor readout of a point of the plot: "125 Hz, -3.5 dB".
    static QString readout(const QPointF &point);

public slots:
    // Recomputes the bank curves over this list (a list never added changes nothing).
    void updateCurve(QList<ElemFilterBank *> *fbList);
    // Emphasises the newest curve added for tabNum, or none if there is none.
    void setActiveTab(int tabNum);

private:
    struct BankCurve;
    struct SourceCurve;

    void computeBankCurve(int index);
    bool hasSource(const QObject *source) const;
    void forgetSource(QObject *source);
    void refreshSourceCurve(SourceCurve &sc);
    void applyFrequencyScale();
    void applyLevelScale();
    void replotIfEnabled();

    QwtPlotGrid *m_grid = nullptr;         // attached; deleted by the plot
    FreqHzDraw *m_freqScaleDraw = nullptr; // owned by the x axis
    double m_freqs[PLOT_POINTS];
    // Evaluates bank curves on m_freqs; allocated once, here.
    std::unique_ptr<CascadeResponse> m_cascade;
    std::vector<std::unique_ptr<BankCurve>> m_bankCurves;
    std::vector<std::unique_ptr<SourceCurve>> m_sourceCurves;
    QMap<int, int> m_tabToCurve;
    int m_activeCurve = 0;
    double m_fMin = 10.0;
    double m_fMax = 20000.0;
    double m_levelMin = -15.0;
    double m_levelMax = 15.0;
    bool m_replotEnabled = true;
};
