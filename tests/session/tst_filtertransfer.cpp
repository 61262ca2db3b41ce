// Filter text into and out of the open design, against the simulated
// amplifier: a preview changes nothing; an import writes exactly the changed
// stages, each as a table edit would; what it sets survives a save and a
// reload unchanged; an export names what has no filter-text form.
#include "DesignSession.h"
#include "DspEncoding.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "FilterTransfer.h"
#include "HidBackend.h"
#include "SimBridge.h"
#include "SimHidBackend.h"
#include "SimTraffic.h"
#include "TamsuVersion.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const char *const Unassigned = ":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3";

struct Rig {
    Rig() : bridge(std::make_shared<SimBridge>(QStringLiteral("Tamsu KX20 Subwoofer"), QStringLiteral("SIM00001")))
    {
        backend = SimHidBackend::install(bridge);
    }
    ~Rig() { HidBackend::install(nullptr); }

    QList<QByteArray> writes() const { return simWrites(*bridge); }

    std::shared_ptr<SimBridge> bridge;
    std::shared_ptr<SimHidBackend> backend;
    DesignSession session{false};
};

const QByteArray ThreeFilters =
    "Preamp: -4 dB\n"
    "Filter 1: ON PK Fc 45 Hz Gain -6.5 dB Q 4.000\n"
    "Filter 2: ON LSC Fc 40 Hz Gain 3 dB Q 0.707\n"
    "Filter 3: ON PK Fc 63.5 Hz Gain 2 dB Q 5\n";

QVector<StageValues> stagesOf(const ElemFilterBank &bank)
{
    QVector<StageValues> out;
    for (int i = 0; i < bank.filterCount(); ++i) {
        const ElemFilter &f = *bank.filterAt(i);
        out.append(StageValues{f.type(), f.freq(), f.level(), f.q()});
    }
    return out;
}

bool sameStages(const QVector<StageValues> &a, const QVector<StageValues> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].freq != b[i].freq || a[i].level != b[i].level || a[i].q != b[i].q)
            return false;
    }
    return true;
}

} // namespace

class TestFilterTransfer : public QObject
{
    Q_OBJECT

private slots:
    void previewChangesNothing();
    void importWritesTheChangedStagesWhileConnected();
    void importedValuesSurviveSaveAndReload();
    void refusals_data();
    void refusals();
    void applyRefusesAChangedBank();
    void exportOfAnOptionBank();
};

void TestFilterTransfer::previewChangesNothing()
{
    DesignSession session(false, false);
    QVERIFY(session.loadFile(QLatin1String(Unassigned)).ok);
    const QByteArray before = session.design()->toXmlBytes();
    const FilterTransfer::Preview p = FilterTransfer::preview(*session.design(), FilterTextParser::parse(ThreeFilters),
                                                              QStringLiteral("SUEQ"), QString());
    QVERIFY(p.ok);
    QCOMPARE(p.plan.lines.size(), 4);
    // The preamp names the output's level control and its level in the design.
    QCOMPARE(p.plan.lines.at(0).reportLine(),
             QStringLiteral("line 1: ignored: preamp -4 dB is not applied; to apply "
                            "it, set SVOL from -9.000 dB to -13.000 dB by hand"));
    QCOMPARE(p.plan.filled, 3);
    QCOMPARE(session.design()->toXmlBytes(), before);
}

void TestFilterTransfer::importWritesTheChangedStagesWhileConnected()
{
    Rig rig;
    QVERIFY(rig.session.loadFile(QLatin1String(Unassigned)).ok);
    QVERIFY(rig.session.connectToAmplifier().ok);
    QVERIFY(rig.session.saveToAmplifier().ok);
    ElemFilterBank *bank = FilterTransfer::bankNamed(*rig.session.design(), QStringLiteral("SUEQ"));
    QVERIFY(bank);
    const FilterTransfer::Preview p = FilterTransfer::preview(
        *rig.session.design(), FilterTextParser::parse(ThreeFilters), QStringLiteral("SUEQ"), QString());
    rig.bridge->clearTranscript();

    const FilterTransfer::Applied a = FilterTransfer::apply(&rig.session, QStringLiteral("SUEQ"), p.plan);
    QVERIFY(a.ok);
    QVERIFY(!a.connectionLost);
    // The untouched stages were already neutral: only the three filled ones changed.
    QCOMPARE(a.changed.size(), 3);
    QList<QByteArray> expected;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(a.changed.at(i), bank->filterAt(i));
        expected += asWrites(DspEncoding::liveFrames(bank->filterAt(i)));
    }
    QCOMPARE(rig.writes(), expected);
    QVERIFY(sameStages(stagesOf(*bank), p.plan.stages));
    // Each stage's section was designed again from its new values.
    const Biquad fresh(PEQ, 45.0, -6.5, 5.815);
    QCOMPARE(bank->filterAt(0)->biquad()->B0(), fresh.B0());

    // A second import of the same text changes nothing and sends nothing.
    rig.bridge->clearTranscript();
    const FilterTransfer::Applied again = FilterTransfer::apply(&rig.session, QStringLiteral("SUEQ"), p.plan);
    QVERIFY(again.ok);
    QVERIFY(again.changed.isEmpty());
    QVERIFY(rig.writes().isEmpty());
}

void TestFilterTransfer::importedValuesSurviveSaveAndReload()
{
    DesignSession session(false, false);
    QVERIFY(session.loadFile(QLatin1String(Unassigned)).ok);
    const QByteArray text =
        "Filter Settings file\n"
        "Filter  1: ON  PK       Fc   31.50 Hz  Gain  -7.80 dB  Q  6.250\n"
        "Filter  2: ON  LS       Fc   90.00 Hz  Gain   4.00 dB\n"
        "Filter  3: ON  HS Q     Fc    5000 Hz  Gain  -2.00 dB Q  0.900\n"
        "Filter  4: ON  PK       Fc   15.00 Hz  Gain  30.00 dB  Q  4.000\n";
    const FilterTransfer::Preview p = FilterTransfer::preview(*session.design(), FilterTextParser::parse(text),
                                                              QStringLiteral("SUEQ"), QString());
    QVERIFY(FilterTransfer::apply(&session, QStringLiteral("SUEQ"), p.plan).ok);
    const QVector<StageValues> imported = stagesOf(
        *FilterTransfer::bankNamed(*session.design(), QStringLiteral("SUEQ")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("imported.pf3"));
    QVERIFY(session.saveToDisk(path).ok);
    DesignSession reloaded(false, false);
    QVERIFY(reloaded.loadFile(path).ok);
    // Whole Hz and three decimals: the file holds exactly what was set.
    QVERIFY(sameStages(stagesOf(*FilterTransfer::bankNamed(*reloaded.design(), QStringLiteral("SUEQ"))), imported));
}

void TestFilterTransfer::refusals_data()
{
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    QTest::newRow("no such bank") << "SUB" << QStringLiteral(TAMSU_TEST_DATA "/filtertext/apo-utf8-bom.txt")
                                  << "ERROR: No filter bank named \"SUB\" in the design.";
    QTest::newRow("a crossover is no bank") << "SXVR" << QStringLiteral(TAMSU_TEST_DATA "/filtertext/apo-utf8-bom.txt")
                                            << "ERROR: No filter bank named \"SXVR\" in the design.";
    QTest::newRow("no filter line") << "SUEQ" << QStringLiteral(TAMSU_TEST_DATA "/filtertext/binary-junk.bin")
                                    << "ERROR: \"" TAMSU_TEST_DATA
                                       "/filtertext/binary-junk.bin\" holds no filter line "
                                       "(\"Filter: ON PK Fc ... Hz Gain ... dB Q ...\").";
}

void TestFilterTransfer::refusals()
{
    QFETCH(QString, bank);
    QFETCH(QString, file);
    DesignSession session(false, false);
    QVERIFY(session.loadFile(QLatin1String(Unassigned)).ok);
    const FilterTransfer::Preview p = FilterTransfer::previewFile(*session.design(), file, bank, QString());
    QVERIFY(!p.ok);
    QTEST(p.error, "error");
}

void TestFilterTransfer::applyRefusesAChangedBank()
{
    DesignSession session(false, false);
    QVERIFY(session.loadFile(QLatin1String(Unassigned)).ok);
    FilterTransfer::Preview p = FilterTransfer::preview(*session.design(), FilterTextParser::parse(ThreeFilters),
                                                        QStringLiteral("INEQL"), QString());
    QVERIFY(p.ok);
    QCOMPARE(p.plan.stages.size(), 3);
    // A plan for three stages does not go into a bank of ten.
    const FilterTransfer::Applied a = FilterTransfer::apply(&session, QStringLiteral("SUEQ"), p.plan);
    QVERIFY(!a.ok);
    QCOMPARE(a.error, QStringLiteral("ERROR: The filter bank \"SUEQ\" has changed since the import was planned."));
}

void TestFilterTransfer::exportOfAnOptionBank()
{
    DesignSession session(false, false);
    QVERIFY(session.loadFile(QLatin1String(Unassigned)).ok);
    const FilterTransfer::Export e = FilterTransfer::exportBank(*session.design(), QStringLiteral("SBOXEQ"),
                                                                FilterTextWriter::Dialect::FilterSettings,
                                                                QStringLiteral("unassigned.pf3"));
    QVERIFY(e.ok);
    const QList<QByteArray> lines = e.text.split('\n');
    QCOMPARE(lines.at(2), QByteArray("Tamsu Quelmor " TAMSU_VERSION ", bank SBOXEQ of unassigned.pf3"));
    // Option 0's box EQ starts with a high pass that has a level, and a peak.
    QCOMPARE(lines.at(7), QByteArray("# Filter 1: HPF2 with -2.700 dB has no form in filter text"));
    QVERIFY2(lines.at(8).startsWith("Filter  2: ON  PK       Fc   56.00 Hz  Gain  -7.00 dB  Q "),
             lines.at(8).constData());
    QVERIFY(!FilterTransfer::exportBank(*session.design(), QStringLiteral("NONE"),
                                        FilterTextWriter::Dialect::FilterSettings, QString())
                 .ok);
}

QTEST_GUILESS_MAIN(TestFilterTransfer)
#include "tst_filtertransfer.moc"
