#pragma once

#include "ImportedCurve.h"
#include "PlotDataSource.h"

// An imported target curve on the import grid, with a level offset. Starts
// without points (nothing to draw), enabled.
class TargetPlotDataSource : public PlotDataSource
{
    Q_OBJECT

public:
    explicit TargetPlotDataSource(QObject *parent = nullptr);

    const double *frequencies() const override { return m_curve.frequencies(); }
    double *levels() override { return m_curve.levels(); }
    double pointCount() const override { return m_curve.count(); }

    // Replaces the curve (see ImportedCurve::load); the offset returns to 0.
    // Emits update().
    void loadCurve(const double *freq, const double *level, int npts);

    int count() const { return m_curve.count(); }
    double offset() const { return m_curve.offset(); }

public slots:
    // Level offset in dB applied to the whole stored curve.
    void setOffset(double offset);

private:
    ImportedCurve m_curve;
};
