// The filter-text reader: both dialects as the programs really write them
// (files in tests/data/filtertext), line ends, encodings, numbers, broken
// lines and the bounds on what is read; and the writer read back.
#include "FilterSpecs.h"
#include "FilterText.h"
#include "FilterTextWriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using Family = FilterSpec::Family;
using Kind = FilterTextLine::Kind;
using Form = FilterSpec::ShelfForm;
// QTest::addColumn and QFETCH need each column type registered as a metatype, so each enum used as
// a data column is declared here.
Q_DECLARE_METATYPE(FilterSpec::Family)
Q_DECLARE_METATYPE(FilterSpec::ShelfForm)
Q_DECLARE_METATYPE(FilterTextLine::Kind)
Q_DECLARE_METATYPE(FilterTextDocument::Dialect)
Q_DECLARE_METATYPE(FilterTextWriter::Dialect)

namespace {

// NaN in a data row means the field must be absent from the line. NaN never compares equal to
// itself, so compareValue tests it with std::isnan instead of comparing it.
const double Absent = std::nan("");

// Reads a whole fixture from the test data folder. A missing file stops the entire run through
// qFatal instead of failing one row, so a missing fixture can never pass for a parser result.
QByteArray dataFile(const char *name)
{
    QFile f(QStringLiteral(TAMSU_TEST_DATA "/filtertext/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return f.readAll();
}

// Searches by source line number, not by index. doc.lines holds only the lines of interest, so
// index and line number differ. The returned pointer points into doc.lines and is valid only while
// doc lives unchanged. It is nullptr when that line was not recorded, which every caller checks
// with QVERIFY.
const FilterTextLine *lineNumbered(const FilterTextDocument &doc, int number)
{
    for (const FilterTextLine &l : doc.lines) {
        if (l.number == number)
            return &l;
    }
    return nullptr;
}

// Compares a value the line has (or must not have).
void compareValue(bool has, double value, double expected, const char *what)
{
    if (std::isnan(expected)) {
        QVERIFY2(!has, what);
        return;
    }
    // A failing QVERIFY2 or QCOMPARE here returns only from this helper, so the caller goes on to
    // its next compareValue call. QCOMPARE on doubles uses QtTest's fuzzy comparison, not bitwise
    // equality.
    QVERIFY2(has, what);
    QCOMPARE(value, expected);
}

} // namespace

// Each private slot is a QtTest test function. Each slot ending in _data fills the table that its
// namesake then runs once per row.
class TestFilterText : public QObject
{
    Q_OBJECT

private slots:
    void readsFilterLinesOfRealFiles_data();
    void readsFilterLinesOfRealFiles();
    void findsEveryLineOfInterest_data();
    void findsEveryLineOfInterest();
    void lineEndsKeepLineNumbers_data();
    void lineEndsKeepLineNumbers();
    void encodingsReadAlike_data();
    void encodingsReadAlike();
    void numbers_data();
    void numbers();
    void brokenFilterLinesSayWhatIsWrong_data();
    void brokenFilterLinesSayWhatIsWrong();
    void boundsOnWhatIsRead();
    void binaryJunkHoldsNoFilter();
    void fileReadingStopsAtTheLimit();
    void writerOutputReadsBack_data();
    void writerOutputReadsBack();
    void writerLaysOutTheExportColumns();
};

// One row per filter line taken from fixture files in both dialects. Line numbers count every
// source line from 1, including comments and blank lines. A field whose expected value is Absent
// must be missing from the parsed filter, not merely zero.
void TestFilterText::readsFilterLinesOfRealFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("on");
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<int>("order");
    QTest::addColumn<Form>("form");
    QTest::addColumn<double>("fc");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("bw");
    QTest::addColumn<double>("slope");

    const QByteArray rew = "rew-generic-fractional.txt";
    QTest::newRow("export, fractional Hz") << rew << 10 << true << Family::Peaking << "PK" << 2 << Form::Centre << 31.5
                                           << -7.8 << 6.25 << Absent << Absent;
    QTest::newRow("export, three-digit Hz") << rew << 13 << true << Family::Peaking << "PK" << 2 << Form::Centre
                                            << 118.0 << -9.6 << 12.0 << Absent << Absent;
    // An OFF line is still read in full: the row expects on false together with Fc 160, Gain -3
    // and Q 2.
    QTest::newRow("export, OFF") << rew << 14 << false << Family::Peaking << "PK" << 2 << Form::Centre << 160.0 << -3.0
                                 << 2.0 << Absent << Absent;
    // A None line carries no values at all, yet order and shelf form still hold their defaults, 2
    // and Centre.
    QTest::newRow("export, None") << rew << 15 << true << Family::None << "None" << 2 << Form::Centre << Absent
                                  << Absent << Absent << Absent << Absent;

    const QByteArray all = "rew-v5.31-every-type-crlf.txt";
    // typeText keeps the word as written, while family holds the family it is read as: "Modal"
    // gives Peaking.
    QTest::newRow("Modal with T60") << all << 11 << true << Family::Peaking << "Modal" << 2 << Form::Centre << 71.2
                                    << -3.5 << 8.4 << Absent << Absent;
    QTest::newRow("LP") << all << 12 << true << Family::LowPass << "LP" << 2 << Form::Centre << 140.0 << Absent
                        << Absent << Absent << Absent;
    QTest::newRow("LP1") << all << 14 << true << Family::LowPass << "LP1" << 1 << Form::Centre << 300.0 << Absent
                         << Absent << Absent << Absent;
    QTest::newRow("HP1") << all << 15 << true << Family::HighPass << "HP1" << 1 << Form::Centre << 18.0 << Absent
                         << Absent << Absent << Absent;
    // The type name itself holds a space. The reader must keep "LP Q" as one type and still find
    // the Q value of 0.6.
    QTest::newRow("LP Q, two words") << all << 16 << true << Family::LowPass << "LP Q" << 2 << Form::Centre << 120.0
                                     << Absent << 0.6 << Absent << Absent;
    QTest::newRow("HP Q") << all << 17 << true << Family::HighPass << "HP Q" << 2 << Form::Centre << 25.0 << Absent
                          << 0.55 << Absent << Absent;
    QTest::newRow("LS") << all << 18 << true << Family::LowShelf << "LS" << 2 << Form::Centre << 90.0 << 4.0 << Absent
                        << Absent << Absent;
    // Only the "6dB" and "12dB" spellings choose the corner shelf forms. Plain "LS" and "LS Q"
    // stay Centre.
    QTest::newRow("LS 6dB") << all << 20 << true << Family::LowShelf << "LS 6dB" << 2 << Form::Corner6dB << 60.0 << 3.0
                            << Absent << Absent << Absent;
    QTest::newRow("HS 6dB") << all << 21 << true << Family::HighShelf << "HS 6dB" << 2 << Form::Corner6dB << 4000.0
                            << -1.5 << Absent << Absent << Absent;
    QTest::newRow("LS 12dB") << all << 22 << true << Family::LowShelf << "LS 12dB" << 2 << Form::Corner12dB << 45.0
                             << 6.0 << Absent << Absent << Absent;
    QTest::newRow("LS Q") << all << 24 << true << Family::LowShelf << "LS Q" << 2 << Form::Centre << 40.0 << 3.0
                          << 0.707 << Absent << Absent;
    QTest::newRow("Notch Q") << all << 27 << true << Family::Notch << "Notch Q" << 2 << Form::Centre << 60.0 << Absent
                             << 4.0 << Absent << Absent;
    QTest::newRow("All pass, two words") << all << 28 << true << Family::AllPass << "All pass" << 2 << Form::Centre
                                         << 80.0 << Absent << 0.707 << Absent << Absent;
    QTest::newRow("L-T with Fp and Qp") << all << 29 << true << Family::Transform << "L-T" << 2 << Form::Centre << 35.0
                                        << Absent << 0.9 << Absent << Absent;

    // The decimal-comma file must yield 28.5. Matching the numbers table, a single comma is read
    // as the decimal point, not as a thousands separator.
    const QByteArray comma = "rew-decimal-comma-crlf.txt";
    QTest::newRow("decimal comma") << comma << 10 << true << Family::Peaking << "PK" << 2 << Form::Centre << 28.5
                                   << -6.0 << 5.0 << Absent << Absent;
    QTest::newRow("OFF None") << comma << 12 << false << Family::None << "None" << 2 << Form::Centre << Absent << Absent
                              << Absent << Absent << Absent;

    // These rows use the configuration dialect, where "Filter:" may stand without a number.
    const QByteArray apo = "apo-config-channels.txt";
    QTest::newRow("Filter: without number")
        << apo << 5 << true << Family::Peaking << "PK" << 2 << Form::Centre << 45.0 << -6.5 << 4.0 << Absent << Absent;
    QTest::newRow("LSC with Q") << apo << 6 << true << Family::LowShelf << "LSC" << 2 << Form::Centre << 40.0 << 3.0
                                << 0.707 << Absent << Absent;
    // Tabs separate tokens like spaces do. "BW Oct" fills bandwidth and leaves Q absent.
    QTest::newRow("tabs, BW Oct") << apo << 7 << true << Family::Peaking << "PK" << 2 << Form::Centre << 100.0 << -3.0
                                  << Absent << 0.5 << Absent;
    QTest::newRow("PEQ, BW Oct") << apo << 8 << true << Family::Peaking << "PEQ" << 2 << Form::Centre << 63.0 << 1.0
                                 << Absent << 0.167 << Absent;
    // A dB figure inside the type text becomes the slope, and the form stays Centre. Compare "HSC
    // 6 dB", which stays Centre, with "HS 12dB", which becomes Corner12dB. The form therefore
    // depends on the type word, not only on the figure.
    QTest::newRow("LSC 10.8 dB") << apo << 12 << true << Family::LowShelf << "LSC 10.8 dB" << 2 << Form::Centre << 300.0
                                 << 5.0 << Absent << Absent << 10.8;
    QTest::newRow("HSC 6 dB is a centre shelf") << apo << 13 << true << Family::HighShelf << "HSC 6 dB" << 2
                                                << Form::Centre << 100.0 << -6.0 << Absent << Absent << 6.0;
    QTest::newRow("HS 12dB") << apo << 14 << true << Family::HighShelf << "HS 12dB" << 2 << Form::Corner12dB << 500.0
                             << 5.0 << Absent << Absent << Absent;
    QTest::newRow("LPQ") << apo << 15 << true << Family::LowPass << "LPQ" << 2 << Form::Centre << 10000.0 << Absent
                         << 0.4 << Absent << Absent;
    QTest::newRow("NO") << apo << 17 << true << Family::Notch << "NO" << 2 << Form::Centre << 800.0 << Absent << Absent
                        << Absent << Absent;
    QTest::newRow("BP") << apo << 19 << true << Family::BandPass << "BP" << 2 << Form::Centre << 1000.0 << Absent << 0.1
                        << Absent << Absent;
    // A coefficient filter is recognised by family but has none of the five named values.
    QTest::newRow("IIR") << apo << 22 << true << Family::Coefficients << "IIR" << 2 << Form::Centre << Absent << Absent
                         << Absent << Absent << Absent;
    // The row expects 1200, so a kHz unit is converted to Hz before the frequency is stored.
    QTest::newRow("kHz") << apo << 25 << true << Family::Peaking << "PK" << 2 << Form::Centre << 1200.0 << -1.0 << 2.0
                         << Absent << Absent;
    // The line reader accepts units glued to their numbers, even though parseNumber alone refuses
    // "45Hz". The unit is therefore split off before the number is parsed.
    QTest::newRow("units glued") << apo << 26 << true << Family::Peaking << "PK" << 2 << Form::Centre << 85.0 << -2.5
                                 << 3.0 << Absent << Absent;
}

// Parses the whole file, finds the row's source line, and requires it to be a readable Filter line
// with no problem text. QTEST compares a field with the column of the given name. The five doubles
// are fetched by hand because compareValue must handle the Absent (NaN) case.
void TestFilterText::readsFilterLinesOfRealFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    const FilterTextDocument doc = FilterTextParser::parse(dataFile(file.constData()));
    QVERIFY(doc.ok());
    const FilterTextLine *l = lineNumbered(doc, line);
    QVERIFY(l);
    QCOMPARE(l->kind, Kind::Filter);
    // On failure, the parser's own problem text is printed, which tells which field it refused.
    QVERIFY2(l->problem.isEmpty(), qPrintable(l->problem));
    const FilterSpec &f = l->filter;
    QTEST(f.on, "on");
    QTEST(f.family, "family");
    QTEST(f.typeText, "typeText");
    QTEST(f.order, "order");
    QTEST(f.shelfForm, "form");
    QFETCH(double, fc);
    QFETCH(double, gain);
    QFETCH(double, q);
    QFETCH(double, bw);
    QFETCH(double, slope);
    compareValue(f.hasFrequency, f.frequency, fc, "Fc");
    compareValue(f.hasGain, f.gain, gain, "Gain");
    compareValue(f.hasQ, f.q, q, "Q");
    compareValue(f.hasBandwidth, f.bandwidth, bw, "BW");
    compareValue(f.hasSlope, f.slope, slope, "slope");
}

// kinds holds one letter per recorded line, in file order. lineCount counts every source line, so
// the export file has 17 lines but only 8 letters.
void TestFilterText::findsEveryLineOfInterest_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<FilterTextDocument::Dialect>("dialect");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("kinds"); // F filter, U unreadable, P preamp, C channel; in file order

    QTest::newRow("export") << QByteArray("rew-generic-fractional.txt") << FilterTextDocument::Dialect::FilterSettings
                            << 17 << "FFFFFFFF";
    QTest::newRow("export, every type, CR LF")
        << QByteArray("rew-v5.31-every-type-crlf.txt") << FilterTextDocument::Dialect::FilterSettings << 29
        << "FFFFFFFFFFFFFFFFFFFF";
    QTest::newRow("configuration") << QByteArray("apo-config-channels.txt")
                                   << FilterTextDocument::Dialect::EqualizerConfig << 26 << "PCFFFFCPFFFFFFFFFCFFFF";
    // Nine unreadable filter lines still leave doc.ok() true, because the test verifies ok() for
    // this row as well.
    QTest::newRow("broken lines") << QByteArray("cut-short-and-broken.txt")
                                  << FilterTextDocument::Dialect::FilterSettings << 13 << "FUUUUUUUUU";
}

void TestFilterText::findsEveryLineOfInterest()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, kinds);
    const FilterTextDocument doc = FilterTextParser::parse(dataFile(file.constData()));
    QVERIFY(doc.ok());
    QTEST(doc.dialect, "dialect");
    QTEST(doc.lineCount, "lineCount");
    QString seen;
    // The switch has no default, so a Kind without a case adds no letter and makes the comparison
    // below fail.
    for (const FilterTextLine &l : doc.lines) {
        switch (l.kind) {
        case Kind::Filter:
            seen += QLatin1Char('F');
            break;
        case Kind::UnreadableFilter:
            seen += QLatin1Char('U');
            break;
        case Kind::Preamp:
            seen += QLatin1Char('P');
            break;
        case Kind::Channel:
            seen += QLatin1Char('C');
            break;
        }
    }
    QCOMPARE(seen, kinds);
    // filterLineCount counts readable and unreadable filter lines but not preamp or channel lines.
    // In the configuration row, 22 letters minus 2 P and 3 C leaves 17.
    QCOMPARE(doc.filterLineCount, kinds.count(QLatin1Char('F')) + kinds.count(QLatin1Char('U')));
}

// The same four lines are joined with LF, CR LF and CR. Each row is named by the ending in hex,
// such as "0d0a".
void TestFilterText::lineEndsKeepLineNumbers_data()
{
    QTest::addColumn<QByteArray>("text");
    const char *lines[] = {"# a", "Preamp: -3 dB", "", "Filter 1: ON PK Fc 45 Hz Gain -6.5 dB Q 4"};
    for (const char *ending : {"\n", "\r\n", "\r"}) {
        QByteArray text;
        for (const char *l : lines)
            text += QByteArray(l) + ending;
        QTest::newRow(QByteArray(ending).toHex().constData()) << text;
    }
    QTest::newRow("no end on the last line")
        << QByteArray("# a\nPreamp: -3 dB\n\nFilter 1: ON PK Fc 45 Hz Gain -6.5 dB Q 4");
    QTest::newRow("mixed") << QByteArray("# a\r\nPreamp: -3 dB\r\rFilter 1: ON PK Fc 45 Hz Gain -6.5 dB Q 4\n");
}

void TestFilterText::lineEndsKeepLineNumbers()
{
    QFETCH(QByteArray, text);
    const FilterTextDocument doc = FilterTextParser::parse(text);
    QCOMPARE(doc.lineCount, 4);
    QCOMPARE(doc.lines.size(), 2);
    QCOMPARE(doc.lines.at(0).number, 2);
    QCOMPARE(doc.lines.at(0).preamp, -3.0);
    QCOMPARE(doc.lines.at(1).number, 4);
    QCOMPARE(doc.lines.at(1).filter.q, 4.0);
}

void TestFilterText::encodingsReadAlike_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("UTF-8 with byte order mark") << QByteArray("apo-utf8-bom.txt");
    QTest::newRow("UTF-16 LE with byte order mark, CR LF") << QByteArray("apo-utf16le-bom.txt");
    QTest::newRow("UTF-16 BE with byte order mark") << QByteArray("apo-utf16be-bom.txt");
    QTest::newRow("UTF-16 LE without byte order mark") << QByteArray("apo-utf16le-nobom.txt");
}

void TestFilterText::encodingsReadAlike()
{
    QFETCH(QByteArray, file);
    const FilterTextDocument doc = FilterTextParser::parse(dataFile(file.constData()));
    QVERIFY(doc.ok());
    QCOMPARE(doc.lines.size(), 3);
    QCOMPARE(doc.lines.at(0).kind, Kind::Preamp);
    QCOMPARE(doc.lines.at(0).number, 1);
    QCOMPARE(doc.lines.at(0).preamp, -3.0);
    QCOMPARE(doc.lines.at(1).filter.frequency, 45.0);
    QCOMPARE(doc.lines.at(2).filter.family, Family::LowShelf);
    QCOMPARE(doc.lines.at(2).number, 3);
}

// parseNumber accepts a sign, a point at either end, an exponent and one decimal comma. It refuses
// non-finite results, overflow, a second separator, glued units, expressions, empty text and
// digits other than ASCII.
void TestFilterText::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "45" << true << 45.0;
    QTest::newRow("negative") << "-6.5" << true << -6.5;
    QTest::newRow("plus") << "+3" << true << 3.0;
    // "4,000" reads as 4.0: the comma is a decimal point, never a thousands separator.
    QTest::newRow("decimal comma") << "4,000" << true << 4.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1.2e3" << true << 1200.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("overflow") << "1e999" << false << 0.0;
    QTest::newRow("two commas") << "1,000,000" << false << 0.0;
    // Mixing a point and a comma in one number is refused rather than read as grouped digits.
    QTest::newRow("point and comma") << "1.000,5" << false << 0.0;
    QTest::newRow("unit glued") << "45Hz" << false << 0.0;
    QTest::newRow("expression") << "`20*log10(x)`" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0664\u0665") << false << 0.0;
}

// value starts at 0.0, and refused rows expect 0.0 after the call.
void TestFilterText::numbers()
{
    QFETCH(QString, text);
    double value = 0.0;
    QTEST(FilterTextParser::parseNumber(text, &value), "ok");
    QTEST(value, "value");
}

// Each row names a source line in the broken fixture and the exact message for it. Messages name
// the field and quote the refused text.
void TestFilterText::brokenFilterLinesSayWhatIsWrong_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");
    QTest::newRow("cut after Gain") << 5 << "no value after Gain";
    QTest::newRow("nan") << 6 << "Fc value \"nan\" is not a number";
    QTest::newRow("1e999") << 7 << "Fc value \"1e999\" is not a number";
    QTest::newRow("cut after Fc") << 8 << "no value after Fc";
    QTest::newRow("unknown type") << 9 << "unknown filter type \"XQ7\"";
    QTest::newRow("nothing after the colon") << 10 << "no ON or OFF";
    QTest::newRow("expression") << 11 << "Gain value \"`g`\" is not a number";
    // "0" and "-2" parse as numbers. They are refused by a separate range check, with their own
    // wording.
    QTest::newRow("zero Hz") << 12 << "frequency 0 Hz is out of range";
    QTest::newRow("negative Q") << 13 << "Q -2 is out of range";
}

// The problem text is compared exactly, so any change in the parser's wording must be copied into
// these rows.
void TestFilterText::brokenFilterLinesSayWhatIsWrong()
{
    QFETCH(int, line);
    const FilterTextDocument doc = FilterTextParser::parse(dataFile("cut-short-and-broken.txt"));
    const FilterTextLine *l = lineNumbered(doc, line);
    QVERIFY(l);
    QCOMPARE(l->kind, Kind::UnreadableFilter);
    QTEST(l->problem, "problem");
}

void TestFilterText::boundsOnWhatIsRead()
{
    // Over the limit: refused before any line is looked at.
    QByteArray big(FilterTextParser::MaxInputBytes + 1, '\n');
    // TooLarge together with lineCount 0 shows the input was refused before any line was counted.
    // The failure text must mention 4 MB.
    FilterTextDocument doc = FilterTextParser::parse(big);
    QCOMPARE(doc.failure, FilterTextDocument::Failure::TooLarge);
    QCOMPARE(doc.lineCount, 0);
    QVERIFY(FilterTextParser::failureText(doc, QStringLiteral("x.txt")).contains(QLatin1String("larger than 4 MB")));

    // At the limit, millions of empty lines: read, and nothing found.
    big.chop(1);
    // Exactly MaxInputBytes newlines are accepted and counted as that many lines. A final newline
    // therefore does not start one more empty line.
    doc = FilterTextParser::parse(big);
    QCOMPARE(doc.failure, FilterTextDocument::Failure::NoFilter);
    QCOMPARE(doc.lineCount, FilterTextParser::MaxInputBytes);
    QVERIFY(doc.lines.isEmpty());

    // More lines of interest than are kept: the first ones, and where the rest begins.
    const QByteArray filterLine = "Filter: ON PK Fc 45 Hz Gain -1 dB Q 2\n";
    QByteArray many;
    for (int i = 0; i < FilterTextParser::MaxRecordedLines + 5; ++i)
        many += filterLine;
    // MaxRecordedLines + 5 identical filter lines. Only the first MaxRecordedLines are recorded,
    // firstUnrecordedLine is the 1-based number that follows them, and filterLineCount keeps
    // counting past the cap.
    doc = FilterTextParser::parse(many);
    QVERIFY(doc.ok());
    QVERIFY(doc.truncated);
    QCOMPARE(doc.lines.size(), FilterTextParser::MaxRecordedLines);
    QCOMPARE(doc.firstUnrecordedLine, FilterTextParser::MaxRecordedLines + 1);
    QCOMPARE(doc.filterLineCount, FilterTextParser::MaxRecordedLines + 5);

    // A line beyond the line limit: named when it is a filter line, shown cut.
    const QByteArray longFilter = "Filter 1: ON PK Fc 45 Hz Gain -1 dB Q 2"
        + QByteArray(FilterTextParser::MaxLineBytes, ' ')
        + "x\nPreamp: " + QByteArray(FilterTextParser::MaxLineBytes, '1') + " dB\n";
    // Both lines exceed MaxLineBytes: a valid filter padded with spaces, and a preamp with an
    // overlong number. Only the filter line is recorded, as unreadable, with its shown text cut to
    // MaxShownChars. The overlong preamp line is dropped entirely.
    doc = FilterTextParser::parse(longFilter);
    QCOMPARE(doc.lines.size(), 1);
    QCOMPARE(doc.lines.at(0).kind, Kind::UnreadableFilter);
    QCOMPARE(doc.lines.at(0).problem, QStringLiteral("the line is longer than 4096 bytes"));
    QVERIFY(doc.lines.at(0).text.size() <= FilterTextParser::MaxShownChars);
}

void TestFilterText::binaryJunkHoldsNoFilter()
{
    // Binary input is not refused as malformed. It simply yields NoFilter, whose message quotes
    // the given display name and an example of a filter line.
    const FilterTextDocument doc = FilterTextParser::parse(dataFile("binary-junk.bin"));
    QCOMPARE(doc.failure, FilterTextDocument::Failure::NoFilter);
    QCOMPARE(
        FilterTextParser::failureText(doc, QStringLiteral("junk.bin")),
        QStringLiteral("ERROR: \"junk.bin\" holds no filter line (\"Filter: ON PK Fc ... Hz Gain ... dB Q ...\")."));
}

void TestFilterText::fileReadingStopsAtTheLimit()
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A sparse file of 1 GB: the reader must not read it.
        QVERIFY(f.resize(qint64(1) << 30));
    }
    // A 1 GB file must be refused by its size, with a message mentioning 4 MB, instead of being
    // read.
    FilterTextFile r = FilterTextFile::read(big);
    QVERIFY(!r.readable);
    QVERIFY2(r.error.contains(QLatin1String("is larger than 4 MB")), qPrintable(r.error));

    // A device without end, a FIFO without a writer and a folder are refused
    // at once, not read or waited on.
    if (QFile::exists(QStringLiteral("/dev/zero"))) {
        r = FilterTextFile::read(QStringLiteral("/dev/zero"));
        QVERIFY(!r.readable);
        QCOMPARE(r.error, QStringLiteral("ERROR: Could not read \"/dev/zero\": not a regular file."));
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    // The test needs the mkfifo tool and stops if it fails. Reading a FIFO without a writer would
    // block, so it must be refused as not a regular file.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    r = FilterTextFile::read(fifo);
    QVERIFY(!r.readable);
    QVERIFY(r.error.endsWith(QLatin1String(": not a regular file.")));

    // For a missing file, only the message prefix is checked.
    r = FilterTextFile::read(dir.filePath(QStringLiteral("missing.txt")));
    QVERIFY(!r.readable);
    QVERIFY(r.error.startsWith(QLatin1String("ERROR: Could not read")));
    r = FilterTextFile::read(dir.path());
    QVERIFY(!r.readable);
    QVERIFY(r.error.endsWith(QLatin1String(": not a regular file.")));

    // A real fixture read from disk yields a filled document with the same 8 filter lines as the
    // "export" row.
    r = FilterTextFile::read(QStringLiteral(TAMSU_TEST_DATA "/filtertext/rew-generic-fractional.txt"));
    QVERIFY(r.readable);
    QCOMPARE(r.document.filterLineCount, 8);
}

void TestFilterText::writerOutputReadsBack_data()
{
    QTest::addColumn<FilterTextWriter::Dialect>("dialect");
    QTest::newRow("export") << FilterTextWriter::Dialect::FilterSettings;
    QTest::newRow("configuration") << FilterTextWriter::Dialect::EqualizerConfig;
}

// Five slots: three filters, a note in slot three and an empty slot five. The writer's text must
// parse back, so every value checked here has made a full round trip.
void TestFilterText::writerOutputReadsBack()
{
    QFETCH(FilterTextWriter::Dialect, dialect);
    const auto spec = filterSpec;
    QVector<FilterTextWriter::Slot> entries(5);
    entries[0].kind = FilterTextWriter::Slot::Kind::Filter;
    entries[0].filter = spec(Family::Peaking, "PK", 45.0, -6.505, 3.1622777);
    entries[1].kind = FilterTextWriter::Slot::Kind::Filter;
    entries[1].filter = spec(Family::LowShelf, "LSC", 40.123456, 3.0, 0.70710678);
    entries[2].kind = FilterTextWriter::Slot::Kind::Note;
    entries[2].note = QStringLiteral("INVERT has no form in filter text");
    entries[3].kind = FilterTextWriter::Slot::Kind::Filter;
    entries[3].filter = spec(Family::LowPass, "LPQ", 80.0, Absent, 0.707);
    // entries[4] stays empty

    const QByteArray text = FilterTextWriter::write(dialect, entries, QStringLiteral("bank SUEQ"));
    const FilterTextDocument doc = FilterTextParser::parse(text);
    QVERIFY(doc.ok());
    // An empty slot becomes a "None" filter line in the export dialect but a comment in the
    // configuration dialect. That gives 4 or 3 filter lines.
    const int expectedFilters = dialect == FilterTextWriter::Dialect::FilterSettings ? 4 : 3;
    QCOMPARE(doc.filterLineCount, expectedFilters);
    // Round-trip values show the precision written: -6.505 stays, Q 3.1622777 becomes 3.162278, Fc
    // 40.123456 becomes 40.1235, and Q 0.70710678 becomes 0.707107.
    QCOMPARE(doc.lines.at(0).filter.gain, -6.505);
    QCOMPARE(doc.lines.at(0).filter.q, 3.162278);
    QCOMPARE(doc.lines.at(1).filter.frequency, 40.1235);
    QCOMPARE(doc.lines.at(1).filter.q, 0.707107);
    // Index 2 is the low-pass filter, because the note in slot three is written as a comment and
    // is not recorded as a line.
    QCOMPARE(doc.lines.at(2).filter.family, Family::LowPass);
    QVERIFY(!doc.lines.at(2).filter.hasGain);
    // The note comment is numbered by its slot position, 3, not by the count of filters written
    // before it.
    QVERIFY(text.contains("# Filter 3: INVERT has no form in filter text\n"));
}

void TestFilterText::writerLaysOutTheExportColumns()
{
    // Slot two is left empty, which shows how each dialect writes an unused slot.
    QVector<FilterTextWriter::Slot> entries(2);
    entries[0].kind = FilterTextWriter::Slot::Kind::Filter;
    entries[0].filter.family = Family::Peaking;
    entries[0].filter.typeText = QStringLiteral("PK");
    entries[0].filter.hasFrequency = entries[0].filter.hasGain = entries[0].filter.hasQ = true;
    entries[0].filter.frequency = 45.0;
    entries[0].filter.gain = -6.5;
    entries[0].filter.q = 4.0;
    const QByteArray text = FilterTextWriter::write(FilterTextWriter::Dialect::FilterSettings, entries,
                                                    QStringLiteral("Tamsu Quelmor, bank SUEQ"));
    // The export dialect writes a fixed header block with the title third, then pads the slot
    // number and the columns to fixed widths. Fc has 2 decimals, Gain 2 and Q 3.
    QCOMPARE(text,
             QByteArray("Filter Settings file\n\nTamsu Quelmor, bank SUEQ\n\nNotes:\n\nEqualiser: Generic\n"
                        "Filter  1: ON  PK       Fc   45.00 Hz  Gain  -6.50 dB  Q  4.000\n"
                        "Filter  2: ON  None\n"));
    const QByteArray config = FilterTextWriter::write(FilterTextWriter::Dialect::EqualizerConfig, entries,
                                                      QStringLiteral("bank SUEQ"));
    // The configuration dialect writes the title as a comment, separates fields with single
    // spaces, and writes the empty slot as "# Filter 2: none".
    QCOMPARE(config, QByteArray("# bank SUEQ\nFilter 1: ON PK Fc 45.00 Hz Gain -6.50 dB Q 4.000\n# Filter 2: none\n"));
    // Trailing zeros are dropped, but not below the second argument's count: 12.5 stays, 12.0
    // becomes "12", and -0.0004 rounds to "0.00" without a minus sign.
    QCOMPARE(FilterTextWriter::number(-0.0004, 2, 3), QStringLiteral("0.00"));
    QCOMPARE(FilterTextWriter::number(12.5, 0, 4), QStringLiteral("12.5"));
    QCOMPARE(FilterTextWriter::number(12.0, 0, 4), QStringLiteral("12"));
}

QTEST_GUILESS_MAIN(TestFilterText)
#include "tst_filtertext.moc"
