#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AppModel.h"
#include "BuiltInDesigns.h"
#include "ColorSwatch.h"
#include "ConnectionDialog.h"
#include "ControlBindings.h"
#include "CurveBanks.h"
#include "DaisyChainWidget.h"
#include "DesignFile.h"
#include "DesignLoader.h"
#include "EQTableDelegate.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "ImportCurveDialog.h"
#include "LimiterDialog.h"
#include "Messages.h"
#include "ModelAdaptation.h"
#include "MuxWidget.h"
#include "PlotCurves.h"
#include "PlotWidget.h"
#include "TamsuVersion.h"
#include "UiResources.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QTimer>

#include <cmath>

const char *const MainWindow::WindowTitle = "Tamsu Quelmor " TAMSU_VERSION;
const char *const MainWindow::UnassignedDesignPath = BuiltInDesigns::UnassignedDesign;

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

// The live frames of a container's elements in the order the amplifier takes
// them: crossovers, two-way selectors, volumes, every filter of every bank,
// delays, polarity switches, limiters, mutes (mixers and multipliers have
// no live frames).
QVector<SmbusFrame> containerFrames(const ElemContainer &c)
{
    QVector<SmbusFrame> frames;
    for (const ElemGroup *group : {c.crossovers(), c.mux2ways(), c.volumectrls(), c.filterbanks(), c.delays(),
                                   c.polarityswitches(), c.limiters(), c.mutectrls()}) {
        for (int i = 0; i < group->count(); ++i)
            frames += DspEncoding::liveFrames(group->at(i));
    }
    return frames;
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
    m_loadingFromDevice = false;

    m_curveRetention = RebuildAllCurves;
    loadConfigurationFromDisk(true);

    m_supervisionTimer = new QTimer(this);
    m_supervisionTimer->setObjectName(QStringLiteral("supervisionTimer"));
    m_supervisionTimer->setSingleShot(true);
    connect(m_supervisionTimer, &QTimer::timeout, this, &MainWindow::backgroundProcess);
    m_supervisionTimer->start(FirstSupervisionMs);
}

MainWindow::~MainWindow()
{
    // Curves, bindings, tables and limiter dialogs point into the design:
    // release them before the design goes (the window's children outlive
    // its members).
    delete m_curves;
    m_curves = nullptr;
    m_bindings->clear();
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
}

void MainWindow::createActions()
{
    auto make = [this](const char *objectName, const char *text, const char *tip, bool enabled, const char *icon) {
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
    connect(m_loadFromDiskAction, &QAction::triggered, this, qOverload<>(&MainWindow::loadConfigurationFromDisk));

    m_saveToDeviceAction = make("saveToDeviceAction", "Save To Amplifier", "Save Settings To Amplifier", false,
                                "img-nor-savetodevice.png");
    connect(m_saveToDeviceAction, &QAction::triggered, this, &MainWindow::saveToDeviceSteppingStone);

    m_loadFromDeviceAction = make("loadFromDeviceAction", "Load From Amplifier", "Load Settings from Amplifier", false,
                                  "img-nor-readfromdevice.png");
    connect(m_loadFromDeviceAction, &QAction::triggered, this, &MainWindow::loadConfigurationFromDevice);

    m_factorySettingsAction = make("factorySettingsAction", "Reload Factory Settings", "Reload Factory Settings", true,
                                   "img-nor-revertfactory.png");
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
    m_importDialog->setObjectName(QStringLiteral("importDialog"));
    connect(m_importDialog, &ImportCurveDialog::curveImported, this, &MainWindow::curveImported);

    m_appModel = new AppModel(this);
    m_limiterBypassWidget = new MuxWidget(this);
    m_limiterBypassWidget->setObjectName(QStringLiteral("limiterBypassWidget"));
    m_limiterBypassWidget->setText(QStringLiteral("Enable"));
    m_limiterBypassWidget->setChecked(false);
    m_ui->slimBPPlaceHolder->addWidget(m_limiterBypassWidget);

    m_bindings = new ControlBindings(m_ui.get(), m_limiterBypassWidget, m_daisyChainWidget, this);

    connect(m_appModel, &AppModel::filterChanged, this, &MainWindow::filterChanged);
    connect(m_appModel, &AppModel::xovrChanged, this, &MainWindow::xovrChanged);

    connect(m_ui->subPolarity, &QPushButton::toggled, this, &MainWindow::subPolarityToggled);
    connect(m_ui->leftPolarity, &QPushButton::toggled, this, &MainWindow::leftPolarityToggled);
    connect(m_ui->rightPolarity, &QPushButton::toggled, this, &MainWindow::rightPolarityToggled);

    connect(m_ui->obeyVolumePotChkBox, &QCheckBox::toggled, this, &MainWindow::debugChkBox);
    QCheckBox *obey = m_ui->obeyVolumePotChkBox;
    connect(obey, &QCheckBox::clicked, obey, [obey] { obey->setFocus(); });
    connect(m_ui->cbDelayUnits, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::delayUnitsChanged);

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

    PlotCurves::Controls controls;
    for (int i = 0; i < CurveSwatchTable::CurveCount; ++i)
        controls.swatches[i] = m_swatches[i];
    Ui::MainWindow *f = m_ui.get();
    controls.eqVisible = {f->subEqCurveEnable, f->leftEqCurveEnable, f->rightEqCurveEnable};
    controls.targetVisible = {f->subTgtCurveEnable, f->leftTgtCurveEnable, f->rightTgtCurveEnable,
                              f->fullRangeTgtCurveEnable};
    controls.targetOffset = {f->subTgtCurveOffset, f->leftTgtCurveOffset, f->rightTgtCurveOffset,
                             f->fullRangeTgtCurveOffset};
    controls.sweepVisible = {f->subSweepCurveEnable, f->leftSweepCurveEnable, f->rightSweepCurveEnable,
                             f->fullRangeSweepCurveEnable};
    controls.sweepOffset = {f->subSweepCurveOffset, f->leftSweepCurveOffset, f->rightSweepCurveOffset,
                            f->fullRangeSweepCurveOffset};
    controls.diffVisible = {f->subDiffCurveEnable, f->leftDiffCurveEnable, f->rightDiffCurveEnable,
                            f->fullRangeDiffCurveEnable};
    m_curves = new PlotCurves(controls, {&m_subCurveBanks, &m_leftCurveBanks, &m_rightCurveBanks}, this);
    connect(m_curves, &PlotCurves::curveChanged, this, &MainWindow::plotChanged);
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
    if (m_messageSink) {
        m_messageSink(MessageKind::Information, m_messageBox->windowTitle(), text);
        return;
    }
    if (m_messageBox->isVisible()) {
        // A supervision run while another message is open: the shared box is
        // busy in its own modal loop and would refuse a second one.
        QMessageBox box;
        box.setWindowTitle(m_messageBox->windowTitle());
        box.setText(text);
        box.exec();
        return;
    }
    m_messageBox->setText(text);
    m_messageBox->exec();
}

void MainWindow::showMessages(const QStringList &texts)
{
    for (const QString &text : texts)
        showMessage(text);
}

void MainWindow::showConnectionLostWarning()
{
    const QString title = QLatin1String(Messages::ConnectionLostTitle);
    const QString text = QLatin1String(Messages::ConnectionLost);
    if (m_messageSink) {
        m_messageSink(MessageKind::ConnectionLost, title, text);
        return;
    }
    QMessageBox::warning(this, title, text, QMessageBox::Ok);
}

QString MainWindow::chooseFile(FileDialogKind kind)
{
    if (m_fileChooser)
        return m_fileChooser(kind);
    if (kind == FileDialogKind::Open)
        return QFileDialog::getOpenFileName(this, QStringLiteral("Select File..."), QString(), QStringLiteral("*.pf3"));
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save As..."), QString(), QStringLiteral("*.pf3"));
}

// --- connection -------------------------------------------------------------------

void MainWindow::showConnectionState(bool connected)
{
    if (connected) {
        m_indicator->setLook(ConnectionIndicator::Look::Connected);
        m_indicator->setActionsConnected(true);
        return;
    }
    m_link.disconnect();
    m_indicator->setLook(ConnectionIndicator::Look::ReadFailed);
    m_indicator->setActionsConnected(false);
}

void MainWindow::connectToDevice()
{
    // The bypass selectors are those of the design shown; before any design
    // loaded there are none to set.
    const ElemModel none;
    const AmplifierLink::Result r = m_link.connectToDevice(m_model ? *m_model : none);
    if (r.status == AmplifierLink::Status::ConnectionLost) {
        showCommError();
        return;
    }
    if (!r.ok()) {
        // Two or more bridges come without a message: which one is meant cannot be told.
        showMessages(r.messages);
        return;
    }

    m_indicator->setLook(ConnectionIndicator::Look::Identified, m_link.modelLabel());

    auto *dialog = new ConnectionDialog(this);
    dialog->setObjectName(QStringLiteral("connectionDialog"));
    m_loadingFromDevice = false;
    dialog->setModal(true);
    connect(dialog, &ConnectionDialog::pushConfig, this, &MainWindow::saveConfigurationToDevice);
    connect(dialog, &ConnectionDialog::pullConfig, this, &MainWindow::loadConfigurationFromDevice);
    connect(dialog, &ConnectionDialog::closed, this, &MainWindow::connectOperationCancelled);
    // A new dialog for every connection; each goes once it is done with.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &ConnectionDialog::closed, dialog, &QObject::deleteLater);
    dialog->show();
}

void MainWindow::saveConfigurationToDevice()
{
    if (!m_model)
        return;
    const AmplifierLink::Result r = m_link.saveConfigurationToDevice(*m_model, m_developerMode);
    showMessages(r.messages);
    if (r.ok()) {
        // The design as saved, with the amplifier model's overlay: applied as
        // one read from the amplifier, so the model check does not refuse it.
        m_loadingFromDevice = true;
        applyConfiguration(r.designText);
        m_loadingFromDevice = false;
        // A connection lost while the saved design was written back to the
        // DSP stays lost: only a live connection is shown as connected.
        if (isConnected())
            showConnectionState(true);
        return;
    }
    if (r.linkClosed)
        showConnectionState(false);
}

void MainWindow::backgroundProcess()
{
    const AmplifierLink::Result r = m_link.superviseConnection();
    if (r.status == AmplifierLink::Status::BridgeGone || r.status == AmplifierLink::Status::AmplifierOff) {
        showMessages(r.messages);
        disconnectFromDevice();
    }
    // The next run is scheduled only now, after any message was closed.
    m_supervisionTimer->start(SupervisionPeriodMs);
}

void MainWindow::showCommError()
{
    m_link.disconnect();
    m_indicator->setActionsConnected(false);
    showConnectionLostWarning();
    m_indicator->clearText();
    m_indicator->setLook(ConnectionIndicator::Look::NotConnected);
}

void MainWindow::disconnectFromDevice()
{
    if (isConnected()) {
        m_link.disconnect();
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
    showMessage(Messages::firmwareVersionText(m_link.firmwareVersion()));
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

// --- live writes ----------------------------------------------------------------------

void MainWindow::writeElement(const Elem *elem)
{
    if (m_link.writeElement(elem) == AmplifierLink::Status::ConnectionLost)
        showCommError();
}

void MainWindow::writeFrames(const QVector<SmbusFrame> &frames)
{
    if (m_link.writeFrames(frames) == AmplifierLink::Status::ConnectionLost)
        showCommError();
}

void MainWindow::pushAllElements()
{
    if (!m_model)
        return;
    if (m_link.pushAllElements(m_model.get()) == AmplifierLink::Status::ConnectionLost)
        showCommError();
}

// --- design workflows ---------------------------------------------------------------

void MainWindow::loadConfigurationFromDisk(bool useDefaultConfig)
{
    QString path;
    if (useDefaultConfig)
        path = isConnected() ? m_link.modelDefaultPath() : QLatin1String(UnassignedDesignPath);
    else
        path = chooseFile(FileDialogKind::Open);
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
    // Parse into a new design; refuse a settings format newer than ours.
    DesignLoader::Design parsed = DesignLoader::parseDesign(text);
    if (!parsed.model) {
        showMessage(parsed.message);
        return;
    }

    // Fit the design to a connected amplifier, or refuse it.
    ModelAdaptation::Context context;
    context.developerMode = m_developerMode;
    context.loadingFromDevice = m_loadingFromDevice;
    context.connected = isConnected();
    context.currentModel = m_model ? m_model->system()->model() : QString();
    context.overlay = [this](ElemModel *design) { return m_link.overlayModelConfig(design); };
    const ModelAdaptation::Result adapted = ModelAdaptation::adapt(parsed.model.get(), context);
    if (!adapted.ok()) {
        showMessage(adapted.message);
        return;
    }

    // Install it. The previous design stays alive until the item model,
    // tables and curves have moved to the new one (a message box shown on
    // the way runs an event loop that repaints them).
    m_bindings->clear();
    std::unique_ptr<ElemModel> previous = std::move(m_model);
    m_model = std::move(parsed.model);

    // One redraw for the whole rebuild, at the end.
    if (!m_plot) {
        m_plot = new PlotWidget(this);
        m_plot->setObjectName(QStringLiteral("plot"));
        m_plot->setReplotEnabled(false);
        m_ui->plotLayout->addWidget(m_plot);
        m_curves->setPlot(m_plot);
    } else {
        m_plot->setReplotEnabled(false);
        m_curves->beginLoad(m_curveRetention);
    }

    const ElemSystem *system = m_model->system();
    m_daisyChainWidget->setDaisyChainLength(system->daisyChainLength());
    m_daisyChainWidget->setDaisyChainPos(system->daisyChainPos());
    m_daisyChainWidget->refill();

    // The imported curves, as far as this load keeps them.
    m_curves->rebuildTargets(m_curveRetention);
    m_curves->rebuildMeasured(m_curveRetention);

    // The amplifier runs the new design before the controls show it.
    if (isConnected())
        pushAllElements();

    m_appModel->setRoot(m_model.get());
    showEqTablesAndCurves();
    bindControls();

    // The delays in the unit chosen.
    delayUnitsChanged(m_ui->cbDelayUnits->currentIndex());

    m_plot->updateAllCurves();
    m_plot->setReplotEnabled(true);
    m_plot->autoScale();
    showPlotLimits();

    // The next load keeps the target curves unless told otherwise.
    m_curveRetention = KeepTargetCurves;
}

void MainWindow::showEqTablesAndCurves()
{
    const ElemModel &design = *m_model;
    m_subCurveBanks.clear();
    m_leftCurveBanks.clear();
    m_rightCurveBanks.clear();

    ElemFilterBank *sub = CurveBanks::filterBank(&design, QStringLiteral("SUEQ"));
    showBankInTable(m_ui->subEqTable, sub);
    if (sub)
        m_subCurveBanks = CurveBanks::sub(design, m_developerMode);
    m_curves->replaceEqCurve(PlotCurves::Sub);

    ElemFilterBank *left = CurveBanks::filterBank(&design, QStringLiteral("LUEQ"));
    showBankInTable(m_ui->leftEqTable, left);
    if (left)
        m_leftCurveBanks = CurveBanks::left(design);
    m_curves->replaceEqCurve(PlotCurves::Left);

    ElemFilterBank *right = CurveBanks::filterBank(&design, QStringLiteral("RUEQ"));
    showBankInTable(m_ui->rightEqTable, right);
    if (right)
        m_rightCurveBanks = CurveBanks::right(design);
    m_curves->replaceEqCurve(PlotCurves::Right);

    showBankInTable(m_ui->boxEqTable, CurveBanks::boxEqBank(design));
}

void MainWindow::bindControls()
{
    m_bindings->bind(m_appModel, m_model.get());
    if (m_bindings->isBound(ControlBindings::SubPolarity))
        subPolarityToggled(m_ui->subPolarity->isChecked());
    if (m_bindings->isBound(ControlBindings::LeftPolarity))
        leftPolarityToggled(m_ui->leftPolarity->isChecked());
    if (m_bindings->isBound(ControlBindings::RightPolarity))
        rightPolarityToggled(m_ui->rightPolarity->isChecked());
    if (m_bindings->isBound(ControlBindings::Optiongroup))
        optiongroupChanged(m_model->optiongroup());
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

void MainWindow::showPlotLimits()
{
    // Truncated toward zero, as the spin boxes hold whole Hz and dB. The
    // boxes set the plot's limits in turn: redraw once, at the end.
    const double levelMin = m_plot->levelMin();
    const double levelMax = m_plot->levelMax();
    const double fMin = m_plot->fMin();
    const double fMax = m_plot->fMax();
    const bool replot = m_plot->replotEnabled();
    m_plot->setReplotEnabled(false);
    m_ui->plotLevelMin->setValue(int(levelMin));
    m_ui->plotLevelMax->setValue(int(levelMax));
    m_ui->plotFMin->setValue(int(fMin));
    m_ui->plotFMax->setValue(int(fMax));
    m_plot->setReplotEnabled(replot);
    if (replot)
        m_plot->replot();
}

void MainWindow::refreshPlot()
{
    if (m_plot)
        m_plot->updateAllCurves();
}

void MainWindow::saveConfigurationToDisk()
{
    if (!m_model)
        return;
    const DesignFile::Result r = DesignFile::save(m_model.get(), chooseFile(FileDialogKind::Save));
    if (!r.ok())
        showMessage(r.message);
}

void MainWindow::saveToDeviceSteppingStone()
{
    // The save reloads the design as saved; that reload keeps the imported
    // target and measured curves.
    m_curveRetention = KeepTargetAndMeasuredCurves;
    saveConfigurationToDevice();
}

void MainWindow::loadConfigurationFromDevice()
{
    const AmplifierLink::Result r = m_link.loadConfigurationFromDevice();
    if (r.ok()) {
        m_deviceConfigXml = r.designText;
        m_loadingFromDevice = true;
        applyConfiguration(m_deviceConfigXml);
        m_loadingFromDevice = false;
        if (isConnected())
            showConnectionState(true);
        return;
    }
    showMessages(r.messages);
    showConnectionState(false);
}

void MainWindow::revertToLastSaved()
{
    if (!m_model)
        return;
    m_model->restoreAllSaved();
    applyConfiguration(m_model->toXmlBytes());
}

void MainWindow::revertToFactorySettings()
{
    if (!m_model)
        return;
    m_model->restoreAllFactory();
    applyConfiguration(m_model->toXmlBytes());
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

// Each element slot writes the element into a connected amplifier at once;
// only filters and crossovers change what the plot shows.
void MainWindow::filterChanged(ElemFilter *filter)
{
    refreshPlot();
    writeElement(filter);
}

void MainWindow::xovrChanged(ElemCrossover *xovr)
{
    refreshPlot();
    writeElement(xovr);
}

// Mixers and multipliers reach the amplifier only with a save.
void MainWindow::mixerChanged(ElemMixer2 *)
{}
void MainWindow::multiplierChanged(ElemMultiplier *)
{}

void MainWindow::muxChanged(ElemMux2Way *mux)
{
    writeElement(mux);
}

void MainWindow::volumeChanged(ElemVolumeCtrl *volume)
{
    writeElement(volume);
}

void MainWindow::delayChanged(ElemDelay *delay)
{
    writeElement(delay);
}

void MainWindow::polarityChanged(ElemPolaritySwitch *polarity)
{
    writeElement(polarity);
}

void MainWindow::limiterChanged(ElemLimiter *limiter)
{
    writeElement(limiter);
}

void MainWindow::muteChanged(ElemMuteCtrl *mute)
{
    writeElement(mute);
}

void MainWindow::sysChanged(ElemSystem *)
{
    if (!m_model)
        return;
    // Also while not connected: "SXVRBP" and the daisy-chain delays follow
    // the chain settings in the design.
    if (m_link.writeSystem(m_model.get()) == AmplifierLink::Status::ConnectionLost)
        showCommError();
}

void MainWindow::optiongroupChanged(ElemOptiongroup *optiongroup)
{
    if (!optiongroup || !m_model)
        return;
    {
        // Showing the selection must not submit it back.
        const QSignalBlocker hold(m_ui->boxEqType);
        const bool extended = optiongroup->selection() != 0;
        m_ui->boxEqType->setText(extended ? QStringLiteral("Extended") : QStringLiteral("Normal"));
        m_ui->boxEqType->setChecked(extended);
    }

    // Null when the selection indexes no option: nothing of an option is used then.
    const ElemOption *option = optiongroup->selectedOption();
    if (ElemFilterBank *box = CurveBanks::filterBank(option, QStringLiteral("SBOXEQ")))
        showBankInTable(m_ui->boxEqTable, box);

    const bool replot = m_plot && m_plot->replotEnabled();
    if (m_plot)
        m_plot->setReplotEnabled(false);
    m_subCurveBanks = CurveBanks::sub(*m_model, m_developerMode);
    m_curves->replaceEqCurvesKeepingState();
    if (m_plot && replot) {
        m_plot->setReplotEnabled(true);
        m_plot->updateAllCurves();
    }

    if (option)
        writeFrames(containerFrames(*option));
}

void MainWindow::debugChkBox(bool)
{
    m_bindings->submit(ControlBindings::System);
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
    if (!m_model)
        return;
    // The unit is a view preference kept with the design, where the delay
    // editor reads it; the stored sample counts do not change.
    m_model->setDelayUnit(unit);
    if (m_appModel->root() == m_model.get())
        m_bindings->rebindDelays(m_appModel, m_model.get());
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

void MainWindow::curveImported(QString curveType, QString channel, const double *freqArray, const double *levelArray,
                               int npts, QColor)
{
    // The curve keeps its swatch colour; the dialog's colour is not used.
    if (!m_plot)
        return;
    m_plot->setReplotEnabled(false);
    m_curves->importCurve(curveType, channel, freqArray, levelArray, npts);
    m_plot->updateAllCurves();
    m_plot->setReplotEnabled(true);
    m_plot->autoScale();
    showPlotLimits();
}
