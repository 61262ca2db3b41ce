#pragma once

#include <QDoubleSpinBox>
#include <QString>

#include <cmath>

// What a double spin box holds after setValue(v): the value rounded to the
// box's decimals (as the box itself rounds, through fixed-point text) and
// bounded by its range. Editors that convert units use it to tell whether
// the user changed what they were shown: a value converted to the shown unit
// and back does not always land on the stored one, and an untouched editor
// must not move the design.
class SpinBoxShownValue
{
public:
    static double of(const QDoubleSpinBox &box, double v)
    {
        const double rounded = QString::number(v, 'f', box.decimals()).toDouble();
        return qBound(box.minimum(), rounded, box.maximum());
    }

    // Whether the box still holds what setValue(v) put there.
    static bool shows(const QDoubleSpinBox &box, double v)
    {
        const double halfUnit = 0.5 * std::pow(10.0, -box.decimals());
        return std::fabs(box.value() - of(box, v)) < halfUnit;
    }
};
