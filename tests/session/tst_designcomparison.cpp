// Two designs compared setting by setting: what is named how, and that every
// kind of difference between two project texts is found once.
#include "DesignComparison.h"
#include "DesignLoader.h"
#include "ElemModel.h"

#include <QtTest>

namespace {

using Difference = DesignComparison::Difference;

QByteArray builtIn(const char *model)
{
    const auto design = DesignLoader::loadDesign(
        QStringLiteral(":/qrc_resources/tamsu-%1-default-config-1.3.pf3").arg(QLatin1String(model)));
    return design.model ? design.model->toXmlBytes() : QByteArray();
}

// The text with the n-th (from 0) occurrence of `from` replaced by `to`.
QByteArray replaced(QByteArray text, const QByteArray &from, const QByteArray &to, int n = 0)
{
    int at = -1;
    for (int i = 0; i <= n; ++i)
        at = int(text.indexOf(from, at + 1));
    return at < 0 ? QByteArray() : text.replace(at, from.size(), to);
}

} // namespace

Q_DECLARE_METATYPE(QList<Difference>)

class TestDesignComparison : public QObject
{
    Q_OBJECT

private slots:
    void differences_data();
    void differences();
    void everyBuiltInEqualsItself();
    void otherModelDiffersEverywhereItMust();
};

void TestDesignComparison::differences_data()
{
    QTest::addColumn<QByteArray>("amplifier");
    QTest::addColumn<QByteArray>("open");
    QTest::addColumn<QList<Difference>>("expected");

    const QByteArray kx20 = builtIn("kx20");
    QVERIFY(!kx20.isEmpty());
    QTest::newRow("equal") << kx20 << kx20 << QList<Difference>();

    // SUEQ's third stage: its user level (the stage's second <level>).
    const int sueq = int(kx20.indexOf("<filterbank name=\"SUEQ\""));
    QByteArray gain = kx20;
    const int third = int(
        gain.indexOf("<filter>", int(gain.indexOf("<filter>", int(gain.indexOf("<filter>", sueq)) + 1)) + 1));
    const int level = int(gain.indexOf("<level>0.000</level>", third));
    gain.replace(level, 20, "<level>2.500</level>");
    QTest::newRow("one stage's gain") << kx20 << gain << QList<Difference>{{"SUEQ stage 3", "level", "0.000", "2.500"}};

    QTest::newRow("a system setting") << kx20
                                      << replaced(kx20, "<auto_timeout_seconds>1800</auto_timeout_seconds>",
                                                  "<auto_timeout_seconds>600</auto_timeout_seconds>")
                                      << QList<Difference>{{"system", "auto_timeout_seconds", "1800", "600"}};
    QTest::newRow("a factory default") << replaced(kx20, "<auto_timeout_seconds>1800</auto_timeout_seconds>",
                                                   "<auto_timeout_seconds>900</auto_timeout_seconds>", 1)
                                       << kx20
                                       << QList<Difference>{{"system", "factory auto_timeout_seconds", "900", "1800"}};
    QTest::newRow("the model") << replaced(kx20, "<model>KX20</model>", "<model>Unassigned</model>") << kx20
                               << QList<Difference>{{"system", "model", "Unassigned", "KX20"}};
    QTest::newRow("the option group's selection")
        << kx20 << replaced(kx20, "<selection>0</selection>", "<selection>1</selection>")
        << QList<Difference>{{"optiongroup", "selection", "0", "1"}};

    // An element in the second option of the option group.
    const int option2 = int(kx20.indexOf("<option>", int(kx20.indexOf("<option>")) + 1));
    QByteArray inOption = kx20;
    const int freq = int(inOption.indexOf("<freq>", option2));
    const int freqEnd = int(inOption.indexOf("</freq>", freq));
    const QByteArray was = inOption.mid(freq + 6, freqEnd - freq - 6);
    inOption.replace(freq, freqEnd - freq, "<freq>77");
    QTest::newRow("a stage of a bank in the second option")
        << kx20 << inOption << QList<Difference>{{"SBOXEQ (option 2) stage 1", "freq", QString::fromLatin1(was), "77"}};

    // An element only one of the two has.
    const QByteArray extra = "<volumectrl name=\"XTRA\">\n    <i2c_addr>7F</i2c_addr>\n</volumectrl>\n";
    QByteArray withExtra = kx20;
    withExtra.insert(int(withExtra.indexOf("<optiongroup>")), extra);
    QTest::newRow("an element only the amplifier has")
        << withExtra << kx20 << QList<Difference>{{"XTRA", "i2c_addr", "7F", "(none)"}};
    QTest::newRow("an element only the open design has")
        << kx20 << withExtra << QList<Difference>{{"XTRA", "i2c_addr", "(none)", "7F"}};
}

void TestDesignComparison::differences()
{
    QFETCH(QByteArray, amplifier);
    QFETCH(QByteArray, open);
    QFETCH(QList<Difference>, expected);
    QVERIFY(!amplifier.isEmpty() && !open.isEmpty());
    const QList<Difference> got = DesignComparison::compare(amplifier, open);
    if (got != expected) {
        for (const Difference &d : got)
            qWarning("%s / %s: %s -> %s", qPrintable(d.element), qPrintable(d.parameter), qPrintable(d.amplifierValue),
                     qPrintable(d.openValue));
    }
    QCOMPARE(got, expected);
}

void TestDesignComparison::everyBuiltInEqualsItself()
{
    for (const char *model : {"kx20", "kx30", "tolmar7", "unassigned"})
        QVERIFY(DesignComparison::compare(builtIn(model), builtIn(model)).isEmpty());
}

// Swapping the two sides swaps the values; nothing is reported twice.
void TestDesignComparison::otherModelDiffersEverywhereItMust()
{
    const QList<Difference> forward = DesignComparison::compare(builtIn("kx20"), builtIn("kx30"));
    const QList<Difference> backward = DesignComparison::compare(builtIn("kx30"), builtIn("kx20"));
    QVERIFY(!forward.isEmpty());
    QCOMPARE(forward.size(), backward.size());
    QSet<QString> keys;
    for (const Difference &d : forward) {
        QVERIFY(d.amplifierValue != d.openValue);
        const QString key = d.element + QLatin1Char('/') + d.parameter;
        QVERIFY2(!keys.contains(key), qPrintable(key));
        keys.insert(key);
        const auto match = std::find_if(backward.cbegin(), backward.cend(), [&d](const Difference &b) {
            return b.element == d.element && b.parameter == d.parameter;
        });
        QVERIFY(match != backward.cend());
        QCOMPARE(match->amplifierValue, d.openValue);
        QCOMPARE(match->openValue, d.amplifierValue);
    }
    QVERIFY(keys.contains(QStringLiteral("system/model")));
}

QTEST_GUILESS_MAIN(TestDesignComparison)
#include "tst_designcomparison.moc"
