#include "TargetPlotDataSource.h"

TargetPlotDataSource::TargetPlotDataSource(QObject *parent) : PlotDataSource(QColor(), true, parent)
{}

void TargetPlotDataSource::loadCurve(const double *freq, const double *level, int npts)
{
    m_curve.load(freq, level, npts);
    emit update();
}

void TargetPlotDataSource::setOffset(double offset)
{
    m_curve.setOffset(offset);
    emit update();
}
