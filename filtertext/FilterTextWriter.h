#pragma once

#include "FilterText.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Writes filter lists as filter text, in either dialect (see FilterText.h):
// the filter-settings export (header lines, then "Filter  n: ON  ..." with
// the export's column layout) or the equaliser's configuration text ('#'
// comments, then "Filter n: ON ..."). Numbers carry as many decimals as
// reading them back needs to give the same stage again: frequencies up to
// four, gains three, Q six, trailing zeros beyond the export's usual two
// (three for Q) left out. The decimal separator is always a point.
namespace FilterTextWriter {

enum class Dialect { FilterSettings, EqualizerConfig };

// One numbered slot of the list: a filter, or a note saying why the slot
// has none in filter text (written as a '#' comment), or an empty slot.
struct Slot {
    enum class Kind { Filter, Note, Empty };
    Kind kind = Kind::Empty;
    FilterSpec filter;
    QString note;
};

// title: one line naming what the list is ("bank SUEQ of my-design.pf3").
QByteArray write(Dialect dialect, const QVector<Slot> &entries, const QString &title);

// The number as written in a filter line: fixed with at most maxDecimals
// decimals, trailing zeros removed down to minDecimals.
QString number(double value, int minDecimals, int maxDecimals);

} // namespace FilterTextWriter
