#include "CurveText.h"

#include <cstdio>

namespace CurveText {

QByteArray measurementText(const QStringList &header, const double *freqs, const double *levels, int n)
{
    QByteArray text;
    for (const QString &line : header)
        text += "* " + line.toUtf8() + '\n';
    text += "* Freq(Hz) SPL(dB)\n";
    char line[96];
    for (int i = 0; i < n; ++i) {
        // "+ 0.0" keeps a level that rounds to zero from showing as -0.000000.
        const double level = levels[i] + 0.0;
        std::snprintf(line, sizeof line, "%.6f %.6f\n", freqs[i], level > -5e-7 && level < 0.0 ? 0.0 : level);
        text += line;
    }
    return text;
}

QByteArray csvText(const double *freqs, const double *levels, int n)
{
    QByteArray text = "freq_hz,level_db\n";
    char line[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%.17g,%.17g\n", freqs[i], levels[i]);
        text += line;
    }
    return text;
}

} // namespace CurveText
