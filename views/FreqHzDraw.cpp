#include "FreqHzDraw.h"

#include <QLocale>
#include <qwt_text.h>

#include <cmath>

FreqHzDraw::FreqHzDraw()
{
    setLabelRotation(-40.0);
}

FreqHzDraw::~FreqHzDraw() = default;

QwtText FreqHzDraw::label(double v) const
{
    QString suffix;
    int decimals = 0;
    if (v >= 1000.0) {
        v /= 1000.0;
        suffix = QStringLiteral("k");
        if (v - std::floor(v) >= 0.05)
            decimals = 1;
    }
    return QwtText(QLocale().toString(v, 'f', decimals) + suffix);
}
