#include "AboutText.h"
#include "AppModel.h"
#include "AppStyle.h"
#include "ColorSwatch.h"
#include "CurveBanks.h"
#include "CurvePages.h"
#include "CurvePanels.h"
#include "DaisyChainWidget.h"
#include "DeveloperMode.h"
#include "EQTableDelegate.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemMux2Way.h"
#include "ElemOption.h"
#include "MainWindow.h"
#include "MuxWidget.h"
#include "PlotWidget.h"
#include "TamsuVersion.h"
#include "UiResources.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QImageReader>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QWidgetAction>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

#include <memory>

// The real main window under the offscreen platform: start-up state, actions,
// menus, toolbar, indicator, the form's controls, swatches and the built-in
// design in the tables; and the bare form as Designer describes it, before the
// window's start-up load overwrites the plot ranges.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void tabsByFirstArgument_data();
    void tabsByFirstArgument();
    void windowAtStart();
    void windowCannotGrow();

    void actions_data();
    void actions();
    void menusInOrder();
    void toolBarInOrder();
    void indicatorAtStart();
    void connectionStatePresentation();
    void disconnectWhileNotConnected();
    void firmwareVersionBeforeAnyConnection();

    void formRanges_data();
    void formRanges();
    void comboItems_data();
    void comboItems();
    void formButtons_data();
    void formButtons();
    void tablesHeaders();
    void tabsAndToolBoxPages();
    void curveVisibilityBoxes();
    void curvePanelsFitWithoutScrolling();
    void curvePagesBuiltWhenFirstShown();
    void muteButtonsLightWhenChecked();
    void builtInImages_data();
    void builtInImages();

    void swatches_data();
    void swatches();
    void componentsPlaced();
    void eqTablesShowBuiltInDesign();
    void plotRangesFollowThePlot();
    void polarityCaptions();
    void delayUnitCaptions_data();
    void delayUnitCaptions();
    void newDesignReplacesTheDesign();
    void typedNumbersBeyondRangeBecomeTheLimit_data();
    void typedNumbersBeyondRangeBecomeTheLimit();
    void tabFollowsTheLayout();
    void userAdjustableCaptionFits();
    void aboutNamesVersions();

private:
    template <typename T>
    T *child(QObject *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }
    static QStringList actionTexts(const QList<QAction *> &actions);

    std::unique_ptr<MainWindow> m_window;    // started without "-DEVMODE", shown
    std::unique_ptr<QMainWindow> m_bareForm; // the form alone
};

void TestMainWindow::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QStandardPaths::setTestModeEnabled(true);
    AppStyle::apply(*qApp);
    m_window = std::make_unique<MainWindow>(false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    openCurvePages(m_window.get());

    initUiResources();
    m_bareForm = std::make_unique<QMainWindow>();
    static Ui::MainWindow form;
    form.setupUi(m_bareForm.get());
    static CurvePanels panels;
    QVERIFY(panels.setupInto(form.toolBox));
}

void TestMainWindow::cleanupTestCase()
{
    m_window.reset();
    m_bareForm.reset();
}

QStringList TestMainWindow::actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : QString(action->text()).remove(QLatin1Char('&')));
    return texts;
}

// --- start-up -------------------------------------------------------------------

void TestMainWindow::tabsByFirstArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("tabs");

    const QStringList four{"SYSTEM", "SUBWOOFER", "LEFT", "RIGHT"};
    const QStringList five = four + QStringList{"BOX EQ"};
    QTest::newRow("no argument") << QStringList{} << four;
    QTest::newRow("-DEVMODE first") << QStringList{"-DEVMODE"} << five;
    QTest::newRow("-DEVMODE first, more after") << QStringList{"-DEVMODE", "x"} << five;
    QTest::newRow("lower case") << QStringList{"-devmode"} << four;
    QTest::newRow("second argument") << QStringList{"x", "-DEVMODE"} << four;
    QTest::newRow("with trailing blank") << QStringList{"-DEVMODE "} << four;
    QTest::newRow("without dash") << QStringList{"DEVMODE"} << four;
}

void TestMainWindow::tabsByFirstArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, tabs);

    std::vector<QByteArray> storage{QByteArray("tamsu-quelmor")};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLatin1());
    std::vector<const char *> argv;
    for (const QByteArray &bytes : storage)
        argv.push_back(bytes.constData());
    argv.push_back(nullptr);

    MainWindow window(DeveloperMode::fromArguments(int(storage.size()), argv.data()));
    auto *tabWidget = child<QTabWidget>(&window, "tabWidget");
    QVERIFY(tabWidget);
    QStringList titles;
    for (int i = 0; i < tabWidget->count(); ++i)
        titles << tabWidget->tabText(i);
    QCOMPARE(titles, tabs);
    QCOMPARE(tabWidget->currentIndex(), 0);
    // The removed page's table stays available to the window.
    QVERIFY(child<QTableView>(&window, "boxEqTable"));
}

void TestMainWindow::windowAtStart()
{
    MainWindow &w = *m_window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Tamsu Quelmor " TAMSU_VERSION));
    QCOMPARE(w.metaObject()->className(), "MainWindow");
    QVERIFY(!w.developerMode());
    QVERIFY(!w.isConnected());
    QCOMPARE(w.firmwareVersion(), QChar('?'));
    QCOMPARE(w.curveRetention(), int(MainWindow::KeepTargetCurves));

    auto *statusBar = child<QStatusBar>(&w, "statusBar");
    QVERIFY(statusBar);
    QVERIFY(statusBar->isHidden());

    // The built-in "Unassigned" design is loaded and shown.
    QVERIFY(w.design());
    QCOMPARE(w.design()->system()->model(), QStringLiteral("Unassigned"));
    QCOMPARE(w.appModel()->root(), w.design());
    QVERIFY(w.messageBox());
    QVERIFY(!w.messageBox()->parent());
    QVERIFY(!w.messageBox()->isVisible());
}

void TestMainWindow::windowCannotGrow()
{
    QCOMPARE(m_window->size(), QSize(1033, 737));
    QCOMPARE(m_window->maximumSize(), QSize(1033, 737));
    m_window->resize(1400, 900);
    QCOMPARE(m_window->size(), QSize(1033, 737));

    auto *frame = child<QFrame>(m_window.get(), "frameInScrollArea");
    QVERIFY(frame);
    QCOMPARE(frame->size(), QSize(1009, 660));
    // Pictures of the plot made without the window (tamsu-cli plot) take the
    // size the window gives it.
    QCOMPARE(m_window->plot()->size(), PlotWidget::WindowSize);
    // The form fits: the scroll area needs no scroll bar at the window's size.
    auto *scrollArea = child<QScrollArea>(m_window.get(), "scrollArea");
    QVERIFY(scrollArea);
    QVERIFY(scrollArea->widgetResizable());
    QCOMPARE(scrollArea->frameShape(), QFrame::NoFrame);
    QVERIFY(!scrollArea->verticalScrollBar()->isVisible());
    QVERIFY(!scrollArea->horizontalScrollBar()->isVisible());
}

void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("shortcut");

    QTest::newRow("new design") << "Create New Design"
                                << "Create New Design" << true << "img-nor-newdesign.png"
                                << "Ctrl+N";
    QTest::newRow("exit") << "Exit"
                          << "Exit Program" << true << ""
                          << "Ctrl+Q";
    QTest::newRow("connect") << "Connect To Amplifier"
                             << "Connect To Amplifier" << true << "img-nor-connect.png"
                             << "";
    QTest::newRow("disconnect") << "Disconnect Amplifier"
                                << "End communications link with amplifier" << false << "img-nor-disconnect.png"
                                << "";
    QTest::newRow("save to disk") << "Save To Disk"
                                  << "Save Settings To Disk" << true << "img-nor-savetodisk.png"
                                  << "Ctrl+S";
    QTest::newRow("load from disk") << "Load From Disk"
                                    << "Load Settings From Disk" << true << "img-nor-readfromdisk.png"
                                    << "Ctrl+O";
    QTest::newRow("save to amplifier") << "Save To Amplifier"
                                       << "Save Settings To Amplifier" << false << "img-nor-savetodevice.png"
                                       << "";
    QTest::newRow("load from amplifier") << "Load From Amplifier"
                                         << "Load Settings from Amplifier" << false << "img-nor-readfromdevice.png"
                                         << "";
    QTest::newRow("factory settings") << "Reload Factory Settings"
                                      << "Reload Factory Settings" << true << "img-nor-revertfactory.png"
                                      << "";
    QTest::newRow("revert") << "Revert To Last Saved"
                            << "Revert to Last Saved Settings" << true << "img-nor-revertsaved.png"
                            << "";
    QTest::newRow("import curve") << "Import Curve..."
                                  << "Import Curve For EQ/Analysis" << true << "img-nor-importcurve.png"
                                  << "Ctrl+I";
    QTest::newRow("import filters") << "Import Filters..."
                                    << "Import Filter Settings Into An EQ Bank" << true << ""
                                    << "";
    QTest::newRow("export filters") << "Export Filters..."
                                    << "Export An EQ Bank As Filter Settings" << true << ""
                                    << "";
    QTest::newRow("firmware") << "Show Firmware Version"
                              << "Show Firmware Version in Connected Device" << false << ""
                              << "";
    QTest::newRow("about the program") << "About Tamsu Quelmor"
                                       << "Show The Program's Version And The Libraries It Was Built With" << true << ""
                                       << "";
    QTest::newRow("about") << "About Qt"
                           << "Show Info About Development Platform" << true << ""
                           << "";
}

void TestMainWindow::actions()
{
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(bool, enabled);
    QFETCH(QString, icon);
    QFETCH(QString, shortcut);

    QList<QAction *> found;
    for (QAction *action : m_window->findChildren<QAction *>())
        if (action->text() == text)
            found << action;
    QCOMPARE(found.size(), 1);
    QAction *action = found.first();
    QCOMPARE(action->parent(), m_window.get());
    QCOMPARE(action->statusTip(), tip);
    QCOMPARE(action->isEnabled(), enabled);
    // Menus show an action's shortcut next to its text.
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    if (!shortcut.isEmpty())
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
    if (icon.isEmpty()) {
        QVERIFY(action->icon().isNull());
    } else {
        // The action shows the built-in image of its resource path. The icon
        // engine premultiplies alpha on the way, which may round a channel of a
        // half-transparent pixel by one; anything more is another image.
        const QImage expected =
            QImage(QStringLiteral(":/qrc_resources/") + icon).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        const QImage shown = action->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                for (int shift : {0, 8, 16, 24})
                    worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
            }
        }
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
    }
}

void TestMainWindow::menusInOrder()
{
    auto *menuBar = child<QMenuBar>(m_window.get(), "menuBar");
    QVERIFY(menuBar);
    QCOMPARE(actionTexts(menuBar->actions()), (QStringList{"File", "Edit", "Connection", "Help"}));
    // Alt and the first letter open each menu.
    QStringList titles;
    for (QAction *menu : menuBar->actions())
        titles << menu->text();
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Connection", "&Help"}));

    const QList<QAction *> menus = menuBar->actions();
    QCOMPARE(actionTexts(menus.at(0)->menu()->actions()),
             (QStringList{"Create New Design", "|", "Load From Disk", "Load From Amplifier", "Recent Designs", "|",
                          "Save To Disk", "Save To Amplifier", "|", "Import Curve...", "Import Filters...",
                          "Export Filters...", "Auto EQ...", "|", "Reload Factory Settings", "Revert To Last Saved",
                          "Recover Unsaved Design", "|", "Exit"}));
    QCOMPARE(actionTexts(menus.at(1)->menu()->actions()), (QStringList{"Undo", "Redo"}));
    QCOMPARE(actionTexts(menus.at(2)->menu()->actions()),
             (QStringList{"Connect To Amplifier", "Disconnect Amplifier"}));
    QCOMPARE(actionTexts(menus.at(3)->menu()->actions()),
             (QStringList{"Show Firmware Version", "About Tamsu Quelmor", "About Qt"}));
}

void TestMainWindow::toolBarInOrder()
{
    auto *bar = child<QToolBar>(m_window.get(), "mainToolBar");
    QVERIFY(bar);
    QCOMPARE(m_window->toolBarArea(bar), Qt::TopToolBarArea);

    QList<QAction *> actions = bar->actions();
    QVERIFY(actions.size() >= 2);
    QAction *statusAction = actions.takeLast();
    QAction *spacerAction = actions.takeLast();
    QCOMPARE(
        actionTexts(actions),
        (QStringList{"Create New Design", "Load From Disk", "Save To Disk", "|", "Connect To Amplifier",
                     "Disconnect Amplifier", "Load From Amplifier", "Save To Amplifier", "|", "Reload Factory Settings",
                     "Revert To Last Saved", "|", "Import Curve...", "|", "Undo", "Redo"}));

    QWidget *spacer = bar->widgetForAction(spacerAction);
    QVERIFY(spacer);
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    QPushButton *status = m_window->statusButton();
    QCOMPARE(bar->widgetForAction(statusAction), status);
    QCOMPARE(status->objectName(), QStringLiteral("statusButton"));
    QVERIFY(statusAction->isVisible());
    QVERIFY(status->isVisible());
    // The spacer pushes the indicator to the right end of the bar.
    const int rightEdge = status->mapTo(bar, QPoint(status->width(), 0)).x();
    QVERIFY2(bar->width() - rightEdge < 16, qPrintable(QString::number(bar->width() - rightEdge)));
}

void TestMainWindow::indicatorAtStart()
{
    QPushButton *status = m_window->statusButton();
    QCOMPARE(status->styleSheet(), QStringLiteral("QPushButton {background-color:#b83723;}"));
    QCOMPARE(status->toolTip(), QStringLiteral("Not Connected."));
    QVERIFY(status->text().isEmpty());

    // The device actions are disabled in the menus and in the toolbar alike,
    // as both show the same action objects.
    auto *bar = child<QToolBar>(m_window.get(), "mainToolBar");
    for (QAction *action : bar->actions()) {
        // Undo and Redo wait for an edit.
        const bool deviceAction = action->text() == QLatin1String("Disconnect Amplifier")
            || action->text() == QLatin1String("Load From Amplifier")
            || action->text() == QLatin1String("Save To Amplifier") || action->text() == QLatin1String("Undo")
            || action->text() == QLatin1String("Redo");
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        QVERIFY2(action->isEnabled() != deviceAction, qPrintable(action->text()));
        if (QWidget *button = bar->widgetForAction(action))
            QCOMPARE(button->isEnabled(), action->isEnabled());
    }
}

void TestMainWindow::connectionStatePresentation()
{
    MainWindow window(false);
    QPushButton *status = window.statusButton();
    auto *connectAction = child<QAction>(&window, "connectAction");
    auto *firmwareAction = child<QAction>(&window, "firmwareAction");
    QVERIFY(connectAction && firmwareAction);

    window.showConnectionState(true);
    QCOMPARE(status->styleSheet(), QStringLiteral("QPushButton {background-color:green; color: white;}"));
    QCOMPARE(status->toolTip(), QStringLiteral("Connected!"));
    QVERIFY(!connectAction->isEnabled());
    QVERIFY(firmwareAction->isEnabled());

    // A connect that failed looks exactly as not connected: no model shown.
    window.showConnectionState(false);
    QCOMPARE(status->styleSheet(), QStringLiteral("QPushButton {background-color:#b83723;}"));
    QVERIFY(status->text().isEmpty());
    QCOMPARE(status->toolTip(), QStringLiteral("Not Connected."));
    QVERIFY(connectAction->isEnabled());
    QVERIFY(!firmwareAction->isEnabled());
    QVERIFY(!window.isConnected());
}

void TestMainWindow::disconnectWhileNotConnected()
{
    MainWindow window(false);
    QPushButton *status = window.statusButton();
    window.showConnectionState(true);
    status->setText(QStringLiteral("KX20"));
    const QString style = status->styleSheet();

    window.disconnectFromDevice();
    // No connection was open: the look stays, the text and the actions are reset.
    QCOMPARE(status->styleSheet(), style);
    QVERIFY(status->text().isEmpty());
    QVERIFY(child<QAction>(&window, "connectAction")->isEnabled());
    for (const char *name : {"disconnectAction", "firmwareAction", "saveToDeviceAction", "loadFromDeviceAction"})
        QVERIFY2(!child<QAction>(&window, name)->isEnabled(), name);

    window.showConnectionState(true);
    status->setText(QStringLiteral("KX30"));
    window.connectOperationCancelled();
    QVERIFY(status->text().isEmpty());
    QVERIFY(child<QAction>(&window, "connectAction")->isEnabled());
    QVERIFY(!child<QAction>(&window, "disconnectAction")->isEnabled());
}

void TestMainWindow::firmwareVersionBeforeAnyConnection()
{
    QString shown;
    QTimer::singleShot(0, this, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->done(0);
        }
    });
    m_window->showFirmwareVersion();
    QCOMPARE(shown, QStringLiteral("Firmware Version '?'           "));
    QVERIFY(!m_window->messageBox()->isVisible());
}

// --- the form as Designer describes it --------------------------------------------

void TestMainWindow::formRanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals"); // -1: whole numbers (QSpinBox)
    QTest::addColumn<QString>("toolTip");

    auto row = [](const char *name, const char *cls, double min, double max, double step, double value, int decimals,
                  const char *tip = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << min << max << step << value
                            << decimals << QString::fromLatin1(tip);
    };
    row("plotFMin", "QSpinBox", 10, 20000, 1, 20, -1);
    row("plotFMax", "QSpinBox", 10, 20000, 1, 20000, -1);
    row("plotLevelMax", "QSpinBox", -500, 500, 1, 20, -1);
    row("plotLevelMin", "QSpinBox", -500, 500, 1, -20, -1);
    row("autoSenseTimeoutMinutes", "QDoubleSpinBox", 0, 600, 1, 0, 2);
    for (const char *name : {"subDelayMS", "leftDelayMS", "rightDelayMS"})
        row(name, "QDoubleSpinBox", 0, 217, 1, 0, 2);
    for (const char *name :
         {"subTgtCurveOffset", "leftTgtCurveOffset", "rightTgtCurveOffset", "fullRangeTgtCurveOffset",
          "subSweepCurveOffset", "leftSweepCurveOffset", "rightSweepCurveOffset", "fullRangeSweepCurveOffset"})
        row(name, "QDoubleSpinBox", -500, 500, 0.5, 0, 1, "Curve Offset");
}

void TestMainWindow::formRanges()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, toolTip);

    auto *box = m_bareForm->findChild<QAbstractSpinBox *>(name);
    QVERIFY(box);
    QCOMPARE(QString::fromLatin1(box->metaObject()->className()), className);
    QCOMPARE(box->property("minimum").toDouble(), minimum);
    QCOMPARE(box->property("maximum").toDouble(), maximum);
    QCOMPARE(box->property("singleStep").toDouble(), step);
    QCOMPARE(box->property("value").toDouble(), value);
    if (decimals >= 0)
        QCOMPARE(box->property("decimals").toInt(), decimals);
    QCOMPARE(box->toolTip(), toolTip);

    // The window has the same control with the same range.
    auto *live = m_window->findChild<QAbstractSpinBox *>(name);
    QVERIFY(live);
    QCOMPARE(live->property("minimum").toDouble(), minimum);
    QCOMPARE(live->property("maximum").toDouble(), maximum);
}

void TestMainWindow::comboItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");

    const QStringList alignments{"Flat Response",           "1st Order Butterworth", "2nd Order Butterworth",
                                 "4th Order Butterworth",   "8th Order Butterworth", "4th Order Linkwitz-Riley",
                                 "8th Order Linkwitz-Riley"};
    QTest::newRow("subXovrAlignCombo") << "subXovrAlignCombo" << alignments;
    QTest::newRow("satXovrAlignCombo") << "satXovrAlignCombo" << alignments;
    // The leading blanks right-align the closed box's text.
    QTest::newRow("cbDelayUnits") << "cbDelayUnits"
                                  << QStringList{"         Inches", "     Centimeters", "     Milliseconds"};
}

void TestMainWindow::comboItems()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    for (QObject *root : {static_cast<QObject *>(m_bareForm.get()), static_cast<QObject *>(m_window.get())}) {
        auto *combo = root->findChild<QComboBox *>(name);
        QVERIFY(combo);
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        QCOMPARE(texts, items);
    }
    // The window's crossover combo boxes show the design's alignments by now.
    QCOMPARE(m_bareForm->findChild<QComboBox *>(name)->currentIndex(), 0);
}

void TestMainWindow::formButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checkable");

    auto row = [](const char *name, const char *cls, const char *text, bool checkable) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << QString::fromLatin1(text)
                            << checkable;
    };
    row("muteAllButton", "QPushButton", "Mute ALL", true);
    row("muteRightButton", "QPushButton", "Mute RIGHT", true);
    row("muteSubOutButton", "QPushButton", "Mute SUB OUT", true);
    row("muteSubButton", "QPushButton", "Mute SUB", true);
    row("muteLeftButton", "QPushButton", "Mute LEFT", true);
    row("boxEqType", "QPushButton", "Extended", true);
    row("subLimiter", "QPushButton", "Setup...", false);
    row("pushButton", "QPushButton", "", false);
    row("obeyVolumePotChkBox", "QCheckBox", "User Adjustable?", true);
    for (const char *name : {"subPolarity", "leftPolarity", "rightPolarity"})
        row(name, "QPushButton", "Inverted", true);
    row("label", "QLabel", "When in \"AUTO\" mode:", false);
    row("label_22", "QLabel", "Subwoofer and LF Output", false);
    row("label_23", "QLabel", "Left & Right Outputs", false);
    row("lblSubDelay", "QLabel", "Delay (ms)", false);
    row("lblLeftDelay", "QLabel", "Delay (ms)", false);
    row("lblRightDelay", "QLabel", "Delay (ms)", false);
}

void TestMainWindow::formButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(bool, checkable);

    auto *widget = m_bareForm->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->property("text").toString(), text);
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        QCOMPARE(button->isCheckable(), checkable);
        QVERIFY(!button->isChecked());
    }
    if (auto *push = qobject_cast<QPushButton *>(widget)) {
        QVERIFY(!push->isDefault());
        QVERIFY(!push->autoDefault());
        if (name.endsWith(QLatin1String("Polarity")))
            QVERIFY(!push->isFlat());
    }
    if (name == QLatin1String("pushButton"))
        QCOMPARE(widget->styleSheet(), QStringLiteral("border-image: url(:/qrc_resources/TamsuBadge.png);"));
}

void TestMainWindow::tablesHeaders()
{
    for (const char *name : {"subEqTable", "leftEqTable", "rightEqTable", "boxEqTable"}) {
        auto *table = m_bareForm->findChild<QTableView *>(QLatin1String(name));
        QVERIFY2(table, name);
        QVERIFY(table->horizontalHeader()->cascadingSectionResizes());
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        QVERIFY(!table->verticalHeader()->cascadingSectionResizes());
    }
}

void TestMainWindow::tabsAndToolBoxPages()
{
    auto *tabs = m_bareForm->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    const QStringList pages{"tabWidgetPage1", "tabWidgetPage2", "tab", "tabWidgetPage3", "tabWidgetPage4"};
    const QStringList titles{"SYSTEM", "SUBWOOFER", "LEFT", "RIGHT", "BOX EQ"};
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->currentIndex(), 0);
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pages.at(i));
        QCOMPARE(tabs->tabText(i), titles.at(i));
    }

    // Each group sits on its page with its title, each table in its group.
    struct Placed {
        const char *name, *page, *title;
    };
    const Placed groups[] = {{"groupBox_3", "tabWidgetPage1", "CROSSOVER"},
                             {"groupBox_7", "tabWidgetPage1", "STANDALONE / DAISY CHAIN OPERATION"},
                             {"groupBox_2", "tabWidgetPage1", "AUTO SENSE"},
                             {"groupBox_5", "tabWidgetPage1", "FIXED EQ"},
                             {"groupBox_6", "tabWidgetPage1", "DELAY UNITS"},
                             {"groupBox_9", "tabWidgetPage2", "Control"},
                             {"groupBox_8", "tabWidgetPage2", "EQ"},
                             {"groupBox_10", "tab", "EQ"},
                             {"groupBox_13", "tab", "Control"},
                             {"groupBox_11", "tabWidgetPage3", "EQ"},
                             {"groupBox_14", "tabWidgetPage3", "Control"},
                             {"groupBox_12", "tabWidgetPage4", "EQ"},
                             {"groupBox", "tabWidgetPage4", "Dual Band Limiter"}};
    for (const Placed &group : groups) {
        auto *page = m_bareForm->findChild<QWidget *>(QLatin1String(group.page));
        QVERIFY(page);
        auto *box = page->findChild<QGroupBox *>(QLatin1String(group.name));
        QVERIFY2(box, group.name);
        QCOMPARE(box->title(), QString::fromLatin1(group.title));
    }
    const Placed children[] = {{"subEqTable", "groupBox_8", ""},
                               {"leftEqTable", "groupBox_10", ""},
                               {"rightEqTable", "groupBox_11", ""},
                               {"boxEqTable", "groupBox_12", ""},
                               {"subLimiter", "groupBox", ""},
                               {"subLevelDB", "groupBox_9", ""},
                               {"obeyVolumePotChkBox", "groupBox_9", ""},
                               {"leftDelayMS", "groupBox_13", ""},
                               {"rightPolarity", "groupBox_14", ""},
                               {"cbDelayUnits", "groupBox_6", ""},
                               {"boxEqType", "groupBox_5", ""},
                               {"autoSenseTimeoutMinutes", "groupBox_2", ""},
                               {"satXovrSpinBox", "groupBox_3", ""}};
    for (const Placed &entry : children) {
        auto *group = m_bareForm->findChild<QWidget *>(QLatin1String(entry.page));
        QVERIFY2(group && group->findChild<QWidget *>(QLatin1String(entry.name)), entry.name);
    }
    for (const char *layout : {"daisyChainHorizLayout", "slimBPPlaceHolder", "plotLayout"})
        QVERIFY2(m_bareForm->findChild<QLayout *>(QLatin1String(layout)), layout);

    auto *toolBox = m_bareForm->findChild<QToolBox *>(QStringLiteral("toolBox"));
    QVERIFY(toolBox);
    const QStringList boxPages{"plotControlPage", "EQCurvesPage", "page_3", "page_4", "page_5"};
    const QStringList boxTitles{"Plot Control", "EQ Curves", "Target Response Curves", "Measured Response Curves",
                                "Difference Curves"};
    QCOMPARE(toolBox->count(), 5);
    for (int i = 0; i < toolBox->count(); ++i) {
        QCOMPARE(toolBox->widget(i)->objectName(), boxPages.at(i));
        QCOMPARE(toolBox->itemText(i), boxTitles.at(i));
    }
    for (const char *grid : {"eqGridLayout", "tgtGridLayout", "sweepGridLayout", "diffGridLayout"}) {
        auto *layout = m_bareForm->findChild<QGridLayout *>(QLatin1String(grid));
        QVERIFY2(layout, grid);
        QCOMPARE(layout->columnStretch(0), 2);
    }
}

void TestMainWindow::curveVisibilityBoxes()
{
    const QStringList checkedAtStart{"subEqCurveEnable"};
    const QStringList boxes{"subEqCurveEnable",        "leftEqCurveEnable",         "rightEqCurveEnable",
                            "subTgtCurveEnable",       "leftTgtCurveEnable",        "rightTgtCurveEnable",
                            "fullRangeTgtCurveEnable", "subSweepCurveEnable",       "leftSweepCurveEnable",
                            "rightSweepCurveEnable",   "fullRangeSweepCurveEnable", "subDiffCurveEnable",
                            "leftDiffCurveEnable",     "rightDiffCurveEnable",      "fullRangeDiffCurveEnable"};
    for (const QString &name : boxes) {
        auto *box = m_window->findChild<QCheckBox *>(name);
        QVERIFY2(box, qPrintable(name));
        QCOMPARE(box->isChecked(), checkedAtStart.contains(name));
        const QString style = box->styleSheet();
        QVERIFY(
            style.contains(QLatin1String("QCheckBox::indicator:checked { image: url(:/qrc_resources/EyeOpen.png); }")));
        QVERIFY(style.contains(
            QLatin1String("QCheckBox::indicator:unchecked { image: url(:/qrc_resources/EyeClosed.png); }")));
    }
}

// Each curve panel shows all its rows without its scroll bar (the plot
// control page above them is taller than its room and scrolls).
void TestMainWindow::curvePanelsFitWithoutScrolling()
{
    auto *toolBox = m_window->findChild<QToolBox *>(QStringLiteral("toolBox"));
    QVERIFY(toolBox);
    const int shown = toolBox->currentIndex();
    for (int i = 1; i < toolBox->count(); ++i) {
        toolBox->setCurrentIndex(i);
        QCoreApplication::processEvents();
        for (auto *area : toolBox->findChildren<QScrollArea *>()) {
            if (area->isVisible())
                QVERIFY2(!area->verticalScrollBar()->isVisible(), qPrintable(toolBox->itemText(i)));
        }
    }
    toolBox->setCurrentIndex(shown);
}

// A start builds only what it shows: the curve pages' rows come when one of
// them is first shown, and then show what the curves became meanwhile and
// drive them from there on.
void TestMainWindow::curvePagesBuiltWhenFirstShown()
{
    MainWindow window(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.findChild<QCheckBox *>(QStringLiteral("subTgtCurveEnable")));
    QVERIFY(!window.swatch(CurveSwatchTable::TargetSub));

    PlotCurves *curves = window.curves();
    curves->setEqVisible(PlotCurves::Left, true);
    curves->setTargetOffset(PlotCurves::Right, 3.5);
    curves->setColor(CurveSwatchTable::TargetSub, QColor(10, 20, 30));

    auto *toolBox = window.findChild<QToolBox *>(QStringLiteral("toolBox"));
    QVERIFY(toolBox);
    toolBox->setCurrentIndex(2);
    QCoreApplication::processEvents();
    auto *leftEq = window.findChild<QCheckBox *>(QStringLiteral("leftEqCurveEnable"));
    auto *rightOffset = window.findChild<QDoubleSpinBox *>(QStringLiteral("rightTgtCurveOffset"));
    auto *subTarget = window.findChild<QCheckBox *>(QStringLiteral("subTgtCurveEnable"));
    QVERIFY(leftEq && rightOffset && subTarget);
    QVERIFY(leftEq->isChecked());
    QCOMPARE(rightOffset->value(), 3.5);
    QVERIFY(subTarget->isVisible());
    QCOMPARE(window.swatch(CurveSwatchTable::TargetSub)->color(), QColor(10, 20, 30));

    // Built once: another page, and back, leaves the same rows.
    toolBox->setCurrentIndex(0);
    toolBox->setCurrentIndex(3);
    QCOMPARE(window.findChildren<QCheckBox *>(QStringLiteral("subTgtCurveEnable")).size(), 1);
    // The rows drive the curves.
    rightOffset->setValue(-2.0);
    QCOMPARE(curves->targetOffset(PlotCurves::Right), -2.0);
    subTarget->click();
    QCOMPARE(curves->targetVisible(PlotCurves::Sub), subTarget->isChecked());
}

// The mute buttons are drawn by the program's style: red when checked.
void TestMainWindow::muteButtonsLightWhenChecked()
{
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("muteRightButton"));
    QVERIFY(button);
    QVERIFY(!button->isChecked());
    auto middleLeft = [button] { return button->grab().toImage().pixelColor(4, button->height() / 2); };
    const QColor off = middleLeft();
    QSignalBlocker quiet(button);
    button->setChecked(true);
    const QColor on = middleLeft();
    button->setChecked(false);
    QVERIFY2(off.red() < off.blue() + 40, qPrintable(off.name()));
    QVERIFY2(on.red() > on.green() + 80 && on.red() > on.blue() + 80, qPrintable(on.name()));
    QCOMPARE(middleLeft(), off);
}

void TestMainWindow::builtInImages_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name :
         {"img-nor-newdesign.png", "img-nor-connect.png", "img-nor-disconnect.png", "img-nor-savetodisk.png",
          "img-nor-readfromdisk.png", "img-nor-savetodevice.png", "img-nor-readfromdevice.png",
          "img-nor-revertfactory.png", "img-nor-revertsaved.png", "img-nor-importcurve.png", "EyeOpen.png",
          "EyeClosed.png", "TamsuBadge.png", "TransparentSwatch.png"})
        QTest::newRow(name) << QStringLiteral(":/qrc_resources/") + QLatin1String(name);
}

void TestMainWindow::builtInImages()
{
    QFETCH(QString, path);
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QVERIFY(image.hasAlphaChannel());
}

// --- the assembled window -----------------------------------------------------------

void TestMainWindow::swatches_data()
{
    QTest::addColumn<int>("curve");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("color");

    using namespace CurveSwatchTable;
    auto row = [](const char *name, Curve curve, const char *grid, int r, int c, QColor color) {
        QTest::newRow(name) << int(curve) << QString::fromLatin1(grid) << r << c << color;
    };
    row("EQ Sub", EqSub, "eqGridLayout", 0, 2, QColor(255, 189, 55));
    row("EQ Left", EqLeft, "eqGridLayout", 1, 2, QColor(189, 255, 55));
    row("EQ Right", EqRight, "eqGridLayout", 2, 2, QColor(55, 195, 255));
    row("Target Sub", TargetSub, "tgtGridLayout", 0, 3, QColor(55, 55, 255));
    row("Target Left", TargetLeft, "tgtGridLayout", 1, 3, QColor(255, 112, 55));
    row("Target Right", TargetRight, "tgtGridLayout", 2, 3, QColor(55, 255, 255));
    row("Target Full Range", TargetFullRange, "tgtGridLayout", 3, 3, QColor(205, 55, 255));
    row("Measured Sub", MeasuredSub, "sweepGridLayout", 0, 3, QColor(255, 55, 212));
    row("Measured Left", MeasuredLeft, "sweepGridLayout", 1, 3, QColor(55, 255, 55));
    row("Measured Right", MeasuredRight, "sweepGridLayout", 2, 3, QColor(255, 255, 55));
    row("Measured Full Range", MeasuredFullRange, "sweepGridLayout", 3, 3, QColor(255, 157, 242));
    row("Difference Sub", DifferenceSub, "diffGridLayout", 0, 3, QColor(186, 186, 186));
    row("Difference Left", DifferenceLeft, "diffGridLayout", 1, 3, QColor(180, 100, 39));
    row("Difference Right", DifferenceRight, "diffGridLayout", 2, 3, QColor(255, 55, 55));
    row("Difference Full Range", DifferenceFullRange, "diffGridLayout", 3, 3, QColor(162, 55, 255));
}

void TestMainWindow::swatches()
{
    QFETCH(int, curve);
    QFETCH(QString, grid);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QColor, color);

    auto *layout = m_window->findChild<QGridLayout *>(grid);
    QVERIFY(layout);
    QLayoutItem *item = layout->itemAtPosition(row, column);
    QVERIFY(item && item->widget());
    auto *swatch = qobject_cast<ColorSwatch *>(item->widget());
    QVERIFY(swatch);
    QCOMPARE(swatch, m_window->swatch(CurveSwatchTable::Curve(curve)));
    QCOMPARE(swatch->color(), color);
    QCOMPARE(swatch->color().alpha(), 255);
}

void TestMainWindow::componentsPlaced()
{
    auto *daisy = m_window->findChild<DaisyChainWidget *>();
    QVERIFY(daisy);
    auto *daisyLayout = child<QLayout>(m_window.get(), "daisyChainHorizLayout");
    QVERIFY(daisyLayout && daisyLayout->indexOf(daisy) >= 0);
    QVERIFY(daisyLayout->itemAt(daisyLayout->indexOf(daisy))->alignment() & Qt::AlignVCenter);

    auto *bypass = m_window->findChild<MuxWidget *>();
    QVERIFY(bypass);
    QCOMPARE(bypass->text(), QStringLiteral("Enable"));
    // Bound to the limiter bypass selector of the design by the first load.
    const ElemGroup *muxes = m_window->design()->mux2ways();
    const auto *slimbp = static_cast<const ElemMux2Way *>(muxes->at(muxes->indexOfName(QStringLiteral("SLIMBP"))));
    QVERIFY(slimbp);
    QCOMPARE(bypass->channel(), slimbp->channel() == 1 ? 1 : 2);
    auto *placeHolder = child<QLayout>(m_window.get(), "slimBPPlaceHolder");
    QVERIFY(placeHolder && placeHolder->indexOf(bypass) >= 0);

    QVERIFY(m_window->appModel());
    QCOMPARE(static_cast<QObject *>(m_window->appModel())->parent(), m_window.get());

    // The plot is created by the first load and placed in the plot frame.
    auto *plotLayout = child<QLayout>(m_window.get(), "plotLayout");
    QVERIFY(m_window->plot());
    QVERIFY(plotLayout->indexOf(m_window->plot()) >= 0);
}

void TestMainWindow::eqTablesShowBuiltInDesign()
{
    AppModel *model = m_window->appModel();
    const ElemModel *design = m_window->design();
    ElemOption *selected = design->optiongroup()->selectedOption();
    QVERIFY(selected);
    const QList<QPair<const char *, ElemFilterBank *>> tables{
        {"subEqTable", CurveBanks::filterBank(design, QStringLiteral("SUEQ"))},
        {"leftEqTable", CurveBanks::filterBank(design, QStringLiteral("LUEQ"))},
        {"rightEqTable", CurveBanks::filterBank(design, QStringLiteral("RUEQ"))},
        // The box-EQ table shows the bank of the selected option.
        {"boxEqTable", CurveBanks::filterBank(selected, QStringLiteral("SBOXEQ"))}};
    for (const auto &entry : tables) {
        auto *table = child<QTableView>(m_window.get(), entry.first);
        QVERIFY(table);
        QVERIFY(entry.second);
        QCOMPARE(table->model(), model);
        QCOMPARE(model->elemAt(table->rootIndex()), static_cast<Elem *>(entry.second));
        QCOMPARE(model->rowCount(table->rootIndex()), entry.second->filterCount());
        QVERIFY(entry.second->filterCount() > 0);
        QVERIFY(table->isColumnHidden(0));
        QVERIFY(table->isColumnHidden(1));
        for (int column = 2; column <= 5; ++column)
            QCOMPARE(table->columnWidth(column), 100);
        QVERIFY(qobject_cast<EQTableDelegate *>(table->itemDelegate()));
        QCOMPARE(table->itemDelegate()->parent(), table);
    }
}

void TestMainWindow::plotRangesFollowThePlot()
{
    PlotWidget *plot = m_window->plot();
    QVERIFY(plot);
    // Three EQ curves, and the target, measured and difference curves of
    // the four channels.
    QCOMPARE(plot->sourceCurveCount(), 15);
    auto value = [this](const char *name) { return child<QSpinBox>(m_window.get(), name)->value(); };
    QCOMPARE(value("plotFMin"), int(plot->fMin()));
    QCOMPARE(value("plotFMax"), int(plot->fMax()));
    QCOMPARE(value("plotLevelMin"), int(plot->levelMin()));
    QCOMPARE(value("plotLevelMax"), int(plot->levelMax()));

    // The range spin boxes drive the plot.
    child<QSpinBox>(m_window.get(), "plotFMax")->setValue(5000);
    QCOMPARE(plot->fMax(), 5000.0);
    child<QSpinBox>(m_window.get(), "plotLevelMin")->setValue(-42);
    QCOMPARE(plot->levelMin(), -42.0);
}

void TestMainWindow::polarityCaptions()
{
    for (const char *name : {"subPolarity", "leftPolarity", "rightPolarity"}) {
        auto *button = child<QPushButton>(m_window.get(), name);
        QVERIFY(button);
        const bool was = button->isChecked();
        button->setChecked(true);
        QCOMPARE(button->text(), QStringLiteral("Normal"));
        button->setChecked(false);
        QCOMPARE(button->text(), QStringLiteral("Inverted"));
        button->setChecked(was);
    }
}

void TestMainWindow::delayUnitCaptions_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("caption");
    QTest::newRow("inches") << 0 << "Delay (in)";
    QTest::newRow("centimetres") << 1 << "Delay (cm)";
    QTest::newRow("milliseconds") << 2 << "Delay (ms)";
}

void TestMainWindow::delayUnitCaptions()
{
    QFETCH(int, unit);
    QFETCH(QString, caption);
    auto *units = child<QComboBox>(m_window.get(), "cbDelayUnits");
    // Start from another unit so that the change is really signalled.
    units->setCurrentIndex((unit + 1) % 3);
    units->setCurrentIndex(unit);
    for (const char *name : {"lblSubDelay", "lblLeftDelay", "lblRightDelay"})
        QCOMPARE(child<QLabel>(m_window.get(), name)->text(), caption);
    QCOMPARE(int(m_window->design()->delayUnit()), unit);
    units->setCurrentIndex(0);
}

void TestMainWindow::newDesignReplacesTheDesign()
{
    MainWindow window(true);
    ElemModel *first = window.design();
    QVERIFY(first);
    auto *units = child<QComboBox>(&window, "cbDelayUnits");
    units->setCurrentIndex(2);

    window.newDesign();
    QVERIFY(window.design());
    QVERIFY(window.design() != first);
    QCOMPARE(window.appModel()->root(), window.design());
    QCOMPARE(window.curveRetention(), int(MainWindow::KeepTargetCurves));
    // The plot is kept and holds each of the fifteen curves once.
    QCOMPARE(window.plot()->sourceCurveCount(), 15);
    // The new design is shown in the unit already chosen.
    QCOMPARE(window.design()->delayUnit(), ElemModel::Milliseconds);
    // The tables show the new design's banks, each with one delegate.
    auto *table = child<QTableView>(&window, "subEqTable");
    QCOMPARE(window.appModel()->elemAt(table->rootIndex()),
             static_cast<Elem *>(CurveBanks::filterBank(window.design(), QStringLiteral("SUEQ"))));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(table->findChildren<EQTableDelegate *>().size(), 1);
}

void TestMainWindow::typedNumbersBeyondRangeBecomeTheLimit_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("delayUnit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("shown");

    // Left to the boxes, each of these would lose its last digit.
    QTest::newRow("level above the maximum") << "subLevelDB" << 2 << "30" << 12.0;
    QTest::newRow("level below the minimum") << "leftLevelDB" << 2 << "-200" << -100.0;
    QTest::newRow("crossover") << "subXovrSpinBox" << 2 << "1000" << 200.0;
    QTest::newRow("delay in centimetres") << "subDelayMS" << 1 << "1000" << 551.0;
    QTest::newRow("delay in milliseconds") << "rightDelayMS" << 2 << "30" << 16.0;
    QTest::newRow("plot frequency") << "plotFMax" << 2 << "300000" << qQNaN();
}

void TestMainWindow::typedNumbersBeyondRangeBecomeTheLimit()
{
    QFETCH(QString, box);
    QFETCH(int, delayUnit);
    QFETCH(QString, typed);
    QFETCH(double, shown);

    child<QComboBox>(m_window.get(), "cbDelayUnits")->setCurrentIndex(delayUnit);
    auto *spin = m_window->findChild<QAbstractSpinBox *>(box);
    QVERIFY(spin);
    auto *tabs = child<QTabWidget>(m_window.get(), "tabWidget");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(spin))
            tabs->setCurrentIndex(i);
    auto valueOf = [spin] {
        if (auto *d = qobject_cast<QDoubleSpinBox *>(spin))
            return d->value();
        return double(qobject_cast<QSpinBox *>(spin)->value());
    };
    if (qIsNaN(shown)) // the box's own maximum
        shown = qobject_cast<QSpinBox *>(spin)->maximum();
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(valueOf(), shown);
}

void TestMainWindow::tabFollowsTheLayout()
{
    // On the SUBWOOFER page: level, its "User Adjustable?" box, delay, then
    // polarity, each below the one before.
    auto *tabs = child<QTabWidget>(m_window.get(), "tabWidget");
    tabs->setCurrentIndex(1);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QWidget *level = child<QWidget>(m_window.get(), "subLevelDB");
    level->setFocus();
    QList<QWidget *> reached{QApplication::focusWidget()};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    QStringList names;
    for (QWidget *w : reached) {
        // A spin box's focus sits in its editor.
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        names << (w ? w->objectName() : QString());
    }
    for (int i = 1; i < reached.size(); ++i) {
        QWidget *before = reached.at(i - 1);
        QWidget *after = reached.at(i);
        QVERIFY2(before && after, qPrintable(names.join(' ')));
        QVERIFY2(after->mapTo(m_window.get(), QPoint()).y() >= before->mapTo(m_window.get(), QPoint()).y() - 4,
                 qPrintable(names.join(' ')));
    }
    QCOMPARE(names.first(), QStringLiteral("subLevelDB"));
    QVERIFY2(names.contains("subDelayMS"), qPrintable(names.join(' ')));
}

void TestMainWindow::aboutNamesVersions()
{
    const QString text = aboutText();
    QVERIFY(text.contains(QStringLiteral("Tamsu Quelmor " TAMSU_VERSION)));
    QVERIFY(text.contains(QStringLiteral("Qt %1").arg(QLatin1String(qVersion()))));
    for (const char *library : {"Qwt ", "hidapi ", "NLopt ", "zlib "})
        QVERIFY2(text.contains(QLatin1String(library)), library);
}

void TestMainWindow::userAdjustableCaptionFits()
{
    auto *tabs = child<QTabWidget>(m_window.get(), "tabWidget");
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    auto *box = child<QCheckBox>(m_window.get(), "obeyVolumePotChkBox");
    QVERIFY(box->isVisible());
    QVERIFY2(box->width() >= box->sizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(box->sizeHint().width())));
    // The three channel pages keep one column width.
    const int width = child<QWidget>(m_window.get(), "subLevelDB")->parentWidget()->width();
    QCOMPARE(child<QWidget>(m_window.get(), "leftLevelDB")->parentWidget()->maximumWidth(), width);
    QCOMPARE(child<QWidget>(m_window.get(), "rightLevelDB")->parentWidget()->maximumWidth(), width);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
