#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TAMSU_CLI), args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kUnassigned = QStringLiteral(":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3");

QString designPath(const char *model)
{
    return QStringLiteral(":/qrc_resources/tamsu-%1-default-config-1.3.pf3").arg(QLatin1String(model));
}

// The response lines after the header, as (frequency, level) pairs.
QVector<QPair<double, double>> parseResponse(const QByteArray &out)
{
    QVector<QPair<double, double>> rows;
    const QList<QByteArray> lines = out.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> cols = lines.at(i).split(',');
        rows.append({cols.value(0).toDouble(), cols.value(1).toDouble()});
    }
    return rows;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeDesign(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        return path;
    }

private slots:
    void check_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Unassigned") << designPath("unassigned")
                                    << QByteArray("model=Unassigned\nconfig_version=1.30\noptions=2\nselection=0\n");
        QTest::newRow("KX20") << designPath("kx20") << QByteArray("model=KX20\nconfig_version=1.30\noptions=2\nselection=0\n");
        QTest::newRow("KX30") << designPath("kx30") << QByteArray("model=KX30\nconfig_version=1.30\noptions=2\nselection=0\n");
        QTest::newRow("Tolmar7") << designPath("tolmar7")
                                 << QByteArray("model=Tolmar7\nconfig_version=1.30\noptions=2\nselection=0\n");
        QTest::newRow("earlier format gets two options")
            << QStringLiteral(TAMSU_TEST_DATA "/converter/old-format-no-optiongroup.pf3")
            << QByteArray("model=Unassigned\nconfig_version=1.20\noptions=2\nselection=0\n");
    }
    void check()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, expected);
        const Run r = cli({QStringLiteral("check"), file});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, expected);
        QVERIFY(r.err.isEmpty());
    }

    void checkOwnFile()
    {
        const QString path = writeDesign(QStringLiteral("sel.pf3"),
                                         "<project><system><model>KX30 &amp; co</model><config_version>1.3</config_version>"
                                         "</system><optiongroup><user_parameters><selection>1</selection>"
                                         "</user_parameters><option/><option/><option/></optiongroup></project>");
        const Run r = cli({QStringLiteral("check"), path});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("model=KX30 & co\nconfig_version=1.30\noptions=3\nselection=1\n"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringLiteral("no-such-file.pf3") << QStringLiteral("Error opening file!\n");
        QTest::newRow("missing resource") << QStringLiteral(":/qrc_resources/none.pf3") << QStringLiteral("Error opening file!\n");
        QTest::newRow("not XML") << QStringLiteral("junk") << QStringLiteral("ERROR: Failed reading configuration!\n");
        QTest::newRow("another root") << QStringLiteral("design") << QStringLiteral("ERROR: Failed reading configuration!\n");
        QTest::newRow("newer version")
            << QStringLiteral("v131")
            << QStringLiteral("WARNING: CANNOT COMPLETE REQUESTED ACTION!\n(Box Settings Version Conflict)\n"
                              "Please save your work to disk, then proceed to\n");
    }
    void failures()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        if (file == QLatin1String("junk"))
            file = writeDesign(file, "this is not a design\x01\x02");
        else if (file == QLatin1String("design"))
            file = writeDesign(file, "<design><mixer2/></design>");
        else if (file == QLatin1String("v131"))
            file = writeDesign(file, "<project><system><config_version>1.31</config_version></system></project>");
        for (const char *command : {"check", "convert"}) {
            const Run r = cli({QLatin1String(command), file});
            QCOMPARE(r.status, 1);
            QVERIFY(r.out.isEmpty());
            QVERIFY2(QString::fromUtf8(r.err).startsWith(message), r.err.constData());
        }
    }

    void convertBuiltIns_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Unassigned") << designPath("unassigned");
        QTest::newRow("KX20") << designPath("kx20");
        QTest::newRow("Tolmar7") << designPath("tolmar7");
    }
    // The built-in resources are the writer's own layout after one line.
    void convertBuiltIns()
    {
        QFETCH(QString, file);
        const Run r = cli({QStringLiteral("convert"), file});
        QCOMPARE(r.status, 0);
        const QByteArray resource = readFile(QStringLiteral(TAMSU_RESOURCES "/") + file.section(QLatin1Char('/'), -1));
        QVERIFY(!resource.isEmpty());
        QCOMPARE(r.out, resource.mid(resource.indexOf('\n') + 1));
    }

    // Converting an earlier-format design and converting the result again
    // gives the same text: the second pass finds the option group in place.
    void convertIsStable()
    {
        const Run first = cli({QStringLiteral("convert"), QStringLiteral(TAMSU_TEST_DATA "/converter/old-format-no-optiongroup.pf3")});
        QCOMPARE(first.status, 0);
        QVERIFY(first.out.contains("<optiongroup>\n"));
        QCOMPARE(first.out.count("<option>\n"), 2);
        const Run second = cli({QStringLiteral("convert"), writeDesign(QStringLiteral("once.pf3"), first.out)});
        QCOMPARE(second.status, 0);
        QCOMPARE(second.out, first.out);
    }

    void responseFormat()
    {
        const Run r = cli({QStringLiteral("response"), kUnassigned, QStringLiteral("SUEQ")});
        QCOMPARE(r.status, 0);
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.size(), 1002); // header, 1000 rows, empty after the last line feed
        QCOMPARE(lines.first(), QByteArray("freq_hz,level_db"));
        QCOMPARE(lines.at(1), QByteArray("10,0"));
        QCOMPARE(lines.at(2), QByteArray("10.076298626466613,0"));
        QVERIFY(lines.at(1000).startsWith("19848.55822699"));
    }

    // A crossover's name stands for its sections: the LR24 high-pass at
    // 80 Hz of the default design is -6.02 dB near 80 Hz, far down at 10 Hz
    // and flat at the top; names add up in dB.
    void responseOfCrossoverAndSum()
    {
        const Run lxvr = cli({QStringLiteral("response"), kUnassigned, QStringLiteral("LXVR")});
        QCOMPARE(lxvr.status, 0);
        const auto rows = parseResponse(lxvr.out);
        QCOMPARE(rows.size(), 1000);
        QVERIFY(rows.first().second < -40.0);
        QVERIFY(qAbs(rows.last().second) < 0.01);
        for (const auto &row : rows) {
            if (qAbs(row.first - 80.0) < 0.4) // grid points within 0.5 % of 80 Hz
                QVERIFY2(qAbs(row.second + 6.02) < 0.1, qPrintable(QString::number(row.second)));
        }
        const Run both = cli({QStringLiteral("response"), kUnassigned, QStringLiteral("LXVR"), QStringLiteral("LXVR")});
        const auto doubled = parseResponse(both.out);
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY(qAbs(doubled[i].second - 2 * rows[i].second) < 1e-9);
    }

    // "SBOXEQ" lives in the options: the selected one is used.
    void responseUsesSelectedOption()
    {
        QByteArray text = readFile(QStringLiteral(TAMSU_RESOURCES "/tamsu-unassigned-default-config-1.3.pf3"));
        const Run sel0 = cli({QStringLiteral("response"), writeDesign(QStringLiteral("s0.pf3"), text), QStringLiteral("SBOXEQ")});
        text.replace("<selection>0</selection>", "<selection>1</selection>");
        const Run sel1 = cli({QStringLiteral("response"), writeDesign(QStringLiteral("s1.pf3"), text), QStringLiteral("SBOXEQ")});
        QCOMPARE(sel0.status, 0);
        QCOMPARE(sel1.status, 0);
        QVERIFY(sel0.out != sel1.out);
        // Option 0 starts with a 30 Hz HPF2: deep attenuation at 10 Hz.
        QVERIFY(parseResponse(sel0.out).first().second < -15.0);
    }

    void responseUnknownName()
    {
        const Run r = cli({QStringLiteral("response"), kUnassigned, QStringLiteral("SUEQ"), QStringLiteral("NOPE")});
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.contains("NOPE"));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("check without file") << QStringList{QStringLiteral("check")};
        QTest::newRow("convert with two files") << QStringList{QStringLiteral("convert"), QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("response without name") << QStringList{QStringLiteral("response"), kUnassigned};
    }
    void usage()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.startsWith("usage: tamsu-cli"));
    }

    void help()
    {
        const Run r = cli({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        for (const char *command : {"check FILE", "convert FILE", "response FILE NAME"})
            QVERIFY2(r.out.contains(command), command);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
