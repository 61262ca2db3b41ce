#include "FilterTextWriter.h"

#include <QLocale>

namespace FilterTextWriter {

QString number(double value, int minDecimals, int maxDecimals)
{
    QString text = QLocale::c().toString(value, 'f', maxDecimals);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        int keep = text.size();
        while (keep > point + 1 + minDecimals && text.at(keep - 1) == QLatin1Char('0'))
            --keep;
        if (keep == point + 1)
            --keep;
        text.truncate(keep);
    }
    // No "-0.00": a value that rounds to zero has no sign.
    if (text.startsWith(QLatin1Char('-'))) {
        bool zero = true;
        for (int i = 1; i < text.size(); ++i)
            zero = zero && (text.at(i) == QLatin1Char('0') || text.at(i) == QLatin1Char('.'));
        if (zero)
            text.remove(0, 1);
    }
    return text;
}

namespace {

QString frequencyText(double hz)
{
    return number(hz, 2, 4);
}

QString gainText(double db)
{
    return number(db, 2, 3);
}

QString qText(double q)
{
    return number(q, 3, 6);
}

// The parameters after the type, in the order the export writes them.
QString parameters(const FilterSpec &f, bool columns)
{
    QString out;
    const QString sep = columns ? QStringLiteral("  ") : QStringLiteral(" ");
    if (f.hasFrequency)
        out += QStringLiteral("Fc %1 Hz").arg(frequencyText(f.frequency), columns ? 7 : 0);
    if (f.hasGain)
        out += sep + QStringLiteral("Gain %1 dB").arg(gainText(f.gain), columns ? 6 : 0);
    if (f.hasQ)
        out += sep + QStringLiteral("Q %1").arg(qText(f.q), columns ? 6 : 0);
    return out;
}

} // namespace

QByteArray write(Dialect dialect, const QVector<Slot> &entries, const QString &title)
{
    QString out;
    const bool settings = dialect == Dialect::FilterSettings;
    if (settings) {
        out += QStringLiteral("Filter Settings file\n\n");
        out += title + QStringLiteral("\n\nNotes:\n\nEqualiser: Generic\n");
    } else {
        out += QStringLiteral("# ") + title + QLatin1Char('\n');
    }
    for (int i = 0; i < entries.size(); ++i) {
        const Slot &slot = entries.at(i);
        const int n = i + 1;
        switch (slot.kind) {
        case Slot::Kind::Filter: {
            const FilterSpec &f = slot.filter;
            const QString state = f.on ? QStringLiteral("ON") : QStringLiteral("OFF");
            if (settings)
                out += QStringLiteral("Filter %1: %2 %3 %4\n")
                           .arg(n, 2)
                           .arg(state, -3)
                           .arg(f.typeText, -8)
                           .arg(parameters(f, true));
            else
                out += QStringLiteral("Filter %1: %2 %3 %4\n").arg(n).arg(state, f.typeText, parameters(f, false));
            break;
        }
        case Slot::Kind::Note:
            out += QStringLiteral("# Filter %1: %2\n").arg(n).arg(slot.note);
            break;
        case Slot::Kind::Empty:
            if (settings)
                out += QStringLiteral("Filter %1: ON  None\n").arg(n, 2);
            else
                out += QStringLiteral("# Filter %1: none\n").arg(n);
            break;
        }
    }
    return out.toUtf8();
}

} // namespace FilterTextWriter
