#include "MainWindow.h"
#include "ui_DifferenceCurvesPanel.h"
#include "ui_EqCurvesPanel.h"
#include "ui_MainWindow.h"
#include "ui_MeasuredCurvesPanel.h"
#include "ui_TargetCurvesPanel.h"

#include "AboutText.h"
#include "AmplifierChooser.h"
#include "AppModel.h"
#include "AutoEqDialog.h"
#include "BusyCursor.h"
#include "ColorSwatch.h"
#include "ConnectionDialog.h"
#include "ControlBindings.h"
#include "CurveBanks.h"
#include "CurveExport.h"
#include "CurvePanels.h"
#include "DaisyChainWidget.h"
#include "DesignFile.h"
#include "DesignLoader.h"
#include "EQTableDelegate.h"
#include "EditHistory.h"
#include "ElemCrossover.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "ExportFiltersDialog.h"
#include "FilterTransfer.h"
#include "FocusOrder.h"
#include "ImportCurveDialog.h"
#include "ImportFiltersDialog.h"
#include "LimiterDialog.h"
#include "Messages.h"
#include "ModelAdaptation.h"
#include "MuxWidget.h"
#include "PlotCurves.h"
#include "PlotWidget.h"
#include "RecoveryFile.h"
#include "SpinBoxClamp.h"
#include "StepProgressDialog.h"
#include "TamsuVersion.h"
#include "UiResources.h"
#include "UserSettings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSizePolicy>
#include <QStyle>
#include <QTimer>
#include <QUndoStack>

#include <cmath>
#include <utility>

const char *const MainWindow::WindowTitle = "Tamsu Quelmor " TAMSU_VERSION;

namespace {

// The "BOX EQ" page; only developer mode keeps it.
constexpr int BoxEqTabIndex = 4;

// Supervision runs first this long after start-up, then at the shorter period.
constexpr int FirstSupervisionMs = 5000;
constexpr int SupervisionPeriodMs = 2000;

// Width of the frequency, level, Q and type columns of an EQ table.
constexpr int EqColumnWidth = 100;

} // namespace

MainWindow::MainWindow(bool developerMode, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::MainWindow>()), m_panels(std::make_unique<CurvePanels>()),
      m_developerMode(developerMode), m_session(std::make_unique<DesignSession>(developerMode))
{
    initUiResources();

    m_ui->setupUi(this);
    SpinBoxClamp::installOn(this);
    fitControlColumns();
    m_messageBox = std::make_unique<QMessageBox>();
    m_messageBox->setWindowTitle(QLatin1String(WindowTitle));

    setWindowTitle(QLatin1String(WindowTitle));

    if (!m_developerMode)
        m_ui->tabWidget->removeTab(BoxEqTabIndex);

    createIndicator();

    // The status tips are not shown: the status bar stays hidden.
    m_ui->statusBar->hide();
    setMaximumSize(size());

    createActions();
    createToolBar();

    assembleForm();

    // The delay unit of the last run; the first load shows the delays in it.
    {
        const QSignalBlocker hold(m_ui->cbDelayUnits);
        const int unit = UserSettings::delayUnit(m_ui->cbDelayUnits->currentIndex());
        if (unit >= 0 && unit < m_ui->cbDelayUnits->count())
            m_ui->cbDelayUnits->setCurrentIndex(unit);
    }
    connect(m_ui->cbDelayUnits, qOverload<int>(&QComboBox::activated), this, &UserSettings::setDelayUnit);
    connect(m_ui->recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();

    m_curveRetention = PlotCurves::RebuildAllCurves;
    loadConfigurationFromDisk(true);

    m_supervisionTimer = new QTimer(this);
    m_supervisionTimer->setObjectName(QStringLiteral("supervisionTimer"));
    m_supervisionTimer->setSingleShot(true);
    connect(m_supervisionTimer, &QTimer::timeout, this, &MainWindow::superviseConnection);
    m_supervisionTimer->start(FirstSupervisionMs);
}

MainWindow::~MainWindow()
{
    // Curves, bindings, tables and limiter dialogs point into the design:
    // release them before the design goes (the window's children outlive
    // its members).
    // Edits of the last second reach the recovery file before the design goes.
    m_recovery->flush();
    delete m_curves;
    m_curves = nullptr;
    m_bindings->clear();
    m_appModel->setRoot(nullptr);
}

void MainWindow::fitControlColumns()
{
    // The "Control" columns of the three channel pages are as wide as their
    // widest caption needs ("User Adjustable?" in the style's font), all alike.
    const QList<QWidget *> columns{m_ui->subLevelDB->parentWidget(), m_ui->leftLevelDB->parentWidget(),
                                   m_ui->rightLevelDB->parentWidget()};
    int width = columns.first()->maximumWidth();
    for (QWidget *column : columns) {
        int widest = 0;
        for (QWidget *w : column->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            w->ensurePolished();
            widest = qMax(widest, w->sizeHint().width());
        }
        // The box's frame and the layout's margins on both sides.
        const QMargins margins = column->layout() ? column->layout()->contentsMargins() : QMargins();
        const int frame = column->width() - column->contentsRect().width();
        width = qMax(width, widest + margins.left() + margins.right() + frame);
    }
    for (QWidget *column : columns)
        column->setFixedWidth(width);
}

void MainWindow::fillRecentMenu()
{
    // Always enabled, so that the File menu's entries keep their places; an
    // empty list shows one disabled line.
    QMenu *menu = m_ui->recentMenu;
    menu->clear();
    const QStringList recent = UserSettings::recentDesigns();
    if (recent.isEmpty())
        menu->addAction(QStringLiteral("(none)"))->setEnabled(false);
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent.at(i);
        QAction *action = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setStatusTip(QDir::toNativeSeparators(path));
        connect(action, &QAction::triggered, this, [this, path] { loadRecentDesign(path); });
    }
}

void MainWindow::loadRecentDesign(const QString &path)
{
    DesignSession::Result r = m_session->loadFile(path);
    if (r.designReplaced)
        UserSettings::addRecentDesign(path);
    presentLoad(std::move(r));
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // The Tab order follows the laid-out form. It is worked out at the first
    // Tab (or Shift+Tab) rather than at start, where it would lay out every
    // hidden page.
    if (!m_focusOrderSet) {
        m_focusOrderSet = true;
        FocusOrder::followLayout(centralWidget());
    }
    return QMainWindow::focusNextPrevChild(next);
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
    // The actions, with their texts, tips, icons and enabled states, come from the form.
    Ui::MainWindow *f = m_ui.get();
    connect(f->newDesignAction, &QAction::triggered, this, &MainWindow::newDesign);
    connect(f->exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(f->connectAction, &QAction::triggered, this, &MainWindow::connectToDevice);
    connect(f->disconnectAction, &QAction::triggered, this, &MainWindow::disconnectFromDevice);
    connect(f->saveToDiskAction, &QAction::triggered, this, &MainWindow::saveConfigurationToDisk);
    connect(f->loadFromDiskAction, &QAction::triggered, this, qOverload<>(&MainWindow::loadConfigurationFromDisk));
    connect(f->saveToDeviceAction, &QAction::triggered, this, &MainWindow::saveToAmplifier);
    connect(f->loadFromDeviceAction, &QAction::triggered, this, &MainWindow::loadConfigurationFromDevice);
    connect(f->factorySettingsAction, &QAction::triggered, this, &MainWindow::revertToFactorySettings);
    connect(f->revertAction, &QAction::triggered, this, &MainWindow::revertToLastSaved);
    connect(f->importCurveAction, &QAction::triggered, this, &MainWindow::importCurve);
    connect(f->importFiltersAction, &QAction::triggered, this, &MainWindow::importFilters);
    connect(f->exportFiltersAction, &QAction::triggered, this, &MainWindow::exportFilters);
    connect(f->firmwareAction, &QAction::triggered, this, &MainWindow::showFirmwareVersion);
    connect(f->aboutAction, &QAction::triggered, this, &MainWindow::aboutQt);
    connect(f->aboutProgramAction, &QAction::triggered, this,
            [this] { QMessageBox::about(this, QStringLiteral("About Tamsu Quelmor"), aboutText()); });
    connect(f->recoverAction, &QAction::triggered, this, &MainWindow::recoverUnsavedDesign);

    m_indicator = std::make_unique<ConnectionIndicator>(
        m_statusButton, f->connectAction,
        QList<QAction *>{f->disconnectAction, f->firmwareAction, f->saveToDeviceAction, f->loadFromDeviceAction});
}

void MainWindow::createToolBar()
{
    // The form holds the toolbar's actions; the spacer and the indicator
    // button follow them at the right end.
    QToolBar *bar = m_ui->mainToolBar;
    bar->addWidget(m_toolBarSpacer);
    QAction *statusAction = bar->addWidget(m_statusButton);
    statusAction->setVisible(true);
}

void MainWindow::createEditHistory()
{
    Ui::MainWindow *f = m_ui.get();
    m_history = new EditHistory(m_appModel, this);
    QUndoStack *stack = m_history->stack();
    connect(f->undoAction, &QAction::triggered, stack, &QUndoStack::undo);
    connect(f->redoAction, &QAction::triggered, stack, &QUndoStack::redo);
    connect(stack, &QUndoStack::canUndoChanged, f->undoAction, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, f->redoAction, &QAction::setEnabled);
    f->redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The desktop's icons where it has them, the style's arrows otherwise.
    if (f->undoAction->icon().isNull())
        f->undoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    if (f->redoAction->icon().isNull())
        f->redoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));

    // Whether the last run left unsaved edits is known before the start-up
    // load, which leaves nothing unsaved.
    m_recovery = new RecoveryFile(
        RecoveryFile::defaultPath(), [this] { return design() ? design()->toXmlBytes() : QByteArray(); }, this);
    f->recoverAction->setEnabled(m_recovery->holdsUnsavedDesign());
    // Once this run's design is written over it, the last run's is gone.
    connect(m_recovery, &RecoveryFile::written, f->recoverAction, [this] {
        if (!m_recovery->offered())
            m_ui->recoverAction->setEnabled(false);
    });
}

void MainWindow::assembleForm()
{
    m_daisyChainWidget = m_ui->daisyChainWidget;
    m_limiterBypassWidget = m_ui->limiterBypassWidget;
    m_plot = m_ui->plot;

    // The import dialog is made on the first "Import Curve..." (importCurve):
    // most sessions never open it, and its form is not needed to show the window.

    m_appModel = new AppModel(this);
    createEditHistory();

    m_bindings = new ControlBindings(m_ui.get(), m_limiterBypassWidget, m_daisyChainWidget, this);

    connect(m_appModel, &AppModel::elemChanged, this, &MainWindow::elemChanged);

    connect(m_ui->subPolarity, &QPushButton::toggled, this, &MainWindow::subPolarityToggled);
    connect(m_ui->leftPolarity, &QPushButton::toggled, this, &MainWindow::leftPolarityToggled);
    connect(m_ui->rightPolarity, &QPushButton::toggled, this, &MainWindow::rightPolarityToggled);

    connect(m_ui->obeyVolumePotChkBox, &QCheckBox::toggled, this, &MainWindow::obeyVolumePotToggled);
    QCheckBox *obey = m_ui->obeyVolumePotChkBox;
    connect(obey, &QCheckBox::clicked, obey, [obey] { obey->setFocus(); });
    connect(m_ui->cbDelayUnits, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::delayUnitsChanged);

    connect(m_ui->subLimiter, &QPushButton::clicked, this, &MainWindow::openLimiterDialog);

    using AutoEqChannel = AutoEqWorkflow::Channel;
    connect(m_ui->subAutoEqButton, &QPushButton::clicked, this, [this] { openAutoEq(AutoEqChannel::Sub); });
    connect(m_ui->leftAutoEqButton, &QPushButton::clicked, this, [this] { openAutoEq(AutoEqChannel::Left); });
    connect(m_ui->rightAutoEqButton, &QPushButton::clicked, this, [this] { openAutoEq(AutoEqChannel::Right); });
    // The measured-curve panel offers it on its context menu: four rows of
    // curves fill the panel, a button would make it scroll.
    m_ui->page_4->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_ui->page_4->addAction(m_ui->autoEqAction);
    connect(m_ui->autoEqAction, &QAction::triggered, this, &MainWindow::openAutoEqForImportedCurves);

    connect(m_ui->plotFMin, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::plotFMinChanged);
    connect(m_ui->plotFMax, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::plotFMaxChanged);
    connect(m_ui->plotLevelMin, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::plotLevelMinChanged);
    connect(m_ui->plotLevelMax, qOverload<int>(&QSpinBox::valueChanged), this, &MainWindow::plotLevelMaxChanged);

    // The plot's curves follow the controls; the swatches show the curves' colours.
    m_curves = new PlotCurves(m_plot, this);
    connect(m_curves, &PlotCurves::curveChanged, this, &MainWindow::plotChanged);
    connect(m_curves, &PlotCurves::controlsChanged, this, &MainWindow::showCurveControls);
    connect(m_ui->toolBox, &QToolBox::currentChanged, this, [this](int index) {
        if (index != m_ui->toolBox->indexOf(m_ui->plotControlPage))
            buildCurvePanels();
    });

    m_curveExport = new CurveExport(m_curves, this);
    m_plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_plot, &QWidget::customContextMenuRequested, this, &MainWindow::showPlotMenu);
    connect(m_curveExport, &CurveExport::exportRequested, this, &MainWindow::exportCurve);
}

void MainWindow::buildCurvePanels()
{
    if (m_panels->isBuilt() || !m_panels->setupInto(m_ui->toolBox))
        return;
    for (QWidget *page : {m_ui->EQCurvesPage, m_ui->page_3, m_ui->page_4, m_ui->page_5})
        SpinBoxClamp::installOn(page);
    createSwatches();
    bindCurveControls();
    showCurveControls();
    // The next Tab takes the new rows into its order.
    m_focusOrderSet = false;
}

MainWindow::CurveControls MainWindow::curveControls() const
{
    // Built with the curve pages; until then the curves keep their state alone.
    CurveControls c;
    if (!m_panels->isBuilt())
        return c;
    const Ui::EqCurvesPanel *eq = m_panels->eq();
    const Ui::TargetCurvesPanel *tgt = m_panels->target();
    const Ui::MeasuredCurvesPanel *sweep = m_panels->measured();
    const Ui::DifferenceCurvesPanel *diff = m_panels->difference();
    c.eqVisible = {eq->subEqCurveEnable, eq->leftEqCurveEnable, eq->rightEqCurveEnable};
    c.targetVisible = {tgt->subTgtCurveEnable, tgt->leftTgtCurveEnable, tgt->rightTgtCurveEnable,
                       tgt->fullRangeTgtCurveEnable};
    c.targetOffset = {tgt->subTgtCurveOffset, tgt->leftTgtCurveOffset, tgt->rightTgtCurveOffset,
                      tgt->fullRangeTgtCurveOffset};
    c.measuredVisible = {sweep->subSweepCurveEnable, sweep->leftSweepCurveEnable, sweep->rightSweepCurveEnable,
                         sweep->fullRangeSweepCurveEnable};
    c.measuredOffset = {sweep->subSweepCurveOffset, sweep->leftSweepCurveOffset, sweep->rightSweepCurveOffset,
                        sweep->fullRangeSweepCurveOffset};
    c.diffVisible = {diff->subDiffCurveEnable, diff->leftDiffCurveEnable, diff->rightDiffCurveEnable,
                     diff->fullRangeDiffCurveEnable};
    return c;
}

void MainWindow::bindCurveControls()
{
    using Channel = PlotCurves::Channel;
    const CurveControls c = curveControls();
    PlotCurves *curves = m_curves;
    for (int i = 0; i < CurveSwatchTable::CurveCount; ++i) {
        const auto which = CurveSwatchTable::Curve(i);
        connect(m_swatches[i], &ColorSwatch::colorChanged, curves,
                [curves, which](const QColor &color) { curves->setColor(which, color); });
    }
    // The EQ boxes follow every change of state, the others only the user's clicks.
    for (int ch = 0; ch < PlotCurves::EqCurveCount; ++ch)
        connect(c.eqVisible[ch], &QCheckBox::toggled, curves,
                [curves, ch](bool on) { curves->setEqVisible(Channel(ch), on); });
    for (int ch = 0; ch < PlotCurves::ChannelCount; ++ch) {
        connect(c.targetVisible[ch], &QCheckBox::clicked, curves,
                [curves, ch](bool on) { curves->setTargetVisible(Channel(ch), on); });
        connect(c.targetOffset[ch], qOverload<double>(&QDoubleSpinBox::valueChanged), curves,
                [curves, ch](double db) { curves->setTargetOffset(Channel(ch), db); });
        connect(c.measuredVisible[ch], &QCheckBox::clicked, curves,
                [curves, ch](bool on) { curves->setMeasuredVisible(Channel(ch), on); });
        connect(c.measuredOffset[ch], qOverload<double>(&QDoubleSpinBox::valueChanged), curves,
                [curves, ch](double db) { curves->setMeasuredOffset(Channel(ch), db); });
        connect(c.diffVisible[ch], &QCheckBox::clicked, curves,
                [curves, ch](bool on) { curves->setDiffVisible(Channel(ch), on); });
    }
}

void MainWindow::showCurveControls()
{
    if (!m_panels->isBuilt())
        return;
    using Channel = PlotCurves::Channel;
    const CurveControls c = curveControls();
    auto show = [](auto *control, auto value) {
        // Showing the state must not hand it back.
        const QSignalBlocker hold(control);
        if constexpr (std::is_same_v<decltype(value), bool>)
            control->setChecked(value);
        else
            control->setValue(value);
    };
    for (int ch = 0; ch < PlotCurves::EqCurveCount; ++ch)
        show(c.eqVisible[ch], m_curves->eqVisible(Channel(ch)));
    for (int ch = 0; ch < PlotCurves::ChannelCount; ++ch) {
        show(c.targetVisible[ch], m_curves->targetVisible(Channel(ch)));
        show(c.targetOffset[ch], m_curves->targetOffset(Channel(ch)));
        show(c.measuredVisible[ch], m_curves->measuredVisible(Channel(ch)));
        show(c.measuredOffset[ch], m_curves->measuredOffset(Channel(ch)));
        show(c.diffVisible[ch], m_curves->diffVisible(Channel(ch)));
    }
}

void MainWindow::createSwatches()
{
    // The curve pages place the swatches; here they are indexed by curve and
    // take the curves' colours as they are when the pages are built.
    const Ui::EqCurvesPanel *eq = m_panels->eq();
    const Ui::TargetCurvesPanel *tgt = m_panels->target();
    const Ui::MeasuredCurvesPanel *sweep = m_panels->measured();
    const Ui::DifferenceCurvesPanel *diff = m_panels->difference();
    using namespace CurveSwatchTable;
    const std::pair<Curve, ColorSwatch *> swatches[] = {
        {EqSub, eq->eqSubSwatch},
        {EqLeft, eq->eqLeftSwatch},
        {EqRight, eq->eqRightSwatch},
        {TargetSub, tgt->tgtSubSwatch},
        {TargetLeft, tgt->tgtLeftSwatch},
        {TargetRight, tgt->tgtRightSwatch},
        {TargetFullRange, tgt->tgtFullRangeSwatch},
        {MeasuredSub, sweep->sweepSubSwatch},
        {MeasuredLeft, sweep->sweepLeftSwatch},
        {MeasuredRight, sweep->sweepRightSwatch},
        {MeasuredFullRange, sweep->sweepFullRangeSwatch},
        {DifferenceSub, diff->diffSubSwatch},
        {DifferenceLeft, diff->diffLeftSwatch},
        {DifferenceRight, diff->diffRightSwatch},
        {DifferenceFullRange, diff->diffFullRangeSwatch},
    };
    for (const auto &entry : swatches) {
        m_swatches[entry.first] = entry.second;
        entry.second->setColor(m_curves->color(entry.first));
    }
}

// --- messages -------------------------------------------------------------------

void MainWindow::showMessage(const QString &text, const QString &detail)
{
    // Kept on the shared box also when a sink takes the message, so that it
    // can be read back.
    m_messageBox->setInformativeText(detail);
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
        box.setInformativeText(detail);
        box.exec();
        return;
    }
    m_messageBox->setText(text);
    m_messageBox->exec();
}

void MainWindow::showMessages(const QStringList &texts, const QHash<QString, QString> &details)
{
    for (const QString &text : texts)
        showMessage(text, details.value(text));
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
    // Each dialog starts in the folder it was last used in, also after a restart.
    const QString dialogName = kind == FileDialogKind::Open ? QStringLiteral("open-design")
        : kind == FileDialogKind::SaveText                  ? QStringLiteral("export-text")
                                                            : QStringLiteral("save-design");
    const QString path = askForFile(kind, UserSettings::lastFolder(dialogName));
    UserSettings::rememberFolder(dialogName, path);
    return path;
}

QString MainWindow::askForFile(FileDialogKind kind, const QString &folder)
{
    if (m_fileChooser)
        return m_fileChooser(kind);
    if (kind == FileDialogKind::Open)
        return QFileDialog::getOpenFileName(this, QStringLiteral("Select File..."), folder, QStringLiteral("*.pf3"));
    if (kind == FileDialogKind::SaveText)
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export As..."), folder,
                                            QStringLiteral("Text (*.txt *.csv);;All files (*)"));
    // The dialog adds ".pf3" to a name typed without a suffix before it asks
    // about replacing a file, so the question names the file really written.
    QFileDialog dialog(this, QStringLiteral("Save As..."), folder, QStringLiteral("*.pf3"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pf3"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().constFirst()
                                                                                   : QString();
}

// --- connection -------------------------------------------------------------------

void MainWindow::showConnectionState(bool connected)
{
    if (connected) {
        m_indicator->setLook(ConnectionIndicator::Look::Connected);
        m_indicator->setActionsConnected(true);
        showStoredMatch();
        return;
    }
    // A connect that failed ends in the disconnected state: no model shown.
    m_session->disconnect();
    m_indicator->setLook(ConnectionIndicator::Look::NotConnected);
    m_indicator->clearText();
    m_indicator->setActionsConnected(false);
}

QString MainWindow::chooseAmplifier(bool *abandoned)
{
    *abandoned = false;
    const QList<DesignSession::AmplifierChoice> choices = m_session->amplifierChoices();
    if (isConnected() || choices.size() < 2)
        return QString();
    const QString remembered = AmplifierChooser::rememberedSerial();
    QString serial;
    if (m_amplifierPicker) {
        serial = m_amplifierPicker(choices, remembered);
    } else {
        AmplifierChooser chooser(choices, remembered, this);
        if (chooser.exec() == QDialog::Accepted)
            serial = chooser.chosenSerial();
    }
    *abandoned = serial.isEmpty();
    if (!serial.isEmpty())
        AmplifierChooser::remember(serial);
    return serial;
}

void MainWindow::connectToDevice()
{
    // With several amplifiers the user says which; with one, it is connected as it always was.
    bool abandoned = false;
    const QString serial = chooseAmplifier(&abandoned);
    if (abandoned)
        return;
    const DesignSession::Result r = busy([this, &serial] { return m_session->connectToAmplifier(serial); });
    if (r.connectionLost) {
        showCommError();
        return;
    }
    if (!r.ok) {
        // Two or more bridges come without a message: which one is meant cannot be told.
        showMessages(r.messages, r.details);
        return;
    }

    // What the amplifier holds, read before the choice; a bus that fails
    // here ends the connection.
    DesignSession::HeldDesign held;
    const DesignSession::Result read = busy([this, &held] { return m_session->readHeldDesign(&held); });
    if (!read.ok) {
        showMessages(read.messages);
        disconnectFromDevice();
        return;
    }

    m_indicator->setLook(ConnectionIndicator::Look::Identified, link().modelLabel());

    auto *dialog = new ConnectionDialog(this);
    dialog->setObjectName(QStringLiteral("connectionDialog"));
    dialog->showHeldDesign(m_session->heldSummary(held), held.differences, DesignSession::ShownDifferences);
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
    // The design read back after the save is the design edited: its history stays.
    DesignSession::Result r = withProgress(tr("Saving to Amplifier"), [this](const DesignSession::Progress &progress) {
        return m_session->saveToAmplifier(progress);
    });
    const bool saved = r.ok;
    if (saved)
        m_recovery->markClean();
    presentAmplifierLoad(std::move(r), History::Keep);
    if (saved)
        m_indicator->confirm(QStringLiteral("Saved to the amplifier"));
}

void MainWindow::superviseConnection()
{
    // The steps of a save paint the progress dialog in a turn of the event
    // loop: no supervision transfer may fall between them.
    if (m_amplifierBusy) {
        m_supervisionTimer->start(SupervisionPeriodMs);
        return;
    }
    const DesignSession::Result r = m_session->superviseConnection();
    if (r.linkStatus == AmplifierLink::Status::BridgeGone || r.linkStatus == AmplifierLink::Status::AmplifierOff) {
        showMessages(r.messages, r.details);
        disconnectFromDevice();
    }
    // The next run is scheduled only now, after any message was closed.
    m_supervisionTimer->start(SupervisionPeriodMs);
}

void MainWindow::showCommError()
{
    m_session->disconnect();
    m_indicator->setActionsConnected(false);
    showConnectionLostWarning();
    m_indicator->clearText();
    m_indicator->setLook(ConnectionIndicator::Look::NotConnected);
}

void MainWindow::disconnectFromDevice()
{
    if (isConnected()) {
        m_session->disconnect();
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
    showMessage(Messages::firmwareVersionText(link().firmwareVersion()));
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
    if (m_session->writeEdit(elem) == AmplifierLink::Status::ConnectionLost)
        showCommError();
    showStoredMatch();
}

void MainWindow::showStoredMatch()
{
    if (isConnected())
        m_indicator->showConnectedDetail(link().serialString(),
                                         m_session->storedMatch() == DesignSession::StoredMatch::Equal);
}

// --- design workflows ---------------------------------------------------------------

DesignSession::Result MainWindow::busy(const std::function<DesignSession::Result()> &operation)
{
    // The cursor is back before any message of the outcome is shown.
    const BusyCursor cursor;
    return operation();
}

DesignSession::Result
MainWindow::withProgress(const QString &title,
                         const std::function<DesignSession::Result(const DesignSession::Progress &)> &operation)
{
    const BusyCursor cursor;
    StepProgressDialog dialog(title, this);
    dialog.setObjectName(QStringLiteral("amplifierProgress"));
    m_amplifierBusy = true;
    dialog.begin();
    DesignSession::Result r = operation(
        [&dialog](AmplifierLink::Step step, int done, int total) { dialog.showStep(step, done, total); });
    dialog.end();
    m_amplifierBusy = false;
    return r;
}

void MainWindow::loadConfigurationFromDisk(bool useDefaultConfig)
{
    const QString path = useDefaultConfig ? m_session->defaultDesignPath() : chooseFile(FileDialogKind::Open);
    DesignSession::Result r = m_session->loadFile(path);
    if (!useDefaultConfig && r.designReplaced)
        UserSettings::addRecentDesign(path);
    presentLoad(std::move(r));
}

void MainWindow::loadConfigurationFromDisk()
{
    loadConfigurationFromDisk(false);
}

void MainWindow::applyConfiguration(const QByteArray &text)
{
    presentLoad(m_session->applyDesignText(text));
}

void MainWindow::presentLoad(DesignSession::Result r, History history)
{
    if (r.designReplaced) {
        if (history != History::Keep)
            m_history->clear();
        if (history == History::Fresh)
            m_recovery->markClean();
        // The tables, curves and controls move to the new design while the
        // previous one is still alive in r (a message box shown on the way
        // runs an event loop that repaints them). Controls refilled while
        // connected write to the amplifier.
        {
            std::unique_ptr<BusyCursor> cursor(isConnected() ? new BusyCursor : nullptr);
            showDesign();
        }
        r.previousDesign.reset();
    }
    showMessages(r.messages, r.details);
    if (r.connectionLost)
        showCommError();
    showStoredMatch();
}

void MainWindow::presentAmplifierLoad(DesignSession::Result r, History history)
{
    const bool ok = r.ok;
    const bool linkClosed = r.linkClosed;
    presentLoad(std::move(r), history);
    if (ok) {
        // A connection lost while the design was written back to the DSP
        // stays lost: only a live connection is shown as connected.
        if (isConnected())
            showConnectionState(true);
        return;
    }
    if (linkClosed)
        showConnectionState(false);
}

void MainWindow::showDesign()
{
    m_bindings->clear();
    // One redraw for the whole rebuild, at the end.
    {
        const PlotWidget::ReplotSuspension hold(m_plot);
        m_curves->showDesign(*design(), m_developerMode, m_curveRetention);

        const ElemSystem *system = design()->system();
        m_daisyChainWidget->setDaisyChainLength(system->daisyChainLength());
        m_daisyChainWidget->setDaisyChainPos(system->daisyChainPos());
        m_daisyChainWidget->refill();

        m_appModel->setRoot(design());
        showEqTables();
        bindControls();

        // The delays in the unit chosen.
        delayUnitsChanged(m_ui->cbDelayUnits->currentIndex());
    }
    m_curves->refreshAndScale();
    showPlotLimits();

    // The next load keeps the target curves unless told otherwise.
    m_curveRetention = PlotCurves::KeepTargetCurves;
}

void MainWindow::showEqTables()
{
    const ElemModel &design = *this->design();
    showBankInTable(m_ui->subEqTable, CurveBanks::filterBank(&design, QStringLiteral("SUEQ")));
    showBankInTable(m_ui->leftEqTable, CurveBanks::filterBank(&design, QStringLiteral("LUEQ")));
    showBankInTable(m_ui->rightEqTable, CurveBanks::filterBank(&design, QStringLiteral("RUEQ")));
    showBankInTable(m_ui->boxEqTable, CurveBanks::boxEqBank(design));
}

void MainWindow::bindControls()
{
    m_bindings->bind(m_appModel, design());
    if (m_bindings->isBound(ControlBindings::SubPolarity))
        subPolarityToggled(m_ui->subPolarity->isChecked());
    if (m_bindings->isBound(ControlBindings::LeftPolarity))
        leftPolarityToggled(m_ui->leftPolarity->isChecked());
    if (m_bindings->isBound(ControlBindings::RightPolarity))
        rightPolarityToggled(m_ui->rightPolarity->isChecked());
    if (m_bindings->isBound(ControlBindings::Optiongroup))
        showOptiongroup(design()->optiongroup());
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
    bool replot = false;
    {
        const PlotWidget::ReplotSuspension hold(m_plot);
        replot = hold.wasEnabled();
        m_ui->plotLevelMin->setValue(int(levelMin));
        m_ui->plotLevelMax->setValue(int(levelMax));
        m_ui->plotFMin->setValue(int(fMin));
        m_ui->plotFMax->setValue(int(fMax));
    }
    if (replot)
        m_plot->replot();
}

void MainWindow::refreshPlot()
{
    m_plot->updateAllCurves();
}

void MainWindow::saveConfigurationToDisk()
{
    if (!design())
        return;
    const QString path = DesignFile::withDefaultSuffix(chooseFile(FileDialogKind::Save));
    const DesignSession::Result r = m_session->saveToDisk(path);
    if (r.ok) {
        m_recovery->markClean();
        UserSettings::addRecentDesign(path);
    }
    showMessages(r.messages, r.details);
    if (r.ok)
        m_indicator->confirm(QStringLiteral("Saved to %1").arg(QFileInfo(path).fileName()));
}

void MainWindow::saveToAmplifier()
{
    // The save reloads the design as saved; that reload keeps the imported
    // target and measured curves.
    m_curveRetention = PlotCurves::KeepTargetAndMeasuredCurves;
    saveConfigurationToDevice();
}

void MainWindow::loadConfigurationFromDevice()
{
    DesignSession::Result r = withProgress(
        tr("Loading from Amplifier"),
        [this](const DesignSession::Progress &progress) { return m_session->loadFromAmplifier(progress); });
    if (!r.ok) {
        showMessages(r.messages, r.details);
        showConnectionState(false);
        return;
    }
    presentAmplifierLoad(std::move(r));
}

void MainWindow::revertToLastSaved()
{
    presentLoad(m_session->revertToSaved());
}

void MainWindow::revertToFactorySettings()
{
    presentLoad(m_session->revertToFactory());
}

void MainWindow::recoverUnsavedDesign()
{
    m_curveRetention = PlotCurves::RebuildAllCurves;
    DesignSession::Result r = m_session->loadFile(m_recovery->path());
    const bool recovered = r.designReplaced;
    presentLoad(std::move(r), History::Recovered);
    if (recovered) {
        m_recovery->adopt();
        m_ui->recoverAction->setEnabled(false);
    }
}

void MainWindow::newDesign()
{
    m_curveRetention = PlotCurves::RebuildAllCurves;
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

// Each edited element is written into a connected amplifier at once; only
// filters and crossovers change what the plot shows.
void MainWindow::elemChanged(Elem *elem)
{
    m_recovery->noteEdit();
    // Only filters and crossovers change what the plot shows; the option
    // group also changes which box EQ is shown. The session writes the edit
    // into a connected amplifier at once (mixers and multipliers only reach
    // it with a save).
    switch (elem->elemKind()) {
    case KindFilter:
        // Only the curves that follow the stage's bank change.
        if (const auto *bank = dynamic_cast<const ElemFilterBank *>(elem->parent()))
            m_plot->updateCurvesDependingOn(bank);
        else
            refreshPlot();
        break;
    case KindCrossover:
        m_plot->updateCurvesDependingOn(static_cast<const ElemCrossover *>(elem)->sections());
        break;
    case KindOptiongroup:
        showOptiongroup(static_cast<ElemOptiongroup *>(elem));
        return;
    default:
        break;
    }
    writeElement(elem);
}

void MainWindow::showOptiongroup(ElemOptiongroup *optiongroup)
{
    if (!optiongroup || !design())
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

    bool replot = false;
    {
        const PlotWidget::ReplotSuspension hold(m_plot);
        replot = hold.wasEnabled();
        m_curves->showSelectedOption(*design(), m_developerMode);
    }
    if (replot)
        m_plot->updateAllCurves();

    writeElement(optiongroup);
}

void MainWindow::obeyVolumePotToggled(bool)
{
    m_bindings->submit(ControlBindings::System);
}

void MainWindow::openLimiterDialog()
{
    // Each opening makes a new dialog; it deletes itself when it is closed.
    auto *dialog = new LimiterDialog(this);
    dialog->setModel(m_appModel);
    dialog->setModal(true);
    connect(m_appModel, &AppModel::elemChanged, dialog, &LimiterDialog::elemChanged);
    dialog->show();
}

void MainWindow::openAutoEq(AutoEqWorkflow::Channel channel)
{
    const QString missing = AutoEqDialog::missingCurveText(*m_curves, channel);
    if (!missing.isEmpty()) {
        showMessage(missing);
        return;
    }
    // A new dialog for every opening; nothing of the design changes before Apply.
    AutoEqDialog dialog(m_session.get(), m_appModel, m_curves, this);
    dialog.setObjectName(QStringLiteral("autoEqDialog"));
    dialog.setChannel(channel);
    // The stages go through the item model's edit path (elemChanged): the
    // plot and a connected amplifier follow each, and the apply is one undo step.
    dialog.setHistory(m_history);
    dialog.exec();
}

void MainWindow::openAutoEqForImportedCurves()
{
    using AutoEqChannel = AutoEqWorkflow::Channel;
    for (AutoEqChannel channel : {AutoEqChannel::Sub, AutoEqChannel::Left, AutoEqChannel::Right}) {
        if (AutoEqDialog::missingCurveText(*m_curves, channel).isEmpty()) {
            openAutoEq(channel);
            return;
        }
    }
    openAutoEq(AutoEqChannel::Sub);
}

void MainWindow::importCurve()
{
    if (!m_importDialog) {
        // Made once and kept, so the file name and the choices stay from one
        // import to the next; connected once: repeated deliveries of one
        // import would change nothing.
        m_importDialog = new ImportCurveDialog(this);
        m_importDialog->setObjectName(QStringLiteral("importDialog"));
        connect(m_importDialog, &ImportCurveDialog::curveImported, this, &MainWindow::curveImported);
    }
    m_importDialog->setModal(true);
    m_importDialog->exec();
}

// --- filter text and curve text -----------------------------------------------------------

QStringList MainWindow::eqBankNames() const
{
    QStringList names;
    if (!design())
        return names;
    for (const char *name : {"SUEQ", "LUEQ", "RUEQ"}) {
        if (FilterTransfer::bankNamed(*design(), QLatin1String(name)))
            names << QLatin1String(name);
    }
    if (m_developerMode && CurveBanks::boxEqBank(*design()))
        names << QStringLiteral("SBOXEQ");
    return names;
}

QString MainWindow::shownEqBank() const
{
    const QString tab = m_ui->tabWidget->tabText(m_ui->tabWidget->currentIndex());
    if (tab == QLatin1String("LEFT"))
        return QStringLiteral("LUEQ");
    if (tab == QLatin1String("RIGHT"))
        return QStringLiteral("RUEQ");
    if (tab == QLatin1String("BOX EQ"))
        return QStringLiteral("SBOXEQ");
    return QStringLiteral("SUEQ");
}

void MainWindow::importFilters()
{
    if (!design())
        return;
    ImportFiltersDialog dialog(this);
    dialog.setObjectName(QStringLiteral("importFiltersDialog"));
    dialog.setBanks(eqBankNames(), shownEqBank());
    // The dialog shows each plan; the last one is what Apply applies.
    FilterTransfer::Preview preview;
    dialog.setPlanner([this, &preview](const QString &path, const QString &bank, const QString &channel) {
        preview = FilterTransfer::previewFile(*design(), path, bank, channel);
        ImportFiltersDialog::Report report;
        report.ok = preview.ok;
        report.error = preview.error;
        report.notes = preview.notes;
        for (const FilterImportLine &l : preview.plan.lines)
            report.rows.append({l.line, FilterImportLine::statusName(l.status), l.detail});
        return report;
    });
    if (dialog.exec() != QDialog::Accepted || !preview.ok)
        return;
    // The stages go through the item model like a table edit: the tables,
    // the plot and a connected amplifier follow, and the import is one undo step.
    const EditHistory::Group step(m_history, QStringLiteral("Import Filters"));
    const FilterTransfer::Applied applied = FilterTransfer::apply(
        m_session.get(), preview.bankName, preview.plan, [this](ElemFilter *stage, const StageValues &v) {
            m_appModel->setLiveValues(stage, {v.type, v.freq, v.level, v.q});
            return true;
        });
    if (!applied.ok)
        showMessage(applied.error);
}

void MainWindow::exportFilters()
{
    if (!design())
        return;
    ExportFiltersDialog dialog(this);
    dialog.setObjectName(QStringLiteral("exportFiltersDialog"));
    dialog.setBanks(eqBankNames(), shownEqBank());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = chooseFile(FileDialogKind::SaveText);
    if (path.isEmpty())
        return;
    const auto dialect = dialog.format() == ExportFiltersDialog::EqualizerConfig
        ? FilterTextWriter::Dialect::EqualizerConfig
        : FilterTextWriter::Dialect::FilterSettings;
    const FilterTransfer::Export e = FilterTransfer::exportToFile(*design(), dialog.bank(), dialect, QString(), path);
    if (!e.ok)
        showMessage(e.error);
}

void MainWindow::showPlotMenu(const QPoint &pos)
{
    QMenu menu(this);
    m_curveExport->fillMenu(&menu);
    if (!menu.isEmpty())
        menu.exec(m_plot->mapToGlobal(pos));
}

void MainWindow::exportCurve(const QString &, const QByteArray &text, bool)
{
    const QString path = chooseFile(FileDialogKind::SaveText);
    if (path.isEmpty())
        return;
    const QString error = CurveExport::writeFile(path, text);
    if (!error.isEmpty())
        showMessage(error);
}

void MainWindow::delayUnitsChanged(int unit)
{
    QString caption;
    ElemModel::DelayUnit delayUnit;
    switch (unit) {
    case ElemModel::Inches:
        caption = QStringLiteral("Delay (in)");
        delayUnit = ElemModel::Inches;
        break;
    case ElemModel::Centimetres:
        caption = QStringLiteral("Delay (cm)");
        delayUnit = ElemModel::Centimetres;
        break;
    default:
        caption = QStringLiteral("Delay (ms)");
        delayUnit = ElemModel::Milliseconds;
        break;
    }
    m_ui->lblSubDelay->setText(caption);
    m_ui->lblLeftDelay->setText(caption);
    m_ui->lblRightDelay->setText(caption);
    ElemModel *model = design();
    if (!model)
        return;
    // The unit is a view preference kept with the design, where the delay
    // editor reads it; the stored sample counts do not change.
    model->setDelayUnit(delayUnit);
    if (m_appModel->root() == model)
        m_bindings->rebindDelays(m_appModel, model);
}

void MainWindow::plotFMinChanged(int hz)
{
    m_plot->setFMin(hz);
}

void MainWindow::plotFMaxChanged(int hz)
{
    m_plot->setFMax(hz);
}

void MainWindow::plotLevelMinChanged(int db)
{
    m_plot->setLevelMin(db);
}

void MainWindow::plotLevelMaxChanged(int db)
{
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
    PlotCurves::CurveKind kind;
    const int ch = PlotCurves::channelOf(channel);
    if (PlotCurves::curveKindOf(curveType, &kind) && ch >= 0)
        m_curves->importCurve(kind, PlotCurves::Channel(ch), freqArray, levelArray, npts);
    m_curves->refreshAndScale();
    showPlotLimits();
}
