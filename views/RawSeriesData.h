#pragma once

#include <qwt_series_data.h>

// Curve samples read in place from two arrays that belong to someone else
// (a plot's or a curve source's fixed member arrays). Nothing is copied, and
// pointing the curve at new arrays or a new count allocates nothing, so a plot
// refresh can rebind every curve without touching the heap (QwtPlotCurve's
// own setRawSamples() creates a new series object on every call). The arrays
// must stay valid for as long as the curve may be drawn.
class RawSeriesData : public QwtSeriesData<QPointF>
{
public:
    RawSeriesData() = default;

    // A negative count is taken as 0.
    void setRawSamples(const double *x, const double *y, int count)
    {
        m_x = x;
        m_y = y;
        m_count = (x && y && count > 0) ? size_t(count) : 0;
        d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
    }

    const double *xData() const { return m_x; }
    const double *yData() const { return m_y; }

    size_t size() const override { return m_count; }
    QPointF sample(size_t i) const override { return QPointF(m_x[i], m_y[i]); }
    // Only asked for by axis autoscaling; computed when first needed after a
    // rebind (the values behind the pointers may also have changed).
    QRectF boundingRect() const override
    {
        if (d_boundingRect.width() < 0.0)
            d_boundingRect = qwtBoundingRect(*this);
        return d_boundingRect;
    }

private:
    const double *m_x = nullptr;
    const double *m_y = nullptr;
    size_t m_count = 0;
};
