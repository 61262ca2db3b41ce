#include "FilterLimits.h"

#include "Biquad.h"
#include "ProjectText.h"

#include <QXmlStreamAttributes>

namespace {

// Codes a document may name in a type list or as a stage type. The codes
// above PEQ are never read from a document.
constexpr int kReadableTypeCount = PEQ + 1;

int readableType(const QStringRef &token)
{
    for (int code = 0; code < kReadableTypeCount; ++code) {
        if (token == filterTypeName(code))
            return code;
    }
    return -1;
}

} // namespace

QString FilterLimits::attributes() const
{
    QString out;
    if (typesGiven) {
        QStringList names;
        for (int code : allowedTypes)
            names << filterTypeName(code);
        out += QLatin1String(" types=\"") + names.join(QLatin1Char(' ')) + QLatin1Char('"');
    }
    if (fminGiven)
        out += QLatin1String(" fmin=\"") + ProjectText::fixed(fmin, 1) + QLatin1Char('"');
    if (fmaxGiven)
        out += QLatin1String(" fmax=\"") + ProjectText::fixed(fmax, 1) + QLatin1Char('"');
    if (dBminGiven)
        out += QLatin1String(" dBmin=\"") + ProjectText::fixed(dBmin, 2) + QLatin1Char('"');
    if (dBmaxGiven)
        out += QLatin1String(" dBmax=\"") + ProjectText::fixed(dBmax, 2) + QLatin1Char('"');
    return out;
}

void FilterLimits::readAttributes(const QXmlStreamAttributes &attrs)
{
    if (attrs.hasAttribute(QLatin1String("types"))) {
        allowedTypes.clear();
        typesGiven = true;
        // Split at single spaces: repeated spaces give empty tokens, which
        // name no type and are dropped like any other unknown token.
        const QStringRef value = attrs.value(QLatin1String("types"));
        for (const QStringRef &token : value.split(QLatin1Char(' '))) {
            const int code = readableType(token);
            if (code >= 0)
                allowedTypes.append(code);
        }
    }
    auto readLimit = [&attrs](const char *name, double &value, bool &given) {
        const QLatin1String key(name);
        if (attrs.hasAttribute(key)) {
            value = ProjectText::toDouble(attrs.value(key).toString());
            given = true;
        }
    };
    readLimit("fmin", fmin, fminGiven);
    readLimit("fmax", fmax, fmaxGiven);
    readLimit("dBmin", dBmin, dBminGiven);
    readLimit("dBmax", dBmax, dBmaxGiven);
}

int FilterLimits::readableTypeCode(const QStringRef &token)
{
    return readableType(token);
}
