#include "ElemCrossover.h"
#include "ElemDelay.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemLimiter.h"
#include "ElemMixer2.h"
#include "ElemModel.h"
#include "ElemMultiplier.h"
#include "ElemMuteCtrl.h"
#include "ElemMux2Way.h"
#include "ElemOption.h"
#include "ElemPolaritySwitch.h"
#include "ElemVolumeCtrl.h"
#include "OptionOverlayReader.h"
#include "ProjectReader.h"

#include <QFile>
#include <QLocale>
#include <QtTest>

#include <memory>

namespace {

QByteArray resourceText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray fixture(const char *name)
{
    return resourceText(QStringLiteral(TAMSU_TEST_DATA "/model/") + QLatin1String(name));
}

std::unique_ptr<ElemModel> readDesign(const QByteArray &text, QString *error = nullptr)
{
    auto model = std::make_unique<ElemModel>();
    ProjectReader reader;
    const bool ok = reader.read(text, model.get());
    if (error)
        *error = reader.errorString();
    return ok ? std::move(model) : nullptr;
}

QByteArray withoutFirstLine(const QByteArray &text)
{
    return text.mid(text.indexOf('\n') + 1);
}

template <typename T>
T *elemAt(ElemGroup *g, int i)
{
    return dynamic_cast<T *>(g->at(i));
}

// A short description of one fact about a model, so that a table of small
// documents can say what each must read as.
QString probe(ElemModel *m, const QString &what)
{
    auto bank = [m](int i) { return elemAt<ElemFilterBank>(m->filterbanks(), i); };
    auto num = [](double v) { return QString::number(v, 'g', 17); };
    if (what == QLatin1String("mixers"))
        return QString::number(m->mixer2s()->count());
    if (what == QLatin1String("names")) {
        QStringList names;
        for (int g = 0; g < ElemContainer::GroupCount; ++g)
            for (int i = 0; i < m->group(g)->count(); ++i)
                names << static_cast<ElemBlock *>(m->group(g)->at(i))->name();
        return names.join(QLatin1Char(','));
    }
    if (what == QLatin1String("mixer0.scalar1"))
        return num(elemAt<ElemMixer2>(m->mixer2s(), 0)->scalar1());
    if (what == QLatin1String("mixer0.scalar1.factory")) {
        auto *mix = elemAt<ElemMixer2>(m->mixer2s(), 0);
        mix->restoreFactory();
        return num(mix->scalar1());
    }
    if (what == QLatin1String("mixer0.i2c"))
        return QString::number(elemAt<ElemMixer2>(m->mixer2s(), 0)->i2cAddr(), 16);
    if (what == QLatin1String("mixer0.dsp"))
        return QString::number(elemAt<ElemMixer2>(m->mixer2s(), 0)->dspAddr(), 16);
    if (what == QLatin1String("xover0.freq"))
        return QString::number(elemAt<ElemCrossover>(m->crossovers(), 0)->freq());
    if (what == QLatin1String("xover0.alignment"))
        return QString::number(elemAt<ElemCrossover>(m->crossovers(), 0)->alignment());
    if (what == QLatin1String("xover0.hpf"))
        return QString::number(elemAt<ElemCrossover>(m->crossovers(), 0)->isHPF());
    if (what == QLatin1String("xover0.sections"))
        return QString::number(elemAt<ElemCrossover>(m->crossovers(), 0)->sections()->filterCount());
    if (what == QLatin1String("mux0.channel"))
        return QString::number(elemAt<ElemMux2Way>(m->mux2ways(), 0)->channel());
    if (what == QLatin1String("pol0"))
        return QString::number(elemAt<ElemPolaritySwitch>(m->polarityswitches(), 0)->polarity());
    if (what == QLatin1String("mute0"))
        return QString::number(elemAt<ElemMuteCtrl>(m->mutectrls(), 0)->muted());
    if (what == QLatin1String("delay0"))
        return QString::number(elemAt<ElemDelay>(m->delays(), 0)->delaySamples());
    if (what == QLatin1String("limiter0.enable"))
        return QString::number(elemAt<ElemLimiter>(m->limiters(), 0)->enable());
    if (what == QLatin1String("limiter0.data"))
        return QString::number(elemAt<ElemLimiter>(m->limiters(), 0)->dspDataAddr(), 16);
    if (what == QLatin1String("bank0.types") || what == QLatin1String("bank0.stage0.types")) {
        const QVector<int> types = what.contains(QLatin1String("stage")) ? bank(0)->filterAt(0)->allowedTypes()
                                                                         : bank(0)->allowedTypes();
        QStringList names;
        for (int t : types)
            names << filterTypeName(t);
        return names.join(QLatin1Char(' '));
    }
    if (what == QLatin1String("bank0.stages"))
        return QString::number(bank(0)->filterCount());
    if (what == QLatin1String("bank0.stage0.type"))
        return filterTypeName(bank(0)->filterAt(0)->type());
    if (what == QLatin1String("bank0.stage0.freq"))
        return num(bank(0)->filterAt(0)->freq());
    if (what == QLatin1String("bank0.stage0.fmin"))
        return num(bank(0)->filterAt(0)->fmin());
    if (what == QLatin1String("bank0.stage0.biquad"))
        return QString::number(bank(0)->filterAt(0)->biquad() != nullptr);
    if (what == QLatin1String("sys.model"))
        return m->system()->model();
    if (what == QLatin1String("sys.version"))
        return num(m->system()->configVersion());
    if (what == QLatin1String("sys.timeout"))
        return QString::number(m->system()->autoTimeoutSeconds());
    if (what == QLatin1String("sys.pos"))
        return QString::number(m->system()->daisyChainPos());
    if (what == QLatin1String("sys.length"))
        return QString::number(m->system()->daisyChainLength());
    if (what == QLatin1String("sys.obey"))
        return QString::number(m->system()->obeyVolumePot());
    if (what == QLatin1String("selection"))
        return QString::number(m->optiongroup()->selection());
    if (what == QLatin1String("options"))
        return QString::number(m->optiongroup()->optionCount());
    if (what == QLatin1String("option1.mixers"))
        return QString::number(m->optiongroup()->optionAt(1)->mixer2s()->count());
    return QStringLiteral("?probe");
}

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(designs);
        // Numbers must not follow the user's locale, in either direction.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void builtInDesignsRoundTrip_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::newRow("Unassigned") << QStringLiteral(":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3");
        QTest::newRow("KX20") << QStringLiteral(":/qrc_resources/tamsu-kx20-default-config-1.3.pf3");
        QTest::newRow("Tolmar7") << QStringLiteral(":/qrc_resources/tamsu-tolmar7-default-config-1.3.pf3");
    }
    void builtInDesignsRoundTrip()
    {
        QFETCH(QString, resource);
        const QByteArray text = resourceText(resource);
        QVERIFY(text.startsWith("<?xml version=\"1.0\"?>\n"));
        auto model = readDesign(text);
        QVERIFY(model);
        QCOMPARE(model->toXmlBytes(), withoutFirstLine(text));
    }

    // The KX30 resource is indented differently; its content is what counts,
    // so writing it and reading the result back must be a fixed point.
    void kx30ContentSurvives()
    {
        const QByteArray text = resourceText(QStringLiteral(":/qrc_resources/tamsu-kx30-default-config-1.3.pf3"));
        auto model = readDesign(text);
        QVERIFY(model);
        QCOMPARE(model->system()->model(), QStringLiteral("KX30"));
        const QByteArray written = model->toXmlBytes();
        auto again = readDesign(written);
        QVERIFY(again);
        QCOMPARE(again->toXmlBytes(), written);
        // Only the model text and the options differ from the unassigned design.
        auto unassigned = readDesign(
            resourceText(QStringLiteral(":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3")));
        const QByteArray a = written.left(written.indexOf("<optiongroup>"));
        const QByteArray b = unassigned->toXmlBytes().left(unassigned->toXmlBytes().indexOf("<optiongroup>"));
        QCOMPARE(QByteArray(a).replace("KX30", "Unassigned"), b);
    }

    // One document holding every kind, in the writer's layout, with values
    // that exercise every number format; reading and writing it must give
    // the same bytes.
    void everyKindRoundTrips()
    {
        const QByteArray text = fixture("every-kind.pf3");
        QVERIFY(!text.isEmpty());
        auto model = readDesign(text);
        QVERIFY(model);
        QCOMPARE(model->toXmlBytes(), text);
    }

    void numberForms_data()
    {
        QTest::addColumn<QString>("expectedLine");
        QTest::newRow("stage freq 49.6 is written rounded") << QStringLiteral("           <freq>50</freq>\n");
        QTest::newRow("multiplier 1") << QStringLiteral("        <multiplier>1.0000</multiplier>\n");
        QTest::newRow("mixer scalar 1") << QStringLiteral("        <scalar1>1.000</scalar1>\n");
        QTest::newRow("config version 1.3") << QStringLiteral("    <config_version>1.30</config_version>\n");
        QTest::newRow("fmin 10, dBmin -24")
            << QStringLiteral("<filterbank name=\"B\" fmin=\"10.0\" dBmin=\"-24.00\">\n");
        QTest::newRow("i2c 0x05") << QStringLiteral("    <i2c_addr>5</i2c_addr>\n");
        QTest::newRow("dsp 0x5C") << QStringLiteral("    <dsp_addr>005C</dsp_addr>\n");
        QTest::newRow("negative level") << QStringLiteral("           <level>-0.500</level>\n");
        QTest::newRow("stage without own attributes") << QStringLiteral("   <filter>\n");
    }
    void numberForms()
    {
        QFETCH(QString, expectedLine);
        ElemModel model;
        model.system()->setConfigVersion(1.3);
        auto *mult = new ElemMultiplier;
        model.addElem(mult);
        auto *mix = new ElemMixer2;
        mix->setI2cAddr(0x05);
        mix->setDspAddr(0x5C);
        model.addElem(mix);
        auto *bank = new ElemFilterBank;
        bank->setName(QStringLiteral("B"));
        bank->limits().fmin = 10.0;
        bank->limits().fminGiven = true;
        bank->limits().dBmin = -24.0;
        bank->limits().dBminGiven = true;
        auto *stage = new ElemFilter(bank);
        stage->setFreq(SavedSlot, 49.6);
        stage->setLevel(SavedSlot, -0.5);
        bank->appendFilter(stage);
        model.addElem(bank);
        const QString xml = model.toXml();
        QVERIFY2(xml.contains(expectedLine), qPrintable(xml));

        auto back = readDesign(xml.toUtf8());
        QCOMPARE(elemAt<ElemFilterBank>(back->filterbanks(), 0)->filterAt(0)->freq(), 50.0);
    }

    // The reading rules, one small document a row.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");

        QTest::newRow("any order, any indentation") << QByteArray(
            "<project>\n\t<mutectrl name=\"X\"/>  <mixer2   name=\"A\"\n/><system><model>KX20</model></system>"
            "<mixer2 name=\"B\"/></project>") << "names"
                                                    << "A,B,X";
        QTest::newRow("unknown element between mixers skipped with its content") << QByteArray(
            "<project><mixer2 name=\"A\"/><bogus><mixer2 name=\"inner\"/><x><y/></x></bogus>"
            "<mixer2 name=\"B\"/></project>") << "names"
                                                                                 << "A,B";
        QTest::newRow("declaration, comment and PI before the root")
            << QByteArray("<?xml version=\"1.0\"?><!-- c --><?pi x?>\n<project><mixer2 name=\"A\"/></project>")
            << "mixers"
            << "1";
        QTest::newRow("decimal point whatever the locale") << QByteArray(
            "<project><mixer2><user_parameters><scalar1>-0.25</scalar1></user_parameters></mixer2></project>")
                                                           << "mixer0.scalar1"
                                                           << "-0.25";
        QTest::newRow("decimal comma does not parse") << QByteArray(
            "<project><mixer2><user_parameters><scalar1>0,5</scalar1></user_parameters></mixer2></project>")
                                                      << "mixer0.scalar1"
                                                      << "0";
        QTest::newRow("not a number gives 0") << QByteArray(
            "<project><mixer2><user_parameters><scalar1>nan</scalar1></user_parameters></mixer2></project>")
                                              << "mixer0.scalar1"
                                              << "0";
        QTest::newRow("missing tag keeps the default")
            << QByteArray("<project><mixer2><user_parameters><scalar2>3</scalar2></user_parameters></mixer2></project>")
            << "mixer0.scalar1"
            << "1";
        QTest::newRow("factory defaults go to the factory slot only") << QByteArray(
            "<project><mixer2><user_parameters><scalar1>2</scalar1></user_parameters>"
            "<factory_defaults><scalar1>5</scalar1><bogus>1</bogus></factory_defaults></mixer2></project>")
                                                                      << "mixer0.scalar1.factory"
                                                                      << "5";
        QTest::newRow("i2c address kept to 8 bits")
            << QByteArray("<project><mixer2><i2c_addr>1FF</i2c_addr></mixer2></project>") << "mixer0.i2c"
            << "ff";
        QTest::newRow("dsp address kept to 16 bits")
            << QByteArray("<project><mixer2><dsp_addr>1234F</dsp_addr></mixer2></project>") << "mixer0.dsp"
            << "234f";
        QTest::newRow("crossover freq with a fraction does not parse") << QByteArray(
            "<project><crossover><user_parameters><freq>80.5</freq></user_parameters></crossover></project>")
                                                                       << "xover0.freq"
                                                                       << "0";
        QTest::newRow("alignment is case-sensitive") << QByteArray(
            "<project><crossover><user_parameters><alignment>lr24</alignment></user_parameters></crossover></project>")
                                                     << "xover0.alignment"
                                                     << "0";
        QTest::newRow("alignment LR48") << QByteArray(
            "<project><crossover><user_parameters><alignment>LR48</alignment></user_parameters></crossover></project>")
                                        << "xover0.alignment"
                                        << "6";
        QTest::newRow("isHPF only for exactly true") << QByteArray(
            "<project><crossover><user_parameters><isHPF>TRUE</isHPF></user_parameters></crossover></project>")
                                                     << "xover0.hpf"
                                                     << "0";
        QTest::newRow("a crossover always gets four sections")
            << QByteArray("<project><crossover/></project>") << "xover0.sections"
            << "4";
        QTest::newRow("channel 0 stored as 2") << QByteArray(
            "<project><mux2way><user_parameters><channel>0</channel></user_parameters></mux2way></project>")
                                               << "mux0.channel"
                                               << "2";
        QTest::newRow("polarity begins with +") << QByteArray(
            "<project><polarityswitch><user_parameters><polarity>+1</polarity></user_parameters></polarityswitch></"
            "project>") << "pol0"
                                                << "1";
        QTest::newRow("polarity other text is inverted") << QByteArray(
            "<project><polarityswitch><user_parameters><polarity> "
            "+</polarity></user_parameters></polarityswitch></project>")
                                                         << "pol0"
                                                         << "0";
        QTest::newRow("mute only for the integer 1") << QByteArray(
            "<project><mutectrl><user_parameters><mutectrl>true</mutectrl></user_parameters></mutectrl></project>")
                                                     << "mute0"
                                                     << "0";
        QTest::newRow("mute 1") << QByteArray(
            "<project><mutectrl><user_parameters><mutectrl>1</mutectrl></user_parameters></mutectrl></project>")
                                << "mute0"
                                << "1";
        QTest::newRow("delay ignores a dsp address") << QByteArray(
            "<project><delay><dsp_addr>12</dsp_addr><user_parameters><delaySamples>96</delaySamples>"
            "</user_parameters></delay></project>") << "delay0"
                                                     << "96";
        QTest::newRow("limiter data address") << QByteArray(
            "<project><limiter><dsp_data_addr>002B</dsp_data_addr><user_parameters><enable>true</enable>"
            "</user_parameters></limiter></project>")
                                              << "limiter0.data"
                                              << "2b";
        QTest::newRow("types tokens: unknown and empty dropped, duplicates kept")
            << QByteArray("<project><filterbank types=\"PEQ  FLAT ALLPASS1 peq PEQ\"/></project>") << "bank0.types"
            << "PEQ FLAT PEQ";
        QTest::newRow("no types attribute gives the default list")
            << QByteArray("<project><filterbank/></project>") << "bank0.types"
            << "FLAT BSHLF TSHLF PEQ";
        QTest::newRow("stage copies the bank's types")
            << QByteArray("<project><filterbank types=\"FLAT LPF2\"><filter/></filterbank></project>")
            << "bank0.stage0.types"
            << "FLAT LPF2";
        QTest::newRow("stage's own types replace the copy")
            << QByteArray("<project><filterbank types=\"FLAT LPF2\"><filter types=\"HPF1\"/></filterbank></project>")
            << "bank0.stage0.types"
            << "HPF1";
        QTest::newRow("stage's own fmin")
            << QByteArray("<project><filterbank fmin=\"10\"><filter fmin=\"15.5\"/></filterbank></project>")
            << "bank0.stage0.fmin"
            << "15.5";
        QTest::newRow("stage type beyond PEQ reads as FLAT") << QByteArray(
            "<project><filterbank><filter><user_parameters><type>ALLPASS1</type></user_parameters>"
            "</filter></filterbank></project>") << "bank0.stage0.type"
                                                             << "FLAT";
        QTest::newRow("stage type HPF2") << QByteArray(
            "<project><filterbank><filter><user_parameters><type>HPF2</type></user_parameters>"
            "</filter></filterbank></project>")
                                         << "bank0.stage0.type"
                                         << "HPF2";
        QTest::newRow("unknown children of a bank skipped")
            << QByteArray("<project><filterbank><x><filter/></x><filter/><filter/></filterbank></project>")
            << "bank0.stages"
            << "2";
        QTest::newRow("system: timeout that does not fit 16 bits gives 0") << QByteArray(
            "<project><system><user_parameters><auto_timeout_seconds>70000</auto_timeout_seconds>"
            "</user_parameters></system></project>") << "sys.timeout"
                                                                           << "0";
        QTest::newRow("system: daisy position keeps the low 8 bits") << QByteArray(
            "<project><system><user_parameters><daisy_chain_pos>257</daisy_chain_pos>"
            "</user_parameters></system></project>") << "sys.pos"
                                                                     << "1";
        QTest::newRow("system: missing daisy length keeps 1") << QByteArray(
            "<project><system><user_parameters><daisy_chain_pos>2</daisy_chain_pos>"
            "</user_parameters></system></project>") << "sys.length"
                                                              << "1";
        QTest::newRow("system: obey only for exactly true") << QByteArray(
            "<project><system><user_parameters><obey_volume_pot>yes</obey_volume_pot>"
            "</user_parameters></system></project>") << "sys.obey"
                                                            << "0";
        QTest::newRow("system: model and version") << QByteArray(
            "<project><system><config_version>1.25</config_version><model>KX20</model></system></project>")
                                                   << "sys.version"
                                                   << "1.25";
        QTest::newRow("selection may index no option") << QByteArray(
            "<project><optiongroup><user_parameters><selection>5</selection></user_parameters>"
            "<option/></optiongroup></project>") << "selection"
                                                       << "5";
        QTest::newRow("option keeps ordinary kinds only") << QByteArray(
            "<project><optiongroup><option/><option><system/><mixer2/><optiongroup/><mixer2/></option>"
            "</optiongroup></project>") << "option1.mixers"
                                                          << "2";
        QTest::newRow("broken after the root: what was read stays")
            << QByteArray("<project><mixer2 name=\"A\"/><mixer2 name=\"B\"><user_parameters><scalar1>2</sc") << "names"
            << "A,B";
        QTest::newRow("mismatched tag ends reading there")
            << QByteArray("<project><mixer2 name=\"A\"></mixer3><mixer2 name=\"B\"/></project>") << "names"
            << "A";
        QTest::newRow("broken inside a stage: the begun stage stays with its biquad")
            << QByteArray("<project><filterbank><filter><user_parameters><freq>80</freq><level>&bogus;</level>")
            << "bank0.stage0.biquad"
            << "1";
        QTest::newRow("reserved characters in a name")
            << QByteArray("<project><mixer2 name=\"a&amp;b&lt;&quot;c&quot;&gt;\"/></project>") << "names"
            << "a&b<\"c\">";
    }
    void readingRules()
    {
        QFETCH(QByteArray, doc);
        QFETCH(QString, what);
        QFETCH(QString, expected);
        auto model = readDesign(doc);
        QVERIFY(model);
        QCOMPARE(probe(model.get(), what), expected);
    }

    void notAProject_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::newRow("root design") << QByteArray("<design><mixer2/></design>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>");
        QTest::newRow("not XML") << QByteArray("project");
        QTest::newRow("broken before the root") << QByteArray("<?xml version=\"1.0\"?><<project/>");
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe<project/>", 14);
        QTest::newRow("case matters") << QByteArray("<Project/>");
    }
    void notAProject()
    {
        QFETCH(QByteArray, doc);
        QString error;
        QVERIFY(!readDesign(doc, &error));
        QCOMPARE(error, QStringLiteral("ERROR: Not a 'project' file"));
    }

    void reservedCharactersRoundTrip()
    {
        ElemModel model;
        const QString tricky = QStringLiteral("A&B <x> \"q\" 'a'\ttab\nline\r\u00e9");
        model.system()->setModel(tricky);
        auto *mix = new ElemMixer2;
        mix->setName(tricky);
        model.addElem(mix);
        auto *bank = new ElemFilterBank;
        bank->setName(tricky);
        model.addElem(bank);

        auto back = readDesign(model.toXmlBytes());
        QVERIFY(back);
        QCOMPARE(back->system()->model(), tricky);
        QCOMPARE(elemAt<ElemMixer2>(back->mixer2s(), 0)->name(), tricky);
        QCOMPARE(elemAt<ElemFilterBank>(back->filterbanks(), 0)->name(), tricky);
        QCOMPARE(back->toXmlBytes(), model.toXmlBytes());
    }

    void givenFlagsAreWrittenBack()
    {
        const QByteArray doc =
            "<project><filterbank name=\"B\" types=\"\" dBmax=\"12\"><filter fmin=\"15\">"
            "</filter><filter/></filterbank></project>";
        auto model = readDesign(doc);
        QVERIFY(model);
        const QString xml = model->toXml();
        QVERIFY2(xml.contains(QLatin1String("<filterbank name=\"B\" types=\"\" dBmax=\"12.00\">\n")), qPrintable(xml));
        QVERIFY(xml.contains(QLatin1String("   <filter fmin=\"15.0\">\n")));
        QVERIFY(xml.contains(QLatin1String("   <filter>\n")));
    }

    // The overlay takes the model text, the version and the options of the
    // other design; the user's elements, settings and selection stay.
    void overlayReplacesOptionsOnly()
    {
        const QByteArray kx20 = resourceText(QStringLiteral(":/qrc_resources/tamsu-kx20-default-config-1.3.pf3"));
        const QByteArray user =
            "<project><system><model>Unassigned</model><config_version>1.10</config_version>"
            "<user_parameters><auto_timeout_seconds>600</auto_timeout_seconds></user_parameters>"
            "</system><mixer2 name=\"M1\"/>"
            "<optiongroup><user_parameters><selection>1</selection></user_parameters>"
            "<option><mixer2 name=\"OLD\"/></option><option/><option/></optiongroup></project>";
        auto model = readDesign(user);
        QVERIFY(model);
        OptionOverlayReader overlay;
        QVERIFY(overlay.read(kx20, model.get()));

        QCOMPARE(model->system()->model(), QStringLiteral("KX20"));
        QCOMPARE(model->system()->configVersion(), 1.3);
        QCOMPARE(model->system()->autoTimeoutSeconds(), uint16_t(600));
        QCOMPARE(model->optiongroup()->selection(), 1);
        QCOMPARE(probe(model.get(), QStringLiteral("names")), QStringLiteral("M1"));
        QCOMPARE(model->optiongroup()->optionCount(), 2);
        // Option 1 of the default design: its SBOXEQ starts with PEQ 55 Hz.
        ElemOption *selected = model->optiongroup()->selectedOption();
        auto *box = elemAt<ElemFilterBank>(selected->filterbanks(),
                                           selected->filterbanks()->indexOfName(QStringLiteral("SBOXEQ")));
        QVERIFY(box);
        QCOMPARE(box->filterAt(0)->freq(), 55.0);
        QVERIFY(box->filterAt(0)->biquad());
    }

    void overlayEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("overlay");
        QTest::addColumn<int>("options");
        QTest::newRow("no optiongroup leaves the options")
            << QByteArray("<project><system><model>X</model></system></project>") << 3;
        QTest::newRow("optiongroup without option empties them")
            << QByteArray("<project><optiongroup/></project>") << 0;
        QTest::newRow("ordinary elements of the overlay are ignored")
            << QByteArray("<project><mixer2 name=\"N\"/><optiongroup><option/></optiongroup></project>") << 1;
    }
    void overlayEdgeCases()
    {
        QFETCH(QByteArray, overlay);
        QFETCH(int, options);
        auto model = readDesign(
            "<project><mixer2 name=\"M1\"/><optiongroup><option/><option/><option/></optiongroup></project>");
        OptionOverlayReader reader;
        QVERIFY(reader.read(overlay, model.get()));
        QCOMPARE(model->optiongroup()->optionCount(), options);
        QCOMPARE(probe(model.get(), QStringLiteral("names")), QStringLiteral("M1"));
    }

    void overlayRejectsNonProject()
    {
        ElemModel model;
        OptionOverlayReader reader;
        QVERIFY(!reader.read("<design/>", &model));
        QCOMPARE(reader.errorString(), QStringLiteral("ERROR: Not a 'project' file"));
    }
};

QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
