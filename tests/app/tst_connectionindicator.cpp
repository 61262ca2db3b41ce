#include "ConnectionIndicator.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

// The indicator's four looks and the two action states, on a free-standing
// button and actions.
class TestConnectionIndicator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void looks_data();
    void looks();
    void actionStates();
    void clearTextTouchesNothingElse();
    void connectedDetail_data();
    void connectedDetail();

private:
    QPushButton *m_button = nullptr;
    QAction *m_connect = nullptr;
    QList<QAction *> m_device;
    ConnectionIndicator *m_indicator = nullptr;
};

void TestConnectionIndicator::init()
{
    m_button = new QPushButton;
    m_connect = new QAction(QStringLiteral("connect"), m_button);
    m_device.clear();
    for (const char *name : {"disconnect", "firmware", "save", "load"})
        m_device << new QAction(QLatin1String(name), m_button);
    m_indicator = new ConnectionIndicator(m_button, m_connect, m_device);
}

void TestConnectionIndicator::cleanup()
{
    delete m_indicator;
    delete m_button;
}

void TestConnectionIndicator::looks_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("text");

    // The button starts with tooltip "old tip" and text "KX30": only the
    // identified look sets a text, and it keeps the tooltip.
    QTest::newRow("not connected") << int(ConnectionIndicator::Look::NotConnected)
                                   << "QPushButton {background-color:#b83723;}"
                                   << "Not Connected."
                                   << "KX30";
    QTest::newRow("identified") << int(ConnectionIndicator::Look::Identified)
                                << "QPushButton {background-color:#b83723; color: #b83723;}"
                                << "old tip"
                                << "Tolmar7";
    QTest::newRow("connected") << int(ConnectionIndicator::Look::Connected)
                               << "QPushButton {background-color:green; color: white;}"
                               << "Connected!"
                               << "KX30";
}

void TestConnectionIndicator::looks()
{
    QFETCH(int, look);
    QFETCH(QString, style);
    QFETCH(QString, tip);
    QFETCH(QString, text);

    m_button->setToolTip(QStringLiteral("old tip"));
    m_button->setText(QStringLiteral("KX30"));
    m_indicator->setLook(ConnectionIndicator::Look(look), QStringLiteral("Tolmar7"));
    QCOMPARE(m_button->styleSheet(), style);
    QCOMPARE(m_button->toolTip(), tip);
    QCOMPARE(m_button->text(), text);
}

void TestConnectionIndicator::actionStates()
{
    for (bool connected : {true, false, true}) {
        m_indicator->setActionsConnected(connected);
        QCOMPARE(m_connect->isEnabled(), !connected);
        for (QAction *action : qAsConst(m_device))
            QVERIFY2(action->isEnabled() == connected, qPrintable(action->text()));
    }
}

void TestConnectionIndicator::clearTextTouchesNothingElse()
{
    m_indicator->setLook(ConnectionIndicator::Look::Connected);
    m_indicator->setActionsConnected(true);
    m_button->setText(QStringLiteral("KX20"));
    m_indicator->clearText();
    QVERIFY(m_button->text().isEmpty());
    QCOMPARE(m_button->styleSheet(), QString::fromLatin1(ConnectionIndicator::ConnectedStyle));
    QCOMPARE(m_button->toolTip(), QStringLiteral("Connected!"));
    QVERIFY(!m_connect->isEnabled());
}

// The serial and the stored design's line join the tooltip of the connected
// look only; any other look keeps its own tooltip.
void TestConnectionIndicator::connectedDetail_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<QString>("tip");
    QTest::newRow("connected, stored") << int(ConnectionIndicator::Look::Connected) << true
                                       << "Connected!\nSerial number: SN-9\nStored design equals the live design.";
    QTest::newRow("connected, edited") << int(ConnectionIndicator::Look::Connected) << false
                                       << "Connected!\nSerial number: SN-9\nLive design not stored.";
    QTest::newRow("identified") << int(ConnectionIndicator::Look::Identified) << true << "old tip";
    QTest::newRow("not connected") << int(ConnectionIndicator::Look::NotConnected) << true << "Not Connected.";
}

void TestConnectionIndicator::connectedDetail()
{
    QFETCH(int, look);
    QFETCH(bool, equal);
    QFETCH(QString, tip);
    m_button->setToolTip(QStringLiteral("old tip"));
    m_indicator->setLook(ConnectionIndicator::Look(look), QStringLiteral("KX20"));
    m_indicator->showConnectedDetail(QStringLiteral("SN-9"), equal);
    QCOMPARE(m_button->toolTip(), tip);
}

QTEST_MAIN(TestConnectionIndicator)
#include "tst_connectionindicator.moc"
