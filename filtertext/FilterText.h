#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Filter text: the filter lists that measurement and equaliser programs
// write and read. Two dialects share one line grammar:
//
//   the filter-settings export of a room measurement program, a few header
//   lines and then one numbered line per filter slot
//       Filter Settings file
//       Equaliser: Generic
//       Filter  1: ON  PK       Fc   45.00 Hz  Gain  -6.50 dB  Q  4.000
//       Filter  2: ON  None
//
//   the configuration text of a system-wide equaliser, commands of the form
//   "Command: parameters", with '#' comments
//       Preamp: -6.5 dB
//       Channel: L
//       Filter: ON LSC Fc 40 Hz Gain 3 dB Q 0.707
//       Filter 3: ON PK Fc 100 Hz Gain -3 dB BW Oct 0.5
//
// A filter line is "Filter", an optional number, ':', ON or OFF, the type
// (one or more words, e.g. "PK", "LS 12dB", "LSC 10.8 dB", "LP Q", "All pass",
// "None"), then keyword and value pairs in any order: Fc <Hz> [Hz|kHz],
// Gain <dB> [dB], Q <q>, BW Oct <octaves>. Other pairs some types carry
// ("T60 target 300 ms", "Order 2", "Fp 30 Qp 0.5") are read past. Words are
// compared without regard to case; any amount of spaces and tabs separates
// them; a unit may follow its number without a space ("45Hz").
//
// Numbers are decimal with a point or a decimal comma ("20,0", as the
// equaliser's own example file and exports made under a comma locale write
// them), an optional exponent, and must be finite: "nan", "inf", "1e999" and
// expressions in backticks are not numbers.
//
// The text is UTF-8 (a byte order mark is skipped) or UTF-16 of either byte
// order, recognised by its byte order mark or, without one, by its zero
// bytes. Lines end at LF, CR LF or a lone CR.
// Reading is bounded: at most MaxInputBytes bytes are read, at most
// MaxLineBytes of one line are looked at, and at most MaxRecordedLines lines
// of interest are kept; what goes beyond is reported, never read silently.

// What one filter line asks for.
struct FilterSpec {
    // The filter's kind, whatever the dialect calls it.
    enum class Family {
        None,        // an empty slot: "None"
        Peaking,     // PK, PEQ, Modal
        LowShelf,    // LS, LSC, LSQ, "LS Q", "LS 6dB", "LS 12dB"
        HighShelf,   // HS, HSC, HSQ, "HS Q", "HS 6dB", "HS 12dB"
        LowPass,     // LP, LPQ, "LP Q", LP1
        HighPass,    // HP, HPQ, "HP Q", HP1
        BandPass,    // BP
        Notch,       // NO, Notch, "Notch Q"
        AllPass,     // AP, "All pass"
        Transform,   // L-T (a Linkwitz transform)
        Coefficients // IIR with its own coefficients
    };
    // Where a shelf's frequency lies: at the middle of the transition (the
    // usual form), or at the corner of a 6 or 12 dB per octave shelf.
    enum class ShelfForm { Centre, Corner6dB, Corner12dB };

    bool on = true;
    Family family = Family::None;
    QString typeText; // the type as written, words joined by one space ("LS 12dB")
    int order = 2;    // 1 for the first-order pass filters LP1 and HP1
    ShelfForm shelfForm = ShelfForm::Centre;

    bool hasFrequency = false;
    double frequency = 0.0; // Hz
    bool hasGain = false;
    double gain = 0.0; // dB
    bool hasQ = false;
    double q = 0.0;
    bool hasBandwidth = false;
    double bandwidth = 0.0; // octaves
    bool hasSlope = false;
    double slope = 0.0; // dB per octave, of "LSC x dB" and "HSC x dB"
};

// One line of interest of a filter text.
struct FilterTextLine {
    enum class Kind {
        Filter,           // a filter line that was read: filter
        UnreadableFilter, // a line naming a filter that could not be read: problem
        Preamp,           // "Preamp: x dB": preamp (or problem when unreadable)
        Channel           // "Channel: ...": channels
    };

    int number = 0; // 1-based line number in the file
    Kind kind = Kind::Filter;
    QString text; // the line as read, trimmed, at most MaxShownChars characters
    FilterSpec filter;
    double preamp = 0.0; // dB
    QStringList channels;
    QString problem; // why the line could not be read; empty when it was
};

// The result of reading a filter text: its lines of interest in file order,
// and counts of the rest.
struct FilterTextDocument {
    // The whole input could not be taken: nothing of it is used.
    enum class Failure {
        None,
        TooLarge, // more than MaxInputBytes bytes
        NoFilter  // read, but not one line names a filter (binary junk among others)
    };
    enum class Dialect { Unknown, FilterSettings, EqualizerConfig };

    Failure failure = Failure::None;
    Dialect dialect = Dialect::Unknown;
    QVector<FilterTextLine> lines;
    int lineCount = 0;       // lines in the input
    int filterLineCount = 0; // Filter and UnreadableFilter lines
    // More than MaxRecordedLines lines of interest: those after it are not kept.
    bool truncated = false;
    int firstUnrecordedLine = 0;

    bool ok() const { return failure == Failure::None; }
};

class FilterTextParser
{
public:
    static constexpr int MaxInputBytes = 4 * 1024 * 1024;
    static constexpr int MaxLineBytes = 4096;
    static constexpr int MaxRecordedLines = 10000;
    static constexpr int MaxShownChars = 160;

    // Reads the whole text. Input longer than MaxInputBytes is refused
    // (TooLarge) without being looked at.
    static FilterTextDocument parse(const QByteArray &bytes);

    // Reads one line (without its line end) as parse() reads a line of a
    // file; number becomes the line's number. False for a line of no
    // interest (blank, comment, header, any other command).
    static bool parseLine(const QString &line, int number, FilterTextLine *out);

    // A number as filter text writes it: decimal point or decimal comma,
    // optional sign and exponent, finite. False for anything else.
    static bool parseNumber(const QString &token, double *value);

    // The text of a refused input, one sentence naming the file.
    static QString failureText(const FilterTextDocument &document, const QString &fileName);
};

// Reading a filter file with the bound applied while reading: only a regular
// file is read (a FIFO, a device or a folder is refused at once), and never
// beyond MaxInputBytes + 1 bytes, whatever size it claims.
struct FilterTextFile {
    bool readable = false; // false: error says why
    QString error;
    FilterTextDocument document;

    static FilterTextFile read(const QString &path);
};
