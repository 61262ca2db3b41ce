// A whole filter text onto a bank: the report line of every line of
// interest (each drop reason, the ignored lines), the stages it leaves
// (neutral fill, count unchanged), and export then import giving the same
// response back.
#include "Biquad.h"
#include "FilterImport.h"
#include "FilterText.h"
#include "FilterTextWriter.h"

#include <QTest>

#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(FilterTextWriter::Dialect)
Q_DECLARE_METATYPE(QVector<StageValues>)

namespace {

// A user EQ bank as the built-in designs have it: ten PEQ stages at 50 Hz,
// 0 dB, Q 10, the default types and limits, its level control at -9 dB.
BankDescription userBank(QVector<int> types = {FLAT, BSHLF, TSHLF, PEQ})
{
    BankDescription b;
    b.name = QStringLiteral("SUEQ");
    b.allowedTypes = types;
    b.stages = QVector<StageValues>(10, StageValues{PEQ, 50.0, 0.0, 10.0});
    b.levelName = QStringLiteral("SVOL");
    b.level = -9.0;
    return b;
}

QStringList report(const FilterImportPlan &plan)
{
    QStringList lines;
    for (const FilterImportLine &l : plan.lines)
        lines << l.reportLine();
    return lines;
}

// The summed response of stages in dB on 2000 points from 10 Hz to 20 kHz.
std::vector<double> response(const QVector<StageValues> &stages)
{
    std::vector<double> f(2000), level(2000, 0.0);
    for (int i = 0; i < 2000; ++i)
        f[size_t(i)] = 10.0 * std::pow(2000.0, i / 1999.0);
    for (const StageValues &s : stages)
        Biquad(s.type, s.freq, s.level, s.q).addMagnitudeDb(f.data(), level.data(), 2000);
    return level;
}

} // namespace

class TestFilterImport : public QObject
{
    Q_OBJECT

private slots:
    void everyLineIsReported();
    void noFreeStageLeft();
    void channelsAskedFor();
    void preampWithoutLevelControl();
    void stagesNotFilledBecomeNeutral();
    void exportThenImportGivesTheSameResponse_data();
    void exportThenImportGivesTheSameResponse();
    void exportNotesWhatHasNoForm();
};

void TestFilterImport::everyLineIsReported()
{
    const QByteArray text =
        "Filter Settings file\n"
        "Equaliser: Generic\n"
        "Filter  1: ON  PK       Fc   45.00 Hz  Gain  -6.50 dB  Q  4.000\n"
        "Filter  2: OFF PK       Fc   60.00 Hz  Gain  -3.00 dB  Q  2.000\n"
        "Filter  3: ON  None\n"
        "Filter  4: ON  NO       Fc   50.00 Hz\n"
        "Filter  5: ON  LPQ      Fc   80.00 Hz  Q  0.707\n"
        "Filter  6: ON  PK       Fc   60.00 Hz  Gain\n"
        "Filter  7: ON  PK       Fc   31.50 Hz  Gain  -7.80 dB  Q  6.250\n"
        "Filter  8: ON  LS       Fc   90.00 Hz  Gain   4.00 dB\n"
        "Filter  9: ON  PK       Fc   15.00 Hz  Gain  -6.00 dB  Q  4.000\n"
        "Preamp: -6.5 dB\n"
        "Filter 10: ON  PK       Fc   30000 Hz  Gain  -6.00 dB  Q  4.000\n";
    const FilterImportPlan plan = FilterImport::plan(FilterTextParser::parse(text), userBank(), QString());
    const QStringList lines = report(plan);
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.at(0),
             QStringLiteral("line 3: exact: PK Fc 45 Hz Gain -6.5 dB Q 4 -> stage 1 PEQ 45 Hz -6.500 dB Q 5.815"));
    QCOMPARE(lines.at(1), QStringLiteral("line 4: dropped: PK Fc 60 Hz Gain -3 dB Q 2 is OFF"));
    QCOMPARE(lines.at(2), QStringLiteral("line 5: dropped: None: no filter in this slot"));
    QCOMPARE(lines.at(3),
             QStringLiteral("line 6: dropped: NO Fc 50 Hz is a notch, which is not among the types SUEQ "
                            "allows (FLAT, BSHLF, TSHLF, PEQ)"));
    QCOMPARE(lines.at(4),
             QStringLiteral("line 7: dropped: LPQ Fc 80 Hz Q 0.707 needs stage type LPF2, which is not among "
                            "the types SUEQ allows (FLAT, BSHLF, TSHLF, PEQ)"));
    QCOMPARE(lines.at(5), QStringLiteral("line 8: dropped: cannot read the filter: no value after Gain"));
    QVERIFY2(lines.at(6).startsWith(QLatin1String("line 9: approximated: PK Fc 31.5 Hz Gain -7.8 dB Q 6.25 -> stage 2 "
                                                  "PEQ 32 Hz ")),
             qPrintable(lines.at(6)));
    QVERIFY2(lines.at(6).contains(QLatin1String("; Fc 31.500 Hz is not whole: with REW's equaliser frequency "
                                                "resolution at 1 Hz the import is exact; max deviation ")),
             qPrintable(lines.at(6)));
    QVERIFY2(lines.at(7).startsWith(QLatin1String("line 10: approximated: LS Fc 90 Hz Gain 4 dB -> stage 3 BSHLF ")),
             qPrintable(lines.at(7)));
    QVERIFY(lines.at(7).contains(QLatin1String("; no amplifier stage has this exact shape; max deviation ")));
    QVERIFY2(lines.at(8).startsWith(QLatin1String("line 11: clamped: PK Fc 15 Hz Gain -6 dB Q 4 -> stage 4 PEQ 20 Hz")),
             qPrintable(lines.at(8)));
    QVERIFY(lines.at(8).contains(QLatin1String("; frequency 15 Hz asked, 20 Hz set; max deviation ")));
    QCOMPARE(lines.at(9),
             QStringLiteral("line 12: ignored: preamp -6.5 dB is not applied; to apply it, set SVOL from "
                            "-9.000 dB to -15.500 dB by hand"));
    QCOMPARE(lines.at(10),
             QStringLiteral("line 13: dropped: PK Fc 30000 Hz Gain -6 dB Q 4: 30000 Hz is not below half "
                            "the amplifier's 48 kHz sample rate"));
    // The deviation a line reports ends it, with three decimals.
    for (const int i : {6, 7, 8}) {
        QVERIFY(plan.lines.at(i).maxDeviation > 0.01);
        QVERIFY(
            lines.at(i).endsWith(QStringLiteral("max deviation %1 dB").arg(plan.lines.at(i).maxDeviation, 0, 'f', 3)));
    }
    QCOMPARE(plan.filled, 4);
    QCOMPARE(plan.stages.size(), 10);
}

void TestFilterImport::noFreeStageLeft()
{
    QByteArray text;
    for (int i = 0; i < 11; ++i)
        text += "Filter: ON PK Fc " + QByteArray::number(40 + 10 * i) + " Hz Gain -3 dB Q 2\n";
    const FilterImportPlan plan = FilterImport::plan(FilterTextParser::parse(text), userBank(), QString());
    QCOMPARE(plan.filled, 10);
    QCOMPARE(plan.lines.size(), 11);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(plan.lines.at(i).status, FilterImportLine::Status::Exact);
        QCOMPARE(plan.lines.at(i).stage, i);
        QCOMPARE(plan.stages.at(i).freq, 40.0 + 10 * i);
    }
    QCOMPARE(plan.lines.at(10).reportLine(),
             QStringLiteral("line 11: dropped: PK Fc 140 Hz Gain -3 dB Q 2: no free stage left; SUEQ has 10"));
}

void TestFilterImport::channelsAskedFor()
{
    const QByteArray text =
        "Preamp: -3 dB\n"
        "Channel: L\n"
        "Filter: ON PK Fc 45 Hz Gain -6 dB Q 4\n"
        "Channel: R\n"
        "Preamp: -2 dB\n"
        "Filter: ON PK Fc 60 Hz Gain -6 dB Q 4\n"
        "Channel: all\n"
        "Filter: ON PK Fc 80 Hz Gain -6 dB Q 4\n";
    const FilterTextDocument doc = FilterTextParser::parse(text);
    FilterImportPlan plan = FilterImport::plan(doc, userBank(), QStringLiteral("l"));
    QStringList lines = report(plan);
    QCOMPARE(lines.at(1), QStringLiteral("line 2: ignored: channel L: the filters that follow are imported"));
    QVERIFY(lines.at(2).startsWith(QLatin1String("line 3: exact: PK Fc 45 Hz")));
    QCOMPARE(lines.at(3), QStringLiteral("line 4: ignored: channel R: the filters that follow are not for channel l"));
    QCOMPARE(lines.at(4), QStringLiteral("line 5: ignored: preamp -2 dB is for channel R, not l"));
    QCOMPARE(lines.at(5), QStringLiteral("line 6: dropped: PK Fc 60 Hz Gain -6 dB Q 4 is for channel R, not l"));
    QVERIFY(lines.at(7).startsWith(QLatin1String("line 8: exact: PK Fc 80 Hz Gain -6 dB Q 4 -> stage 2 ")));
    QCOMPARE(plan.filled, 2);

    // No channel asked: every channel's filters, and the channel lines say so.
    plan = FilterImport::plan(doc, userBank(), QString());
    lines = report(plan);
    QCOMPARE(lines.at(3),
             QStringLiteral("line 4: ignored: channel R: no channel was asked for, so the filters of every "
                            "channel are imported"));
    QCOMPARE(plan.filled, 3);
}

void TestFilterImport::preampWithoutLevelControl()
{
    BankDescription bank = userBank();
    bank.levelName.clear();
    const FilterImportPlan plan = FilterImport::plan(
        FilterTextParser::parse("Preamp: 2.5 dB\nPreamp: x\nFilter: ON PK Fc 45 Hz Gain -6 dB Q 4\n"), bank, QString());
    QCOMPARE(
        plan.lines.at(0).reportLine(),
        QStringLiteral("line 1: ignored: preamp 2.5 dB is not applied; to apply it, raise the output's level by 2.5 "
                       "dB by hand"));
    QCOMPARE(plan.lines.at(1).reportLine(), QStringLiteral("line 2: ignored: preamp line without a level in dB"));
}

void TestFilterImport::stagesNotFilledBecomeNeutral()
{
    BankDescription bank = userBank();
    bank.stages[1] = StageValues{BSHLF, 12.0, 3.0, 0.71};   // below fmin
    bank.stages[2] = StageValues{PEQ, 1000.4, -2.0, 200.0}; // not whole, Q beyond the editor's limit
    const FilterImportPlan plan = FilterImport::plan(FilterTextParser::parse("Filter: ON PK Fc 45 Hz Gain -6 dB Q 4\n"),
                                                     bank, QString());
    QCOMPARE(plan.stages.size(), 10);
    QCOMPARE(plan.filled, 1);
    QCOMPARE(plan.stages.at(1).type, int(PEQ));
    QCOMPARE(plan.stages.at(1).level, 0.0);
    QCOMPARE(plan.stages.at(1).freq, 20.0);
    QCOMPARE(plan.stages.at(1).q, 0.71);
    QCOMPARE(plan.stages.at(2).freq, 1000.0);
    QCOMPARE(plan.stages.at(2).q, 150.0);
    for (int i = 3; i < 10; ++i) {
        QCOMPARE(plan.stages.at(i).type, int(PEQ));
        QCOMPARE(plan.stages.at(i).level, 0.0);
        QCOMPARE(plan.stages.at(i).freq, 50.0);
    }
    // A bank without PEQ is filled with FLAT.
    const BankDescription flatOnly = userBank({FLAT, BSHLF});
    const FilterImportPlan flat = FilterImport::plan(
        FilterTextParser::parse("Filter: ON LSC Fc 400 Hz Gain 3 dB Q 0.7071\n"), flatOnly, QString());
    QCOMPARE(flat.stages.at(0).type, int(BSHLF));
    QCOMPARE(flat.stages.at(9).type, int(FLAT));
}

void TestFilterImport::exportThenImportGivesTheSameResponse_data()
{
    QTest::addColumn<FilterTextWriter::Dialect>("dialect");
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<QVector<StageValues>>("stages");
    const QVector<StageValues> userEq = {
        {PEQ, 45.0, -6.5, 5.815},  {BSHLF, 37.0, 3.0, 0.707},    {TSHLF, 2371.0, -6.0, 0.707}, {PEQ, 1000.0, 3.25, 1.0},
        {PEQ, 20.0, -24.0, 150.0}, {BSHLF, 120.0, -9.5, 0.707},  {PEQ, 63.0, 24.0, 0.1},       {FLAT, 50.0, 0.0, 4.0},
        {PEQ, 50.0, 0.0, 10.0},    {TSHLF, 19000.0, 12.0, 0.707}};
    const QVector<int> userTypes = {FLAT, BSHLF, TSHLF, PEQ};
    QTest::newRow("user EQ, export") << FilterTextWriter::Dialect::FilterSettings << userTypes << userEq;
    QTest::newRow("user EQ, configuration") << FilterTextWriter::Dialect::EqualizerConfig << userTypes << userEq;
    const QVector<StageValues> passes = {
        {LPF2, 250.0, 0.0, 0.71}, {HPF1, 25.0, 0.0, 0.707}, {LPF1, 8000.0, 0.0, 0.707}, {HPF2, 30.0, 0.0, 1.4}};
    QTest::newRow("passes, export") << FilterTextWriter::Dialect::FilterSettings
                                    << QVector<int>{FLAT, LPF1, LPF2, HPF1, HPF2, PEQ} << passes;
}

void TestFilterImport::exportThenImportGivesTheSameResponse()
{
    QFETCH(FilterTextWriter::Dialect, dialect);
    QFETCH(QVector<int>, types);
    QFETCH(QVector<StageValues>, stages);
    const QByteArray text = FilterTextWriter::write(dialect, FilterImport::exportSlots(stages, dialect),
                                                    QStringLiteral("bank SUEQ"));
    BankDescription bank = userBank(types);
    bank.stages = QVector<StageValues>(stages.size(), StageValues{PEQ, 50.0, 0.0, 10.0});
    const FilterImportPlan plan = FilterImport::plan(FilterTextParser::parse(text), bank, QString());
    for (const FilterImportLine &l : plan.lines) {
        if (l.stage >= 0)
            QVERIFY2(l.status == FilterImportLine::Status::Exact, qPrintable(l.reportLine()));
    }
    const std::vector<double> before = response(stages);
    const std::vector<double> after = response(plan.stages);
    double worst = 0.0;
    for (size_t i = 0; i < before.size(); ++i)
        worst = std::max(worst, std::fabs(before[i] - after[i]));
    QVERIFY2(worst <= 0.001, qPrintable(QStringLiteral("%1 dB\n%2").arg(worst).arg(QString::fromUtf8(text))));
}

void TestFilterImport::exportNotesWhatHasNoForm()
{
    const QVector<StageValues> stages = {{INVERT, 50.0, 0.0, 4.0}, {FLAT, 50.0, -3.0, 4.0}, {HPF1, 25.0, 0.0, 0.707}};
    const QByteArray config = FilterTextWriter::write(
        FilterTextWriter::Dialect::EqualizerConfig,
        FilterImport::exportSlots(stages, FilterTextWriter::Dialect::EqualizerConfig), QStringLiteral("bank SBOXEQ"));
    QCOMPARE(config,
             QByteArray("# bank SBOXEQ\n"
                        "# Filter 1: INVERT has no form in filter text\n"
                        "# Filter 2: FLAT -3.000 dB has no form in filter text\n"
                        "# Filter 3: HPF1 25 Hz has no form in this text\n"));
}

QTEST_GUILESS_MAIN(TestFilterImport)
#include "tst_filterimport.moc"
