#include "DocumentScan.h"

namespace DocumentScan {
namespace {

enum class Width { Byte, Utf16LE, Utf16BE, Unsupported };

Width widthOf(const QByteArray &d, int *start)
{
    const auto at = [&d](int i) { return i < d.size() ? quint8(d.at(i)) : 0x100; };
    *start = 0;
    if (at(0) == 0xFF && at(1) == 0xFE) {
        if (at(2) == 0 && at(3) == 0)
            return Width::Unsupported; // UCS-4 little-endian
        *start = 2;
        return Width::Utf16LE;
    }
    if (at(0) == 0xFE && at(1) == 0xFF) {
        *start = 2;
        return Width::Utf16BE;
    }
    if (at(0) == 0 && at(1) == 0)
        return Width::Unsupported; // UCS-4
    if (at(0) == 0x3C && at(1) == 0 && at(2) == 0 && at(3) == 0)
        return Width::Unsupported; // UCS-4 little-endian
    if (at(0) == 0x3C && at(1) == 0)
        return Width::Utf16LE;
    if (at(0) == 0 && at(1) == 0x3C)
        return Width::Utf16BE;
    if (at(0) == 0x4C && at(1) == 0x6F && at(2) == 0xA7 && at(3) == 0x94)
        return Width::Unsupported; // EBCDIC
    return Width::Byte;
}

// The encoding the XML declaration names, in lower case; empty when there is
// none. The declaration is ASCII in every encoding read here.
QByteArray declaredEncoding(const QByteArray &ascii)
{
    if (!ascii.startsWith("<?xml"))
        return QByteArray();
    const int end = ascii.indexOf("?>");
    const QByteArray decl = ascii.left(end < 0 ? ascii.size() : end);
    const int at = decl.indexOf("encoding");
    if (at < 0)
        return QByteArray();
    int i = decl.indexOf('=', at);
    if (i < 0)
        return QByteArray("?");
    while (++i < decl.size() && (decl.at(i) == ' ' || decl.at(i) == '\t' || decl.at(i) == '\r' || decl.at(i) == '\n')) {
    }
    if (i >= decl.size() || (decl.at(i) != '"' && decl.at(i) != '\''))
        return QByteArray("?");
    const int close = decl.indexOf(decl.at(i), i + 1);
    return close < 0 ? QByteArray("?") : decl.mid(i + 1, close - i - 1).toLower();
}

// Encodings in which every ASCII character is the same single byte, so that
// the pass sees the markup the parser will see.
bool asciiBased(const QByteArray &encoding)
{
    static const char *const names[] = {"utf-8", "utf8", "us-ascii", "ascii", "latin1", "latin-1"};
    for (const char *name : names) {
        if (encoding == name)
            return true;
    }
    return encoding.startsWith("iso-8859-") || encoding.startsWith("iso8859-") || encoding.startsWith("windows-125")
        || encoding.startsWith("cp125");
}

Result refuse(const QString &reason)
{
    Result r;
    r.ok = false;
    r.reason = reason;
    return r;
}

} // namespace

Result check(const QByteArray &document)
{
    int pos = 0;
    const Width width = widthOf(document, &pos);
    if (width == Width::Unsupported)
        return refuse(QStringLiteral("the document's encoding is not supported"));
    const int step = width == Width::Byte ? 1 : 2;
    // The declaration may switch the parser to another encoding, in which the
    // markup would no longer be what this pass reads.
    QByteArray head;
    for (int i = pos; i + step <= document.size() && head.size() < 256; i += step)
        head += step == 1 || width == Width::Utf16BE ? document.at(i + step - 1) : document.at(i);
    const QByteArray encoding = declaredEncoding(head);
    if (!encoding.isEmpty()
        && (step == 1 ? !asciiBased(encoding) : !encoding.startsWith("utf-16") && encoding != "ucs-2"))
        return refuse(QStringLiteral("the document's encoding is not supported"));
    const int size = document.size() - (document.size() - pos) % step;
    const char *d = document.constData();
    // The code unit at i (a byte, or a UTF-16 unit).
    const auto unit = [d, width](int i) -> uint {
        if (width == Width::Byte)
            return quint8(d[i]);
        if (width == Width::Utf16LE)
            return quint8(d[i]) | uint(quint8(d[i + 1])) << 8;
        return uint(quint8(d[i])) << 8 | quint8(d[i + 1]);
    };
    // The ASCII text at i, in code units.
    const auto startsWith = [&](int i, const char *text) {
        for (; *text; ++text, i += step) {
            if (i >= size || unit(i) != uint(quint8(*text)))
                return false;
        }
        return true;
    };

    bool inTag = false; // inside a start tag, between '<' and '>'
    uint quote = 0;     // the quote that opened the attribute value being read, or 0
    int attributes = 0; // '=' signs of the current tag outside attribute values
    int elements = 0;   // start tags so far
    int allAttributes = 0;
    for (int i = pos; i < size; i += step) {
        const uint c = unit(i);
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (inTag) {
            if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++attributes > MaxAttributesPerElement)
                    return refuse(
                        QStringLiteral("an element has more than %1 attributes").arg(MaxAttributesPerElement));
                if (++allAttributes > MaxAttributes)
                    return refuse(QStringLiteral("the document has more than %1 attributes").arg(MaxAttributes));
            } else if (c == '>' || c == '<') {
                inTag = false;
            }
            continue;
        }
        if (c != '<')
            continue;
        if (startsWith(i, "<!ENTITY"))
            return refuse(QStringLiteral("the document declares entities"));
        if (startsWith(i, "<!--")) {
            // Comments may hold anything; skip to their end.
            for (i += 4 * step; i < size && !startsWith(i, "-->"); i += step) {}
            i += 2 * step;
            continue;
        }
        if (startsWith(i, "<![CDATA[")) {
            for (i += 9 * step; i < size && !startsWith(i, "]]>"); i += step) {}
            i += 2 * step;
            continue;
        }
        if (startsWith(i, "<!") || startsWith(i, "<?"))
            continue; // declarations and processing instructions: the DOCTYPE's subset is scanned as text
        if (i + step < size && unit(i + step) != '/' && ++elements > MaxElements)
            return refuse(QStringLiteral("the document has more than %1 elements").arg(MaxElements));
        inTag = true;
        attributes = 0;
    }
    return Result();
}

} // namespace DocumentScan
