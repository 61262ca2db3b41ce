#pragma once

#include "ImportedCurve.h"
#include "PlotDataSource.h"

class SweepPlotDataSource;
class TargetPlotDataSource;

// The measured curve (its current prediction) minus the target curve of one
// channel, in dB, over the grid points both cover. The common range is
// half-open: it starts at the later first point and ends just below the
// earlier last point, so the last common grid point is not part of it.
// Without both partners the curve has no points. Starts disabled, green.
//
// The partners are not owned and must outlive the source.
class DiffPlotDataSource : public PlotDataSource
{
    Q_OBJECT

public:
    explicit DiffPlotDataSource(QObject *parent = nullptr);

    const double *frequencies() const override { return m_freqs; }
    // The differences; computed now.
    double *levels() override;
    // The difference moves with the measured curve's prediction.
    bool dependsOn(const ElemFilterBank *bank) const override;
    double pointCount() const override { return m_count; }

    // Store the partner and, once both are set, find the common range. Neither
    // emits update().
    void setSweep(SweepPlotDataSource *sweep);
    void setTarget(TargetPlotDataSource *target);

    int count() const { return m_count; }
    // First and last index of the common range in each partner's arrays
    // (meaningful while count() > 0).
    int sweepStart() const { return m_sweepStart; }
    int sweepEnd() const { return m_sweepEnd; }
    int targetStart() const { return m_targetStart; }
    int targetEnd() const { return m_targetEnd; }

private:
    void findCommonRange();
    bool partnersChanged() const;

    double m_freqs[IMPORT_GRID_POINTS];
    double m_levelArray[IMPORT_GRID_POINTS];
    int m_count = 0;
    int m_sweepStart = 0;
    int m_sweepEnd = -1;
    int m_targetStart = 0;
    int m_targetEnd = -1;
    SweepPlotDataSource *m_sweep = nullptr;
    TargetPlotDataSource *m_target = nullptr;
    // The partners' point counts and first frequencies when the range was
    // last found: a partner that has loaded another curve since then gets
    // its range found again before the differences are taken, so a refresh
    // between an import and the next setSweep/setTarget never pairs stale
    // indices with new data.
    int m_seenSweepCount = -1;
    int m_seenTargetCount = -1;
    double m_seenSweepFirst = 0.0;
    double m_seenTargetFirst = 0.0;
};
