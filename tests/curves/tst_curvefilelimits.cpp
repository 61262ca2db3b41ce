// Curve files that are no curve files, fed to the parser the way the import
// dialog reads a file (in 64 KiB chunks): very long lines, NUL bytes, binary
// junk, millions of lines. Each is refused or imported, and the heap the
// parser holds stays bounded however much is fed. The inputs are made chunk
// by chunk as they are fed, so the test itself holds one chunk at a time.
#include "CurveFileParser.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define TAMSU_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMSU_ASAN 1
#endif
#endif

#ifdef TAMSU_ASAN
// The address sanitizer's own count (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Bytes of heap in use by the whole process.
qint64 heapInUse()
{
#ifdef TAMSU_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}

constexpr int ChunkBytes = 64 * 1024;

// Fills the chunk (ChunkBytes long) with the next part of the input.
using Generator = std::function<void(qint64 index, QByteArray *chunk)>;

// A line of number-like text that matches nothing and costs the line reader
// most: digits and commas, then a terminator.
QByteArray commaRunLine()
{
    QByteArray line;
    while (line.size() < CurveFileParser::MaxLineLength - 2)
        line += "1,";
    return line + "\n";
}

} // namespace

Q_DECLARE_METATYPE(CurveFileParser::Failure)
Q_DECLARE_METATYPE(Generator)

class TestCurveFileLimits : public QObject
{
    Q_OBJECT

private slots:
    void boundedMemory_data();
    void boundedMemory();
};

void TestCurveFileLimits::boundedMemory_data()
{
    QTest::addColumn<Generator>("generate");
    QTest::addColumn<qint64>("totalBytes");
    QTest::addColumn<bool>("outcomeKnown"); // false: whatever the bytes make of it
    QTest::addColumn<CurveFileParser::Failure>("failure");
    QTest::addColumn<int>("points");
    QTest::addColumn<qint64>("heapLimit"); // growth of the parser's heap, bytes

    const qint64 mb = 1024 * 1024;
    // Beyond its points the parser holds one line of at most MaxLineLength
    // bytes and the line reader's tables over it: well below this.
    const qint64 small = 1 * mb;

    QTest::newRow("one 48 MB line of digits, never ended")
        << Generator([](qint64, QByteArray *c) { c->fill('7'); }) << 48 * mb << true << CurveFileParser::TooFewPoints
        << 0 << small;
    QTest::newRow("48 MB of NUL bytes") << Generator([](qint64, QByteArray *c) { c->fill('\0'); }) << 48 * mb << true
                                        << CurveFileParser::TooFewPoints << 0 << small;
    QTest::newRow("two points, then 48 MB of random bytes") << Generator([](qint64 index, QByteArray *c) {
        QRandomGenerator random(quint32(index) + 1);
        random.fillRange(reinterpret_cast<quint32 *>(c->data()), c->size() / 4);
        if (index == 0)
            c->replace(0, 12, "\n20 0\n50 -1\n");
    }) << 48 * mb << false << CurveFileParser::NoFailure << 0
                                                            << small;
    QTest::newRow("ten million lines of text") << Generator([](qint64, QByteArray *c) {
        for (int i = 0; i < c->size(); i += 2) {
            (*c)[i] = 'x';
            (*c)[i + 1] = '\n';
        }
    }) << 20 * mb << true << CurveFileParser::TooFewPoints
                                               << 0 << small;
    QTest::newRow("lines of the longest digit-comma runs, 24 MB") << Generator([](qint64 index, QByteArray *c) {
        static const QByteArray line = commaRunLine();
        for (int i = 0; i < c->size(); ++i)
            (*c)[i] = line.at(int((index * ChunkBytes + i) % line.size()));
    }) << 24 * mb << true << CurveFileParser::TooFewPoints << 0 << small;
    QTest::newRow("CR and quote runs, 32 MB")
        << Generator([](qint64 index, QByteArray *c) { c->fill(index % 2 ? '\r' : '"'); }) << 32 * mb << true
        << CurveFileParser::TooFewPoints << 0 << small;

    // Points: the two lists of doubles are what may grow, up to the point
    // limit (2 x 8 MB), with the slack of the lists' growth.
    const Generator points = [](qint64 index, QByteArray *c) {
        // "nnnnnnnn 0\n", 11 bytes a line, frequencies in Hz non-decreasing.
        const qint64 first = index * ChunkBytes;
        for (int i = 0; i < c->size(); ++i) {
            const qint64 at = first + i;
            const qint64 frequency = at / 11 / 1000; // written with leading zeros
            const int column = int(at % 11);
            static const qint64 scale[8] = {10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};
            (*c)[i] = column < 8 ? char('0' + frequency / scale[column] % 10) : " 0\n"[column - 8];
        }
    };
    QTest::newRow("three million points")
        << points << 33 * mb << true << CurveFileParser::TooManyPoints << CurveFileParser::MaxPoints << 48 * mb;
}

// The parser is fed until it refuses or the input ends; its heap is measured
// after every chunk.
void TestCurveFileLimits::boundedMemory()
{
    QFETCH(Generator, generate);
    QFETCH(qint64, totalBytes);
    QFETCH(bool, outcomeKnown);
    QFETCH(CurveFileParser::Failure, failure);
    QFETCH(int, points);
    QFETCH(qint64, heapLimit);

    QByteArray chunk(ChunkBytes, '\0');
    const qint64 baseline = heapInUse();
    qint64 peak = 0;
    CurveFileParser parser;
    for (qint64 index = 0; index * ChunkBytes < totalBytes; ++index) {
        generate(index, &chunk);
        const bool more = parser.feed(chunk);
        peak = qMax(peak, heapInUse() - baseline);
        if (!more)
            break;
    }
    const bool ok = parser.finish();
    peak = qMax(peak, heapInUse() - baseline);

    QVERIFY2(peak <= heapLimit, qPrintable(QStringLiteral("%1 bytes").arg(peak)));
    QCOMPARE(ok, parser.failure() == CurveFileParser::NoFailure);
    QCOMPARE(parser.frequencies().size(), parser.levels().size());
    if (outcomeKnown) {
        QCOMPARE(parser.failure(), failure);
        QCOMPARE(parser.pointCount(), points);
    } else {
        QVERIFY(parser.pointCount() >= 2 || !ok);
    }
}

QTEST_GUILESS_MAIN(TestCurveFileLimits)
#include "tst_curvefilelimits.moc"
