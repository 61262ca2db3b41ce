#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>

class ColorSwatch;
class DiffPlotDataSource;
class ElemFilterBank;
class EQPlotDataSource;
class PlotDataSource;
class PlotWidget;
class QCheckBox;
class QDoubleSpinBox;
class SweepPlotDataSource;
class TargetPlotDataSource;

// The fifteen curves of the response plot and their controls: three EQ
// curves over the window's curve-bank lists, and for each of the four
// channels an imported target curve, an imported measured curve and the
// difference between the two.
//
// Each curve takes its colour from its swatch and follows it, shows or hides
// with its visibility checkbox, and (imported curves) shifts with its offset
// spin box; every curve's update() is passed on as curveChanged(). The
// window decides when curves are rebuilt (every load, by how much it keeps)
// and when the plot is redrawn.
//
// Owns the curves. The plot, the controls and the three bank lists are not
// owned and must outlive this object; the banks in the lists belong to the
// current design, so the EQ curves must be replaced (or released) before the
// design they read goes.
class PlotCurves : public QObject
{
    Q_OBJECT

public:
    enum Channel { Sub, Left, Right, FullRange, ChannelCount };
    // The three EQ curves use Sub, Left and Right.
    static constexpr int EqCurveCount = 3;

    struct Controls {
        // Indexed like CurveSwatchTable::Curve.
        std::array<ColorSwatch *, 15> swatches{};
        std::array<QCheckBox *, EqCurveCount> eqVisible{};
        std::array<QCheckBox *, ChannelCount> targetVisible{};
        std::array<QDoubleSpinBox *, ChannelCount> targetOffset{};
        std::array<QCheckBox *, ChannelCount> sweepVisible{};
        std::array<QDoubleSpinBox *, ChannelCount> sweepOffset{};
        std::array<QCheckBox *, ChannelCount> diffVisible{};
    };

    // bankLists: the Sub, Left and Right curve-bank lists (kept in place,
    // refilled by every load).
    PlotCurves(const Controls &controls, const std::array<QList<ElemFilterBank *> *, EqCurveCount> &bankLists,
               QObject *parent = nullptr);
    ~PlotCurves() override;

    void setPlot(PlotWidget *plot) { m_plot = plot; }

    // The start of a load, by how many imported curves it keeps (0 none,
    // 1 targets, 2 targets and measured): 0 removes every curve from the plot
    // and resets the EQ visibility boxes (Sub shown, Left and Right hidden);
    // 1 detaches the measured, difference and EQ curves; 2 the EQ curves.
    void beginLoad(int retention);
    // Keeps the target curves if retention is 1 or 2 and they exist, else
    // makes four new hidden flat ones and attaches them.
    void rebuildTargets(int retention);
    // Keeps the measured and difference curves if retention is 2 and they
    // exist, else makes new ones (each difference curve over its channel's
    // target and measured curve) and attaches them.
    void rebuildMeasured(int retention);

    // Replaces the EQ curve of a channel by a new one over its bank list,
    // attached and shown as its visibility box says; an empty list leaves
    // the channel without an EQ curve.
    void replaceEqCurve(Channel channel);
    // Replaces all three EQ curves, each shown or hidden as the curve it
    // replaces was (shown when there was none), detaches every curve and
    // attaches them again in plot order: the EQ curves, targets, measured,
    // differences.
    void replaceEqCurvesKeepingState();
    // Deletes the EQ curves (before the design they read goes).
    void releaseEqCurves();

    // An imported curve (Hz and dB, n points): curveType containing "Target"
    // or "Sweep" and a channel text containing "Sub", "Left", "Right" or
    // "Full" (the first that matches; case matters). The curve is loaded,
    // shown, its offset reset; a measured curve also records the EQ in force
    // now (the Full Range one the three outputs together). False when type or
    // channel matches nothing: nothing is imported.
    bool importCurve(const QString &curveType, const QString &channel, const double *freq, const double *level, int n);
    // The channel a channel text names, or -1.
    static int channelOf(const QString &channel);

    EQPlotDataSource *eqCurve(Channel channel) const { return channel < EqCurveCount ? m_eq[channel] : nullptr; }
    TargetPlotDataSource *targetCurve(Channel channel) const { return m_target[channel]; }
    SweepPlotDataSource *sweepCurve(Channel channel) const { return m_sweep[channel]; }
    DiffPlotDataSource *diffCurve(Channel channel) const { return m_diff[channel]; }

signals:
    // A curve's colour, visibility, offset or data changed.
    void curveChanged();

private:
    EQPlotDataSource *makeEqCurve(Channel channel, bool enabled);
    void deleteEqCurve(Channel channel);
    void attach(PlotDataSource *curve);
    void detach(PlotDataSource *curve);

    Controls m_controls;
    std::array<QList<ElemFilterBank *> *, EqCurveCount> m_bankLists;
    PlotWidget *m_plot = nullptr;
    std::array<EQPlotDataSource *, EqCurveCount> m_eq{};
    std::array<TargetPlotDataSource *, ChannelCount> m_target{};
    std::array<SweepPlotDataSource *, ChannelCount> m_sweep{};
    std::array<DiffPlotDataSource *, ChannelCount> m_diff{};
};
