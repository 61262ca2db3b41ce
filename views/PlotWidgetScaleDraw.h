#pragma once

#include <qwt_scale_draw.h>

// A scale draw that labels every tick, not only the major ones: medium ticks
// in a 7 point font and minor ticks in a 6 point font, so a logarithmic
// frequency axis reads 20, 30, ... 200, ... between its decades.
class PlotWidgetScaleDraw : public QwtScaleDraw
{
public:
    PlotWidgetScaleDraw() = default;
    ~PlotWidgetScaleDraw() override;

    void draw(QPainter *painter, const QPalette &palette) const override;
};
