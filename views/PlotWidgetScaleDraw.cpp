#include "PlotWidgetScaleDraw.h"

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <qwt_scale_div.h>

PlotWidgetScaleDraw::~PlotWidgetScaleDraw() = default;

void PlotWidgetScaleDraw::draw(QPainter *painter, const QPalette &palette) const
{
    QwtScaleDraw::draw(painter, palette);

    if (!hasComponent(QwtAbstractScaleDraw::Labels))
        return;

    const QwtScaleDiv &div = scaleDiv();
    painter->save();
    painter->setPen(palette.color(QPalette::Text));

    painter->setFont(QFont(QStringLiteral("Verdana"), 7));
    for (double v : div.ticks(QwtScaleDiv::MediumTick)) {
        if (div.contains(v))
            drawLabel(painter, v);
    }

    painter->setFont(QFont(QStringLiteral("Verdana"), 6));
    for (double v : div.ticks(QwtScaleDiv::MinorTick)) {
        if (div.contains(v))
            drawLabel(painter, v);
    }

    painter->restore();
}
