#include "CurveFileParser.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegExp>
#include <QtTest>

#include <limits>
#include <tuple>

using Points = QVector<double>;

Q_DECLARE_METATYPE(CurveFileParser::Failure)

namespace {

QByteArray readSample(const QString &name)
{
    QFile file(QStringLiteral(TAMSU_TEST_DATA "/curves/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The curve file expression as the toolkit's QRegExp reads it: the reference
// for comma and white-space lines.
const char *const ToolkitExpression =
    "\\s*([-+]?[\\d,]+(\\.\\d*)?([Ee][+-]?\\d+)?)(\\s+|\\s*,\\s*)([-+]?[\\d,]+(\\.\\d*)?([Ee][+-]?\\d+)?)"
    "(\\s+|\\s*,\\s*)([-+]?[\\d,]+(\\.\\d*)?([Ee][+-]?\\d+)?)?\\s*";

// Whether a reading of ToolkitExpression is one the reader takes: numbers
// with thousands commas only, and with a third number, separators of one kind.
bool isSensibleReading(const QRegExp &match)
{
    static const QRegExp number(QStringLiteral("[-+]?(\\d+|\\d{1,3}(,\\d{3})+)(\\.\\d*)?([Ee][+-]?\\d+)?"));
    if (!number.exactMatch(match.cap(1)) || !number.exactMatch(match.cap(5)))
        return false;
    if (match.cap(9).isEmpty())
        return true;
    return number.exactMatch(match.cap(9))
        && match.cap(4).contains(QLatin1Char(',')) == match.cap(8).contains(QLatin1Char(','));
}

// A number as exports write them, or now and then with commas and digits in
// any order.
QByteArray randomNumber(QRandomGenerator &random)
{
    auto digits = [&random](int count) {
        QByteArray d;
        for (int i = 0; i < count; ++i)
            d.append(char('0' + random.bounded(10)));
        return d;
    };
    QByteArray number;
    if (random.bounded(5) == 0)
        number.append(random.bounded(2) ? '-' : '+');
    const int kind = random.bounded(10);
    if (kind < 5) {
        number += digits(1 + random.bounded(5));
    } else if (kind < 8) {
        number += digits(1 + random.bounded(3));
        for (int g = random.bounded(3); g >= 0; --g)
            number += ',' + digits(3);
    } else {
        number += digits(1);
        for (int i = random.bounded(6); i > 0; --i)
            number += random.bounded(3) ? digits(1) : QByteArray(",");
    }
    if (random.bounded(3) == 0)
        number += '.' + digits(random.bounded(4));
    if (random.bounded(10) == 0)
        number += "E" + QByteArray(random.bounded(2) ? "-" : "") + digits(1 + random.bounded(2));
    return number;
}

// The rules of CurveFileParser.h spelt out naively, for short lines: every
// split into frequency, separator, level and rest is tried, and among the
// sensible ones the longest frequency, then separator, then level wins.
bool isBlank(char c)
{
    return QChar::fromLatin1(c).isSpace();
}

bool isSensibleNumber(const QByteArray &s)
{
    static const QRegExp number(QStringLiteral("[-+]?(\\d+|\\d{1,3}(,\\d{3})+)(\\.\\d*)?([Ee][+-]?\\d+)?"));
    return number.exactMatch(QString::fromLatin1(s));
}

// 0: white space only, 1: white space around one comma, -1: neither.
int separatorKind(const QByteArray &s)
{
    if (s.isEmpty())
        return -1;
    int commas = 0;
    for (const char c : s) {
        if (c == ',')
            ++commas;
        else if (!isBlank(c))
            return -1;
    }
    return commas == 0 ? 0 : (commas == 1 ? 1 : -1);
}

bool naiveReading(const QByteArray &line, double *freq, double *level)
{
    const int n = line.size();
    int a = 0;
    while (a < n && isBlank(line[a]))
        ++a;
    int last = n;
    while (last > 0 && isBlank(line[last - 1]))
        --last;
    int bestE1 = -1, bestS1 = -1, bestE2 = -1;
    for (int e1 = a + 1; e1 <= n; ++e1) {
        if (!isSensibleNumber(line.mid(a, e1 - a)))
            continue;
        for (int s1 = e1 + 1; s1 <= n; ++s1) {
            const int kind = separatorKind(line.mid(e1, s1 - e1));
            if (kind < 0)
                continue;
            for (int e2 = s1 + 1; e2 <= n; ++e2) {
                if (!isSensibleNumber(line.mid(s1, e2 - s1)))
                    continue;
                bool rest = separatorKind(line.mid(e2)) >= 0;
                for (int s2 = e2 + 1; !rest && s2 < last; ++s2) {
                    rest = separatorKind(line.mid(e2, s2 - e2)) == kind && isSensibleNumber(line.mid(s2, last - s2));
                }
                if (rest && std::make_tuple(e1, s1, e2) > std::make_tuple(bestE1, bestS1, bestE2)) {
                    bestE1 = e1;
                    bestS1 = s1;
                    bestE2 = e2;
                }
            }
        }
    }
    if (bestE1 < 0)
        return false;
    *freq = line.mid(a, bestE1 - a).replace(',', QByteArray()).toDouble();
    *level = line.mid(bestS1, bestE2 - bestS1).replace(',', QByteArray()).toDouble();
    return true;
}

} // namespace

class TestCurveFileParser : public QObject
{
    Q_OBJECT

private slots:
    void refusalsSayWhere_data();
    void refusalsSayWhere();
    void sampleFiles_data();
    void sampleFiles();
    void byteOrderMarkOnlyAtTheStart();
    void lines_data();
    void lines();
    void quotedLineReadsLikeUnquoted();
    void agreesWithTheToolkitExpression();
    void choosesTheLongestSensibleReading();
    void lineLengthLimit();
    void importsEveryPointOfALinearExport();
    void pointLimit_data();
    void pointLimit();
    void inputSizeLimit();
    void stopsAtTheFirstCertainRefusal();
    void hostileInput_data();
    void hostileInput();
    void feedAfterFinishAndReset();
};

void TestCurveFileParser::sampleFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<CurveFileParser::Failure>("failure");
    QTest::addColumn<Points>("freqs");
    QTest::addColumn<Points>("levels");

    const auto ok = CurveFileParser::NoFailure;
    const Points basicF{20, 50, 100};
    const Points basicL{0, -1.5, -3};

    QTest::newRow("LF, header, third column ignored") << "basic-lf.txt" << ok << basicF << basicL;
    QTest::newRow("CR LF") << "basic-crlf.txt" << ok << basicF << basicL;
    QTest::newRow("quoted fields") << "quoted-fields.csv" << ok << basicF << basicL;
    QTest::newRow("thousands commas") << "thousands-commas.csv" << ok << Points{500, 1000, 2500, 10000}
                                      << Points{-1, -3, -6.5, -12};
    QTest::newRow("descending") << "descending.txt" << ok << Points{100, 50, 20} << Points{-3, -1.5, 0};
    QTest::newRow("exponents") << "exponent.txt" << ok << Points{1200, 2000, 3000} << Points{-3, -4.5, -0.6};
    QTest::newRow("unterminated last line counts") << "last-line-unterminated.txt" << ok << basicF << basicL;

    QTest::newRow("'* ' header, space") << "star-header-space.txt" << ok << Points{20.0, 20.292, 20.588, 20.889}
                                        << Points{103.298, 103.412, 103.507, 103.581};
    QTest::newRow("'* ' header, tab, CR LF")
        << "star-header-tab-crlf.txt" << ok << Points{20, 40, 80} << Points{88.125, 91.06, 93.402};
    QTest::newRow("'* ' header, comma and space")
        << "star-header-comma-space.txt" << ok << Points{20, 21, 22} << Points{103.298, 103.612, 103.79};
    QTest::newRow("'* ' header, no phase")
        << "star-header-no-phase.txt" << ok << Points{20, 25, 31.25} << Points{103.298, 104.01, 104.775};
    QTest::newRow("'* ' header, zero phase")
        << "star-header-zero-phase.txt" << ok << Points{10, 100, 1000} << Points{6, 3, 0};
    QTest::newRow("older comma-delimited export")
        << "older-comma-delimited.txt" << ok << Points{20, 25, 31.5, 40} << Points{65.01, 66.4, 67.12, 66.85};
    QTest::newRow("FRD") << "driver.frd" << ok << Points{10, 12.5, 16, 20} << Points{72.31, 75.8, 79.02, 81.66};
    QTest::newRow("';', decimal point") << "semicolon-point.csv" << ok << Points{20, 40.5, 1000.25}
                                        << Points{85.3, 86.1, 90};
    QTest::newRow("';', decimal comma, byte order mark")
        << "semicolon-decimal-comma.csv" << ok << Points{20, 40.5, 1000} << Points{85.3, 86.1, 90};

    QTest::newRow("rising then falling") << "rising-and-falling.txt" << CurveFileParser::NotMonotonic << Points{20, 100}
                                         << Points{0, -3};
    QTest::newRow("single point") << "single-point.txt" << CurveFileParser::TooFewPoints << Points{20} << Points{0};
    QTest::newRow("level -600 dB") << "level-below-range.txt" << CurveFileParser::OutOfRange << Points{20} << Points{0};
    QTest::newRow("frequency above 50 kHz")
        << "frequency-above-range.txt" << CurveFileParser::OutOfRange << Points{20, 50000} << Points{0, -1};
    QTest::newRow("no data") << "no-data.txt" << CurveFileParser::TooFewPoints << Points{} << Points{};
    // "20,," is no point at 0 dB: an empty cell is not a number.
    QTest::newRow("empty level cells") << "empty-level-cells.csv" << CurveFileParser::TooFewPoints << Points{}
                                       << Points{};
}

void TestCurveFileParser::sampleFiles()
{
    QFETCH(QString, file);
    QFETCH(CurveFileParser::Failure, failure);
    QFETCH(Points, freqs);
    QFETCH(Points, levels);

    const QByteArray content = readSample(file);
    QVERIFY2(!content.isEmpty(), qPrintable(file));

    CurveFileParser parser;
    QCOMPARE(parser.parse(content), failure == CurveFileParser::NoFailure);
    QCOMPARE(parser.failure(), failure);
    QCOMPARE(parser.frequencies(), freqs);
    QCOMPARE(parser.levels(), levels);
    QCOMPARE(parser.pointCount(), freqs.size());
    if (failure == CurveFileParser::NoFailure) {
        QVERIFY(parser.errorText().isEmpty());
    } else {
        QCOMPARE(parser.errorText(),
                 QStringLiteral("There was a problem with the specified file. Please make sure file is correct "
                                "format and all data is in range. Nothing imported."));
    }

    // The file read one byte at a time, and in chunks of 5, gives the same:
    // lines, CR LF pairs and the byte order mark may be split anywhere.
    for (const int chunk : {1, 5}) {
        CurveFileParser chunked;
        for (int i = 0; i < content.size(); i += chunk)
            chunked.feed(content.constData() + i, qMin<qint64>(chunk, content.size() - i));
        QCOMPARE(chunked.finish(), failure == CurveFileParser::NoFailure);
        QCOMPARE(chunked.frequencies(), freqs);
        QCOMPARE(chunked.levels(), levels);
    }
}

void TestCurveFileParser::byteOrderMarkOnlyAtTheStart()
{
    CurveFileParser parser;
    QVERIFY(
        parser.parse("\xEF\xBB\xBF"
                     "20 0\n50 -1\n"));
    QCOMPARE(parser.frequencies(), (Points{20, 50}));

    // Elsewhere the bytes are text and spoil their line.
    QVERIFY(
        parser.parse("20 0\n\xEF\xBB\xBF"
                     "30 0\n50 -1\n"));
    QCOMPARE(parser.frequencies(), (Points{20, 50}));

    // A start that only looks like one is kept as text.
    QVERIFY(!parser.parse("\xEF\xBB"));
    QCOMPARE(parser.failure(), CurveFileParser::TooFewPoints);
}

void TestCurveFileParser::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("point");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("level");

    QTest::newRow("space") << QByteArray("20 0\n") << true << 20.0 << 0.0;
    QTest::newRow("tab, CR") << QByteArray("20\t-1.5\r") << true << 20.0 << -1.5;
    QTest::newRow("form feed ends a line") << QByteArray("20 -1.5\f") << true << 20.0 << -1.5;
    QTest::newRow("vertical tab and 160 are white space") << QByteArray("\v20\xA0-1.5\n") << true << 20.0 << -1.5;
    QTest::newRow("no terminator") << QByteArray("20 -1.5") << true << 20.0 << -1.5;
    QTest::newRow("blanks around a comma") << QByteArray("  20  ,  -3  \n") << true << 20.0 << -3.0;
    QTest::newRow("signs, bare points") << QByteArray("+20. -3.\n") << true << 20.0 << -3.0;
    QTest::newRow("third column") << QByteArray("100,-3,45\n") << true << 100.0 << -3.0;
    QTest::newRow("third column of commas") << QByteArray("20 0 ,,\n") << false << 0.0 << 0.0;
    QTest::newRow("thousands then comma separator") << QByteArray("1,000,-3\n") << true << 1000.0 << -3.0;
    QTest::newRow("two thousands groups") << QByteArray("1,000,000 -3\n") << true << 1000000.0 << -3.0;
    QTest::newRow("comma-separated integers") << QByteArray("20,85,12\n") << true << 20.0 << 85.0;
    QTest::newRow("lone comma separator") << QByteArray("20 , 5\n") << true << 20.0 << 5.0;
    QTest::newRow("exponent") << QByteArray("1.2E3 -6e-1\n") << true << 1200.0 << -0.6;
    QTest::newRow("overflow reads as infinity")
        << QByteArray("1e999 0\n") << true << std::numeric_limits<double>::infinity() << 0.0;
    QTest::newRow("';' decimal comma") << QByteArray("20,5;85,3\n") << true << 20.5 << 85.3;
    QTest::newRow("';' decimal point, thousands") << QByteArray("1,000.5 ; 85\n") << true << 1000.5 << 85.0;
    QTest::newRow("';' third column and trailing ';'") << QByteArray("20;85;-1;\n") << true << 20.0 << 85.0;
    QTest::newRow("';' two columns, trailing ';'") << QByteArray("20;85;\n") << true << 20.0 << 85.0;

    QTest::newRow("header") << QByteArray("Freq Level\n") << false << 0.0 << 0.0;
    QTest::newRow("comment") << QByteArray("* 20 30\n") << false << 0.0 << 0.0;
    QTest::newRow("one number") << QByteArray("20\n") << false << 0.0 << 0.0;
    QTest::newRow("four numbers") << QByteArray("20 0 1 2\n") << false << 0.0 << 0.0;
    QTest::newRow("blank") << QByteArray("\n") << false << 0.0 << 0.0;
    QTest::newRow("empty level cell") << QByteArray("20,,\n") << false << 0.0 << 0.0;
    QTest::newRow("commas only") << QByteArray(",,,\n") << false << 0.0 << 0.0;
    QTest::newRow("empty cell between commas") << QByteArray("20 , , 5\n") << false << 0.0 << 0.0;
    QTest::newRow("comma inside a group") << QByteArray("1,5 -3\n") << false << 0.0 << 0.0;
    QTest::newRow("decimal comma, white space") << QByteArray("20\t-3,2\n") << false << 0.0 << 0.0;
    QTest::newRow("decimal commas, white space") << QByteArray("20,5 -3,25\n") << false << 0.0 << 0.0;
    QTest::newRow("';' comma in a line with '.'") << QByteArray("20,5;85.3\n") << false << 0.0 << 0.0;
    QTest::newRow("NUL inside") << QByteArray("20\0 0\n", 6) << false << 0.0 << 0.0;
    QTest::newRow("exponent without digits") << QByteArray("20E 0\n") << false << 0.0 << 0.0;
    QTest::newRow("';' empty field") << QByteArray("20;;85\n") << false << 0.0 << 0.0;
    QTest::newRow("';' header") << QByteArray("Frequency;Level\n") << false << 0.0 << 0.0;
}

void TestCurveFileParser::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, point);
    QFETCH(double, freq);
    QFETCH(double, level);

    double f = -1.0;
    double l = -1.0;
    QCOMPARE(CurveFileParser::parseLine(line, &f, &l), point);
    if (point) {
        QCOMPARE(f, freq);
        QCOMPARE(l, level);
    }
}

void TestCurveFileParser::quotedLineReadsLikeUnquoted()
{
    double f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    QVERIFY(CurveFileParser::parseLine("\"20\",\"-3.5\"\n", &f1, &l1));
    QVERIFY(CurveFileParser::parseLine("20,-3.5\n", &f2, &l2));
    QCOMPARE(f1, f2);
    QCOMPARE(l1, l2);
}

// For every line without ';' the reader finds the numbers the toolkit's
// expression captures whenever that reading is a sensible one, and finds no
// point where the expression finds none.
void TestCurveFileParser::agreesWithTheToolkitExpression()
{
    QRegExp expression(QString::fromLatin1(ToolkitExpression));
    QVERIFY(expression.isValid());

    // Lines of random characters that make the expression ambiguous, and
    // lines built from number-like fields and separators.
    const char alphabet[] = "0123456789,,,,  \t.-+eE\xA0x";
    const char *const separators[] = {" ", "\t", ",", ", ", " , ", ",,", "  "};
    QRandomGenerator random(20240302);
    int points = 0;
    for (int n = 0; n < 100000; ++n) {
        QByteArray line;
        if (n % 2) {
            const int length = 1 + random.bounded(n % 4 == 1 ? 24 : 10);
            for (int i = 0; i < length; ++i)
                line.append(alphabet[random.bounded(int(sizeof(alphabet) - 1))]);
        } else {
            const int fields = 2 + random.bounded(3);
            for (int k = 0; k < fields; ++k) {
                if (k > 0)
                    line.append(separators[random.bounded(7)]);
                line.append(randomNumber(random));
            }
        }
        line.append('\n');

        double f = 0;
        double l = 0;
        const bool mine = CurveFileParser::parseLine(line, &f, &l);
        const bool matched = expression.exactMatch(QString::fromLatin1(line));
        const QByteArray what = line.toPercentEncoding();
        if (matched && isSensibleReading(expression)) {
            QVERIFY2(mine, what.constData());
            QCOMPARE(f, expression.cap(1).remove(QLatin1Char(',')).toDouble());
            QCOMPARE(l, expression.cap(5).remove(QLatin1Char(',')).toDouble());
            ++points;
        } else if (!matched) {
            QVERIFY2(!mine, what.constData());
        }
    }
    // The sample has to exercise the point case, not only refusals.
    QVERIFY(points > 10000);
}

// Short lines of the characters that matter, against naiveReading.
void TestCurveFileParser::choosesTheLongestSensibleReading()
{
    const char alphabet[] = "0100,,, \t.-";
    QRandomGenerator random(11);
    int points = 0;
    for (int n = 0; n < 40000; ++n) {
        QByteArray line;
        for (int i = 4 + random.bounded(9); i > 0; --i)
            line.append(alphabet[random.bounded(int(sizeof(alphabet) - 1))]);
        line.append('\n');

        double f = 0, l = 0, naiveF = 0, naiveL = 0;
        const bool naive = naiveReading(line, &naiveF, &naiveL);
        QVERIFY2(CurveFileParser::parseLine(line, &f, &l) == naive, line.toPercentEncoding().constData());
        if (naive) {
            QCOMPARE(f, naiveF);
            QCOMPARE(l, naiveL);
            ++points;
        }
    }
    QVERIFY(points > 1000);
}

void TestCurveFileParser::lineLengthLimit()
{
    const int limit = CurveFileParser::MaxLineLength;
    // "20", blanks, "0", LF: exactly the limit, then one byte more.
    QByteArray longest = "20" + QByteArray(limit - 4, ' ') + "0\n";
    QCOMPARE(longest.size(), limit);
    QByteArray tooLong = "20" + QByteArray(limit - 3, ' ') + "0\n";

    CurveFileParser parser;
    QVERIFY(parser.parse("10 0\n" + longest + "30 0\n"));
    QCOMPARE(parser.frequencies(), (Points{10, 20, 30}));
    QVERIFY(parser.parse("10 0\n" + tooLong + "30 0\n"));
    QCOMPARE(parser.frequencies(), (Points{10, 30}));
    // Quotes do not count toward the limit.
    QVERIFY(parser.parse("10 0\n" + QByteArray(3 * limit, '"') + "20 0\n"));
    QCOMPARE(parser.frequencies(), (Points{10, 20}));
    // An unterminated last line over the limit is skipped too.
    QVERIFY(parser.parse("10 0\n20 0\n" + QByteArray(2 * limit, '5')));
    QCOMPARE(parser.frequencies(), (Points{10, 20}));
}

void TestCurveFileParser::importsEveryPointOfALinearExport()
{
    // 0.25 Hz steps up to 24 kHz, CR LF, with a header: far beyond 4096 points.
    QByteArray content = "* Freq(Hz) SPL(dB) Phase(degrees)\r\n";
    const int count = 96000;
    for (int i = 1; i <= count; ++i) {
        content += QByteArray::number(i * 0.25, 'f', 6) + ' ' + QByteArray::number(-(i % 97) * 0.5, 'f', 3)
            + " 0.0000\r\n";
    }
    CurveFileParser parser;
    QVERIFY(parser.parse(content));
    QCOMPARE(parser.pointCount(), count);
    QCOMPARE(parser.frequencies().first(), 0.25);
    QCOMPARE(parser.frequencies().last(), 24000.0);
    QCOMPARE(parser.levels().at(4096), -(4097 % 97) * 0.5);
}

void TestCurveFileParser::pointLimit_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one million") << CurveFileParser::MaxPoints << true;
    QTest::newRow("one more") << CurveFileParser::MaxPoints + 1 << false;
}

void TestCurveFileParser::pointLimit()
{
    QFETCH(int, count);
    QFETCH(bool, accepted);

    // Short lines with non-decreasing frequencies (equal neighbours allowed).
    QByteArray content;
    content.reserve(count * 8);
    for (int i = 0; i < count; ++i)
        content += QByteArray::number(i / 100) + " 0\n";

    CurveFileParser parser;
    QCOMPARE(parser.parse(content), accepted);
    if (accepted) {
        QCOMPARE(parser.pointCount(), count);
    } else {
        QCOMPARE(parser.failure(), CurveFileParser::TooManyPoints);
        QCOMPARE(parser.errorText(), CurveFileParser::invalidFormatText());
        QCOMPARE(parser.pointCount(), CurveFileParser::MaxPoints);
    }
}

void TestCurveFileParser::inputSizeLimit()
{
    // Valid points, then blank lines up to the limit, then one byte more.
    CurveFileParser parser;
    QVERIFY(parser.feed("20 0\n50 -1\n"));
    const QByteArray blanks(1024 * 1024, '\n');
    qint64 fed = 11;
    while (fed + blanks.size() <= CurveFileParser::MaxInputBytes) {
        QVERIFY(parser.feed(blanks));
        fed += blanks.size();
    }
    const QByteArray rest(int(CurveFileParser::MaxInputBytes - fed), '\n');
    QVERIFY(parser.feed(rest));
    QVERIFY(!parser.feed("\n"));
    QVERIFY(!parser.finish());
    QCOMPARE(parser.failure(), CurveFileParser::InputTooLarge);
    QCOMPARE(parser.errorText(), CurveFileParser::invalidFormatText());
}

void TestCurveFileParser::stopsAtTheFirstCertainRefusal()
{
    CurveFileParser parser;
    QVERIFY(parser.feed("20 0\n100 -3\n"));
    QVERIFY(!parser.feed("50 -1\n"));        // falls after rising
    QVERIFY(!parser.feed("200 0\n300 0\n")); // ignored from now on
    QCOMPARE(parser.frequencies(), (Points{20, 100}));
    QVERIFY(!parser.finish());
    QCOMPARE(parser.failure(), CurveFileParser::NotMonotonic);

    parser.reset();
    QVERIFY(!parser.feed("20 0\n30 201\n40 0\n"));
    QVERIFY(!parser.finish());
    QCOMPARE(parser.failure(), CurveFileParser::OutOfRange);
}

void TestCurveFileParser::hostileInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("outcomeKnown");
    QTest::addColumn<CurveFileParser::Failure>("failure");

    QRandomGenerator random(7);
    QByteArray junk(1 << 20, Qt::Uninitialized);
    for (char &c : junk)
        c = char(random.bounded(256));
    QByteArray commaRun;
    for (int i = 0; i < CurveFileParser::MaxLineLength / 2 - 2; ++i)
        commaRun += "1,";
    QByteArray manyCommaLines;
    for (int i = 0; i < 500; ++i)
        manyCommaLines += commaRun.left(CurveFileParser::MaxLineLength - 2) + "\n";
    // One long valid thousands chain: a point, far out of range.
    QByteArray groups = "1";
    while (groups.size() < CurveFileParser::MaxLineLength - 8)
        groups += ",000";
    groups += "\n";
    QByteArray millionsOfLines;
    for (int i = 0; i < 2000000; ++i)
        millionsOfLines += "x\n";

    QTest::newRow("empty") << QByteArray() << true << CurveFileParser::TooFewPoints;
    QTest::newRow("NUL bytes") << QByteArray(100000, '\0') << true << CurveFileParser::TooFewPoints;
    QTest::newRow("10 MB line of digits") << QByteArray(10 * 1024 * 1024, '7') << true << CurveFileParser::TooFewPoints;
    QTest::newRow("long lines of digit-comma runs") << manyCommaLines << true << CurveFileParser::TooFewPoints;
    QTest::newRow("long thousands chain") << groups << true << CurveFileParser::OutOfRange;
    QTest::newRow("two million text lines") << millionsOfLines << true << CurveFileParser::TooFewPoints;
    QTest::newRow("only quotes and CRs") << QByteArray(500000, '"') + QByteArray(500000, '\r') << true
                                         << CurveFileParser::TooFewPoints;
    // Random bytes: whatever comes out, it must come out with a consistent result.
    QTest::newRow("random bytes") << junk << false << CurveFileParser::NoFailure;
}

void TestCurveFileParser::hostileInput()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, outcomeKnown);
    QFETCH(CurveFileParser::Failure, failure);

    CurveFileParser parser;
    const bool ok = parser.parse(content);
    QCOMPARE(parser.frequencies().size(), parser.levels().size());
    QVERIFY(parser.pointCount() <= CurveFileParser::MaxPoints);
    QCOMPARE(ok, parser.failure() == CurveFileParser::NoFailure);
    if (outcomeKnown)
        QCOMPARE(parser.failure(), failure);
    for (int i = 0; i < parser.pointCount(); ++i) {
        QVERIFY(parser.frequencies()[i] >= 0.0 && parser.frequencies()[i] <= 50000.0);
        QVERIFY(parser.levels()[i] >= -500.0 && parser.levels()[i] <= 200.0);
    }
}

void TestCurveFileParser::feedAfterFinishAndReset()
{
    CurveFileParser parser;
    QVERIFY(parser.feed("20 0\n"));
    QVERIFY(!parser.finish());
    QVERIFY(!parser.feed("50 0\n"));
    QCOMPARE(parser.pointCount(), 1);

    parser.reset();
    QVERIFY(parser.feed("20 0\n50 0\n"));
    QVERIFY(parser.finish());
    QCOMPARE(parser.pointCount(), 2);
    QVERIFY(parser.finish());
}

void TestCurveFileParser::refusalsSayWhere_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("detail");
    QTest::newRow("level out of range, point 3 after a header")
        << QByteArray("* header\n20 1\n30 2\n40 900\n50 3\n")
        << "Point 3: 40 Hz, 900 dB lies outside 0 to 50000 Hz, -500 to 200 dB.";
    QTest::newRow("frequency out of range")
        << QByteArray("20 1\n60000 2\n") << "Point 2: 60000 Hz, 2 dB lies outside 0 to 50000 Hz, -500 to 200 dB.";
    QTest::newRow("frequencies turn back")
        << QByteArray("20 1\n30 1\n25 1\n") << "Point 3: 25 Hz turns back; the frequencies must all rise or all fall.";
    QTest::newRow("one point") << QByteArray("20 1\n")
                               << "Fewer than two points were found: a data line holds a frequency in Hz and a "
                                  "level in dB.";
    QTest::newRow("accepted") << QByteArray("20 1\n30 2\n") << QString();
}

void TestCurveFileParser::refusalsSayWhere()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, detail);
    CurveFileParser parser;
    parser.parse(content);
    QCOMPARE(parser.errorDetail(), detail);
    // The message itself stays the program's own.
    QCOMPARE(parser.errorText().isEmpty(), detail.isEmpty());
    // A parser used again starts clean.
    parser.parse(QByteArray("20 1\n30 2\n"));
    QVERIFY(parser.errorDetail().isEmpty());
}

QTEST_GUILESS_MAIN(TestCurveFileParser)
#include "tst_curvefileparser.moc"
