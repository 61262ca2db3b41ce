#pragma once

#include <QColor>
#include <QObject>

// One curve of the main plot: frequencies in Hz, levels in dB, a point count,
// a colour and a visibility flag. The plot reads a source in place, levels()
// before frequencies(): sources that compute their levels do it in levels(),
// into fixed member arrays, so the pointers stay valid for the life of the
// source and a refresh allocates nothing.
//
// Each kind declares the signal update() and its slots (setColor, setEnabled,
// and setOffset for imported curves); every slot stores its value and emits
// update(), which the owner routes to a plot refresh.
class PlotDataSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PlotDataSource() override = default;

    virtual QColor color() const = 0;
    virtual const double *frequencies() const = 0;
    virtual double *levels() = 0;
    // Number of valid points; users truncate it to an integer.
    virtual double pointCount() const = 0;
    virtual bool isEnabled() const = 0;
};
