// Curves written as text read back by the program's own curve importer: the
// measurement text with its '*' header, and the CSV.
#include "CurveFileParser.h"
#include "CurveText.h"

#include <QTest>

#include <cmath>

class TestCurveText : public QObject
{
    Q_OBJECT

private slots:
    void readsBack_data();
    void readsBack();
    void measurementTextLayout();
};

void TestCurveText::readsBack_data()
{
    QTest::addColumn<bool>("measurement");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("measurement text") << true << 5.1e-7;
    QTest::newRow("CSV") << false << 0.0;
}

void TestCurveText::readsBack()
{
    QFETCH(bool, measurement);
    QFETCH(double, tolerance);
    double f[500];
    double level[500];
    for (int i = 0; i < 500; ++i) {
        f[i] = 10.0 * std::pow(2000.0, i / 499.0);
        level[i] = 6.0 * std::sin(i / 17.0) - 0.25;
    }
    const QByteArray text = measurement
        ? CurveText::measurementText({QStringLiteral("Sub EQ, my design"), QStringLiteral("x")}, f, level, 500)
        : CurveText::csvText(f, level, 500);
    CurveFileParser parser;
    QVERIFY(parser.parse(text));
    QCOMPARE(parser.pointCount(), 500);
    for (int i = 0; i < 500; ++i) {
        QVERIFY(std::fabs(parser.frequencies().at(i) - f[i]) <= tolerance);
        QVERIFY(std::fabs(parser.levels().at(i) - level[i]) <= tolerance);
    }
}

void TestCurveText::measurementTextLayout()
{
    const double f[] = {10.0, 20.5};
    const double level[] = {-1e-9, 3.25};
    QCOMPARE(CurveText::measurementText({QStringLiteral("Tamsu Quelmor")}, f, level, 2),
             QByteArray("* Tamsu Quelmor\n* Freq(Hz) SPL(dB)\n10.000000 0.000000\n20.500000 3.250000\n"));
}

QTEST_GUILESS_MAIN(TestCurveText)
#include "tst_curvetext.moc"
