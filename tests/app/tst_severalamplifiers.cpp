// Several amplifiers on one computer, as the window meets them: the chooser
// before connecting (its rows, the choice remembered from one connect to the
// next), the connection going to the unit chosen and to no other, its
// serial in the indicator's tooltip, and a unit unplugged ending only its
// own connection.
#include "WindowRig.h"

#include "AmplifierChooser.h"
#include "ConnectionIndicator.h"
#include "Messages.h"

#include <QAction>
#include <QListWidget>
#include <QSettings>
#include <QStandardPaths>

class TestSeveralAmplifiers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void chooserRows_data();
    void chooserRows();
    void connectsToTheUnitChosen_data();
    void connectsToTheUnitChosen();
    void choiceIsRemembered();
    void oneUnitConnectsWithoutAsking();
    void unplugEndsOnlyItsOwnConnection();
};

void TestSeveralAmplifiers::initTestCase()
{
    // The remembered choice goes to the test's own settings, not the user's.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSeveralAmplifiers::init()
{
    AmplifierChooser::remember(QString());
}

void TestSeveralAmplifiers::chooserRows_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<int>("row");
    QTest::newRow("none remembered: the first") << QString() << 0;
    QTest::newRow("the one remembered") << "SN-R" << 1;
    QTest::newRow("remembered, not attached: the first") << "SN-GONE" << 0;
}

// A row per amplifier: product string and serial number, and model and
// firmware once known; the remembered one selected.
void TestSeveralAmplifiers::chooserRows()
{
    QFETCH(QString, preferred);
    QFETCH(int, row);
    const QList<DesignSession::AmplifierChoice> choices = {
        {QStringLiteral("KX20 Left"), QStringLiteral("SN-L"), QStringLiteral("KX20"), QStringLiteral("C")},
        {QStringLiteral("KX30 Right"), QStringLiteral("SN-R"), QString(), QString()},
    };
    AmplifierChooser chooser(choices, preferred);
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Choose Amplifier"));
    auto *list = chooser.findChild<QListWidget *>(QStringLiteral("amplifierList"));
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("KX20 Left, serial number SN-L (KX20, firmware version 'C')"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("KX30 Right, serial number SN-R"));
    QCOMPARE(list->currentRow(), row);
    QCOMPARE(chooser.chosenSerial(), choices.at(row).serialString);
    list->setCurrentRow(1 - row);
    QCOMPARE(chooser.chosenSerial(), choices.at(1 - row).serialString);
}

void TestSeveralAmplifiers::connectsToTheUnitChosen_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("unit"); // -1: none
    QTest::newRow("the first") << "SIM00001" << 0;
    QTest::newRow("the second") << "SN-R" << 1;
    QTest::newRow("none: nothing happens") << QString() << -1;
}

// With two amplifiers attached, "Connect To Amplifier" asks first, then
// connects to the unit chosen, which alone sees a transfer.
void TestSeveralAmplifiers::connectsToTheUnitChosen()
{
    QFETCH(QString, chosen);
    QFETCH(int, unit);
    WindowRig rig;
    const std::shared_ptr<SimBridge> other = rig.attachAnother(QStringLiteral("Tamsu KX30 Right"),
                                                               QStringLiteral("SN-R"));
    rig.nextSerial = chosen;

    const bool dialog = rig.connect();
    QCOMPARE(rig.choicesOffered.size(), 1);
    const QList<DesignSession::AmplifierChoice> offered = rig.choicesOffered.first();
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(0).productString, QStringLiteral("Tamsu KX20 Subwoofer"));
    QCOMPARE(offered.at(0).serialString, QStringLiteral("SIM00001"));
    QCOMPARE(offered.at(1).productString, QStringLiteral("Tamsu KX30 Right"));
    QCOMPARE(offered.at(1).serialString, QStringLiteral("SN-R"));
    QVERIFY(offered.at(1).model.isEmpty());
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(dialog, unit >= 0);
    QCOMPARE(rig.bridge->transcript().isEmpty(), unit != 0);
    QCOMPARE(other->transcript().isEmpty(), unit != 1);
    if (unit < 0) {
        QVERIFY(!rig.window->isConnected());
        QCOMPARE(rig.window->statusButton()->toolTip(), QStringLiteral("Not Connected."));
        return;
    }
    QCOMPARE(rig.window->statusButton()->text(), unit == 0 ? QStringLiteral("KX20") : QStringLiteral("KX30"));
    rig.dialog()->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QVERIFY(rig.window->isConnected());
    QCOMPARE(rig.window->statusButton()->toolTip(),
             QStringLiteral("Connected!\nSerial number: %1\nStored design equals the live design.").arg(chosen));
    // Only the unit chosen holds the design.
    QCOMPARE(rig.bridge->amplifier().eeprom(0xA000, 4) == QByteArray(4, char(0xFF)), unit != 0);
    QCOMPARE(other->amplifier().eeprom(0xA000, 4) == QByteArray(4, char(0xFF)), unit != 1);
}

// The next connect offers the unit chosen last, now with its model and
// firmware; the choice is kept where the next run finds it.
void TestSeveralAmplifiers::choiceIsRemembered()
{
    WindowRig rig;
    rig.attachAnother(QStringLiteral("Tamsu KX30 Right"), QStringLiteral("SN-R"));
    rig.nextSerial = QStringLiteral("SN-R");
    QVERIFY(rig.connectAndPush());
    rig.control<QAction>("disconnectAction")->trigger();
    QVERIFY(!rig.window->isConnected());

    rig.nextSerial.clear();
    QVERIFY(!rig.connect());
    QCOMPARE(rig.rememberedSerials, (QStringList{QString(), QStringLiteral("SN-R")}));
    const DesignSession::AmplifierChoice known = rig.choicesOffered.last().at(1);
    QCOMPARE(known.model, QStringLiteral("KX30"));
    QCOMPARE(known.firmwareVersion, QStringLiteral("C"));
    QVERIFY(rig.choicesOffered.last().at(0).model.isEmpty());
    QCOMPARE(AmplifierChooser::rememberedSerial(), QStringLiteral("SN-R"));
}

// One amplifier: no chooser, connected as ever.
void TestSeveralAmplifiers::oneUnitConnectsWithoutAsking()
{
    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    QVERIFY(rig.choicesOffered.isEmpty());
    QCOMPARE(rig.window->statusButton()->toolTip(),
             QStringLiteral("Connected!\nSerial number: SIM00001\nStored design equals the live design."));
}

// The other unit unplugged: the connection stays. Its own unit unplugged:
// the connection ends as a pulled cable ends it.
void TestSeveralAmplifiers::unplugEndsOnlyItsOwnConnection()
{
    WindowRig rig;
    const std::shared_ptr<SimBridge> other = rig.attachAnother(QStringLiteral("Tamsu KX30 Right"),
                                                               QStringLiteral("SN-R"));
    rig.nextSerial = QStringLiteral("SN-R");
    QVERIFY(rig.connectAndPush());
    rig.clearTraffic();

    rig.bridge->unplug();
    rig.window->superviseConnection();
    QVERIFY(rig.messages.isEmpty());
    QVERIFY(rig.window->isConnected());
    QCOMPARE(rig.window->statusButton()->styleSheet(), QLatin1String(ConnectionIndicator::ConnectedStyle));

    other->unplug();
    rig.window->superviseConnection();
    QCOMPARE(rig.texts(), QStringList{QLatin1String(Messages::SupervisionBridgeGone)});
    QVERIFY(!rig.window->isConnected());
    QCOMPARE(rig.window->statusButton()->toolTip(), QStringLiteral("Not Connected."));
}

QTEST_MAIN(TestSeveralAmplifiers)
#include "tst_severalamplifiers.moc"
