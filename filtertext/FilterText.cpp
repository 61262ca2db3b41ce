#include "FilterText.h"

#include "RegularFile.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace {

// Sanity bounds of the values a filter line may state; anything outside them
// is a broken line rather than a filter.
constexpr double MaxFrequency = 1.0e6; // Hz
constexpr double MaxAbsGain = 1000.0;  // dB
constexpr double MaxQ = 1.0e4;
constexpr double MaxBandwidth = 100.0; // octaves
constexpr double MaxSlope = 1000.0;    // dB per octave

bool isSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0;
}

QStringList tokens(const QString &text)
{
    QStringList out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && isSpace(text.at(i)))
            ++i;
        const int start = i;
        while (i < n && !isSpace(text.at(i)))
            ++i;
        if (i > start)
            out << text.mid(start, i - start);
    }
    return out;
}

bool same(const QString &token, const char *word)
{
    return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A number with a unit that may be glued to it ("45Hz", "-6.5dB"). The unit,
// when there is one, must be one of units (lower case); scale is set to the
// unit's factor (kHz: 1000).
struct ValueWithUnit {
    bool ok = false;
    bool unitGlued = false;
    double value = 0.0;
};

ValueWithUnit readValue(const QString &token, const QStringList &units, const QList<double> &factors)
{
    ValueWithUnit v;
    QString number = token;
    double factor = 1.0;
    const QString lower = token.toLower();
    for (int u = 0; u < units.size(); ++u) {
        if (lower.size() > units.at(u).size() && lower.endsWith(units.at(u))) {
            number = token.left(token.size() - units.at(u).size());
            factor = factors.at(u);
            v.unitGlued = true;
            break;
        }
    }
    double x = 0.0;
    if (!FilterTextParser::parseNumber(number, &x))
        return v;
    v.value = x * factor;
    v.ok = std::isfinite(v.value);
    return v;
}

// The type words of a filter line, joined and lower case, to the family.
bool familyOf(const QString &words, FilterSpec *spec)
{
    using F = FilterSpec::Family;
    struct Entry {
        const char *words;
        F family;
        int order;
    };
    static const Entry table[] = {
        {"pk", F::Peaking, 2},       {"peq", F::Peaking, 2},        {"modal", F::Peaking, 2},
        {"ls", F::LowShelf, 2},      {"lsc", F::LowShelf, 2},       {"lsq", F::LowShelf, 2},
        {"ls q", F::LowShelf, 2},    {"hs", F::HighShelf, 2},       {"hsc", F::HighShelf, 2},
        {"hsq", F::HighShelf, 2},    {"hs q", F::HighShelf, 2},     {"lp", F::LowPass, 2},
        {"lpq", F::LowPass, 2},      {"lp q", F::LowPass, 2},       {"low pass", F::LowPass, 2},
        {"lp1", F::LowPass, 1},      {"hp", F::HighPass, 2},        {"hpq", F::HighPass, 2},
        {"hp q", F::HighPass, 2},    {"high pass", F::HighPass, 2}, {"hp1", F::HighPass, 1},
        {"bp", F::BandPass, 2},      {"bp q", F::BandPass, 2},      {"no", F::Notch, 2},
        {"notch", F::Notch, 2},      {"notch q", F::Notch, 2},      {"ap", F::AllPass, 2},
        {"all pass", F::AllPass, 2}, {"allpass", F::AllPass, 2},    {"ap q", F::AllPass, 2},
        {"l-t", F::Transform, 2},    {"iir", F::Coefficients, 2},   {"none", F::None, 2},
    };
    for (const Entry &e : table) {
        if (words == QLatin1String(e.words)) {
            spec->family = e.family;
            spec->order = e.order;
            return true;
        }
    }
    return false;
}

// Reads the part of a filter line after "Filter n:". Empty on success,
// otherwise what is wrong.
QString readFilter(const QString &body, FilterSpec *spec)
{
    const QStringList t = tokens(body);
    if (t.isEmpty())
        return QStringLiteral("no ON or OFF");
    if (same(t.at(0), "ON"))
        spec->on = true;
    else if (same(t.at(0), "OFF"))
        spec->on = false;
    else
        return QStringLiteral("\"%1\" where ON or OFF belongs").arg(t.at(0).left(40));
    if (t.size() < 2)
        return QStringLiteral("no filter type");

    static const QStringList keywords = {
        QStringLiteral("fc"),           QStringLiteral("gain"), QStringLiteral("q"),
        QStringLiteral("bw"),           QStringLiteral("t60"),  QStringLiteral("order"),
        QStringLiteral("coefficients"), QStringLiteral("fp"),   QStringLiteral("qp")};
    auto isNumberToken = [](const QString &token) {
        double x = 0.0;
        return FilterTextParser::parseNumber(token, &x);
    };

    // The type: words up to the first keyword. A "Q" that no number follows
    // is part of the type ("LP Q", "LS Q", "Notch Q"); a number in the type,
    // with "dB" after it or glued to it, is a shelf's slope ("LSC 10.8 dB",
    // "LS 12dB").
    QStringList typeWords;
    QStringList shownWords;
    int i = 1;
    bool slopeGlued = false;
    for (; i < t.size(); ++i) {
        const QString &w = t.at(i);
        const QString lower = w.toLower();
        if (keywords.contains(lower)) {
            const bool typeQ = lower == QLatin1String("q") && !typeWords.isEmpty()
                && (i + 1 >= t.size() || !isNumberToken(t.at(i + 1)));
            if (!typeQ)
                break;
        }
        if (!typeWords.isEmpty() && !spec->hasSlope) {
            const ValueWithUnit slope = readValue(w, {QStringLiteral("db")}, {1.0});
            if (slope.ok) {
                spec->hasSlope = true;
                spec->slope = slope.value;
                slopeGlued = slope.unitGlued;
                shownWords << w;
                if (!slopeGlued && i + 1 < t.size() && same(t.at(i + 1), "dB")) {
                    ++i;
                    shownWords << t.at(i);
                }
                continue;
            }
        }
        typeWords << lower;
        shownWords << w;
    }
    spec->typeText = shownWords.join(QLatin1Char(' '));
    if (typeWords.isEmpty())
        return QStringLiteral("no filter type");
    if (!familyOf(typeWords.join(QLatin1Char(' ')), spec))
        return QStringLiteral("unknown filter type \"%1\"").arg(spec->typeText.left(40));

    using F = FilterSpec::Family;
    if (spec->hasSlope) {
        if (spec->family != F::LowShelf && spec->family != F::HighShelf)
            return QStringLiteral("a slope given to %1, which has none").arg(spec->typeText);
        // "LS 6dB" and "LS 12dB" name corner-frequency shelves; "LSC x dB"
        // (and any other slope) a shelf of that slope around its centre.
        const bool plainShelf = typeWords.size() == 1
            && (typeWords.at(0) == QLatin1String("ls") || typeWords.at(0) == QLatin1String("hs"));
        if (plainShelf && spec->slope == 6.0) {
            spec->shelfForm = FilterSpec::ShelfForm::Corner6dB;
            spec->hasSlope = false;
        } else if (plainShelf && spec->slope == 12.0) {
            spec->shelfForm = FilterSpec::ShelfForm::Corner12dB;
            spec->hasSlope = false;
        }
    }
    if (spec->family == F::Coefficients || spec->family == F::None)
        return QString();

    // Keyword and value pairs.
    static const QStringList hz = {QStringLiteral("khz"), QStringLiteral("hz")};
    static const QList<double> hzFactors = {1000.0, 1.0};
    static const QStringList db = {QStringLiteral("db")};
    static const QList<double> one = {1.0};
    static const QStringList none;
    static const QList<double> noFactors;
    for (; i < t.size(); ++i) {
        const QString lower = t.at(i).toLower();
        auto valueAfter = [&](const QStringList &units, const QList<double> &factors, const char *name,
                              double *value) -> QString {
            if (i + 1 >= t.size())
                return QStringLiteral("no value after %1").arg(QLatin1String(name));
            ++i;
            const ValueWithUnit v = readValue(t.at(i), units, factors);
            if (!v.ok)
                return QStringLiteral("%1 value \"%2\" is not a number").arg(QLatin1String(name), t.at(i).left(40));
            *value = v.value;
            // A unit written apart: "Hz", "kHz", "dB".
            if (!v.unitGlued && i + 1 < t.size()) {
                const QString next = t.at(i + 1).toLower();
                for (int u = 0; u < units.size(); ++u) {
                    if (next == units.at(u)) {
                        *value *= factors.at(u);
                        ++i;
                        break;
                    }
                }
            }
            return QString();
        };
        QString problem;
        if (lower == QLatin1String("fc")) {
            problem = valueAfter(hz, hzFactors, "Fc", &spec->frequency);
            spec->hasFrequency = problem.isEmpty();
        } else if (lower == QLatin1String("gain")) {
            problem = valueAfter(db, one, "Gain", &spec->gain);
            spec->hasGain = problem.isEmpty();
        } else if (lower == QLatin1String("q")) {
            problem = valueAfter(none, noFactors, "Q", &spec->q);
            spec->hasQ = problem.isEmpty();
        } else if (lower == QLatin1String("bw")) {
            if (i + 1 < t.size() && same(t.at(i + 1), "Oct"))
                ++i;
            problem = valueAfter(none, noFactors, "BW Oct", &spec->bandwidth);
            spec->hasBandwidth = problem.isEmpty();
        } else if (lower == QLatin1String("coefficients")) {
            break;
        }
        // Any other word or number ("T60 target 300 ms", "Order 2", "Fp 30
        // Qp 0.5") is read past.
        if (!problem.isEmpty())
            return problem;
    }

    if (!spec->hasFrequency)
        return QStringLiteral("no frequency (Fc)");
    if (!(spec->frequency > 0.0 && spec->frequency <= MaxFrequency))
        return QStringLiteral("frequency %1 Hz is out of range").arg(spec->frequency);
    if (spec->hasGain && std::fabs(spec->gain) > MaxAbsGain)
        return QStringLiteral("gain %1 dB is out of range").arg(spec->gain);
    if (spec->hasQ && !(spec->q > 0.0 && spec->q <= MaxQ))
        return QStringLiteral("Q %1 is out of range").arg(spec->q);
    if (spec->hasBandwidth && !(spec->bandwidth > 0.0 && spec->bandwidth <= MaxBandwidth))
        return QStringLiteral("bandwidth %1 octaves is out of range").arg(spec->bandwidth);
    if (spec->hasSlope && !(spec->slope > 0.0 && spec->slope <= MaxSlope))
        return QStringLiteral("slope %1 dB per octave is out of range").arg(spec->slope);
    const bool needsGain = spec->family == F::Peaking || spec->family == F::LowShelf || spec->family == F::HighShelf;
    if (needsGain && !spec->hasGain)
        return QStringLiteral("no gain");
    if (spec->family == F::Peaking && !spec->hasQ && !spec->hasBandwidth)
        return QStringLiteral("no Q or bandwidth");
    return QString();
}

bool isFilterCommand(const QString &command)
{
    // "Filter", "Filter 3", "Filter  12"
    if (command.size() < 6 || !command.startsWith(QLatin1String("filter"), Qt::CaseInsensitive))
        return false;
    const QString rest = command.mid(6).trimmed();
    for (const QChar c : rest) {
        if (!c.isDigit())
            return false;
    }
    return rest.size() <= 9;
}

// Converts UTF-16 input (with or without a byte order mark) to UTF-8; other
// input is returned as it is, a UTF-8 byte order mark removed.
QByteArray asUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const int n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return bytes.mid(3);
    bool littleEndian = false;
    int skip = 0;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        littleEndian = true;
        skip = 2;
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        littleEndian = false;
        skip = 2;
    } else {
        // Without a byte order mark: text of ASCII characters in UTF-16 has
        // a zero in every other byte. Look at the start of the input.
        const int probe = qMin(n, 512) & ~1;
        if (probe < 4)
            return bytes;
        int zeroEven = 0;
        int zeroOdd = 0;
        for (int i = 0; i < probe; ++i) {
            if (p[i] == 0)
                ++(i % 2 ? zeroOdd : zeroEven);
        }
        const int half = probe / 2;
        if (zeroOdd * 10 >= half * 9 && zeroEven * 10 < half)
            littleEndian = true;
        else if (zeroEven * 10 >= half * 9 && zeroOdd * 10 < half)
            littleEndian = false;
        else
            return bytes;
    }
    const int units = (n - skip) / 2;
    QString text(units, Qt::Uninitialized);
    for (int i = 0; i < units; ++i) {
        const int a = p[skip + 2 * i];
        const int b = p[skip + 2 * i + 1];
        text[i] = QChar(ushort(littleEndian ? (a | b << 8) : (a << 8 | b)));
    }
    return text.toUtf8();
}

} // namespace

bool FilterTextParser::parseNumber(const QString &token, double *value)
{
    // [+-]? (digits [sep digits*] | sep digits) ([eE][+-]?digits)?, sep '.' or ','
    const int n = token.size();
    if (n == 0 || n > 64)
        return false;
    int i = 0;
    if (token.at(i) == QLatin1Char('+') || token.at(i) == QLatin1Char('-'))
        ++i;
    int digits = 0;
    while (i < n && token.at(i).isDigit() && token.at(i).unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && (token.at(i) == QLatin1Char('.') || token.at(i) == QLatin1Char(','))) {
        ++i;
        while (i < n && token.at(i).isDigit() && token.at(i).unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (token.at(i) == QLatin1Char('e') || token.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (token.at(i) == QLatin1Char('+') || token.at(i) == QLatin1Char('-')))
            ++i;
        int exponentDigits = 0;
        while (i < n && token.at(i).isDigit() && token.at(i).unicode() < 128) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    QString text = token;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double x = QLocale::c().toDouble(text, &ok);
    // QLocale refuses a number beyond the double range ("1e999").
    if (!ok || !std::isfinite(x))
        return false;
    *value = x;
    return true;
}

bool FilterTextParser::parseLine(const QString &line, int number, FilterTextLine *out)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
        return false;
    const int colon = t.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString command = t.left(colon).simplified();
    const QString rest = t.mid(colon + 1);

    FilterTextLine l;
    l.number = number;
    l.text = t.left(MaxShownChars);
    if (isFilterCommand(command)) {
        l.kind = FilterTextLine::Kind::Filter;
        l.problem = readFilter(rest, &l.filter);
        // An unreadable filter that is switched off is still a filter that is
        // off: it is dropped as such.
        if (!l.problem.isEmpty() && !l.filter.on)
            l.problem.clear();
        if (!l.problem.isEmpty())
            l.kind = FilterTextLine::Kind::UnreadableFilter;
    } else if (command.compare(QLatin1String("Preamp"), Qt::CaseInsensitive) == 0) {
        l.kind = FilterTextLine::Kind::Preamp;
        const QStringList v = tokens(rest);
        const ValueWithUnit level = v.isEmpty() ? ValueWithUnit() : readValue(v.at(0), {QStringLiteral("db")}, {1.0});
        if (level.ok && std::fabs(level.value) <= MaxAbsGain)
            l.preamp = level.value;
        else
            l.problem = QStringLiteral("no level in dB");
    } else if (command.compare(QLatin1String("Channel"), Qt::CaseInsensitive) == 0) {
        l.kind = FilterTextLine::Kind::Channel;
        l.channels = tokens(rest);
        if (l.channels.isEmpty())
            l.problem = QStringLiteral("no channel named");
    } else {
        return false;
    }
    *out = l;
    return true;
}

FilterTextDocument FilterTextParser::parse(const QByteArray &input)
{
    FilterTextDocument doc;
    if (input.size() > MaxInputBytes) {
        doc.failure = FilterTextDocument::Failure::TooLarge;
        return doc;
    }
    const QByteArray bytes = asUtf8(input);
    bool settingsHeader = false;
    int pos = 0;
    const int n = bytes.size();
    int number = 0;
    while (pos < n) {
        // One line: up to LF, CR LF or CR.
        int end = pos;
        while (end < n && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        ++number;
        const int length = end - pos;
        if (length == 0) {
            // An empty line: nothing to look at (files of millions of them stay quick).
            if (end < n && bytes.at(end) == '\r' && end + 1 < n && bytes.at(end + 1) == '\n')
                ++end;
            pos = end + 1;
            continue;
        }
        const bool tooLong = length > MaxLineBytes;
        const QString line = QString::fromUtf8(bytes.constData() + pos, qMin(length, MaxLineBytes));
        if (end < n && bytes.at(end) == '\r' && end + 1 < n && bytes.at(end + 1) == '\n')
            ++end;
        pos = end + 1;

        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("Filter Settings file"), Qt::CaseInsensitive)
            || trimmed.startsWith(QLatin1String("Equaliser:"), Qt::CaseInsensitive)
            || trimmed.startsWith(QLatin1String("Equalizer:"), Qt::CaseInsensitive))
            settingsHeader = true;

        FilterTextLine l;
        bool interesting = false;
        if (tooLong) {
            // Only a line that starts as a filter line is worth a word.
            const int colon = trimmed.indexOf(QLatin1Char(':'));
            if (colon > 0 && isFilterCommand(trimmed.left(colon).simplified())) {
                l.number = number;
                l.kind = FilterTextLine::Kind::UnreadableFilter;
                l.text = trimmed.left(MaxShownChars);
                l.problem = QStringLiteral("the line is longer than %1 bytes").arg(MaxLineBytes);
                interesting = true;
            }
        } else {
            interesting = parseLine(line, number, &l);
        }
        if (!interesting)
            continue;
        const bool isFilter = l.kind == FilterTextLine::Kind::Filter
            || l.kind == FilterTextLine::Kind::UnreadableFilter;
        if (isFilter)
            ++doc.filterLineCount;
        if (doc.lines.size() >= MaxRecordedLines) {
            if (!doc.truncated) {
                doc.truncated = true;
                doc.firstUnrecordedLine = number;
            }
            continue;
        }
        doc.lines.append(l);
    }
    doc.lineCount = number;
    if (settingsHeader)
        doc.dialect = FilterTextDocument::Dialect::FilterSettings;
    else if (!doc.lines.isEmpty())
        doc.dialect = FilterTextDocument::Dialect::EqualizerConfig;
    if (doc.filterLineCount == 0)
        doc.failure = FilterTextDocument::Failure::NoFilter;
    return doc;
}

QString FilterTextParser::failureText(const FilterTextDocument &document, const QString &fileName)
{
    const QString subject = fileName.isEmpty() ? QStringLiteral("The filter text")
                                               : QStringLiteral("\"%1\"").arg(fileName);
    switch (document.failure) {
    case FilterTextDocument::Failure::TooLarge:
        return QStringLiteral("ERROR: %1 is larger than %2 MB; filter text is far smaller, so it was not read.")
            .arg(subject)
            .arg(MaxInputBytes / (1024 * 1024));
    case FilterTextDocument::Failure::NoFilter:
        return QStringLiteral("ERROR: %1 holds no filter line (\"Filter: ON PK Fc ... Hz Gain ... dB Q ...\").")
            .arg(subject);
    case FilterTextDocument::Failure::None:
        break;
    }
    return QString();
}

FilterTextFile FilterTextFile::read(const QString &path)
{
    FilterTextFile r;
    // Only a regular file: a FIFO without a writer, a device or a folder is
    // refused at once rather than waited on or read without end.
    QFile file;
    QString reason;
    if (!openRegularFile(path, &file, &reason)) {
        r.error = QStringLiteral("ERROR: Could not read \"%1\": %2.").arg(path, reason);
        return r;
    }
    // One byte more than the limit tells a file at the limit from a larger
    // one, also for a file that grows while it is read.
    QByteArray bytes;
    const qint64 limit = qint64(FilterTextParser::MaxInputBytes) + 1;
    while (bytes.size() < limit) {
        const QByteArray chunk = file.read(qMin<qint64>(limit - bytes.size(), 64 * 1024));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError && bytes.size() < limit) {
        r.error = QStringLiteral("ERROR: Could not read \"%1\": %2.").arg(path, file.errorString());
        return r;
    }
    r.document = FilterTextParser::parse(bytes);
    if (!r.document.ok()) {
        r.error = FilterTextParser::failureText(r.document, path);
        return r;
    }
    r.readable = true;
    return r;
}
