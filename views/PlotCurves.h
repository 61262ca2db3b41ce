#pragma once

#include "CurveSwatchTable.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <array>

class DiffPlotDataSource;
class ElemFilterBank;
class ElemModel;
class EQPlotDataSource;
class PlotDataSource;
class PlotWidget;
class SweepPlotDataSource;
class TargetPlotDataSource;

// The composition of the response plot, without the window: the fifteen
// curves on one PlotWidget. Three EQ curves over the banks that feed each
// output (CurveBanks), and for each of the four channels an imported target
// curve, an imported measured curve and the difference between the two.
//
// It also holds what the curve controls show: each curve's colour, the
// visibility of every curve and the offsets of the imported ones. The window
// ties its swatches, check boxes and spin boxes to the setters and shows the
// state again on controlsChanged(); the command line sets it directly.
//
// Owns the curves, not the plot, which must outlive it. The EQ curves read
// the banks of the design last shown, so showDesign() (or releaseEqCurves())
// must come before that design goes.
class PlotCurves : public QObject
{
    Q_OBJECT

public:
    enum Channel { Sub, Left, Right, FullRange, ChannelCount };
    // The three EQ curves use Sub, Left and Right.
    static constexpr int EqCurveCount = 3;

    // Which imported curves a load keeps.
    enum Retention {
        RebuildAllCurves = 0,            // start-up, "Create New Design"
        KeepTargetCurves = 1,            // after every successful load
        KeepTargetAndMeasuredCurves = 2, // "Save To Amplifier"
    };

    enum class CurveKind { Target, Measured };

    explicit PlotCurves(PlotWidget *plot, QObject *parent = nullptr);
    ~PlotCurves() override;

    PlotWidget *plot() const { return m_plot; }

    // A newly installed design, as a load shows it: the imported curves as far
    // as retention keeps them, the EQ curves over the design's banks (and, when
    // the design has an option group, rebuilt for its selection). Drawing is
    // left to refreshAndScale().
    void showDesign(const ElemModel &design, bool developerMode, Retention retention);
    // The Sub banks again after the option group's selection changed (its box
    // EQ counts in developer mode), with every curve kept as it is shown.
    void showSelectedOption(const ElemModel &design, bool developerMode);
    // Every curve recomputed, drawn once, and the plot scaled to them.
    void refreshAndScale();

    // The steps of showDesign, by how many imported curves it keeps: beginLoad
    // with RebuildAllCurves removes every curve from the plot and resets the
    // EQ visibility (Sub shown, Left and Right hidden); with KeepTargetCurves
    // it detaches the measured, difference and EQ curves; otherwise the EQ
    // curves.
    void beginLoad(Retention retention);
    // Keeps the target curves if retention keeps them and they exist, else
    // makes four new hidden flat ones and attaches them.
    void rebuildTargets(Retention retention);
    // Keeps the measured and difference curves if retention keeps them and
    // they exist, else makes new ones (each difference curve over its
    // channel's target and measured curve) and attaches them.
    void rebuildMeasured(Retention retention);
    // Replaces the EQ curve of a channel by a new one over its banks, attached
    // and shown as its visibility says; no banks leave the channel without one.
    void replaceEqCurve(Channel channel);
    // Replaces all three EQ curves, each shown or hidden as the curve it
    // replaces was (shown when there was none), detaches every curve and
    // attaches them again in plot order: the EQ curves, targets, measured,
    // differences.
    void replaceEqCurvesKeepingState();
    // Deletes the EQ curves (before the design they read goes).
    void releaseEqCurves();

    // An imported curve (Hz and dB, n points): loaded, shown, its offset
    // reset; a measured curve also records the EQ in force now (the Full
    // Range one the three outputs together). False when the curve does not
    // exist yet: nothing is imported.
    bool importCurve(CurveKind kind, Channel channel, const double *freq, const double *level, int n);
    // The import dialog's words: a curve type containing "Target" or "Sweep",
    // a channel text containing "Sub", "Left", "Right" or "Full" (the first
    // that matches; case matters). False (or -1) when none matches.
    static bool curveKindOf(const QString &curveType, CurveKind *kind);
    static int channelOf(const QString &channel);

    // A curve of that kind has been imported for the channel since its
    // curves were last made anew (a new curve is a flat line, no data).
    bool isImported(CurveKind kind, Channel channel) const
    {
        return kind == CurveKind::Target ? m_targetImported[channel] : m_measuredImported[channel];
    }

    // The banks behind an EQ curve (Sub, Left, Right), owned by the design.
    const QList<ElemFilterBank *> &banks(Channel channel) const { return m_banks[channel]; }

    // What the controls show.
    QColor color(CurveSwatchTable::Curve curve) const { return m_colors[curve]; }
    void setColor(CurveSwatchTable::Curve curve, const QColor &color);
    bool eqVisible(Channel channel) const { return m_eqVisible[channel]; }
    void setEqVisible(Channel channel, bool visible);
    bool targetVisible(Channel channel) const { return m_targetVisible[channel]; }
    void setTargetVisible(Channel channel, bool visible);
    double targetOffset(Channel channel) const { return m_targetOffset[channel]; }
    void setTargetOffset(Channel channel, double db);
    bool measuredVisible(Channel channel) const { return m_measuredVisible[channel]; }
    void setMeasuredVisible(Channel channel, bool visible);
    double measuredOffset(Channel channel) const { return m_measuredOffset[channel]; }
    void setMeasuredOffset(Channel channel, double db);
    bool diffVisible(Channel channel) const { return m_diffVisible[channel]; }
    void setDiffVisible(Channel channel, bool visible);

    EQPlotDataSource *eqCurve(Channel channel) const { return channel < EqCurveCount ? m_eq[channel] : nullptr; }
    TargetPlotDataSource *targetCurve(Channel channel) const { return m_target[channel]; }
    SweepPlotDataSource *sweepCurve(Channel channel) const { return m_sweep[channel]; }
    DiffPlotDataSource *diffCurve(Channel channel) const { return m_diff[channel]; }

signals:
    // A curve's colour, visibility, offset or data changed.
    void curveChanged();
    // A load or an import changed what the controls show (visibility, offsets).
    void controlsChanged();

private:
    EQPlotDataSource *makeEqCurve(Channel channel, bool enabled);
    void deleteEqCurve(Channel channel);
    void attach(PlotDataSource *curve);
    void detach(PlotDataSource *curve);

    PlotWidget *m_plot;
    std::array<QList<ElemFilterBank *>, EqCurveCount> m_banks;
    std::array<EQPlotDataSource *, EqCurveCount> m_eq{};
    std::array<TargetPlotDataSource *, ChannelCount> m_target{};
    std::array<SweepPlotDataSource *, ChannelCount> m_sweep{};
    std::array<DiffPlotDataSource *, ChannelCount> m_diff{};

    std::array<QColor, CurveSwatchTable::CurveCount> m_colors;
    std::array<bool, EqCurveCount> m_eqVisible{{true, false, false}};
    std::array<bool, ChannelCount> m_targetVisible{};
    std::array<double, ChannelCount> m_targetOffset{};
    std::array<bool, ChannelCount> m_measuredVisible{};
    std::array<double, ChannelCount> m_measuredOffset{};
    std::array<bool, ChannelCount> m_diffVisible{};
    std::array<bool, ChannelCount> m_targetImported{};
    std::array<bool, ChannelCount> m_measuredImported{};
};
