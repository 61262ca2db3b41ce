#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Two designs compared setting by setting, from their project texts (as the
// program writes them): which values the amplifier's stored design holds
// that the open design does not. Nothing here needs a window or a device.
//
// A setting is one value of an element: a user parameter ("level"), a
// factory default ("factory level"), an address, or an attribute of the
// element. Elements are named as the design names them: "SUEQ", a stage of a
// filter bank as "SUEQ stage 3", an element of an option of the option group
// as "SBOXEQ (option 2)", the system settings as "system" and the option
// group as "optiongroup".
namespace DesignComparison {

struct Difference {
    QString element;
    QString parameter;
    QString amplifierValue; // "(none)" where the amplifier's design has no such setting
    QString openValue;      // "(none)" where the open design has none
    bool operator==(const Difference &o) const
    {
        return element == o.element && parameter == o.parameter && amplifierValue == o.amplifierValue
            && openValue == o.openValue;
    }
};

// The text shown for a setting one design does not have.
inline const char *const NoValue = "(none)";

// Every setting in which the two texts differ, in the order of the
// amplifier's design (settings only the open design has last, in its order).
// Empty when they hold the same settings.
QList<Difference> compare(const QByteArray &amplifierText, const QByteArray &openText);

} // namespace DesignComparison
