#include "CurveFileParser.h"

#include <QIODevice>

namespace {

const unsigned char Utf8Bom[3] = {0xEF, 0xBB, 0xBF};

} // namespace

CurveFileParser::CurveFileParser()
{
    m_line.reserve(MaxLineLength);
}

void CurveFileParser::reset()
{
    m_freqs.clear();
    m_levels.clear();
    m_line.clear();
    m_inputBytes = 0;
    m_bomBytesSeen = 0;
    m_bomDone = false;
    m_lineTooLong = false;
    m_ascending = true;
    m_descending = true;
    m_finished = false;
    m_failure = NoFailure;
    m_failurePoint = 0;
}

bool CurveFileParser::feed(const char *data, qint64 size)
{
    if (m_finished || m_failure != NoFailure)
        return false;
    if (!data || size <= 0)
        return true;
    if (size > MaxInputBytes - m_inputBytes) {
        fail(InputTooLarge);
        return false;
    }
    m_inputBytes += size;

    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data);
    for (qint64 i = 0; i < size && m_failure == NoFailure; ++i) {
        const unsigned char c = bytes[i];
        if (!m_bomDone) {
            if (c == Utf8Bom[m_bomBytesSeen]) {
                if (++m_bomBytesSeen == 3)
                    m_bomDone = true;
                continue;
            }
            // Not a byte order mark after all: what was held back is text.
            m_bomDone = true;
            for (int k = 0; k < m_bomBytesSeen; ++k)
                takeByte(Utf8Bom[k]);
        }
        takeByte(c);
    }
    return m_failure == NoFailure;
}

void CurveFileParser::takeByte(unsigned char c)
{
    if (c == '"')
        return;
    if (!m_lineTooLong) {
        if (int(m_line.size()) < MaxLineLength)
            m_line.push_back(char(c));
        else
            m_lineTooLong = true;
    }
    if (c == '\n' || c == '\f' || c == '\r')
        endLine();
}

void CurveFileParser::endLine()
{
    // Two numbers and a separator take at least three bytes: blank lines and
    // lone line ends are common enough to skip without looking.
    if (!m_lineTooLong && m_line.size() >= 3) {
        double freq = 0.0;
        double level = 0.0;
        if (m_matcher.match(m_line.data(), int(m_line.size()), &freq, &level))
            addPoint(freq, level);
    }
    m_line.clear();
    m_lineTooLong = false;
}

void CurveFileParser::addPoint(double freq, double level)
{
    if (m_freqs.size() >= MaxPoints) {
        fail(TooManyPoints);
        return;
    }
    // Written so that a NaN fails too.
    if (!(freq >= MinFrequency && freq <= MaxFrequency && level >= MinLevel && level <= MaxLevel)) {
        blamePoint(freq, level);
        fail(OutOfRange);
        return;
    }
    if (!m_freqs.isEmpty()) {
        const double previous = m_freqs.constLast();
        m_ascending = m_ascending && freq >= previous;
        m_descending = m_descending && freq <= previous;
        if (!m_ascending && !m_descending) {
            blamePoint(freq, level);
            fail(NotMonotonic);
            return;
        }
    }
    m_freqs.append(freq);
    m_levels.append(level);
}

void CurveFileParser::blamePoint(double freq, double level)
{
    if (m_failure != NoFailure)
        return;
    m_failurePoint = m_freqs.size() + 1;
    m_failureFreq = freq;
    m_failureLevel = level;
}

void CurveFileParser::fail(Failure failure)
{
    if (m_failure == NoFailure)
        m_failure = failure;
}

bool CurveFileParser::finish()
{
    if (m_finished)
        return m_failure == NoFailure;
    m_finished = true;
    if (m_failure != NoFailure)
        return false;

    if (!m_bomDone) {
        m_bomDone = true;
        for (int k = 0; k < m_bomBytesSeen; ++k)
            takeByte(Utf8Bom[k]);
    }
    // An unterminated last line counts: the matcher takes the end of the
    // line as its terminator.
    if (m_failure == NoFailure && (!m_line.empty() || m_lineTooLong))
        endLine();
    if (m_failure == NoFailure && m_freqs.size() < 2)
        fail(TooFewPoints);
    return m_failure == NoFailure;
}

bool CurveFileParser::parse(const QByteArray &content)
{
    reset();
    feed(content);
    return finish();
}

QString CurveFileParser::errorText() const
{
    return m_failure == NoFailure ? QString() : invalidFormatText();
}

QString CurveFileParser::errorDetail() const
{
    const auto number = [](double v) { return QString::number(v, 'g', 10); };
    switch (m_failure) {
    case NoFailure:
        return QString();
    case TooFewPoints:
        return QStringLiteral(
            "Fewer than two points were found: a data line holds a frequency in Hz and a level "
            "in dB.");
    case OutOfRange:
        return QStringLiteral("Point %1: %2 Hz, %3 dB lies outside %4 to %5 Hz, %6 to %7 dB.")
            .arg(m_failurePoint)
            .arg(number(m_failureFreq), number(m_failureLevel), number(MinFrequency), number(MaxFrequency),
                 number(MinLevel), number(MaxLevel));
    case NotMonotonic:
        return QStringLiteral("Point %1: %2 Hz turns back; the frequencies must all rise or all fall.")
            .arg(m_failurePoint)
            .arg(number(m_failureFreq));
    case TooManyPoints:
        return QStringLiteral("More than %1 points.").arg(MaxPoints);
    case InputTooLarge:
        return QStringLiteral("The file is larger than %1 MB.").arg(MaxInputBytes / (1024 * 1024));
    }
    return QString();
}

QString CurveFileParser::invalidFormatTitle()
{
    return QStringLiteral("Invalid File Format");
}

QString CurveFileParser::invalidFormatText()
{
    return QStringLiteral(
        "There was a problem with the specified file. Please make sure file is "
        "correct format and all data is in range. Nothing imported.");
}

bool CurveFileParser::parseLine(const QByteArray &line, double *freq, double *level)
{
    QByteArray unquoted;
    for (const char c : line) {
        if (c == '"')
            continue;
        unquoted.append(c);
        if (c == '\n' || c == '\f' || c == '\r')
            break;
    }
    CurveLineMatcher matcher;
    return matcher.match(unquoted.constData(), unquoted.size(), freq, level);
}

CurveFileParser::ReadResult CurveFileParser::read(QIODevice &device)
{
    constexpr int ReadChunkBytes = 64 * 1024;
    reset();
    QByteArray chunk(ReadChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(chunk.data(), chunk.size());
        if (n < 0)
            return ReadResult::ReadError;
        // A refusal already certain (too large, out of range, ...) ends the reading.
        if (n == 0 || !feed(chunk.constData(), n))
            break;
    }
    return finish() ? ReadResult::Accepted : ReadResult::Refused;
}
