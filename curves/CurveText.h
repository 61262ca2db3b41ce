#pragma once

#include <QByteArray>
#include <QStringList>

// A curve (frequencies in Hz and levels in dB) as text for other programs.
namespace CurveText {

// Measurement text as room measurement programs export and import it: the
// header lines, each starting with "* ", then one "frequency level" line a
// point, separated by a space, six decimals each. The curve importer of this
// program reads it back as it is.
QByteArray measurementText(const QStringList &header, const double *freqs, const double *levels, int n);

// "freq_hz,level_db", then one "frequency,level" line a point with every
// digit a double holds (the form tamsu-cli response prints).
QByteArray csvText(const double *freqs, const double *levels, int n);

} // namespace CurveText
