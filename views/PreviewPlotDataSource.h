#pragma once

#include "PlotDataSource.h"

#include <QVector>

#include <algorithm>

// A curve shown for a while, from levels computed elsewhere (the predicted
// measured curve of an Auto EQ fit before it is applied). Starts empty and
// disabled.
class PreviewPlotDataSource : public PlotDataSource
{
    Q_OBJECT

public:
    explicit PreviewPlotDataSource(const QColor &color, QObject *parent = nullptr)
        : PlotDataSource(color, false, parent)
    {}

    const double *frequencies() const override { return m_freqs.constData(); }
    double *levels() override { return m_levels.data(); }
    double pointCount() const override { return std::min(m_freqs.size(), m_levels.size()); }

    // Replaces the curve (Hz and dB, as many of each); emits update().
    void setCurve(const QVector<double> &freqs, const QVector<double> &levels)
    {
        m_freqs = freqs;
        m_levels = levels;
        emit update();
    }

private:
    QVector<double> m_freqs;
    QVector<double> m_levels;
};
