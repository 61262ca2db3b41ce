#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AppModel.h"
#include "ColorSwatch.h"
#include "CurveBanks.h"
#include "DaisyChainWidget.h"
#include "DesignLoader.h"
#include "EQPlotDataSource.h"
#include "EQTableDelegate.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ImportCurveDialog.h"
#include "LimiterDialog.h"
#include "MuxWidget.h"
#include "PlotWidget.h"
#include "UiResources.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSizePolicy>
#include <QTimer>

#include <cmath>

const char *const MainWindow::WindowTitle = "Tamsu Quelmor 1.5";
const char *const MainWindow::UnassignedDesignPath = ":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3";

namespace {

// The "BOX EQ" page; only developer mode keeps it.
constexpr int BoxEqTabIndex = 4;

// Supervision runs first this long after start-up, then at the shorter period.
constexpr int FirstSupervisionMs = 5000;
constexpr int SupervisionPeriodMs = 2000;

// Width of the frequency, level, Q and type columns of an EQ table.
constexpr int EqColumnWidth = 100;

QIcon resourceIcon(const char *name)
{
    return QIcon(QStringLiteral(":/qrc_resources/") + QLatin1String(name));
}

} // namespace

MainWindow::MainWindow(bool developerMode, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::MainWindow>()), m_developerMode(developerMode)
{
    initUiResources();

    m_ui->setupUi(this);
    m_messageBox = std::make_unique<QMessageBox>();
    m_messageBox->setWindowTitle(QLatin1String(WindowTitle));

    setWindowTitle(QLatin1String(WindowTitle));
    m_supportedConfigVersion = DesignLoader::SupportedConfigVersion;

    if (!m_developerMode)
        m_ui->tabWidget->removeTab(BoxEqTabIndex);

    createIndicator();

    // The status tips are not shown: the status bar stays hidden.
    m_ui->statusBar->hide();
    setMaximumSize(size());

    createActions();
    createMenus();
    createToolBar();

    assembleForm();
    m_connected = false;
    m_loadingFromDevice = false;

    m_curveRetention = RebuildAllCurves;
    loadConfigurationFromDisk(true);

    QTimer::singleShot(FirstSupervisionMs, this, &MainWindow::backgroundProcess);
}

MainWindow::~MainWindow()
{
    // Curves, tables and the item model point into the design: detach them
    // before the design goes.
    removeEqCurves();
    if (m_appModel)
        m_appModel->setRoot(nullptr);
}

// --- construction ---------------------------------------------------------------

void MainWindow::createIndicator()
{
    m_toolBarSpacer = new QWidget(this);
    m_toolBarSpacer->setObjectName(QStringLiteral("toolBarSpacer"));
    m_toolBarSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_statusButton = new QPushButton(this);
    m_statusButton->setObjectName(QStringLiteral("statusButton"));
    m_statusButton->setFocusPolicy(Qt::NoFocus);
    m_statusButton->setMinimumSize(96, 30);
    m_statusButton->setStyleSheet(QLatin1String(ConnectionIndicator::NotConnectedStyle));
    m_statusButton->setToolTip(QLatin1String(ConnectionIndicator::NotConnectedTip));
    m_firmwareVersion = QLatin1Char('?');
}

void MainWindow::createActions()
{
    auto make = [this](const char *objectName, const char *text, const char *tip, bool enabled,
                       const char *icon) {
        auto *action = new QAction(QLatin1String(text), this);
        action->setObjectName(QLatin1String(objectName));
        action->setStatusTip(QLatin1String(tip));
        action->setEnabled(enabled);
        if (icon)
            action->setIcon(resourceIcon(icon));
        return action;
    };

    m_newDesignAction = make("newDesignAction", "Create New Design", "Create New Design", true,
                             "img-nor-newdesign.png");
    connect(m_newDesignAction, &QAction::triggered, this, &MainWindow::newDesign);

    m_exitAction = make("exitAction", "Exit", "Exit Program", true, nullptr);
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::exitProgram);

    m_connectAction = make("connectAction", "Connect To Amplifier", "Connect To Amplifier", true,
                           "img-nor-connect.png");
    connect(m_connectAction, &QAction::triggered, this, &MainWindow::connectToDevice);

    m_disconnectAction = make("disconnectAction", "Disconnect Amplifier", "End communications link with amplifier",
                              false, "img-nor-disconnect.png");
    connect(m_disconnectAction, &QAction::triggered, this, &MainWindow::disconnectFromDevice);

    m_saveToDiskAction = make("saveToDiskAction", "Save To Disk", "Save Settings To Disk", true,
                              "img-nor-savetodisk.png");
    connect(m_saveToDiskAction, &QAction::triggered, this, &MainWindow::saveConfigurationToDisk);

    m_loadFromDiskAction = make("loadFromDiskAction", "Load From Disk", "Load Settings From Disk", true,
                                "img-nor-readfromdisk.png");
    connect(m_loadFromDiskAction, &QAction::triggered, this,
            qOverload<>(&MainWindow::loadConfigurationFromDisk));

    m_saveToDeviceAction = make("saveToDeviceAction", "Save To Amplifier", "Save Settings To Amplifier", false,
                                "img-nor-savetodevice.png");
    connect(m_saveToDeviceAction, &QAction::triggered, this, &MainWindow::saveToDeviceSteppingStone);

    m_loadFromDeviceAction = make("loadFromDeviceAction", "Load From Amplifier", "Load Settings from Amplifier",
                                  false, "img-nor-readfromdevice.png");
    connect(m_loadFromDeviceAction, &QAction::triggered, this, &MainWindow::loadConfigurationFromDevice);

    m_factorySettingsAction = make("factorySettingsAction", "Reload Factory Settings", "Reload Factory Settings",
                                   true, "img-nor-revertfactory.png");
    connect(m_factorySettingsAction, &QAction::triggered, this, &MainWindow::revertToFactorySettings);

    m_revertAction = make("revertAction", "Revert To Last Saved", "Revert to Last Saved Settings", true,
                          "img-nor-revertsaved.png");
    connect(m_revertAction, &QAction::triggered, this, &MainWindow::revertToLastSaved);

    m_importCurveAction = make("importCurveAction", "Import Curve...", "Import Curve For EQ/Analysis", true,
                               "img-nor-importcurve.png");
    connect(m_importCurveAction, &QAction::triggered, this, &MainWindow::importCurve);

    m_firmwareAction = make("firmwareAction", "Show Firmware Version", "Show Firmware Version in Connected Device",
                            false, nullptr);
    connect(m_firmwareAction, &QAction::triggered, this, &MainWindow::showFirmwareVersion);

    m_aboutAction = make("aboutAction", "About Qt", "Show Info About Development Platform", true, nullptr);
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::aboutQt);

    m_indicator = std::make_unique<ConnectionIndicator>(
        m_statusButton, m_connectAction,
        QList<QAction *>{m_disconnectAction, m_firmwareAction, m_saveToDeviceAction, m_loadFromDeviceAction});
}

void MainWindow::createMenus()
{
    m_fileMenu = m_ui->menuBar->addMenu(QStringLiteral("File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_fileMenu->addAction(m_newDesignAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_loadFromDiskAction);
    m_fileMenu->addAction(m_loadFromDeviceAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_saveToDiskAction);
    m_fileMenu->addAction(m_saveToDeviceAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_importCurveAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_factorySettingsAction);
    m_fileMenu->addAction(m_revertAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);

    m_connectionMenu = m_ui->menuBar->addMenu(QStringLiteral("Connection"));
    m_connectionMenu->setObjectName(QStringLiteral("connectionMenu"));
    m_connectionMenu->addAction(m_connectAction);
    m_connectionMenu->addAction(m_disconnectAction);

    m_helpMenu = m_ui->menuBar->addMenu(QStringLiteral("Help"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    m_helpMenu->addAction(m_firmwareAction);
    m_helpMenu->addAction(m_aboutAction);
}

void MainWindow::createToolBar()
{
    QToolBar *bar = m_ui->mainToolBar;
    bar->addAction(m_newDesignAction);
    bar->addAction(m_loadFromDiskAction);
    bar->addAction(m_saveToDiskAction);
    bar->addSeparator();
    bar->addAction(m_connectAction);
    bar->addAction(m_disconnectAction);
    bar->addAction(m_loadFromDeviceAction);
    bar->addAction(m_saveToDeviceAction);
    bar->addSeparator();
    bar->addAction(m_factorySettingsAction);
    bar->addAction(m_revertAction);
    bar->addSeparator();
    bar->addAction(m_importCurveAction);
    bar->addWidget(m_toolBarSpacer);
    QAction *statusAction = bar->addWidget(m_statusButton);
    statusAction->setVisible(true);
}

void MainWindow::assembleForm()
{
    m_daisyChainWidget = new DaisyChainWidget(this);
    m_daisyChainWidget->setObjectName(QStringLiteral("daisyChainWidget"));
    m_ui->daisyChainHorizLayout->addWidget(m_daisyChainWidget, 0, Qt::AlignVCenter);

    // Connected once here: repeated deliveries of one import would change nothing.
    m_importDialog = new ImportCurveDialog(this);
    connect(m_importDialog, &ImportCurveDialog::curveImported, this, &MainWindow::curveImported);

    m_appModel = new AppModel(this);
    m_limiterBypassWidget = new MuxWidget(this);
    m_limiterBypassWidget->setObjectName(QStringLiteral("limiterBypassWidget"));
    m_limiterBypassWidget->setText(QStringLiteral("Enable"));
    m_limiterBypassWidget->setChecked(false);
    m_ui->slimBPPlaceHolder->addWidget(m_limiterBypassWidget);

    connect(m_appModel, &AppModel::filterChanged, this, &MainWindow::filterChanged);
    connect(m_appModel, &AppModel::xovrChanged, this, &MainWindow::xovrChanged);

    connect(m_ui->subPolarity, &QPushButton::toggled, this, &MainWindow::subPolarityToggled);
    connect(m_ui->leftPolarity, &QPushButton::toggled, this, &MainWindow::leftPolarityToggled);
    connect(m_ui->rightPolarity, &QPushButton::toggled, this, &MainWindow::rightPolarityToggled);

    connect(m_ui->obeyVolumePotChkBox, &QCheckBox::toggled, this, &MainWindow::debugChkBox);
    QCheckBox *obey = m_ui->obeyVolumePotChkBox;
    connect(obey, &QCheckBox::clicked, obey, [obey] { obey->setFocus(); });
    connect(m_ui->cbDelayUnits, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MainWindow::delayUnitsChanged);

    connect(m_appModel, &AppModel::mixerChanged, this, &MainWindow::mixerChanged);
    connect(m_appModel, &AppModel::muxChanged, this, &MainWindow::muxChanged);
    connect(m_appModel, &AppModel::volumeChanged, this, &MainWindow::volumeChanged);
    connect(m_appModel, &AppModel::delayChanged, this, &MainWindow::delayChanged);
    connect(m_appModel, &AppModel::polarityChanged, this, &MainWindow::polarityChanged);
    connect(m_appModel, &AppModel::multiplierChanged, this, &MainWindow::multiplierChanged);
    connect(m_appModel, &AppModel::limiterChanged, this, &MainWindow::limiterChanged);
    connect(m_appModel, &AppModel::muteChanged, this, &MainWindow::muteChanged);
    connect(m_appModel, &AppModel::sysChanged, this, &MainWindow::sysChanged);
    connect(m_appModel, &AppModel::optiongroupChanged, this, &MainWindow::optiongroupChanged);

    connect(m_ui->subLimiter, &QPushButton::clicked, this, &MainWindow::openLimiterDialog);
    m_deviceConfigXml.clear();

    connect(m_ui->plotFMin, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::plotFMinChanged);
    connect(m_ui->plotFMax, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::plotFMaxChanged);
    connect(m_ui->plotLevelMin, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::plotLevelMinChanged);
    connect(m_ui->plotLevelMax, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::plotLevelMaxChanged);

    createSwatches();
}

void MainWindow::createSwatches()
{
    for (const CurveSwatchTable::Place &place : CurveSwatchTable::places) {
        auto *swatch = new ColorSwatch(this, QColor(place.red, place.green, place.blue));
        swatch->setToolTip(QStringLiteral("Curve Colour"));
        if (auto *grid = findChild<QGridLayout *>(QLatin1String(place.grid)))
            grid->addWidget(swatch, place.row, place.column);
        m_swatches[place.curve] = swatch;
    }
}

// --- messages -------------------------------------------------------------------

void MainWindow::showMessage(const QString &text)
{
    m_messageBox->setText(text);
    m_messageBox->exec();
}

// --- connection -------------------------------------------------------------------

void MainWindow::showConnectionState(bool connected)
{
    if (connected) {
        m_indicator->setLook(ConnectionIndicator::Look::Connected);
        m_indicator->setActionsConnected(true);
        return;
    }
    m_connected = false;
    m_indicator->setLook(ConnectionIndicator::Look::ReadFailed);
    m_indicator->setActionsConnected(false);
    // Closing the bridge belongs to the amplifier link, which plugs in here.
}

void MainWindow::connectToDevice()
{
    // The amplifier link (bridge, model recognition, push or pull) plugs in here.
}

void MainWindow::saveConfigurationToDevice()
{
    // Writing the design into the amplifier plugs in here, with the link.
}

void MainWindow::backgroundProcess()
{
    // While connected, the link checks here that the bridge is present and
    // the amplifier powered. The chain runs for the life of the program.
    QTimer::singleShot(SupervisionPeriodMs, this, &MainWindow::backgroundProcess);
}

void MainWindow::showCommError()
{
    m_indicator->setActionsConnected(false);
    m_connected = false;
    QMessageBox::warning(this, QStringLiteral("ERROR!"),
                         QStringLiteral("Connection lost! Please check cables and try again."), QMessageBox::Ok);
    m_indicator->clearText();
    m_indicator->setLook(ConnectionIndicator::Look::NotConnected);
}

void MainWindow::disconnectFromDevice()
{
    if (m_connected) {
        m_connected = false;
        m_indicator->setLook(ConnectionIndicator::Look::NotConnected);
    }
    m_indicator->setActionsConnected(false);
    m_indicator->clearText();
}

void MainWindow::connectOperationCancelled()
{
    disconnectFromDevice();
}

void MainWindow::showFirmwareVersion()
{
    showMessage(QStringLiteral("Firmware Version '") + m_firmwareVersion + QStringLiteral("'           "));
}

void MainWindow::aboutQt()
{
    QApplication::aboutQt();
}

void MainWindow::exitProgram()
{
    // Ends the event loop with status 0 at once, without a prompt; main then
    // destroys the window (closing any open bridge) before the process ends.
    QCoreApplication::exit(0);
}

// --- design workflows ---------------------------------------------------------------

void MainWindow::loadConfigurationFromDisk(bool useDefaultConfig)
{
    QString path;
    if (useDefaultConfig) {
        path = m_connected ? m_modelDefaultPath : QLatin1String(UnassignedDesignPath);
    } else {
        path = QFileDialog::getOpenFileName(this, QStringLiteral("Select File..."), QString(),
                                            QStringLiteral("*.pf3"));
    }
    loadDesignFromPath(path);
}

void MainWindow::loadConfigurationFromDisk()
{
    loadConfigurationFromDisk(false);
}

void MainWindow::loadDesignFromPath(const QString &path)
{
    DesignLoader::Text text = DesignLoader::readDesignText(path);
    if (text.status != DesignLoader::Status::Ok) {
        showMessage(text.message);
        return;
    }
    applyConfiguration(text.text);
}

void MainWindow::applyConfiguration(const QByteArray &text)
{
    DesignLoader::Design parsed = DesignLoader::parseDesign(text);
    if (parsed.status != DesignLoader::Status::Ok) {
        showMessage(parsed.message);
        return;
    }
    // Adapting the design to a connected amplifier's model, the control
    // bindings, the imported curves and the push into the amplifier plug in
    // here with the design workflows.
    installDesign(std::move(parsed.model));
    m_curveRetention = KeepTargetCurves;
}

void MainWindow::installDesign(std::unique_ptr<ElemModel> design)
{
    if (!m_plot) {
        m_plot = new PlotWidget(this);
        m_plot->setObjectName(QStringLiteral("plot"));
        m_plot->setReplotEnabled(false);
        m_ui->plotLayout->addWidget(m_plot);
    } else {
        m_plot->setReplotEnabled(false);
    }
    // Nothing may point into the old design once it is gone.
    removeEqCurves();
    m_subCurveBanks.clear();
    m_leftCurveBanks.clear();
    m_rightCurveBanks.clear();

    m_appModel->setRoot(design.get());
    m_model = std::move(design);

    const ElemModel &model = *m_model;
    showBankInTable(m_ui->subEqTable, CurveBanks::filterBank(&model, QStringLiteral("SUEQ")));
    showBankInTable(m_ui->leftEqTable, CurveBanks::filterBank(&model, QStringLiteral("LUEQ")));
    showBankInTable(m_ui->rightEqTable, CurveBanks::filterBank(&model, QStringLiteral("RUEQ")));
    showBankInTable(m_ui->boxEqTable, CurveBanks::boxEqBank(model));

    m_subCurveBanks = CurveBanks::sub(model, m_developerMode);
    m_leftCurveBanks = CurveBanks::left(model);
    m_rightCurveBanks = CurveBanks::right(model);
    if (!m_subCurveBanks.isEmpty())
        m_subEqCurve = createEqCurve(&m_subCurveBanks, CurveSwatchTable::EqSub, m_ui->subEqCurveEnable);
    if (!m_leftCurveBanks.isEmpty())
        m_leftEqCurve = createEqCurve(&m_leftCurveBanks, CurveSwatchTable::EqLeft, m_ui->leftEqCurveEnable);
    if (!m_rightCurveBanks.isEmpty())
        m_rightEqCurve = createEqCurve(&m_rightCurveBanks, CurveSwatchTable::EqRight, m_ui->rightEqCurveEnable);

    delayUnitsChanged(m_ui->cbDelayUnits->currentIndex());

    m_plot->updateAllCurves();
    m_plot->setReplotEnabled(true);
    m_plot->autoScale();
    showPlotLimits();
}

void MainWindow::showBankInTable(QTableView *table, ElemFilterBank *bank)
{
    QAbstractItemDelegate *oldDelegate = table->itemDelegate();
    if (!bank) {
        // A design without this bank: show nothing rather than a stale tree.
        table->setModel(nullptr);
        return;
    }
    table->setModel(m_appModel);
    table->setRootIndex(m_appModel->indexOfElem(bank));
    table->setColumnHidden(AppModel::NameColumn, true);
    table->setColumnHidden(AppModel::I2cAddrColumn, true);
    for (int column = AppModel::TypeColumn; column <= AppModel::QColumn; ++column)
        table->setColumnWidth(column, EqColumnWidth);
    // The delegate positions its editors from the view, so the view is its parent.
    table->setItemDelegate(new EQTableDelegate(table));
    // Release the previous load's delegate (the view's built-in default one
    // belongs to the view and is never deleted here).
    if (oldDelegate && qobject_cast<EQTableDelegate *>(oldDelegate))
        oldDelegate->deleteLater();
}

EQPlotDataSource *MainWindow::createEqCurve(QList<ElemFilterBank *> *banks, CurveSwatchTable::Curve swatchIndex,
                                            QCheckBox *visibility)
{
    auto *curve = new EQPlotDataSource(banks, this);
    ColorSwatch *swatch = m_swatches[swatchIndex];
    curve->setColor(swatch->color());
    curve->setEnabled(visibility->isChecked());
    connect(swatch, &ColorSwatch::colorChanged, curve, &EQPlotDataSource::setColor);
    connect(visibility, &QCheckBox::toggled, curve, &EQPlotDataSource::setEnabled);
    connect(curve, &EQPlotDataSource::update, this, &MainWindow::plotChanged);
    m_plot->addDataSource(curve);
    return curve;
}

void MainWindow::removeEqCurves()
{
    for (EQPlotDataSource **curve : {&m_subEqCurve, &m_leftEqCurve, &m_rightEqCurve}) {
        if (!*curve)
            continue;
        if (m_plot)
            m_plot->removeDataSource(*curve);
        delete *curve;
        *curve = nullptr;
    }
}

void MainWindow::showPlotLimits()
{
    // Truncated toward zero, as the spin boxes hold whole Hz and dB.
    m_ui->plotLevelMin->setValue(int(m_plot->levelMin()));
    m_ui->plotLevelMax->setValue(int(m_plot->levelMax()));
    m_ui->plotFMin->setValue(int(m_plot->fMin()));
    m_ui->plotFMax->setValue(int(m_plot->fMax()));
}

void MainWindow::refreshPlot()
{
    if (m_plot)
        m_plot->updateAllCurves();
}

void MainWindow::saveConfigurationToDisk()
{
    // Writing the design to a file plugs in here with the design workflows.
}

void MainWindow::saveToDeviceSteppingStone()
{
    m_curveRetention = KeepTargetAndMeasuredCurves;
    saveConfigurationToDevice();
}

void MainWindow::loadConfigurationFromDevice()
{
    // Reading the design back from the amplifier plugs in here with the link.
}

void MainWindow::revertToLastSaved()
{
    // Restoring the saved values plugs in here with the design workflows.
}

void MainWindow::revertToFactorySettings()
{
    // Restoring the factory values plugs in here with the design workflows.
}

void MainWindow::newDesign()
{
    m_curveRetention = RebuildAllCurves;
    loadConfigurationFromDisk(true);
}

// --- edits ----------------------------------------------------------------------------

namespace {
void setPolarityCaption(QPushButton *button, bool normal)
{
    button->setText(normal ? QStringLiteral("Normal") : QStringLiteral("Inverted"));
}
} // namespace

void MainWindow::subPolarityToggled(bool normal)
{
    setPolarityCaption(m_ui->subPolarity, normal);
}

void MainWindow::leftPolarityToggled(bool normal)
{
    setPolarityCaption(m_ui->leftPolarity, normal);
}

void MainWindow::rightPolarityToggled(bool normal)
{
    setPolarityCaption(m_ui->rightPolarity, normal);
}

// The element slots refresh what depends on the element; writing it into a
// connected amplifier plugs in with the link.
void MainWindow::filterChanged(ElemFilter *)
{
    refreshPlot();
}

void MainWindow::xovrChanged(ElemCrossover *)
{
    refreshPlot();
}

void MainWindow::mixerChanged(ElemMixer2 *) {}
void MainWindow::muxChanged(ElemMux2Way *) {}
void MainWindow::volumeChanged(ElemVolumeCtrl *) {}
void MainWindow::delayChanged(ElemDelay *) {}
void MainWindow::polarityChanged(ElemPolaritySwitch *) {}
void MainWindow::multiplierChanged(ElemMultiplier *) {}
void MainWindow::limiterChanged(ElemLimiter *) {}
void MainWindow::muteChanged(ElemMuteCtrl *) {}
void MainWindow::sysChanged(ElemSystem *) {}
void MainWindow::optiongroupChanged(ElemOptiongroup *) {}

void MainWindow::debugChkBox(bool)
{
    // Submits the system controls' mapper once the bindings exist.
}

void MainWindow::openLimiterDialog()
{
    // Each opening makes a new dialog; it deletes itself when it is closed.
    auto *dialog = new LimiterDialog(this);
    dialog->setModel(m_appModel);
    dialog->setModal(true);
    connect(m_appModel, &AppModel::filterChanged, dialog, &LimiterDialog::redraw);
    dialog->show();
}

void MainWindow::importCurve()
{
    m_importDialog->setModal(true);
    m_importDialog->exec();
}

void MainWindow::delayUnitsChanged(int unit)
{
    QString caption;
    switch (unit) {
    case 0:
        caption = QStringLiteral("Delay (in)");
        break;
    case 1:
        caption = QStringLiteral("Delay (cm)");
        break;
    default:
        caption = QStringLiteral("Delay (ms)");
        break;
    }
    m_ui->lblSubDelay->setText(caption);
    m_ui->lblLeftDelay->setText(caption);
    m_ui->lblRightDelay->setText(caption);
    if (m_model)
        m_model->setDelayUnit(unit);
    // Re-binding the three delay controls in the new unit plugs in with the bindings.
}

void MainWindow::plotFMinChanged(int hz)
{
    if (m_plot)
        m_plot->setFMin(hz);
}

void MainWindow::plotFMaxChanged(int hz)
{
    if (m_plot)
        m_plot->setFMax(hz);
}

void MainWindow::plotLevelMinChanged(int db)
{
    if (m_plot)
        m_plot->setLevelMin(db);
}

void MainWindow::plotLevelMaxChanged(int db)
{
    if (m_plot)
        m_plot->setLevelMax(db);
}

void MainWindow::plotChanged()
{
    refreshPlot();
}

void MainWindow::curveImported(QString, QString, const double *, const double *, int, QColor)
{
    // Loading the points into the channel's target or measured curve plugs in
    // here with the curves the design workflows create.
}
