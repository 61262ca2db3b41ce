#pragma once

#include "PlotWidgetScaleDraw.h"

// Frequency labels for the plot's x axis, rotated by -40 degrees so that the
// labels of the minor ticks fit between each other: "100", "1k", "2.5k", "20k".
class FreqHzDraw : public PlotWidgetScaleDraw
{
public:
    FreqHzDraw();
    ~FreqHzDraw() override;

    // v in Hz. From 1000 Hz on, kHz with a "k" suffix and one decimal when the
    // tenths matter (fraction of the kHz value at least 0.05), else none;
    // below 1000 Hz whole hertz. Numbers follow the default QLocale.
    QwtText label(double v) const override;
};
