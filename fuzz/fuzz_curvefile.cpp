// Any byte string as a curve file for the import dialog's parser. Checked on
// every input:
//  - the result is consistent: a curve has at least two points, all in
//    range, frequencies never falling or never rising; the point lists have
//    the same length and never exceed the limit;
//  - feeding the same bytes in chunks of any sizes gives the same result as
//    one piece (the dialog reads a file in chunks);
//  - for input without ',' or ';', where a line has at most one reading,
//    the points are those that the toolkit's expression for a point line
//    finds, line by line, and the verdict (refusal and the points kept
//    until then) follows from them.
#include "CurveFileParser.h"

#include <QRegExp>
#include <QString>
#include <QVector>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The point expression of the import dialog, in the toolkit's syntax.
const char *const PointExpression =
    "\\s*([-+]?[\\d,]+(\\.\\d*)?([Ee][+-]?\\d+)?)(\\s+|\\s*,\\s*)"
    "([-+]?[\\d,]+(\\.\\d*)?([Ee][+-]?\\d+)?)(\\s+|\\s*,\\s*)"
    "([-+]?[\\d,]+(\\.\\d*)?([Ee][+-]?\\d+)?)?\\s*";

// Lines up to this length are matched against the expression; its
// backtracking engine is too slow for longer ones to keep the fuzzer fast.
constexpr int OracleLineLength = 256;

// Reports the broken expectation, so that a finding says what it found.
#define check(condition) checkAt((condition), #condition, __LINE__)
void checkAt(bool condition, const char *what, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz_curvefile.cpp:%d: expected %s\n", line, what);
    std::abort();
}

bool sameResult(const CurveFileParser &a, const CurveFileParser &b)
{
    return a.failure() == b.failure() && a.frequencies() == b.frequencies() && a.levels() == b.levels();
}

void checkConsistent(const CurveFileParser &parser, bool ok)
{
    check(ok == (parser.failure() == CurveFileParser::NoFailure));
    check(parser.frequencies().size() == parser.levels().size());
    check(parser.pointCount() <= CurveFileParser::MaxPoints);
    if (!ok)
        return;
    check(parser.pointCount() >= 2);
    bool ascending = true;
    bool descending = true;
    for (int i = 0; i < parser.pointCount(); ++i) {
        const double f = parser.frequencies().at(i);
        const double l = parser.levels().at(i);
        check(f >= CurveFileParser::MinFrequency && f <= CurveFileParser::MaxFrequency);
        check(l >= CurveFileParser::MinLevel && l <= CurveFileParser::MaxLevel);
        if (i > 0) {
            ascending = ascending && f >= parser.frequencies().at(i - 1);
            descending = descending && f <= parser.frequencies().at(i - 1);
        }
    }
    check(ascending || descending);
}

// The points the expression finds, or false when a line is too long to ask it.
bool expectedPoints(const QByteArray &bytes, QVector<double> *freqs, QVector<double> *levels)
{
    static QRegExp expression(QString::fromLatin1(PointExpression));
    QByteArray input = bytes;
    if (input.startsWith("\xEF\xBB\xBF"))
        input.remove(0, 3);
    input.replace('"', QByteArray());
    int start = 0;
    while (start < input.size()) {
        int end = start;
        while (end < input.size() && input.at(end) != '\n' && input.at(end) != '\f' && input.at(end) != '\r')
            ++end;
        // The line with its terminator; the end of the input stands for a
        // missing one (and does not count toward the length limit).
        QByteArray line = input.mid(start, end - start + 1);
        start = end + 1;
        if (line.size() > CurveFileParser::MaxLineLength)
            continue;
        if (end == input.size())
            line.append('\n');
        if (line.size() > OracleLineLength)
            return false;
        // With its length: the QByteArray overload would stop at a NUL byte.
        if (expression.exactMatch(QString::fromLatin1(line.constData(), line.size()))) {
            freqs->append(expression.cap(1).toDouble());
            levels->append(expression.cap(5).toDouble());
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    CurveFileParser whole;
    const bool ok = whole.parse(bytes);
    checkConsistent(whole, ok);

    // The same bytes in chunks whose sizes the input itself chooses.
    CurveFileParser chunked;
    quint32 seed = 2166136261u;
    for (const char c : bytes)
        seed = (seed ^ quint8(c)) * 16777619u;
    qint64 offset = 0;
    while (offset < bytes.size()) {
        seed = seed * 1103515245u + 12345u;
        const qint64 n = qMin<qint64>(bytes.size() - offset, 1 + (seed >> 16) % 97);
        if (!chunked.feed(bytes.constData() + offset, n))
            break;
        offset += n;
    }
    check(chunked.finish() == ok);
    check(sameResult(whole, chunked));

    if (bytes.contains(',') || bytes.contains(';'))
        return 0;
    QVector<double> freqs;
    QVector<double> levels;
    if (!expectedPoints(bytes, &freqs, &levels))
        return 0;
    // The checks in file order; reading stops at the first certain refusal,
    // keeping the points read before it.
    CurveFileParser::Failure failure = CurveFileParser::NoFailure;
    int kept = 0;
    bool ascending = true;
    bool descending = true;
    for (; kept < freqs.size(); ++kept) {
        const double f = freqs.at(kept);
        const double l = levels.at(kept);
        if (!(f >= CurveFileParser::MinFrequency && f <= CurveFileParser::MaxFrequency && l >= CurveFileParser::MinLevel
              && l <= CurveFileParser::MaxLevel)) {
            failure = CurveFileParser::OutOfRange;
            break;
        }
        if (kept > 0) {
            ascending = ascending && f >= freqs.at(kept - 1);
            descending = descending && f <= freqs.at(kept - 1);
            if (!ascending && !descending) {
                failure = CurveFileParser::NotMonotonic;
                break;
            }
        }
    }
    if (failure == CurveFileParser::NoFailure && kept < 2)
        failure = CurveFileParser::TooFewPoints;
    check(whole.failure() == failure);
    check(whole.frequencies() == freqs.mid(0, kept));
    check(whole.levels() == levels.mid(0, kept));
    return 0;
}
