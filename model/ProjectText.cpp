#include "ProjectText.h"

#include "Elem.h"

#include <QVector>

#include <cmath>

namespace ProjectText {

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString hex8(uint8_t value)
{
    return QString::number(value, 16).toUpper();
}

QString hex16(uint16_t value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString escape(const QString &text)
{
    // Design texts are stored as 8-bit text, so everything beyond ASCII goes
    // out as a character reference and comes back unchanged.
    QString out;
    out.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        switch (c) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            if (c < 0x20)
                out += QLatin1Char('?'); // no XML 1.0 document can carry these
            else if (c < 0x7F)
                out += QChar(static_cast<ushort>(c));
            else
                out += QLatin1String("&#") + QString::number(c) + QLatin1Char(';');
            break;
        }
    }
    return out;
}

void appendLine(QString &out, int indent, const char *tag, const QString &value)
{
    out += QString(indent, QLatin1Char(' '));
    out += QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>') + value;
    out += QLatin1String("</") + QLatin1String(tag) + QLatin1String(">\n");
}

void appendParameterBlocks(QString &out, int indent, const std::function<void(QString &, int)> &write)
{
    const QString pad(indent, QLatin1Char(' '));
    out += pad + QLatin1String("<user_parameters>\n");
    write(out, LiveSlot);
    out += pad + QLatin1String("</user_parameters>\n");
    out += pad + QLatin1String("<factory_defaults>\n");
    write(out, FactorySlot);
    out += pad + QLatin1String("</factory_defaults>\n");
}

double toDouble(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int32_t toInt(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

uint32_t toHex(const QString &text, int bits)
{
    bool ok = false;
    const qulonglong v = text.trimmed().toULongLong(&ok, 16);
    if (!ok)
        return 0;
    const qulonglong mask = (bits >= 32) ? 0xFFFFFFFFull : ((1ull << bits) - 1);
    return static_cast<uint32_t>(v & mask);
}

bool isTrue(const QString &text)
{
    return text == QLatin1String("true");
}

} // namespace ProjectText
