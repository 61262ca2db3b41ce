#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "TamsuVersion.h"

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program with the simulated amplifier off unless env asks for it
// (env adds variables), in dir when given.
Run runProcess(const QString &program, const QStringList &args, const QMap<QString, QString> &env = {},
               const QString &dir = QString())
{
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"TAMSU_SIMULATE", "TAMSU_SIMULATE_SERIAL", "TAMSU_SIMULATE_STATE"})
        environment.remove(QLatin1String(name));
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    p.setProcessEnvironment(environment);
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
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

// Runs tamsu-cli; env adds variables.
Run cli(const QStringList &args, const QMap<QString, QString> &env = {})
{
    return runProcess(QStringLiteral(TAMSU_CLI), args, env);
}

// Runs tamsu-cli from a shell, which first runs `prefix` (redirections,
// limits), in dir when given.
Run cliInShell(const QString &prefix, const QStringList &args, const QString &dir = QString())
{
    return runProcess(
        QStringLiteral("/bin/sh"),
        QStringList{QStringLiteral("-c"), prefix + QStringLiteral("; exec \"$0\" \"$@\""), QStringLiteral(TAMSU_CLI)}
            + args,
        {}, dir);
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

// Bytes as the tool prints them: two upper-case hex digits, single spaces.
bool isHexLine(const QByteArray &line)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2})*$"));
    return re.match(QString::fromLatin1(line)).hasMatch();
}

QList<QByteArray> lines(const QByteArray &out)
{
    QList<QByteArray> all = out.split('\n');
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

QByteArray unhex(const QList<QByteArray> &hexLines)
{
    QByteArray out;
    for (const QByteArray &line : hexLines)
        out += QByteArray::fromHex(QByteArray(line).replace(' ', ""));
    return out;
}

quint32 be32(const QByteArray &b, int offset)
{
    return (quint32(quint8(b.at(offset))) << 24) | (quint32(quint8(b.at(offset + 1))) << 16)
        | (quint32(quint8(b.at(offset + 2))) << 8) | quint32(quint8(b.at(offset + 3)));
}

// A curve file of `level(f)` at 1 % steps from 10 Hz to 20 kHz, in dir.
template <typename Level>
QString writeCurve(const QTemporaryDir &dir, const QString &name, Level level)
{
    QByteArray text = "* frequency level\n";
    for (double f = 10.0; f <= 20000.0; f *= 1.01)
        text += QByteArray::number(f, 'f', 4) + ' ' + QByteArray::number(level(f), 'f', 4) + '\n';
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

// Room modes of a sub as bumps and a dip on a flat 85 dB.
double roomLevel(double f)
{
    auto bump = [f](double centre, double db, double octaves) {
        const double x = std::log2(f / centre) / octaves;
        return db * std::exp(-x * x);
    };
    return 85.0 + bump(42.0, 8.0, 0.12) + bump(66.0, -4.0, 0.2) + bump(110.0, 5.0, 0.3);
}

double flat85(double)
{
    return 85.0;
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
        QTest::newRow("KX20") << designPath("kx20")
                              << QByteArray("model=KX20\nconfig_version=1.30\noptions=2\nselection=0\n");
        QTest::newRow("KX30") << designPath("kx30")
                              << QByteArray("model=KX30\nconfig_version=1.30\noptions=2\nselection=0\n");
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
        const QString path = writeDesign(
            QStringLiteral("sel.pf3"),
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
        QTest::newRow("missing resource")
            << QStringLiteral(":/qrc_resources/none.pf3") << QStringLiteral("Error opening file!\n");
        QTest::newRow("not XML") << QStringLiteral("junk") << QStringLiteral("ERROR: Failed reading configuration!\n");
        QTest::newRow("another root") << QStringLiteral("design")
                                      << QStringLiteral("ERROR: Failed reading configuration!\n");
        QTest::newRow("newer version")
            << QStringLiteral("v131")
            << QStringLiteral(
                   "WARNING: CANNOT COMPLETE REQUESTED ACTION!\n(Box Settings Version Conflict)\n"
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
        const Run first = cli(
            {QStringLiteral("convert"), QStringLiteral(TAMSU_TEST_DATA "/converter/old-format-no-optiongroup.pf3")});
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
        const Run sel0 = cli(
            {QStringLiteral("response"), writeDesign(QStringLiteral("s0.pf3"), text), QStringLiteral("SBOXEQ")});
        text.replace("<selection>0</selection>", "<selection>1</selection>");
        const Run sel1 = cli(
            {QStringLiteral("response"), writeDesign(QStringLiteral("s1.pf3"), text), QStringLiteral("SBOXEQ")});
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
        QTest::addColumn<QByteArray>("named");
        QTest::newRow("no arguments") << QStringList() << QByteArray();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")}
                                         << QByteArray("tamsu-cli: unknown command 'frobnicate'\n");
        QTest::newRow("misspelt command") << QStringList{QStringLiteral("pul"), QStringLiteral("x.pf3")}
                                          << QByteArray("tamsu-cli: unknown command 'pul'\n");
        QTest::newRow("check without file") << QStringList{QStringLiteral("check")} << QByteArray();
        QTest::newRow("convert with two files")
            << QStringList{QStringLiteral("convert"), QStringLiteral("a"), QStringLiteral("b")} << QByteArray();
        QTest::newRow("response without name") << QStringList{QStringLiteral("response"), kUnassigned} << QByteArray();
    }
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, named);
        const Run r = cli(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.startsWith("usage: tamsu-cli"));
        // Only an unknown command is named, on the line after the usage line.
        const QList<QByteArray> lines = r.err.split('\n');
        if (named.isEmpty())
            QVERIFY2(!r.err.contains("unknown command"), r.err.constData());
        else
            QCOMPARE(r.err.mid(r.err.indexOf('\n') + 1), named);
        QVERIFY(lines.size() >= 2);
    }

    void help()
    {
        const Run r = cli({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        for (const char *command :
             {"check FILE", "convert FILE", "response FILE NAME", "frames FILE", "image FILE", "--param-block",
              "--master-block", "--stored-design", "push FILE", "pull", "--transcript", "TAMSU_SIMULATE",
              "autoeq DESIGN --bank SUEQ|LUEQ|RUEQ --measured FILE --target FILE", "--format rew",
              "filters import DESIGN FILTERS --bank NAME [--channel CH] -o OUT.pf3",
              "filters export DESIGN --bank NAME [--format rew|apo]", "list", "verify FILE", "--serial S"})
            QVERIFY2(r.out.contains(command), command);
    }

    // One write a line, target first; the system write leads.
    void framesFormat()
    {
        const Run r = cli({QStringLiteral("frames"), designPath("kx20")});
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.isEmpty());
        const QList<QByteArray> out = lines(r.out);
        QVERIFY(out.size() > 100);
        for (const QByteArray &line : out) {
            QVERIFY2(isHexLine(line), line.constData());
            QVERIFY2(line.startsWith("68 ") || line.startsWith("C4 "), line.constData());
        }
        QCOMPARE(out.at(0), QByteArray("C4 19 01"));
        QCOMPARE(out.at(1), QByteArray("C4 1A 07 08"));
        QCOMPARE(out.at(2), QByteArray("68 2F 00 00 00 01"));
        QCOMPARE(out.at(3), QByteArray("68 CC 00 01 00 01"));
        QCOMPARE(out.at(6), QByteArray("68 D4 00 00 00 01"));
        QVERIFY(out.contains("68 23 00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    }

    // Written as if connected: the daisy-chain values are derived first.
    void framesDeriveDaisyChain()
    {
        QByteArray text = readFile(QStringLiteral(TAMSU_RESOURCES "/tamsu-unassigned-default-config-1.3.pf3"));
        text.replace("<daisy_chain_length>1</daisy_chain_length>", "<daisy_chain_length>3</daisy_chain_length>");
        text.replace("<daisy_chain_pos>1</daisy_chain_pos>", "<daisy_chain_pos>2</daisy_chain_pos>");
        const Run r = cli({QStringLiteral("frames"), writeDesign(QStringLiteral("chain.pf3"), text)});
        QCOMPARE(r.status, 0);
        const QList<QByteArray> out = lines(r.out);
        QCOMPARE(out.at(2), QByteArray("68 2F 00 00 00 02"));
        QCOMPARE(
            out.mid(3, 4),
            (QList<QByteArray>{"68 CC 00 01 00 39", "68 CD 00 01 00 39", "68 CE 00 01 00 39", "68 D4 00 00 00 01"}));
    }

    void imageParamBlock()
    {
        const Run r = cli({QStringLiteral("image"), designPath("kx20"), QStringLiteral("--param-block")});
        QCOMPARE(r.status, 0);
        QCOMPARE(lines(r.out),
                 (QList<QByteArray>{QByteArray("01 00 ").repeated(15) + "01 00",
                                    "08 07 01 " + QByteArray("FF ").repeated(27) + "FA E4"}));
    }

    // 32 bytes a line; the block ends with its two terminators.
    void imageMasterBlock()
    {
        const Run r = cli({QStringLiteral("image"), designPath("kx20"), QStringLiteral("--master-block")});
        QCOMPARE(r.status, 0);
        const QList<QByteArray> out = lines(r.out);
        for (int i = 0; i < out.size(); ++i) {
            QVERIFY(isHexLine(out.at(i)));
            if (i + 1 < out.size())
                QCOMPARE(out.at(i).size(), 32 * 3 - 1);
        }
        const QByteArray block = unhex(out);
        const QByteArray terminator = QByteArray::fromHex("0000001F") + QByteArray(16, '\0');
        QVERIFY(block.endsWith(terminator + terminator));
        QVERIFY(block.size() <= 0x2000);
    }

    // Length word, then qCompress's own size header: the design text's length.
    void imageStoredDesign()
    {
        const Run r = cli({QStringLiteral("image"), QStringLiteral("--stored-design"), designPath("kx20")});
        QCOMPARE(r.status, 0);
        const QByteArray stored = unhex(lines(r.out));
        QCOMPARE(be32(stored, 0), quint32(stored.size() - 4));
        QVERIFY(stored.size() - 4 <= 0x4000);
        const Run text = cli({QStringLiteral("convert"), designPath("kx20")});
        QCOMPARE(be32(stored, 4), quint32(text.out.size()));
        QCOMPARE(qUncompress(stored.mid(4)), text.out);
    }

    void imageUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no part") << QStringList{QStringLiteral("image"), kUnassigned};
        QTest::newRow("two parts") << QStringList{QStringLiteral("image"), kUnassigned, QStringLiteral("--param-block"),
                                                  QStringLiteral("--master-block")};
        QTest::newRow("unknown part") << QStringList{QStringLiteral("image"), kUnassigned, QStringLiteral("--eeprom")};
        QTest::newRow("no file") << QStringList{QStringLiteral("image"), QStringLiteral("--param-block")};
        QTest::newRow("frames without file") << QStringList{QStringLiteral("frames")};
        QTest::newRow("pull with a file") << QStringList{QStringLiteral("pull"), kUnassigned};
        QTest::newRow("push without file") << QStringList{QStringLiteral("push"), QStringLiteral("--transcript")};
    }
    void imageUsage()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
    }

    // The simulated amplifier keeps its memory in the state file: what push
    // stored, pull prints, as the program writes it.
    void pushThenPull()
    {
        const QMap<QString, QString> env = {
            {QStringLiteral("TAMSU_SIMULATE"), QStringLiteral("KX20 Subwoofer")},
            {QStringLiteral("TAMSU_SIMULATE_STATE"), m_dir.filePath(QStringLiteral("amp.state"))}};
        // A new part holds no design.
        Run r = cli({QStringLiteral("pull")}, env);
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QByteArray("ERROR loading Config from device!\n"));

        QByteArray text = readFile(QStringLiteral(TAMSU_RESOURCES "/tamsu-kx20-default-config-1.3.pf3"));
        QVERIFY(text.contains("<level>0.000</level>"));
        text.replace(text.indexOf("<level>0.000</level>"), 20, "<level>-4.500</level>");
        const QString file = writeDesign(QStringLiteral("kx20-edited.pf3"), text);
        r = cli({QStringLiteral("push"), file}, env);
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.isEmpty(), r.err.constData());

        r = cli({QStringLiteral("pull")}, env);
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.isEmpty());
        QVERIFY(r.out.contains("<level>-4.500</level>"));
        QCOMPARE(r.out, cli({QStringLiteral("convert"), file}).out);
    }

    // An unassigned design takes the connected model's identity and options.
    void pushUnassignedTakesModel()
    {
        const QMap<QString, QString> env = {
            {QStringLiteral("TAMSU_SIMULATE"), QStringLiteral("Tolmar7 Sub")},
            {QStringLiteral("TAMSU_SIMULATE_STATE"), m_dir.filePath(QStringLiteral("t7.state"))}};
        QCOMPARE(cli({QStringLiteral("push"), kUnassigned}, env).status, 0);
        const Run r = cli({QStringLiteral("pull")}, env);
        QCOMPARE(r.status, 0);
        const Run check = cli({QStringLiteral("check"), writeDesign(QStringLiteral("pulled.pf3"), r.out)});
        QVERIFY(check.out.startsWith("model=Tolmar7\nconfig_version=1.30\n"));
    }

    // Every transfer on stderr: the connect, the whole-design write, the
    // check of the stored design (erased: no data read), the reads of what
    // the save writes over, the three blocks, the read-back.
    void pushTranscript()
    {
        const QMap<QString, QString> env = {{QStringLiteral("TAMSU_SIMULATE"), QStringLiteral("KX20 Subwoofer")}};
        const Run r = cli({QStringLiteral("push"), QStringLiteral("--transcript"), designPath("kx20")}, env);
        QCOMPARE(r.status, 0);
        const QList<QByteArray> out = lines(r.err);
        for (const QByteArray &line : out) {
            QVERIFY2(line.startsWith("W ") || line.startsWith("R "), line.constData());
            QVERIFY2(isHexLine(line.mid(2)), line.constData());
        }
        QCOMPARE(out.mid(0, 3), (QList<QByteArray>{"W C4 1C", "R C4 43", "W 68 86 00 00 00 02"}));
        const int check = out.indexOf("W A0 A0 00");
        QVERIFY(check > 0);
        QCOMPARE(out.at(check + 1), QByteArray("R A0 FF FF FF FF"));
        QCOMPARE(out.at(check + 2), QByteArray("W A0 80 00"));
        QCOMPARE(out.at(check + 3), "R A0" + QByteArray(" FF").repeated(32));
        const int opening = out.indexOf("W C4 11 10 40");
        QVERIFY(out.indexOf("W A0 A0 04") > check && out.indexOf("W A0 A0 04") < opening);
        QVERIFY(out.at(opening + 1).startsWith("W C4 13 10 40 01 00 01 00"));
        QVERIFY(out.at(opening + 3).startsWith("W A0 80 00 "));
        QCOMPARE(out.lastIndexOf("W A0 80 00"), out.indexOf("W A0 80 00", opening + 4));
        // The read-back of the stored design, after its last chunk.
        const int readBack = out.lastIndexOf("W A0 A0 00");
        QVERIFY(readBack > opening);
        QVERIFY(out.at(readBack - 1).startsWith("R A0 "));
        QVERIFY(out.at(readBack + 1).startsWith("R A0 "));
        QVERIFY(out.contains("W C4 1A 07 08"));
    }

    void deviceFailures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("design of another model")
            << QStringList{QStringLiteral("push"), designPath("kx20")} << "KX30 Sub" << QString()
            << "ERROR: Cannot save KX20 configuration into KX30 device!\n";
        QTest::newRow("newer settings format") << QStringList{QStringLiteral("push"), QStringLiteral("v131")} << "KX20"
                                               << QString() << "WARNING: CANNOT COMPLETE REQUESTED ACTION!\n";
        QTest::newRow("pull from a new part")
            << QStringList{QStringLiteral("pull")} << "KX20" << QString() << "ERROR loading Config from device!\n";
        QTest::newRow("state file unreadable")
            << QStringList{QStringLiteral("pull")} << "KX20" << QStringLiteral("dir") << QString();
    }
    void deviceFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, product);
        QFETCH(QString, state);
        QFETCH(QString, message);
        for (QString &arg : args) {
            if (arg == QLatin1String("v131"))
                arg = writeDesign(arg, "<project><system><config_version>1.31</config_version></system></project>");
        }
        QMap<QString, QString> env = {{QStringLiteral("TAMSU_SIMULATE"), product}};
        if (state == QLatin1String("dir"))
            env.insert(QStringLiteral("TAMSU_SIMULATE_STATE"), m_dir.path());
        const Run r = cli(args, env);
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
        QVERIFY2(QString::fromUtf8(r.err).startsWith(message), r.err.constData());
    }

    // Several simulated amplifiers, each keeping its memory in its own state
    // file under the test's directory (prefix tells the tests apart).
    QMap<QString, QString> twoUnits(const QString &prefix)
    {
        return {{QStringLiteral("TAMSU_SIMULATE"), QStringLiteral("KX20 Left;KX30 Right")},
                {QStringLiteral("TAMSU_SIMULATE_SERIAL"), QStringLiteral("SN-L;SN-R")},
                {QStringLiteral("TAMSU_SIMULATE_STATE"),
                 m_dir.filePath(prefix + QStringLiteral("-l.state")) + QLatin1Char(';')
                     + m_dir.filePath(prefix + QStringLiteral("-r.state"))}};
    }

    void list_data()
    {
        QTest::addColumn<QString>("products");
        QTest::addColumn<QString>("serials");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one") << "KX20 Subwoofer"
                             << "SIM00001" << QByteArray("0\tKX20 Subwoofer\tSIM00001\n");
        QTest::newRow("three, serials numbered")
            << "KX20;KX30;Tolmar7" << QString()
            << QByteArray("0\tKX20\tSIM00001\n1\tKX30\tSIM00002\n2\tTolmar7\tSIM00003\n");
        QTest::newRow("a tab and a backslash in the strings escaped")
            << "KX20\tLeft;A\\B" << QStringLiteral("S1;S2") << QByteArray("0\tKX20\\x09Left\tS1\n1\tA\\\\B\tS2\n");
        QTest::newRow("an empty serial") << "KX20"
                                         << "" << QByteArray("0\tKX20\t\n");
    }
    // One line per attached amplifier: index, product string, serial string.
    void list()
    {
        QFETCH(QString, products);
        QFETCH(QString, serials);
        QFETCH(QByteArray, expected);
        QMap<QString, QString> env = {{QStringLiteral("TAMSU_SIMULATE"), products}};
        if (!serials.isNull())
            env.insert(QStringLiteral("TAMSU_SIMULATE_SERIAL"), serials);
        const Run r = cli({QStringLiteral("list")}, env);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, expected);
        QVERIFY(r.err.isEmpty());
    }

    // With several amplifiers attached --serial chooses one; without it, or
    // with a serial none has, nothing happens to any.
    void serialChoosesTheAmplifier()
    {
        const QMap<QString, QString> env = twoUnits(QStringLiteral("choose"));
        Run r = cli({QStringLiteral("push"), designPath("kx30")}, env);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("ERROR: More than one amplifier is attached.\n"));
        r = cli({QStringLiteral("pull"), QStringLiteral("--serial"), QStringLiteral("SN-X")}, env);
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QByteArray("ERROR: No amplifier with serial number SN-X is attached.\n"));

        r = cli({QStringLiteral("push"), QStringLiteral("--serial"), QStringLiteral("SN-R"), designPath("kx30")}, env);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        r = cli({QStringLiteral("pull"), QStringLiteral("--serial"), QStringLiteral("SN-R")}, env);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, cli({QStringLiteral("convert"), designPath("kx30")}).out);
        // The other unit still holds nothing.
        r = cli({QStringLiteral("pull"), QStringLiteral("--serial"), QStringLiteral("SN-L")}, env);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("ERROR loading Config from device!\n"));
    }

    void verifyUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no file") << QStringList{QStringLiteral("verify")};
        QTest::newRow("two files") << QStringList{QStringLiteral("verify"), kUnassigned, kUnassigned};
        QTest::newRow("--serial without a value")
            << QStringList{QStringLiteral("verify"), kUnassigned, QStringLiteral("--serial")};
        QTest::newRow("--serial twice") << QStringList{QStringLiteral("verify"),   QStringLiteral("--serial"),
                                                       QStringLiteral("A"),        kUnassigned,
                                                       QStringLiteral("--serial"), QStringLiteral("B")};
        QTest::newRow("list with an argument") << QStringList{QStringLiteral("list"), QStringLiteral("x")};
        QTest::newRow("pull with an empty serial")
            << QStringList{QStringLiteral("pull"), QStringLiteral("--serial"), QString()};
    }
    void verifyUsage()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args, twoUnits(QStringLiteral("usage")));
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("usage: tamsu-cli"));
    }

    // verify: "equal" and 0 when the amplifier holds what a save of the file
    // would write; else the first byte that differs and 1. It writes nothing
    // into the amplifier's memory.
    void verifyComparesWithTheAmplifier()
    {
        const QMap<QString, QString> env = twoUnits(QStringLiteral("verify"));
        const QStringList onLeft = {QStringLiteral("--serial"), QStringLiteral("SN-L")};
        QByteArray text = readFile(QStringLiteral(TAMSU_RESOURCES "/tamsu-kx20-default-config-1.3.pf3"));
        text.replace(text.indexOf("<level>0.000</level>"), 20, "<level>-4.500</level>");
        const QString edited = writeDesign(QStringLiteral("verify-edited.pf3"), text);

        // A new part: nothing is as a save would write it.
        Run r = cli(QStringList{QStringLiteral("verify"), designPath("kx20")} + onLeft, env);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray("different: master block at 0x8000: amplifier FF, design 02\n"));

        QCOMPARE(cli(QStringList{QStringLiteral("push"), designPath("kx20")} + onLeft, env).status, 0);
        const QByteArray stateAfterPush = readFile(m_dir.filePath(QStringLiteral("verify-l.state")));
        r = cli(QStringList{QStringLiteral("verify"), designPath("kx20")} + onLeft, env);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("equal\n"));
        QVERIFY(r.err.isEmpty());
        // An "Unassigned" design is saved as the amplifier's model: the same image.
        QCOMPARE(cli(QStringList{QStringLiteral("verify"), kUnassigned} + onLeft, env).out, QByteArray("equal\n"));

        r = cli(QStringList{QStringLiteral("verify"), edited} + onLeft, env);
        QCOMPARE(r.status, 1);
        static const QRegularExpression different(
            QStringLiteral("^different: (master block|stored design) at 0x[89AB][0-9A-F]{3}: amplifier [0-9A-F]{2}, "
                           "design [0-9A-F]{2}\n$"));
        QVERIFY2(different.match(QString::fromLatin1(r.out)).hasMatch(), r.out.constData());
        QCOMPARE(readFile(m_dir.filePath(QStringLiteral("verify-l.state"))), stateAfterPush);

        // A design the amplifier's model refuses is refused as a save would be.
        r = cli(QStringList{QStringLiteral("verify"), designPath("kx30")} + onLeft, env);
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QByteArray("ERROR: Cannot save KX30 configuration into KX20 Left device!\n"));
    }

    // The plot as the window draws it: the right size, the plot's dark
    // canvas, and the colour of every curve asked for.
    void plotPng()
    {
        const QString out = m_dir.filePath(QStringLiteral("plot.png"));
        const Run r = cli({QStringLiteral("plot"), kUnassigned, QStringLiteral("-o"), out, QStringLiteral("--curves"),
                           QStringLiteral("sub,right"), QStringLiteral("--target"),
                           QStringLiteral(TAMSU_TEST_DATA "/curves/basic-lf.txt"), QStringLiteral("--channel"),
                           QStringLiteral("left"), QStringLiteral("--size"), QStringLiteral("640x400")});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QImage image(out);
        QCOMPARE(image.size(), QSize(640, 400));
        auto has = [&image](QColor c) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == c)
                        return true;
            return false;
        };
        QVERIFY(has(QColor(10, 10, 10)));    // the canvas
        QVERIFY(has(QColor(255, 189, 55)));  // EQ Sub
        QVERIFY(has(QColor(55, 195, 255)));  // EQ Right
        QVERIFY(!has(QColor(189, 255, 55))); // EQ Left was not asked for
        QVERIFY(has(QColor(255, 112, 55)));  // Target Left
    }

    void plotSvg()
    {
        const QString out = m_dir.filePath(QStringLiteral("plot.svg"));
        const Run r = cli({QStringLiteral("plot"), designPath("kx20"), QStringLiteral("-o"), out,
                           QStringLiteral("--measured"), QStringLiteral(TAMSU_TEST_DATA "/curves/driver.frd"),
                           QStringLiteral("--channel"), QStringLiteral("full")});
        QCOMPARE(r.status, 0);
        const QByteArray svg = readFile(out);
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains("Tamsu Quelmor response plot"));
    }

    void plotFailures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString png = QStringLiteral("out.png");
        QTest::newRow("missing design") << QStringList{QStringLiteral("nope.pf3"), QStringLiteral("-o"), png} << 1
                                        << QStringLiteral("Error opening file!");
        QTest::newRow("newer settings format")
            << QStringList{QStringLiteral("v131"), QStringLiteral("-o"), png} << 1
            << QStringLiteral("WARNING: CANNOT COMPLETE REQUESTED ACTION!\n(Box Settings Version Conflict)");
        QTest::newRow("missing curve file") << QStringList{kUnassigned, QStringLiteral("-o"), png,
                                                           QStringLiteral("--target"), QStringLiteral("nope.txt")}
                                            << 1 << QStringLiteral("Error opening file!");
        QTest::newRow("curve file refused")
            << QStringList{kUnassigned, QStringLiteral("-o"), png, QStringLiteral("--measured"),
                           QStringLiteral(TAMSU_TEST_DATA "/curves/no-data.txt")}
            << 1 << QString();
        QTest::newRow("unknown ending") << QStringList{kUnassigned, QStringLiteral("-o"), QStringLiteral("out.bmp")}
                                        << 1 << QStringLiteral("ERROR: The output file must end in .png or .svg.");
        QTest::newRow("no output") << QStringList{kUnassigned} << 2 << QStringLiteral("usage: tamsu-cli plot");
        QTest::newRow("bad channel") << QStringList{kUnassigned,
                                                    QStringLiteral("-o"),
                                                    png,
                                                    QStringLiteral("--target"),
                                                    QStringLiteral("x"),
                                                    QStringLiteral("--channel"),
                                                    QStringLiteral("centre")}
                                     << 2 << QStringLiteral("usage: tamsu-cli plot");
        QTest::newRow("bad size") << QStringList{kUnassigned, QStringLiteral("-o"), png, QStringLiteral("--size"),
                                                 QStringLiteral("big")}
                                  << 2 << QStringLiteral("usage: tamsu-cli plot");
        QTest::newRow("bad curve list") << QStringList{kUnassigned, QStringLiteral("-o"), png,
                                                       QStringLiteral("--curves"), QStringLiteral("sub,full")}
                                        << 2 << QStringLiteral("usage: tamsu-cli plot");
    }
    void plotFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        for (QString &arg : args) {
            if (arg == QLatin1String("v131"))
                arg = writeDesign(arg, "<project><system><config_version>1.31</config_version></system></project>");
            else if (arg.startsWith(QLatin1String("out.")))
                arg = m_dir.filePath(arg);
        }
        const Run r = cli(QStringList{QStringLiteral("plot")} + args);
        QCOMPARE(r.status, status);
        QVERIFY(!r.err.isEmpty());
        QVERIFY2(QString::fromUtf8(r.err).startsWith(message), r.err.constData());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("out.png"))));
    }

    // Output that cannot be written fails the command with the cause: a
    // program reading it must not take a cut or missing output for success.
    void outputThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("cause");
        const QString full = QStringLiteral("exec >/dev/full");
        const QString closed = QStringLiteral("exec >&-");
        QTest::newRow("convert, disk full") << full << QStringList{QStringLiteral("convert"), designPath("kx20")}
                                            << QStringLiteral("No space left on device");
        QTest::newRow("check, disk full") << full << QStringList{QStringLiteral("check"), designPath("kx20")}
                                          << QStringLiteral("No space left on device");
        QTest::newRow("response, disk full")
            << full << QStringList{QStringLiteral("response"), designPath("kx20"), QStringLiteral("SUEQ")}
            << QStringLiteral("No space left on device");
        QTest::newRow("frames, output closed")
            << closed << QStringList{QStringLiteral("frames"), designPath("kx20")} << QString();
        QTest::newRow("filters export, disk full")
            << full
            << QStringList{QStringLiteral("filters"), QStringLiteral("export"), designPath("kx20"),
                           QStringLiteral("--bank"), QStringLiteral("SUEQ")}
            << QStringLiteral("No space left on device");
        QTest::newRow("response as text, disk full")
            << full
            << QStringList{QStringLiteral("response"), designPath("kx20"), QStringLiteral("SUEQ"),
                           QStringLiteral("--format"), QStringLiteral("rew")}
            << QStringLiteral("No space left on device");
        QTest::newRow("help, disk full") << full << QStringList{QStringLiteral("--help")}
                                         << QStringLiteral("No space left on device");
    }

    void outputThatCannotBeWritten()
    {
        QFETCH(QString, redirect);
        QFETCH(QStringList, args);
        QFETCH(QString, cause);
        const Run r = cliInShell(redirect, args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.startsWith("ERROR: Could not write the output: "), r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(cause), r.err.constData());
    }

    // A plot that cannot be written whole leaves no partial file and an
    // existing one as it was, and says why, in its own words only.
    void plotThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << QStringLiteral("limited.png");
        QTest::newRow("SVG") << QStringLiteral("limited.svg");
    }

    void plotThatCannotBeWritten()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString out = QDir(dir.path()).filePath(name);
        QFile existing(out);
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("before") == 6);
        existing.close();
        // Files larger than 8 KiB cannot be written; the signal that would end
        // the process is ignored, so the write fails instead.
        const Run r = cliInShell(QStringLiteral("trap '' XFSZ; ulimit -f 8"),
                                 {QStringLiteral("plot"), kUnassigned, QStringLiteral("-o"), out,
                                  QStringLiteral("--size"), QStringLiteral("2000x2000")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("ERROR! Could not write ") + out.toUtf8() + ": File too large\n");
        QCOMPARE(readFile(out), QByteArray("before"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // A model name cannot add a line to what check prints, nor take a value of
    // another line.
    void checkEscapesTheModel()
    {
        QByteArray text = cli({QStringLiteral("convert"), designPath("kx20")}).out;
        text.replace("<model>KX20</model>", "<model>Evil&#10;config_version=9.99 %2 \\ &#9;x</model>");
        const QString path = m_dir.filePath(QStringLiteral("evil-model.pf3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        const Run r = cli({QStringLiteral("check"), path});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out,
                 QByteArray("model=Evil\\x0aconfig_version=9.99 %2 \\\\ \\x09x\nconfig_version=1.30\n"
                            "options=2\nselection=0\n"));
    }

    // Names and files that are not what they look like.
    void designPathsTakenAsFiles()
    {
        QTemporaryDir dir;
        const QByteArray text = cli({QStringLiteral("convert"), designPath("kx20")}).out;
        QFile file(dir.path() + QStringLiteral("/:name.pf3"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        // A name beginning with ':' but not ":/" is a file in the current folder.
        Run r = cliInShell(QStringLiteral("true"), {QStringLiteral("check"), QStringLiteral(":name.pf3")}, dir.path());
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("model=KX20\n"));
        // A FIFO without a writer is refused at once, not waited on.
        const QString fifo = QDir(dir.path()).filePath(QStringLiteral("fifo.pf3"));
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
        r = cli({QStringLiteral("check"), fifo});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("Error opening file!\n"));
        // So is a folder.
        r = cli({QStringLiteral("check"), dir.path()});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("Error opening file!\n"));
    }

    // A document that would make reading it grow without bound (one 100 kB
    // entity in 9000 attribute values) is refused like any unreadable design.
    void amplifiedDocumentIsRefused()
    {
        QByteArray doc = "<!DOCTYPE project [<!ENTITY e \"" + QByteArray(100 * 1024, 'x') + "\">]>\n<project>";
        for (int i = 0; i < 9000; ++i)
            doc += "<mixer2 name=\"&e;\"/>";
        doc += "</project>\n";
        const QString path = m_dir.filePath(QStringLiteral("amplified.pf3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(doc) == doc.size());
        file.close();
        const Run r = cli({QStringLiteral("check"), path});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("ERROR: Failed reading configuration!\n"));
    }

    // --- autoeq -------------------------------------------------------------------

    // Stage lines, then the summary; OUT is the design with only the bank's
    // stages changed, and holds the stages printed.
    void autoeqFitsAndWritesOnlyTheBank_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("maxStages");
        QTest::newRow("sub, defaults") << QStringList() << "SUEQ" << QByteArray("15-250 Hz") << 10;
        QTest::newRow("sub, four stages from 30 to 200 Hz")
            << QStringList{"--stages", "4", "--from", "30", "--to", "200"} << "SUEQ" << QByteArray("30-200 Hz") << 4;
        // The files end at 19773 Hz: the range ends where the curves do.
        QTest::newRow("left, its own range") << QStringList() << "LUEQ" << QByteArray("20-19773 Hz") << 10;
    }
    void autoeqFitsAndWritesOnlyTheBank()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, bank);
        QFETCH(QByteArray, range);
        QFETCH(int, maxStages);
        const QString measured = writeCurve(m_dir, QStringLiteral("measured.txt"), roomLevel);
        const QString target = writeCurve(m_dir, QStringLiteral("target.txt"), flat85);
        const QString out = m_dir.filePath(QStringLiteral("fitted.pf3"));
        QFile::remove(out);
        const Run r = cli(QStringList{QStringLiteral("autoeq"), kUnassigned, QStringLiteral("--bank"), bank,
                                      QStringLiteral("--measured"), measured, QStringLiteral("--target"), target,
                                      QStringLiteral("-o"), out}
                          + extra);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());

        const QList<QByteArray> printed = lines(r.out);
        QVERIFY(printed.size() >= 2 && printed.size() <= maxStages + 1);
        static const QRegularExpression stageLine(
            QStringLiteral("^stage (\\d+): PEQ (\\d+) Hz (-?\\d+\\.\\d{3}) dB Q (\\d+\\.\\d{3})$"));
        static const QRegularExpression summary(QStringLiteral(
            "^rms before (\\d+\\.\\d\\d) dB, after (\\d+\\.\\d\\d) dB, (\\S+) Hz, level (-?\\d+\\.\\d\\d) dB$"));
        QVector<QStringList> stages;
        for (int i = 0; i + 1 < printed.size(); ++i) {
            const QRegularExpressionMatch m = stageLine.match(QString::fromUtf8(printed.at(i)));
            QVERIFY2(m.hasMatch(), printed.at(i).constData());
            QCOMPARE(m.captured(1).toInt(), i + 1);
            stages.append({m.captured(2), m.captured(3), m.captured(4)});
        }
        const QRegularExpressionMatch s = summary.match(QString::fromUtf8(printed.last()));
        QVERIFY2(s.hasMatch(), printed.last().constData());
        QCOMPARE(s.captured(3).toUtf8() + " Hz", range);
        QVERIFY(s.captured(2).toDouble() < s.captured(1).toDouble());

        // Only the bank's user values differ from the design as the program writes it.
        const QList<QByteArray> before = lines(cli({QStringLiteral("convert"), kUnassigned}).out);
        const QList<QByteArray> after = lines(cli({QStringLiteral("convert"), out}).out);
        QCOMPARE(after.size(), before.size());
        const QByteArray open = "<filterbank name=\"" + bank.toUtf8() + "\">";
        bool inBank = false, inUser = false;
        int stage = -1;
        for (int i = 0; i < before.size(); ++i) {
            const QByteArray line = before.at(i).trimmed();
            if (line == open)
                inBank = true;
            else if (line == "</filterbank>")
                inBank = false;
            if (inBank && line == "<filter>")
                ++stage;
            if (line == "<user_parameters>")
                inUser = true;
            else if (line == "</user_parameters>")
                inUser = false;
            if (before.at(i) == after.at(i))
                continue;
            QVERIFY2(inBank && inUser, before.at(i).constData());
            // The changed values are the printed ones (neutral stages: level 0).
            const QByteArray value = after.at(i).trimmed();
            if (stage < stages.size()) {
                if (value.startsWith("<freq>"))
                    QCOMPARE(value, "<freq>" + stages.at(stage).at(0).toUtf8() + "</freq>");
                if (value.startsWith("<level>"))
                    QCOMPARE(value, "<level>" + stages.at(stage).at(1).toUtf8() + "</level>");
                if (value.startsWith("<q>"))
                    QCOMPARE(value, "<q>" + stages.at(stage).at(2).toUtf8() + "</q>");
            } else if (value.startsWith("<level>")) {
                QCOMPARE(value, QByteArray("<level>0.000</level>"));
            }
        }
    }

    void autoeqRefusals_data()
    {
        QTest::addColumn<QStringList>("args"); // after DESIGN; MEASURED, TARGET, FLAT and OUT are filled in
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QStringList base = {"--bank", "SUEQ", "--measured", "MEASURED", "--target", "TARGET", "-o", "OUT"};
        QTest::newRow("measured file missing")
            << QStringList{"--bank", "SUEQ", "--measured", "none.txt", "--target", "TARGET", "-o", "OUT"} << 1
            << QStringLiteral("ERROR: The measured curve none.txt cannot be read: Error opening file!\n");
        QTest::newRow("target file not a curve")
            << QStringList{"--bank", "SUEQ", "--measured", "MEASURED", "--target", "SINGLE", "-o", "OUT"} << 1
            << QStringLiteral(
                   "ERROR: The target curve SINGLE cannot be read: There was a problem with the specified file.");
        // Curves are taken onto the import grid, as the window imports them: 7 of its points lie in 40-41 Hz.
        QTest::newRow("range of fewer than 10 points")
            << base + QStringList{"--from", "40", "--to", "41"} << 1
            << QStringLiteral(
                   "ERROR: The range 40-41 Hz holds 7 points of the measured "
                   "curve; Auto EQ needs at least 10.\n");
        QTest::newRow("no data in the range")
            << QStringList{"--bank", "SUEQ", "--measured", "HIGH", "--target", "TARGET", "-o", "OUT"} << 1
            << QStringLiteral("ERROR: The measured and the target curve have no data in common within 15-250 Hz.\n");
        // The measurement rises a little above 85 dB in places: the mean gap is a little under 60 dB.
        QTest::newRow("target 60 dB above")
            << base + QStringList{"--target-level", "60"} << 1 << QStringLiteral("ERROR: The target lies 59.");
        QTest::newRow("no output") << QStringList(base.mid(0, 6)) << 2 << QStringLiteral("usage: tamsu-cli autoeq");
        QTest::newRow("not a user EQ bank")
            << QStringList{"--bank", "SBOXEQ", "--measured", "MEASURED", "--target", "TARGET", "-o", "OUT"} << 2
            << QStringLiteral("usage: tamsu-cli autoeq");
        QTest::newRow("no stages") << base + QStringList{"--stages", "0"} << 2
                                   << QStringLiteral("usage: tamsu-cli autoeq");
        QTest::newRow("negative boost") << base + QStringList{"--max-boost", "-1"} << 2
                                        << QStringLiteral("usage: tamsu-cli autoeq");
        QTest::newRow("range backwards") << base + QStringList{"--from", "200", "--to", "100"} << 2
                                         << QStringLiteral("usage: tamsu-cli autoeq");
        QTest::newRow("not a number") << base + QStringList{"--to", "nan"} << 2
                                      << QStringLiteral("usage: tamsu-cli autoeq");
        QTest::newRow("bank twice") << base + QStringList{"--bank", "LUEQ"} << 2
                                    << QStringLiteral("usage: tamsu-cli autoeq");
        QTest::newRow("unknown option") << base + QStringList{"--keep"} << 2
                                        << QStringLiteral("usage: tamsu-cli autoeq");
    }
    void autoeqRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString out = m_dir.filePath(QStringLiteral("refused.pf3"));
        QFile::remove(out);
        const QMap<QString, QString> files = {
            {QStringLiteral("MEASURED"), writeCurve(m_dir, QStringLiteral("m.txt"), roomLevel)},
            {QStringLiteral("TARGET"), writeCurve(m_dir, QStringLiteral("t.txt"), flat85)},
            {QStringLiteral("HIGH"), writeDesign(QStringLiteral("high.txt"), "500 80\n700 81\n1000 82\n2000 80\n")},
            {QStringLiteral("SINGLE"), QStringLiteral(TAMSU_TEST_DATA "/curves/single-point.txt")},
            {QStringLiteral("OUT"), out}};
        for (QString &a : args)
            a = files.value(a, a);
        message.replace(QLatin1String("SINGLE"), files.value(QStringLiteral("SINGLE")));
        const Run r = cli(QStringList{QStringLiteral("autoeq"), kUnassigned} + args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.startsWith(message.toUtf8()), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1); // one message
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(out));
    }

    // filters import: one report line per filter, preamp and channel line,
    // in the contract's form; the design written with the bank replaced.
    void filtersImportReportsEveryLine()
    {
        const QString out = m_dir.filePath(QStringLiteral("imported.pf3"));
        const Run r = cli({QStringLiteral("filters"), QStringLiteral("import"), kUnassigned,
                           QStringLiteral(TAMSU_TEST_DATA "/filtertext/rew-v5.31-every-type-crlf.txt"),
                           QStringLiteral("--bank"), QStringLiteral("SUEQ"), QStringLiteral("-o"), out});
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.isEmpty());
        const QList<QByteArray> report = lines(r.out);
        QCOMPARE(report.size(), 20); // the file's twenty filter lines
        static const QRegularExpression form(
            QStringLiteral("^line ([0-9]+): (exact|approximated|clamped|dropped|ignored): (.+)$"));
        static const QRegularExpression deviation(QStringLiteral("max deviation [0-9]+\\.[0-9]{3} dB$"));
        int previous = 0;
        for (const QByteArray &line : report) {
            const QRegularExpressionMatch m = form.match(QString::fromUtf8(line));
            QVERIFY2(m.hasMatch(), line.constData());
            QVERIFY(m.captured(1).toInt() > previous);
            previous = m.captured(1).toInt();
            const bool deviates = m.captured(2) == QLatin1String("approximated")
                || m.captured(2) == QLatin1String("clamped");
            QCOMPARE(deviation.match(m.captured(3)).hasMatch(), deviates);
        }
        QCOMPARE(report.at(0).left(24), QByteArray("line 10: approximated: P"));
        QCOMPARE(report.at(12),
                 QByteArray("line 22: exact: LS 12dB Fc 45 Hz Gain 6 dB -> stage 7 BSHLF 45 Hz 6.000 dB"));
        QCOMPARE(report.at(2),
                 QByteArray("line 12: dropped: LP Fc 140 Hz needs stage type LPF2, which is not among the "
                            "types SUEQ allows (FLAT, BSHLF, TSHLF, PEQ)"));
        // Only the bank changed: the rest of the design is as it was.
        const QByteArray before = cli({QStringLiteral("convert"), kUnassigned}).out;
        const QByteArray after = readFile(out);
        QVERIFY(after != before);
        const int start = before.indexOf("<filterbank name=\"SUEQ\"");
        const int end = before.indexOf("</filterbank>", start);
        QCOMPARE(after.left(start), before.left(start));
        QCOMPARE(after.mid(after.indexOf("</filterbank>", start)), before.mid(end));
        QVERIFY(after.mid(start, 400).contains("<freq>54</freq>"));
    }

    // Export then import gives the same response back, in both dialects.
    void filtersExportThenImport_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("rew") << QStringLiteral("rew");
        QTest::newRow("apo") << QStringLiteral("apo");
    }
    void filtersExportThenImport()
    {
        QFETCH(QString, format);
        const QString first = m_dir.filePath(QStringLiteral("first-%1.pf3").arg(format));
        QCOMPARE(
            cli({QStringLiteral("filters"), QStringLiteral("import"), kUnassigned,
                 QStringLiteral(TAMSU_TEST_DATA "/filtertext/apo-config-channels.txt"), QStringLiteral("--bank"),
                 QStringLiteral("SUEQ"), QStringLiteral("--channel"), QStringLiteral("R"), QStringLiteral("-o"), first})
                .status,
            0);
        const Run exported = cli({QStringLiteral("filters"), QStringLiteral("export"), first, QStringLiteral("--bank"),
                                  QStringLiteral("SUEQ"), QStringLiteral("--format"), format});
        QCOMPARE(exported.status, 0);
        const QString text = writeDesign(QStringLiteral("exported-%1.txt").arg(format), exported.out);
        const QString second = m_dir.filePath(QStringLiteral("second-%1.pf3").arg(format));
        const Run again = cli({QStringLiteral("filters"), QStringLiteral("import"), kUnassigned, text,
                               QStringLiteral("--bank"), QStringLiteral("SUEQ"), QStringLiteral("-o"), second});
        QCOMPARE(again.status, 0);
        for (const QByteArray &line : lines(again.out))
            QVERIFY2(line.contains(": exact: ") || line.contains(": dropped: None"), line.constData());
        const auto a = parseResponse(cli({QStringLiteral("response"), first, QStringLiteral("SUEQ")}).out);
        const auto b = parseResponse(cli({QStringLiteral("response"), second, QStringLiteral("SUEQ")}).out);
        QCOMPARE(a.size(), 1000);
        QCOMPARE(b.size(), 1000);
        for (int i = 0; i < a.size(); ++i)
            QVERIFY2(qAbs(a[i].second - b[i].second) <= 0.001, qPrintable(QString::number(a[i].first)));
    }

    void filtersExportFormats()
    {
        const Run rew = cli({QStringLiteral("filters"), QStringLiteral("export"), kUnassigned, QStringLiteral("--bank"),
                             QStringLiteral("LUEQ")});
        QCOMPARE(rew.status, 0);
        QVERIFY(rew.out.startsWith("Filter Settings file\n\nTamsu Quelmor "));
        QVERIFY(rew.out.contains("\nFilter  1: ON  PK       Fc 1000.00 Hz  Gain   0.00 dB  Q 10.000\n"));
        const Run apo = cli({QStringLiteral("filters"), QStringLiteral("export"), kUnassigned, QStringLiteral("--bank"),
                             QStringLiteral("LUEQ"), QStringLiteral("--format"), QStringLiteral("apo")});
        QCOMPARE(apo.status, 0);
        QVERIFY(apo.out.startsWith("# Tamsu Quelmor "));
        QVERIFY(apo.out.contains("\nFilter 10: ON PK Fc 1000.00 Hz Gain 0.00 dB Q 10.000\n"));
    }

    // Input that cannot be imported: one line on stderr, status 1, no output file.
    void filtersImportRefusals_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringLiteral("missing.txt") << QStringLiteral("SUEQ")
                                      << QStringLiteral("ERROR: Could not read ");
        QTest::newRow("binary junk") << QStringLiteral(TAMSU_TEST_DATA "/filtertext/binary-junk.bin")
                                     << QStringLiteral("SUEQ") << QStringLiteral("ERROR: \"");
        QTest::newRow("1 GB") << QStringLiteral("huge.txt") << QStringLiteral("SUEQ") << QStringLiteral("ERROR: \"");
        QTest::newRow("ten million lines")
            << QStringLiteral("lines.txt") << QStringLiteral("SUEQ") << QStringLiteral("ERROR: \"");
        QTest::newRow("no such bank") << QStringLiteral(TAMSU_TEST_DATA "/filtertext/apo-utf8-bom.txt")
                                      << QStringLiteral("NOPE")
                                      << QStringLiteral("ERROR: No filter bank named \"NOPE\" in the design.");
    }
    void filtersImportRefusals()
    {
        QFETCH(QString, input);
        QFETCH(QString, bank);
        QFETCH(QString, message);
        QString path = input;
        if (input == QLatin1String("huge.txt")) {
            path = m_dir.filePath(input);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(1) << 30));
        } else if (input == QLatin1String("lines.txt")) {
            path = m_dir.filePath(input);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(10 * 1000 * 1000, '\n')) == 10 * 1000 * 1000);
        } else if (input == QLatin1String("missing.txt")) {
            path = m_dir.filePath(input);
        }
        const QString out = m_dir.filePath(QStringLiteral("refused.pf3"));
        const Run r = cli({QStringLiteral("filters"), QStringLiteral("import"), kUnassigned, path,
                           QStringLiteral("--bank"), bank, QStringLiteral("-o"), out});
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(r.err).startsWith(message), r.err.constData());
        if (input == QLatin1String("huge.txt") || input == QLatin1String("lines.txt"))
            QVERIFY(r.err.contains("is larger than 4 MB"));
        QVERIFY(!QFile::exists(out));
    }

    void filtersUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        const QString f = QStringLiteral(TAMSU_TEST_DATA "/filtertext/apo-utf8-bom.txt");
        const QString o = QStringLiteral("x.pf3");
        QTest::newRow("no subcommand") << QStringList{QStringLiteral("filters")};
        QTest::newRow("unknown subcommand") << QStringList{QStringLiteral("filters"), QStringLiteral("merge")};
        QTest::newRow("import without bank") << QStringList{
            QStringLiteral("filters"), QStringLiteral("import"), kUnassigned, f, QStringLiteral("-o"), o};
        QTest::newRow("import without output")
            << QStringList{QStringLiteral("filters"), QStringLiteral("import"), kUnassigned, f,
                           QStringLiteral("--bank"),  QStringLiteral("SUEQ")};
        QTest::newRow("import without filters") << QStringList{QStringLiteral("filters"),
                                                               QStringLiteral("import"),
                                                               kUnassigned,
                                                               QStringLiteral("--bank"),
                                                               QStringLiteral("SUEQ"),
                                                               QStringLiteral("-o"),
                                                               o};
        QTest::newRow("import with format")
            << QStringList{QStringLiteral("filters"),  QStringLiteral("import"), kUnassigned,          f,
                           QStringLiteral("--bank"),   QStringLiteral("SUEQ"),   QStringLiteral("-o"), o,
                           QStringLiteral("--format"), QStringLiteral("rew")};
        QTest::newRow("bank twice") << QStringList{
            QStringLiteral("filters"), QStringLiteral("export"), kUnassigned,           QStringLiteral("--bank"),
            QStringLiteral("SUEQ"),    QStringLiteral("--bank"), QStringLiteral("LUEQ")};
        QTest::newRow("export, unknown format") << QStringList{
            QStringLiteral("filters"), QStringLiteral("export"),   kUnassigned,          QStringLiteral("--bank"),
            QStringLiteral("SUEQ"),    QStringLiteral("--format"), QStringLiteral("csv")};
        QTest::newRow("response, unknown format")
            << QStringList{QStringLiteral("response"), kUnassigned, QStringLiteral("SUEQ"), QStringLiteral("--format"),
                           QStringLiteral("frd")};
        QTest::newRow("response, format without value")
            << QStringList{QStringLiteral("response"), kUnassigned, QStringLiteral("SUEQ"), QStringLiteral("--format")};
    }
    void filtersUsage()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.startsWith("usage: tamsu-cli"));
        QVERIFY(r.out.isEmpty());
    }

    // response --format rew: '*' header lines, then the CSV's points with a
    // space, six decimals; --format csv is the output without --format.
    void responseAsMeasurementText()
    {
        const Run csv = cli({QStringLiteral("response"), kUnassigned, QStringLiteral("LXVR")});
        const Run same = cli({QStringLiteral("response"), kUnassigned, QStringLiteral("LXVR"),
                              QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(same.out, csv.out);
        const Run rew = cli({QStringLiteral("response"), kUnassigned, QStringLiteral("--format"), QStringLiteral("rew"),
                             QStringLiteral("LXVR")});
        QCOMPARE(rew.status, 0);
        const QList<QByteArray> text = lines(rew.out);
        QCOMPARE(text.size(), 1003);
        QCOMPARE(text.at(0), QByteArray("* Tamsu Quelmor " TAMSU_VERSION ": response of LXVR"));
        QCOMPARE(text.at(1), QByteArray("* Design: tamsu-unassigned-default-config-1.3.pf3"));
        QCOMPARE(text.at(2), QByteArray("* Freq(Hz) SPL(dB)"));
        const auto rows = parseResponse(csv.out);
        for (int i = 0; i < 1000; ++i) {
            const QList<QByteArray> cols = text.at(3 + i).split(' ');
            QCOMPARE(cols.size(), 2);
            QVERIFY(qAbs(cols.at(0).toDouble() - rows[i].first) <= 5e-7);
            QVERIFY(qAbs(cols.at(1).toDouble() - rows[i].second) <= 5e-7);
        }
    }

    void plotSizeMustBeVisible()
    {
        const Run r = cli({QStringLiteral("plot"), kUnassigned, QStringLiteral("-o"),
                           m_dir.filePath(QStringLiteral("zero.png")), QStringLiteral("--size"),
                           QStringLiteral("00x00")});
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.startsWith("usage: tamsu-cli plot"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
