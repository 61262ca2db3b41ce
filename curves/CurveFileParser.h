#pragma once

#include "CurveLineMatcher.h"

#include <QByteArray>
#include <QString>

class QIODevice;
#include <QVector>

#include <vector>

// Reads a curve text file: one point per line, a frequency in Hz and a level
// in dB, in file order. No widgets; fed with raw bytes.
//
// What a file looks like:
// - Bytes are characters of ISO 8859-1. Every double quote (34) is dropped
//   wherever it occurs. A line ends after a line feed (10), a form feed (12)
//   or a carriage return (13); CR LF thus gives a data line and a line holding
//   only LF, which is no point. The end of the input ends an unterminated last
//   line, which counts like any other. A UTF-8 byte order mark at the start
//   of the input is skipped.
// - A point is a line made of two numbers and an optional third, with white
//   space around them, separated by white space or by a comma with optional
//   white space around it (white space as QChar::isSpace: 9 to 13, 32, 133,
//   160). The first number is the frequency, the second the level; the third
//   (a phase column) is ignored. A number is [-+]?G(\.\d*)?([Ee][+-]?\d+)?
//   where G is digits, or digit groups with thousands commas (1,000 or
//   12,345,678 but not 1,5 or 1,0000); its commas are dropped.
//   Where a comma could belong to a number or be a separator, numbers take as
//   much as they can from left to right (1,000,-3 is 1000 Hz at -3 dB; and
//   100,-3,45 is 100 Hz at -3 dB, phase 45). With a third number, both
//   separators are commas or both are white space: "20 -3,2" (a decimal
//   comma) is no point rather than -3 dB with a phase of 2.
//   Every reading of the expression
//     \s*N(\s+|\s*,\s*)N(\s+|\s*,\s*)N?\s*       N = [-+]?[\d,]+(\.\d*)?([Ee][+-]?\d+)?
//   by the toolkit's QRegExp that obeys these rules is kept as it is; its
//   other readings (a comma anywhere in a number, an empty field read as 0:
//   "20,," or "20 , , 5") are not taken.
// - A line that holds a ';' is a point when its two or three numbers are
//   separated by ';' (or white space), with an optional ';' after the last:
//   20;85.3;-12.5  or  "20,5";"85,3". If the line has no '.', a number with
//   exactly one comma takes it as the decimal point (20,5 is 20.5);
//   otherwise commas must be thousands commas as above.
// - Every other line (titles, column legends, comments starting with '*',
//   blank lines) is skipped. So is a line longer than MaxLineLength bytes
//   (quotes not counted): no data line needs that much.
// - Numbers convert like QString::toDouble (locale-independent).
//
// A file is a curve when it has at least two points, every frequency lies in
// 0..50000 Hz, every level in -500..200 dB, and the frequencies never fall or
// never rise (equal neighbours allowed). It is refused with the
// invalid-format message otherwise, or when it holds more than MaxPoints
// points, or more than MaxInputBytes bytes.
//
// Time is linear in the input and memory is bounded by MaxPoints and
// MaxLineLength whatever the bytes, so the parser can be fed a file of any
// size in chunks; it stops taking input as soon as a refusal is certain.
class CurveFileParser
{
public:
    enum Failure {
        NoFailure,
        TooFewPoints,  // fewer than 2 points
        OutOfRange,    // a frequency or level outside the limits
        NotMonotonic,  // frequencies rise and fall
        TooManyPoints, // more than MaxPoints
        InputTooLarge  // more than MaxInputBytes
    };

    static constexpr int MaxPoints = 1000000;
    static constexpr qint64 MaxInputBytes = qint64(256) * 1024 * 1024;
    static constexpr int MaxLineLength = CurveLineMatcher::MaxLineLength;
    static constexpr double MinFrequency = 0.0; // Hz
    static constexpr double MaxFrequency = 50000.0;
    static constexpr double MinLevel = -500.0; // dB
    static constexpr double MaxLevel = 200.0;

    CurveFileParser();

    // Forgets everything read so far.
    void reset();
    // Takes the next bytes of the input; chunks may split lines anywhere.
    // Returns false once the input is certain to be refused; what follows is
    // then ignored and the caller may stop reading.
    bool feed(const char *data, qint64 size);
    bool feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }
    // Ends the input and applies the checks. True when the points are a curve.
    bool finish();

    // reset(), feed(content), finish().
    bool parse(const QByteArray &content);

    enum class ReadResult { Accepted, Refused, ReadError };
    // reset(), then feeds the device in chunks until its end or a certain
    // refusal, and finish(). Memory stays bounded whatever the device holds.
    ReadResult read(QIODevice &device);

    // The points read, in file order (after a refusal, those read until then).
    const QVector<double> &frequencies() const { return m_freqs; }
    const QVector<double> &levels() const { return m_levels; }
    int pointCount() const { return m_freqs.size(); }

    Failure failure() const { return m_failure; }
    // After a refusal: invalidFormatText(); otherwise empty.
    QString errorText() const;
    // After a refusal: what was wrong, naming the point where one is to blame
    // ("Point 12: 60000 Hz, 3 dB lies outside ..."); otherwise empty.
    QString errorDetail() const;

    // The warning shown for a refused file: title and text.
    static QString invalidFormatTitle();
    static QString invalidFormatText();

    // Reads the first line of line as the file reader does (up to and with
    // its terminator; without one the line is taken as ended; double quotes
    // dropped). True with the frequency (Hz) and level (dB) when it is a point.
    static bool parseLine(const QByteArray &line, double *freq, double *level);

private:
    void takeByte(unsigned char c);
    void endLine();
    void addPoint(double freq, double level);
    void fail(Failure failure);
    void blamePoint(double freq, double level);

    CurveLineMatcher m_matcher;
    QVector<double> m_freqs;
    QVector<double> m_levels;
    std::vector<char> m_line; // current line, quotes dropped, terminator included
    qint64 m_inputBytes = 0;
    int m_bomBytesSeen = 0; // leading bytes compared with the UTF-8 byte order mark
    bool m_bomDone = false;
    bool m_lineTooLong = false; // the current line exceeded MaxLineLength
    bool m_ascending = true;
    bool m_descending = true;
    bool m_finished = false;
    Failure m_failure = NoFailure;
    // The point that made the refusal certain (number from 1, frequency, level).
    int m_failurePoint = 0;
    double m_failureFreq = 0.0;
    double m_failureLevel = 0.0;
};
