#pragma once

#include <QString>
#include <cstdint>

// The text forms of the values in the item model's cells (C locale, like the
// project document, but with the table's own precision).
namespace FieldText {

// Lower-case hexadecimal without leading zeros ("6f", "b").
inline QString hex(uint8_t value)
{
    return QString::number(value, 16);
}

// Fixed-point with exactly `decimals` digits after the point, rounded.
inline QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// "1" or "0".
inline QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A cell that exists but shows nothing (as opposed to an invalid value).
inline QString empty()
{
    return QStringLiteral("");
}

} // namespace FieldText
