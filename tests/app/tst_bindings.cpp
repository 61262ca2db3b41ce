// How the window's controls reach the design and the amplifier: every
// control shows its element after a load (and a load writes nothing back),
// each kind of edit sends exactly the frames of its element while connected
// and nothing while not, the daisy-chain derived elements, keyboard
// tracking, delay units, the box-EQ choice, curve imports and the limiter
// dialog.
#include "WindowRig.h"

#include "AppModel.h"
#include "ColorSwatch.h"
#include "ControlBindings.h"
#include "CurveBanks.h"
#include "DaisyChainWidget.h"
#include "DelayDelegate.h"
#include "DiffPlotDataSource.h"
#include "ElemCrossover.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemOption.h"
#include "ImportCurveDialog.h"
#include "ImportedCurve.h"
#include "LimiterDialog.h"
#include "MuxWidget.h"
#include "PlotCurves.h"
#include "PlotWidget.h"
#include "SweepPlotDataSource.h"
#include "TargetPlotDataSource.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

#include <qwt_plot_curve.h>

#include <cmath>

namespace {

template <typename T>
T *named(const ElemGroup *group, const char *name)
{
    return static_cast<T *>(group->at(group->indexOfName(QLatin1String(name))));
}

// The unassigned design with a value in every bound control that differs
// from the built-in designs.
std::unique_ptr<ElemModel> distinctiveDesign()
{
    std::unique_ptr<ElemModel> d = DesignLoader::loadDesign(builtInPath("unassigned")).model;
    auto *sxvr = named<ElemCrossover>(d->crossovers(), "SXVR");
    sxvr->setFreq(SavedSlot, 95);
    sxvr->setAlignment(SavedSlot, 4);
    auto *lxvr = named<ElemCrossover>(d->crossovers(), "LXVR");
    lxvr->setFreq(SavedSlot, 130);
    lxvr->setAlignment(SavedSlot, 3);
    named<ElemPolaritySwitch>(d->polarityswitches(), "SPOL")->setPolarity(SavedSlot, false);
    named<ElemPolaritySwitch>(d->polarityswitches(), "LPOL")->setPolarity(SavedSlot, true);
    named<ElemPolaritySwitch>(d->polarityswitches(), "RPOL")->setPolarity(SavedSlot, false);
    named<ElemVolumeCtrl>(d->volumectrls(), "SVOL")->setLevel(SavedSlot, -4);
    named<ElemVolumeCtrl>(d->volumectrls(), "LVOL")->setLevel(SavedSlot, -6);
    named<ElemVolumeCtrl>(d->volumectrls(), "RVOL")->setLevel(SavedSlot, 3);
    named<ElemDelay>(d->delays(), "SUD")->setDelaySamples(SavedSlot, 48);
    named<ElemDelay>(d->delays(), "LUD")->setDelaySamples(SavedSlot, 96);
    named<ElemDelay>(d->delays(), "RUD")->setDelaySamples(SavedSlot, 480);
    named<ElemMuteCtrl>(d->mutectrls(), "SMUTE")->setMuted(SavedSlot, true);
    named<ElemMuteCtrl>(d->mutectrls(), "LFMUTE")->setMuted(SavedSlot, false);
    named<ElemMuteCtrl>(d->mutectrls(), "LMUTE")->setMuted(SavedSlot, true);
    named<ElemMuteCtrl>(d->mutectrls(), "RMUTE")->setMuted(SavedSlot, false);
    named<ElemMuteCtrl>(d->mutectrls(), "SYSMUTE")->setMuted(SavedSlot, true);
    named<ElemMux2Way>(d->mux2ways(), "SLIMBP")->setChannel(SavedSlot, 1);
    d->system()->setObeyVolumePot(SavedSlot, false);
    d->system()->setAutoTimeoutSeconds(SavedSlot, 600);
    d->system()->setDaisyChainPos(SavedSlot, 2);
    d->system()->setDaisyChainLength(SavedSlot, 3);
    d->optiongroup()->setSelection(SavedSlot, 1);
    return d;
}

// The live frames the selected option's elements are written with: those
// of the whole design minus those of the same design without an option.
QList<QByteArray> selectedOptionWrites(const ElemModel &design)
{
    const QVector<SmbusFrame> all = DspEncoding::designFrames(design);
    std::unique_ptr<ElemModel> bare = DesignLoader::parseDesign(design.toXmlBytes()).model;
    bare->optiongroup()->setSelection(LiveSlot, 99);
    return asWrites(all.mid(DspEncoding::designFrames(*bare).size()));
}

QList<QByteArray> repeated(const QList<QByteArray> &writes, int times)
{
    QList<QByteArray> out;
    for (int i = 0; i < times; ++i)
        out += writes;
    return out;
}

void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    // What a user's choice signals, besides the index change.
    emit combo->activated(index);
}

} // namespace

class TestBindings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void controlsShowTheDesign_data();
    void controlsShowTheDesign();
    void bindingSettings();
    void loadingWritesNothingBack_data();
    void loadingWritesNothingBack();

    void liveEditFrames_data();
    void liveEditFrames();
    void derivedElements_data();
    void derivedElements();
    void typingSubmitsWhenEditingFinishes_data();
    void typingSubmitsWhenEditingFinishes();
    void delayUnitsChangeTheShownValuesOnly();
    void boxEqTypeSelectsTheOtherOption();
    void selectionWithoutOption();

    void curveImports_data();
    void curveImports();
    void limiterDialogs();
    void editRefreshesEveryCurveItMoves_data();
    void editRefreshesEveryCurveItMoves();

private:
    std::unique_ptr<WindowRig> loadedRig();
};

void TestBindings::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

std::unique_ptr<WindowRig> TestBindings::loadedRig()
{
    auto rig = std::make_unique<WindowRig>();
    rig->window->applyConfiguration(distinctiveDesign()->toXmlBytes());
    return rig;
}

// --- binding ----------------------------------------------------------------------------

void TestBindings::controlsShowTheDesign_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("Sub crossover alignment") << "subXovrAlignCombo" << QByteArray("currentIndex") << QVariant(4);
    QTest::newRow("Sub crossover frequency") << "subXovrSpinBox" << QByteArray("value") << QVariant(95);
    QTest::newRow("L/R crossover alignment") << "satXovrAlignCombo" << QByteArray("currentIndex") << QVariant(3);
    QTest::newRow("L/R crossover frequency") << "satXovrSpinBox" << QByteArray("value") << QVariant(130);
    QTest::newRow("Sub polarity") << "subPolarity" << QByteArray("checked") << QVariant(false);
    QTest::newRow("Sub polarity caption") << "subPolarity" << QByteArray("text") << QVariant("Inverted");
    QTest::newRow("Left polarity") << "leftPolarity" << QByteArray("checked") << QVariant(true);
    QTest::newRow("Left polarity caption") << "leftPolarity" << QByteArray("text") << QVariant("Normal");
    QTest::newRow("Right polarity caption") << "rightPolarity" << QByteArray("text") << QVariant("Inverted");
    QTest::newRow("Sub level") << "subLevelDB" << QByteArray("value") << QVariant(-4.0);
    QTest::newRow("Left level") << "leftLevelDB" << QByteArray("value") << QVariant(-6.0);
    QTest::newRow("Right level") << "rightLevelDB" << QByteArray("value") << QVariant(3.0);
    // Inches at start: the delay editor's conversion.
    QTest::newRow("Sub delay") << "subDelayMS" << QByteArray("value") << QVariant(DelayDelegate::samplesToUnits(48, 0));
    QTest::newRow("Left delay") << "leftDelayMS" << QByteArray("value")
                                << QVariant(DelayDelegate::samplesToUnits(96, 0));
    QTest::newRow("Right delay") << "rightDelayMS" << QByteArray("value")
                                 << QVariant(DelayDelegate::samplesToUnits(480, 0));
    QTest::newRow("Sub mute") << "muteSubButton" << QByteArray("checked") << QVariant(true);
    QTest::newRow("Sub-out mute") << "muteSubOutButton" << QByteArray("checked") << QVariant(false);
    QTest::newRow("Left mute") << "muteLeftButton" << QByteArray("checked") << QVariant(true);
    QTest::newRow("Right mute") << "muteRightButton" << QByteArray("checked") << QVariant(false);
    QTest::newRow("Master mute") << "muteAllButton" << QByteArray("checked") << QVariant(true);
    QTest::newRow("limiter bypass") << "limiterBypassWidget" << QByteArray("channel") << QVariant(1);
    QTest::newRow("auto standby minutes") << "autoSenseTimeoutMinutes" << QByteArray("value") << QVariant(10.0);
    QTest::newRow("obey volume pot") << "obeyVolumePotChkBox" << QByteArray("checked") << QVariant(false);
    QTest::newRow("daisy-chain position") << "daisyChainWidget" << QByteArray("daisyChainPos") << QVariant(2);
    QTest::newRow("daisy-chain length") << "daisyChainWidget" << QByteArray("daisyChainLength") << QVariant(3);
    QTest::newRow("box EQ type") << "boxEqType" << QByteArray("checked") << QVariant(true);
    QTest::newRow("box EQ type caption") << "boxEqType" << QByteArray("text") << QVariant("Extended");
}

void TestBindings::controlsShowTheDesign()
{
    QFETCH(QString, control);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    std::unique_ptr<WindowRig> rig = loadedRig();
    QVERIFY(rig->messages.isEmpty());
    auto *widget = rig->window->findChild<QWidget *>(control);
    QVERIFY(widget);
    const QVariant shown = widget->property(property.constData());
    if (expected.userType() == QMetaType::Double) {
        // As the box rounds it to its decimals.
        const auto *box = qobject_cast<QDoubleSpinBox *>(widget);
        const double tolerance = box ? 0.5 * std::pow(10.0, -box->decimals()) : 1e-9;
        QVERIFY2(std::fabs(shown.toDouble() - expected.toDouble()) <= tolerance,
                 qPrintable(QStringLiteral("%1 shows %2").arg(control).arg(shown.toDouble())));
    } else if (expected.userType() == QMetaType::Int) {
        QCOMPARE(shown.toInt(), expected.toInt());
    } else {
        QCOMPARE(shown.toString(), expected.toString());
    }
    if (control == QLatin1String("daisyChainWidget")) {
        // The lists were rebuilt from the two values.
        auto *daisy = static_cast<DaisyChainWidget *>(widget);
        QCOMPARE(daisy->posCombo()->currentText(), QStringLiteral("2"));
        QCOMPARE(daisy->lengthCombo()->currentText(), QStringLiteral("3"));
    }
}

void TestBindings::bindingSettings()
{
    std::unique_ptr<WindowRig> rig = loadedRig();
    QCOMPARE(rig->window->findChildren<QDataWidgetMapper *>().size(), 20);
    for (int i = 0; i < ControlBindings::MapperCount; ++i) {
        QDataWidgetMapper *mapper = rig->window->bindings()->mapper(ControlBindings::Mapper(i));
        QCOMPARE(mapper->parent(), rig->window.get());
        QCOMPARE(mapper->submitPolicy(), QDataWidgetMapper::ManualSubmit);
        QVERIFY2(rig->window->bindings()->isBound(ControlBindings::Mapper(i)), qPrintable(QString::number(i)));
        QCOMPARE(mapper->model(), rig->window->appModel());
    }
    for (const char *name : {"subXovrSpinBox", "satXovrSpinBox"}) {
        auto *box = rig->control<QSpinBox>(name);
        QCOMPARE(box->minimum(), 50);
        QCOMPARE(box->maximum(), 200);
        QVERIFY(!box->keyboardTracking());
    }
    for (const char *name : {"subLevelDB", "leftLevelDB", "rightLevelDB"}) {
        auto *box = rig->control<QDoubleSpinBox>(name);
        QCOMPARE(box->minimum(), -100.0);
        QCOMPARE(box->maximum(), 12.0);
        QVERIFY(!box->keyboardTracking());
    }
    for (const char *name : {"subDelayMS", "leftDelayMS", "rightDelayMS"})
        QVERIFY(!rig->control<QDoubleSpinBox>(name)->keyboardTracking());
    // The delay and system mappers convert through their editors.
    QVERIFY(qobject_cast<DelayDelegate *>(rig->window->bindings()->mapper(ControlBindings::SubDelay)->itemDelegate()));
}

void TestBindings::loadingWritesNothingBack_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("not connected") << false;
    QTest::newRow("connected") << true;
}

void TestBindings::loadingWritesNothingBack()
{
    QFETCH(bool, connected);
    // Every control shows another value than the design about to be loaded;
    // filling them must not submit one control's old value with another's new one.
    WindowRig rig;
    if (connected)
        QVERIFY(rig.connectAndPush());
    std::unique_ptr<ElemModel> design = distinctiveDesign();
    if (connected)
        design->system()->setModel(QStringLiteral("KX20"));
    std::unique_ptr<ElemModel> expected = DesignLoader::parseDesign(design->toXmlBytes()).model;
    if (connected) {
        QVERIFY(rig.window->link().overlayModelConfig(expected.get()));
        // The whole-design write derives the daisy-chain elements in the design.
        DspEncoding::applySystemSettings(expected.get());
    }
    rig.clearTraffic();

    rig.window->applyConfiguration(design->toXmlBytes());
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(rig.window->design()->toXmlBytes(), expected->toXmlBytes());
    if (connected) {
        // The whole-design write, then the selected option once more as the
        // box-EQ choice is shown; nothing from filling the controls.
        QCOMPARE(rig.writes(), asWrites(DspEncoding::designFrames(*expected)) + selectedOptionWrites(*expected));
    } else {
        QVERIFY(rig.bridge->transcript().isEmpty());
    }
}

// --- live edits ---------------------------------------------------------------------------

enum class Edit {
    CrossoverFrequency,
    CrossoverAlignment,
    Level,
    Delay,
    Polarity,
    Mute,
    LimiterBypass,
    AutoStandby,
    ObeyVolumePot,
    DaisyChainLength,
    DaisyChainPosition,
    BoxEqType,
    EqTableFilter,
    Limiter,
};
Q_DECLARE_METATYPE(Edit)

void TestBindings::liveEditFrames_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("connected");
    const QList<QPair<const char *, Edit>> edits{
        {"crossover frequency", Edit::CrossoverFrequency},
        {"crossover alignment", Edit::CrossoverAlignment},
        {"level", Edit::Level},
        {"delay", Edit::Delay},
        {"polarity", Edit::Polarity},
        {"mute", Edit::Mute},
        {"limiter bypass", Edit::LimiterBypass},
        {"auto standby", Edit::AutoStandby},
        {"obey volume pot", Edit::ObeyVolumePot},
        {"daisy-chain length", Edit::DaisyChainLength},
        {"daisy-chain position", Edit::DaisyChainPosition},
        {"box EQ type", Edit::BoxEqType},
        {"EQ table filter", Edit::EqTableFilter},
        {"limiter", Edit::Limiter},
    };
    for (const auto &e : edits) {
        QTest::newRow(qPrintable(QStringLiteral("%1, connected").arg(e.first))) << e.second << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, not connected").arg(e.first))) << e.second << false;
    }
}

void TestBindings::liveEditFrames()
{
    QFETCH(Edit, edit);
    QFETCH(bool, connected);

    WindowRig rig;
    if (connected)
        QVERIFY(rig.connectAndPush());
    MainWindow *w = rig.window.get();
    ElemModel *design = w->design();
    auto *daisy = rig.control<DaisyChainWidget>("daisyChainWidget");
    if (edit == Edit::DaisyChainPosition)
        choose(daisy->lengthCombo(), QStringLiteral("3"));
    const QByteArray before = design->toXmlBytes();
    const QList<QByteArray> systemBefore = asWrites(DspEncoding::systemFrames(*design));
    rig.clearTraffic();

    // A mapper's submit writes all its columns in mapping order, each
    // announced and written at once: the columns before the edited one go
    // out with the values as they were.
    QList<QByteArray> expected;
    switch (edit) {
    case Edit::CrossoverFrequency: {
        // One submit writes both mapped columns: the alignment (as it was),
        // then the new frequency, each announced and written.
        auto *sxvr = named<ElemCrossover>(design->crossovers(), "SXVR");
        expected = asWrites(DspEncoding::crossoverFrames(*sxvr));
        rig.control<QSpinBox>("subXovrSpinBox")->setValue(sxvr->freq() + 15);
        expected += asWrites(DspEncoding::crossoverFrames(*sxvr));
        break;
    }
    case Edit::CrossoverAlignment: {
        auto *combo = rig.control<QComboBox>("satXovrAlignCombo");
        combo->setCurrentIndex((combo->currentIndex() + 2) % combo->count());
        expected = repeated(asWrites(DspEncoding::crossoverFrames(*named<ElemCrossover>(design->crossovers(), "LXVR"))),
                            2);
        break;
    }
    case Edit::Level: {
        auto *box = rig.control<QDoubleSpinBox>("leftLevelDB");
        box->setValue(box->value() - 2);
        expected = asWrites({DspEncoding::volumeFrame(*named<ElemVolumeCtrl>(design->volumectrls(), "LVOL"))});
        break;
    }
    case Edit::Delay: {
        auto *box = rig.control<QDoubleSpinBox>("rightDelayMS");
        box->setValue(box->value() + 10);
        expected = asWrites(DspEncoding::delayFrames(*named<ElemDelay>(design->delays(), "RUD")));
        break;
    }
    case Edit::Polarity:
        rig.control<QPushButton>("rightPolarity")->click();
        expected = asWrites(
            {DspEncoding::polarityFrame(*named<ElemPolaritySwitch>(design->polarityswitches(), "RPOL"))});
        break;
    case Edit::Mute:
        rig.control<QPushButton>("muteSubOutButton")->click();
        expected = asWrites({DspEncoding::muteFrame(*named<ElemMuteCtrl>(design->mutectrls(), "LFMUTE"))});
        break;
    case Edit::LimiterBypass:
        rig.control<MuxWidget>("limiterBypassWidget")->click();
        expected = asWrites({DspEncoding::muxFrame(*named<ElemMux2Way>(design->mux2ways(), "SLIMBP"))});
        break;
    case Edit::AutoStandby:
        // The system mapper submits all three of its controls.
        rig.control<QDoubleSpinBox>("autoSenseTimeoutMinutes")->setValue(12.0);
        expected = repeated(asWrites(DspEncoding::systemFrames(*design)), 3);
        break;
    case Edit::ObeyVolumePot:
        // toggled submits through obeyVolumePotToggled (time-out, obey, position),
        // clicked submits again.
        rig.control<QCheckBox>("obeyVolumePotChkBox")->click();
        expected = systemBefore + repeated(asWrites(DspEncoding::systemFrames(*design)), 5);
        break;
    case Edit::DaisyChainLength:
        choose(daisy->lengthCombo(), QStringLiteral("4"));
        expected = asWrites(DspEncoding::systemFrames(*design));
        break;
    case Edit::DaisyChainPosition:
        choose(daisy->posCombo(), QStringLiteral("2"));
        expected = repeated(systemBefore, 2) + asWrites(DspEncoding::systemFrames(*design));
        break;
    case Edit::BoxEqType:
        rig.control<QPushButton>("boxEqType")->click();
        expected = selectedOptionWrites(*design);
        break;
    case Edit::EqTableFilter: {
        auto *table = rig.control<QTableView>("leftEqTable");
        QAbstractItemModel *model = table->model();
        int row = 0;
        while (row < model->rowCount(table->rootIndex())
               && !(model->flags(model->index(row, AppModel::FreqColumn, table->rootIndex())) & Qt::ItemIsEditable))
            ++row;
        const QModelIndex index = model->index(row, AppModel::FreqColumn, table->rootIndex());
        QVERIFY(index.isValid());
        QVERIFY(model->setData(index, 345.0));
        auto *filter = static_cast<ElemFilter *>(w->appModel()->elemAt(index));
        expected = asWrites({DspEncoding::filterFrame(*filter)});
        break;
    }
    case Edit::Limiter: {
        ElemOption *option = design->optiongroup()->selectedOption();
        auto *limiter = named<ElemLimiter>(option->limiters(), "SLIML");
        QVERIFY(limiter);
        QVERIFY(w->appModel()->setData(w->appModel()->indexOfElem(limiter, AppModel::ThresholdColumn),
                                       limiter->threshold() - 3.0));
        expected = asWrites(DspEncoding::limiterFrames(*limiter));
        break;
    }
    }

    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QVERIFY(design->toXmlBytes() != before);
    if (connected) {
        QVERIFY(!expected.isEmpty());
        QCOMPARE(rig.writes(), expected);
        QVERIFY(w->isConnected());
    } else {
        QVERIFY(rig.bridge->transcript().isEmpty());
    }
}

void TestBindings::derivedElements_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("delay");
    QTest::newRow("alone: 1 of 1") << 1 << 1 << 1 << 1;
    QTest::newRow("2 of 3") << 2 << 3 << 2 << 57;
    QTest::newRow("1 of 3") << 1 << 3 << 1 << 114;
    QTest::newRow("3 of 3") << 3 << 3 << 2 << 1;
    // Only a design file can hold this; the widget offers no such choice.
    QTest::newRow("position beyond the length") << 4 << 2 << 2 << 1;
}

void TestBindings::derivedElements()
{
    QFETCH(int, position);
    QFETCH(int, length);
    QFETCH(int, channel);
    QFETCH(int, delay);

    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    QByteArray text = builtInFile("unassigned");
    text = withTag(text, "daisy_chain_pos", QString::number(position));
    text = withTag(text, "daisy_chain_length", QString::number(length));
    rig.window->applyConfiguration(text);
    QVERIFY(rig.messages.isEmpty());

    // The load's whole-design write derived them first...
    ElemModel *design = rig.window->design();
    auto check = [&] {
        QCOMPARE(named<ElemMux2Way>(design->mux2ways(), "SXVRBP")->channel(), channel);
        for (const char *name : {"SDCCD", "LDCCD", "RDCCD"})
            QCOMPARE(named<ElemDelay>(design->delays(), name)->delaySamples(), delay);
    };
    check();
    // ...and a system edit, connected or not, derives them again.
    rig.window->disconnectFromDevice();
    for (const char *name : {"SDCCD", "LDCCD", "RDCCD"})
        named<ElemDelay>(design->delays(), name)->setDelaySamples(LiveSlot, 999);
    rig.control<QDoubleSpinBox>("autoSenseTimeoutMinutes")->setValue(7.0);
    check();
}

void TestBindings::typingSubmitsWhenEditingFinishes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Sub crossover") << "subXovrSpinBox"
                                   << "125";
    QTest::newRow("L/R crossover") << "satXovrSpinBox"
                                   << "125";
    QTest::newRow("Sub level") << "subLevelDB"
                               << "-7";
    QTest::newRow("Right level") << "rightLevelDB"
                                 << "-3";
    QTest::newRow("Left delay") << "leftDelayMS"
                                << "9";
}

void TestBindings::typingSubmitsWhenEditingFinishes()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);

    WindowRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    auto *box = rig.window->findChild<QAbstractSpinBox *>(control);
    QVERIFY(box);
    box->setFocus();
    const QByteArray before = rig.window->design()->toXmlBytes();
    box->selectAll();
    QTest::keyClicks(box, typed);
    QCOMPARE(rig.window->design()->toXmlBytes(), before);
    QTest::keyClick(box, Qt::Key_Enter);
    QVERIFY(rig.window->design()->toXmlBytes() != before);
    QCOMPARE(box->property("value").toDouble(), typed.toDouble());
}

void TestBindings::delayUnitsChangeTheShownValuesOnly()
{
    std::unique_ptr<WindowRig> rig = loadedRig();
    QVERIFY(rig->connectAndPush());
    auto *units = rig->control<QComboBox>("cbDelayUnits");
    units->setCurrentIndex(2);
    const QByteArray before = rig->window->design()->toXmlBytes();
    rig->clearTraffic();

    units->setCurrentIndex(0);
    for (const char *name : {"lblSubDelay", "lblLeftDelay", "lblRightDelay"})
        QCOMPARE(rig->control<QLabel>(name)->text(), QStringLiteral("Delay (in)"));
    const QList<QPair<const char *, int>> delays{{"subDelayMS", 48}, {"leftDelayMS", 96}, {"rightDelayMS", 480}};
    for (const auto &d : delays) {
        auto *box = rig->control<QDoubleSpinBox>(d.first);
        QVERIFY2(std::fabs(box->value() - DelayDelegate::samplesToUnits(d.second, 0))
                     <= 0.5 * std::pow(10.0, -box->decimals()),
                 d.first);
    }
    // Showing another unit changes no sample count and sends nothing.
    QCOMPARE(rig->window->design()->toXmlBytes(), before);
    QVERIFY(rig->bridge->transcript().isEmpty());
    QCOMPARE(rig->window->design()->delayUnit(), ElemModel::Inches);

    // An entered value is converted from the shown unit.
    rig->control<QDoubleSpinBox>("subDelayMS")->setValue(20.0);
    QCOMPARE(named<ElemDelay>(rig->window->design()->delays(), "SUD")->delaySamples(),
             DelayDelegate::unitsToSamples(20.0, 0));
}

void TestBindings::boxEqTypeSelectsTheOtherOption()
{
    WindowRig rig(QStringLiteral("Tamsu KX20"), QStringLiteral("SIM00001"), true);
    MainWindow *w = rig.window.get();
    ElemModel *design = w->design();
    ElemOptiongroup *group = design->optiongroup();
    QCOMPARE(group->selection(), 0);
    auto *button = rig.control<QPushButton>("boxEqType");
    auto *table = rig.control<QTableView>("boxEqTable");

    for (int expected : {1, 0}) {
        button->click();
        QCOMPARE(group->selection(), expected);
        QCOMPARE(button->text(), expected ? QStringLiteral("Extended") : QStringLiteral("Normal"));
        QCOMPARE(button->isChecked(), expected != 0);
        ElemFilterBank *box = CurveBanks::filterBank(group->optionAt(expected), QStringLiteral("SBOXEQ"));
        QVERIFY(box);
        QCOMPARE(w->appModel()->elemAt(table->rootIndex()), static_cast<Elem *>(box));
        // In developer mode the Sub EQ curve includes the selected box EQ.
        QVERIFY(w->subCurveBanks().contains(box));
        QCOMPARE(w->plot()->sourceCurveCount(), 15);
    }
    QVERIFY(rig.messages.isEmpty());
}

void TestBindings::selectionWithoutOption()
{
    // A design file whose selection indexes no option: it loads, and
    // nothing reads an option that is not there.
    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    const QByteArray text = withTag(builtInFile("kx20"), "selection", QStringLiteral("5"));
    rig.clearTraffic();
    rig.window->applyConfiguration(text);
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    ElemModel *design = rig.window->design();
    QCOMPARE(design->optiongroup()->selection(), 5);
    QVERIFY(!design->optiongroup()->selectedOption());
    QCOMPARE(rig.control<QPushButton>("boxEqType")->text(), QStringLiteral("Extended"));
    QVERIFY(!rig.control<QTableView>("boxEqTable")->model());
    QVERIFY(rig.window->isConnected());
    DspEncoding::applySystemSettings(design);
    QCOMPARE(rig.writes(), asWrites(DspEncoding::designFrames(*design)));
}

// --- curves ---------------------------------------------------------------------------------

void TestBindings::curveImports_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("kind");  // 0 none, 1 target, 2 measured
    QTest::addColumn<int>("curve"); // PlotCurves::Channel

    QTest::newRow("target, Subwoofer") << "Target"
                                       << "Subwoofer" << 1 << int(PlotCurves::Sub);
    QTest::newRow("target, Right") << "Target"
                                   << "Right" << 1 << int(PlotCurves::Right);
    QTest::newRow("target, Full Range") << "Target"
                                        << "Full Range" << 1 << int(PlotCurves::FullRange);
    QTest::newRow("sweep, Left") << "Sweep"
                                 << "Left" << 2 << int(PlotCurves::Left);
    QTest::newRow("sweep, Full") << "Sweep"
                                 << "Full" << 2 << int(PlotCurves::FullRange);
    QTest::newRow("sweep, full in lower case") << "Sweep"
                                               << "full" << 0 << -1;
    QTest::newRow("unknown type") << "Noise"
                                  << "Subwoofer" << 0 << -1;
    QTest::newRow("type in lower case") << "target"
                                        << "Left" << 0 << -1;
}

void TestBindings::curveImports()
{
    QFETCH(QString, type);
    QFETCH(QString, channel);
    QFETCH(int, kind);
    QFETCH(int, curve);

    WindowRig rig;
    PlotCurves *curves = rig.window->curves();
    // A straight +6 dB line across the import grid.
    const double freq[] = {10.0, 1000.0, 20000.0};
    const double level[] = {6.0, 6.0, 6.0};
    // The dialog is made by the first "Import Curve..."; a second use reuses it.
    auto *action = rig.window->findChild<QAction *>(QStringLiteral("importCurveAction"));
    QVERIFY(action);
    QVERIFY(!rig.window->findChild<ImportCurveDialog *>());
    for (int use = 0; use < 2; ++use) {
        QTimer::singleShot(0, rig.window.get(), [] {
            if (auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                open->reject();
        });
        action->trigger();
    }
    const QList<ImportCurveDialog *> dialogs = rig.window->findChildren<ImportCurveDialog *>();
    QCOMPARE(dialogs.size(), 1);
    ImportCurveDialog *dialog = dialogs.first();
    QCOMPARE(dialog->objectName(), QStringLiteral("importDialog"));
    QVERIFY(!dialog->isVisible());
    emit dialog->curveImported(type, channel, freq, level, 3, QColor(Qt::green));

    const QList<QCheckBox *> targetBoxes{
        rig.control<QCheckBox>("subTgtCurveEnable"), rig.control<QCheckBox>("leftTgtCurveEnable"),
        rig.control<QCheckBox>("rightTgtCurveEnable"), rig.control<QCheckBox>("fullRangeTgtCurveEnable")};
    const QList<QCheckBox *> sweepBoxes{
        rig.control<QCheckBox>("subSweepCurveEnable"), rig.control<QCheckBox>("leftSweepCurveEnable"),
        rig.control<QCheckBox>("rightSweepCurveEnable"), rig.control<QCheckBox>("fullRangeSweepCurveEnable")};
    for (int ch = 0; ch < PlotCurves::ChannelCount; ++ch) {
        TargetPlotDataSource *target = curves->targetCurve(PlotCurves::Channel(ch));
        SweepPlotDataSource *sweep = curves->sweepCurve(PlotCurves::Channel(ch));
        const bool targetLoaded = kind == 1 && ch == curve;
        const bool sweepLoaded = kind == 2 && ch == curve;
        QCOMPARE(target->isEnabled(), targetLoaded);
        QCOMPARE(targetBoxes[ch]->isChecked(), targetLoaded);
        QCOMPARE(sweep->isEnabled(), sweepLoaded);
        QCOMPARE(sweepBoxes[ch]->isChecked(), sweepLoaded);
        // Imported curves keep their swatch colours.
        QCOMPARE(target->color(),
                 rig.window->swatch(CurveSwatchTable::Curve(CurveSwatchTable::TargetSub + ch))->color());
        const double expectedLevel = targetLoaded || sweepLoaded ? 6.0 : 0.0;
        QCOMPARE(target->levels()[0], targetLoaded ? 6.0 : 0.0);
        QVERIFY(std::fabs(sweep->measuredLevels()[0] - (sweepLoaded ? expectedLevel : 0.0)) < 1e-9);
    }
    if (kind == 2) {
        // No target was imported: the difference curve has nothing to compare.
        DiffPlotDataSource *diff = curves->diffCurve(PlotCurves::Channel(curve));
        diff->levels();
        QCOMPARE(diff->count(), 0);
    }
    // The plot scaled itself and the range boxes show its limits.
    PlotWidget *plot = rig.window->plot();
    QCOMPARE(rig.control<QSpinBox>("plotLevelMax")->value(), int(plot->levelMax()));
    QCOMPARE(rig.control<QSpinBox>("plotFMin")->value(), int(plot->fMin()));
    QCOMPARE(plot->sourceCurveCount(), 15);
}

void TestBindings::limiterDialogs()
{
    WindowRig rig(QStringLiteral("Tamsu KX20"), QStringLiteral("SIM00001"), true);
    auto *setup = rig.control<QPushButton>("subLimiter");
    setup->click();
    setup->click();
    const QList<LimiterDialog *> dialogs = rig.window->findChildren<LimiterDialog *>();
    QCOMPARE(dialogs.size(), 2);
    QList<QVector<double>> before;
    for (LimiterDialog *d : dialogs) {
        QVERIFY(d->isModal());
        QVERIFY(d->isVisible());
        QVERIFY(d->freqPlot()->bankCurveCount() > 0);
        before << QVector<double>(d->freqPlot()->bankLevels(0), d->freqPlot()->bankLevels(0) + PLOT_POINTS);
    }

    // A change of the limiter's split filter redraws both dialogs.
    ElemOption *option = rig.window->design()->optiongroup()->selectedOption();
    ElemFilterBank *split = CurveBanks::filterBank(option, QStringLiteral("SLIMLPF"));
    QVERIFY(split && split->filterCount() > 0);
    AppModel *model = rig.window->appModel();
    const QModelIndex freq = model->index(0, AppModel::FreqColumn, model->indexOfElem(split));
    QVERIFY(model->setData(freq, split->filterAt(0)->freq() * 2));
    for (int i = 0; i < dialogs.size(); ++i) {
        const QVector<double> after(dialogs[i]->freqPlot()->bankLevels(0),
                                    dialogs[i]->freqPlot()->bankLevels(0) + PLOT_POINTS);
        QVERIFY(after != before[i]);
    }
}

QTEST_MAIN(TestBindings)
// An edit recomputes only the curves that follow the edited bank; what the
// plot then shows must be exactly what a refresh of every curve shows, with
// every curve imported and shown (the full-range measured curve follows all
// three outputs).
void TestBindings::editRefreshesEveryCurveItMoves_data()
{
    QTest::addColumn<QString>("bank"); // a filter bank, or a crossover
    QTest::newRow("Sub EQ stage") << QStringLiteral("SUEQ");
    QTest::newRow("Left EQ stage") << QStringLiteral("LUEQ");
    QTest::newRow("Right EQ stage") << QStringLiteral("RUEQ");
    QTest::newRow("Sub crossover") << QStringLiteral("SXVR");
    QTest::newRow("side crossover") << QStringLiteral("LXVR");
}

void TestBindings::editRefreshesEveryCurveItMoves()
{
    QFETCH(QString, bank);
    WindowRig rig;
    MainWindow *w = rig.window.get();
    const double freq[] = {20.0, 60.0, 200.0, 2000.0, 20000.0};
    const double level[] = {1.0, 3.0, -2.0, 0.5, 4.0};
    for (const char *channel : {"Subwoofer", "Left", "Right", "Full Range"}) {
        w->curveImported(QStringLiteral("Target"), QLatin1String(channel), freq, level, 5, Qt::red);
        w->curveImported(QStringLiteral("Sweep"), QLatin1String(channel), freq, level, 5, Qt::red);
    }
    openCurvePages(w);
    for (QCheckBox *box : w->findChildren<QCheckBox *>()) {
        if (box->objectName().endsWith(QLatin1String("CurveEnable")) && !box->isChecked())
            box->click();
    }
    AppModel *model = w->appModel();
    ElemModel *design = w->design();
    QModelIndex index;
    if (ElemFilterBank *eq = CurveBanks::filterBank(design, bank))
        index = model->indexOfElem(eq->filterAt(1), AppModel::LevelColumn);
    else if (ElemCrossover *xover = CurveBanks::crossover(design, bank))
        index = model->indexOfElem(xover, AppModel::FreqColumn);
    QVERIFY(index.isValid());
    QVERIFY(model->setData(index, model->data(index, Qt::EditRole).toDouble() + 7.0));

    PlotWidget *plot = w->plot();
    auto snapshot = [plot] {
        QVector<QVector<double>> all;
        for (int i = 0; i < plot->sourceCurveCount(); ++i) {
            const QwtSeriesData<QPointF> *data = plot->sourceCurve(i)->data();
            QVector<double> ys;
            for (size_t k = 0; k < data->size(); ++k)
                ys << data->sample(k).y();
            all << ys;
        }
        return all;
    };
    const QVector<QVector<double>> afterEdit = snapshot();
    plot->updateAllCurves();
    QCOMPARE(afterEdit, snapshot());
}

#include "tst_bindings.moc"
