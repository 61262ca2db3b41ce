#pragma once

#include <QColor>
#include <QObject>

class ElemFilterBank;

// One curve of the main plot: frequencies in Hz, levels in dB, a point count,
// a colour and a visibility flag. The plot reads a source in place, levels()
// before frequencies(): sources that compute their levels do it in levels(),
// into fixed member arrays, so the pointers stay valid for the life of the
// source and a refresh allocates nothing.
//
// Every slot stores its value and emits update(), which the owner routes to
// a plot refresh; imported curves add setOffset.
class PlotDataSource : public QObject
{
    Q_OBJECT

public:
    ~PlotDataSource() override = default;

    QColor color() const { return m_color; }
    bool isEnabled() const { return m_enabled; }
    virtual const double *frequencies() const = 0;
    virtual double *levels() = 0;
    // Number of valid points; users truncate it to an integer.
    virtual double pointCount() const = 0;
    // The curve's levels follow the stages of this bank (an edit of one of
    // them changes the curve); false for curves that no EQ moves.
    virtual bool dependsOn(const ElemFilterBank *) const { return false; }

signals:
    void update();

public slots:
    void setColor(QColor color)
    {
        m_color = color;
        emit update();
    }
    void setEnabled(bool enabled)
    {
        m_enabled = enabled;
        emit update();
    }

protected:
    PlotDataSource(const QColor &color, bool enabled, QObject *parent)
        : QObject(parent), m_color(color), m_enabled(enabled)
    {}

private:
    QColor m_color;
    bool m_enabled;
};
