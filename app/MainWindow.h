#pragma once

#include "AutoEqWorkflow.h"
#include "ConnectionIndicator.h"
#include "CurveSwatchTable.h"
#include "DesignSession.h"
#include "PlotCurves.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class AppModel;
class EditHistory;
class RecoveryFile;
class ColorSwatch;
class CurvePanels;
class CurveExport;
class ControlBindings;
class DaisyChainWidget;
class Elem;
class ElemModel;
class ElemOptiongroup;
class ImportCurveDialog;
class MuxWidget;
class PlotWidget;
class QCheckBox;
class QDoubleSpinBox;
class QMessageBox;
class QPushButton;
class QTableView;
class QTimer;

namespace Ui {
class MainWindow;
}

// The program's one window: menus, toolbar and connection indicator, the
// tabbed design editor, the response plot with its curve controls, and the
// one message box through which every error is reported.
//
// The window is a thin face over the design session (DesignSession), which
// owns the open design and the amplifier link and runs every workflow: a
// slot calls the session, then rebinds what shows the design (the item model
// and tables, the control bindings, the plot's curves in PlotCurves), then
// shows the messages. Every control edits the design through the item model;
// each edit reaches the session through elemChanged().
//
// Every message goes through one place: by default the shared message box
// (or, for a lost connection, a warning box), run modally; a test installs
// a message sink instead to see the texts without blocking. File dialogs
// can be replaced the same way.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Which plot curves the next load keeps.
    using CurveRetention = PlotCurves::Retention;
    static constexpr CurveRetention RebuildAllCurves = PlotCurves::RebuildAllCurves;
    static constexpr CurveRetention KeepTargetCurves = PlotCurves::KeepTargetCurves;
    static constexpr CurveRetention KeepTargetAndMeasuredCurves = PlotCurves::KeepTargetAndMeasuredCurves;

    // How a message is presented: in the shared message box, or in the
    // warning box of a lost connection.
    enum class MessageKind { Information, ConnectionLost };
    // Receives every message instead of the boxes: the kind, the box title
    // and the text. Returning makes the message dismissed.
    using MessageSink = std::function<void(MessageKind kind, const QString &title, const QString &text)>;
    // Open and Save ask for design files; SaveText for exported text.
    enum class FileDialogKind { Open, Save, SaveText };
    // Gives the path the user chose (empty for a cancelled dialog).
    using FileChooser = std::function<QString(FileDialogKind kind)>;
    // Gives the serial of the amplifier the user chose among several
    // attached (empty: none, the connect is abandoned); remembered is the
    // serial chosen last.
    using AmplifierPicker =
        std::function<QString(const QList<DesignSession::AmplifierChoice> &choices, const QString &remembered)>;

    static const char *const WindowTitle; // "Tamsu Quelmor " and the version

    // developerMode: "-DEVMODE" was the first command-line argument (keeps
    // the "BOX EQ" tab and widens what loads and saves allow).
    explicit MainWindow(bool developerMode, QWidget *parent = nullptr);
    ~MainWindow() override;

    bool developerMode() const { return m_developerMode; }
    // The open design and the amplifier link, with the workflows on them.
    DesignSession *session() const { return m_session.get(); }
    // An amplifier connection is open (from a successful connect until it ends).
    bool isConnected() const { return m_session->isConnected(); }
    const AmplifierLink &link() const { return m_session->link(); }
    // The current design; null until the first successful load.
    ElemModel *design() const { return m_session->design(); }
    AppModel *appModel() const { return m_appModel; }
    EditHistory *history() const { return m_history; }
    RecoveryFile *recovery() const { return m_recovery; }
    PlotWidget *plot() const { return m_plot; }
    // Null until the curve pages are first shown (buildCurvePanels).
    ColorSwatch *swatch(CurveSwatchTable::Curve curve) const { return m_swatches[curve]; }
    QPushButton *statusButton() const { return m_statusButton; }
    QMessageBox *messageBox() const { return m_messageBox.get(); }
    int curveRetention() const { return m_curveRetention; }
    QChar firmwareVersion() const { return QLatin1Char(link().firmwareVersion()); }
    PlotCurves *curves() const { return m_curves; }
    ControlBindings *bindings() const { return m_bindings; }
    const QList<ElemFilterBank *> &subCurveBanks() const { return m_curves->banks(PlotCurves::Sub); }
    const QList<ElemFilterBank *> &leftCurveBanks() const { return m_curves->banks(PlotCurves::Left); }
    const QList<ElemFilterBank *> &rightCurveBanks() const { return m_curves->banks(PlotCurves::Right); }

    // Sets the message box's text and runs it modally (or hands it to the sink).
    // detail: a second line under the text, shown smaller; empty for none.
    void showMessage(const QString &text, const QString &detail = QString());

    // Null restores the boxes.
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    // Null restores the file dialogs.
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // Null restores the chooser dialog.
    void setAmplifierPicker(AmplifierPicker picker) { m_amplifierPicker = std::move(picker); }

    // The indicator's presentation of a finished connection attempt or
    // device load: true shows "Connected!" and enables the device actions;
    // false ends the connection and shows the failed look.
    void showConnectionState(bool connected);

    // Parses a design text and, on success, makes it the current design
    // (DesignSession::applyDesignText), then shows it: curves, tables and
    // control bindings. Every failure is reported and leaves the current
    // design, tables, plot and amplifier as they were.
    void applyConfiguration(const QByteArray &text);

public slots:
    // Connection (the amplifier link)
    void connectToDevice();
    void saveConfigurationToDevice();
    void superviseConnection();
    void showCommError();
    void disconnectFromDevice();
    void connectOperationCancelled();
    void showFirmwareVersion();
    void aboutQt();
    void exitProgram();

    // Design workflows
    void saveConfigurationToDisk();
    void loadConfigurationFromDisk(bool useDefaultConfig);
    void loadConfigurationFromDisk();
    void saveToAmplifier();
    void loadConfigurationFromDevice();
    void revertToLastSaved();
    void revertToFactorySettings();
    void newDesign();
    // Loads the design kept in the recovery file as a load from disk would.
    void recoverUnsavedDesign();

    // Edits of the design and of the plot
    void subPolarityToggled(bool normal);
    void leftPolarityToggled(bool normal);
    void rightPolarityToggled(bool normal);
    void elemChanged(Elem *elem);
    void obeyVolumePotToggled(bool checked);
    void openLimiterDialog();
    // Auto EQ for an output: the dialog, or the message naming the curve to import first.
    void openAutoEq(AutoEqWorkflow::Channel channel);
    // The same for the first output that has both its curves (the Sub when none has).
    void openAutoEqForImportedCurves();
    void importCurve();
    // Filter text into and out of an EQ bank (FilterTransfer): the import
    // shows its report first and applies it on Apply; each curve of the plot
    // can be saved as text from its context menu.
    void importFilters();
    void exportFilters();
    void showPlotMenu(const QPoint &pos);
    void exportCurve(const QString &name, const QByteArray &text, bool csv);
    void delayUnitsChanged(int unit);
    void plotFMinChanged(int hz);
    void plotFMaxChanged(int hz);
    void plotLevelMinChanged(int db);
    void plotLevelMaxChanged(int db);
    void plotChanged();
    void curveImported(QString curveType, QString channel, const double *freqArray, const double *levelArray, int npts,
                       QColor c);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    // Runs a blocking amplifier operation under the busy cursor.
    static DesignSession::Result busy(const std::function<DesignSession::Result()> &operation);
    // Runs a save to or a load from the amplifier under the busy cursor, with
    // a progress dialog titled title that names each step and cannot be
    // closed before the end; supervision waits until it is over.
    DesignSession::Result
    withProgress(const QString &title,
                 const std::function<DesignSession::Result(const DesignSession::Progress &)> &operation);
    void fitControlColumns();
    void fillRecentMenu();
    void loadRecentDesign(const QString &path);
    QString askForFile(FileDialogKind kind, const QString &folder);
    void createIndicator();
    void createActions();
    void createToolBar();
    void assembleForm();
    // The undo history with its actions, and the recovery file.
    void createEditHistory();
    // The rows of the tool box's curve pages, built when one is first shown.
    void buildCurvePanels();
    void createSwatches();

    // The controls of the plot's curves, indexed by PlotCurves::Channel.
    struct CurveControls {
        std::array<QCheckBox *, PlotCurves::EqCurveCount> eqVisible{};
        std::array<QCheckBox *, PlotCurves::ChannelCount> targetVisible{};
        std::array<QDoubleSpinBox *, PlotCurves::ChannelCount> targetOffset{};
        std::array<QCheckBox *, PlotCurves::ChannelCount> measuredVisible{};
        std::array<QDoubleSpinBox *, PlotCurves::ChannelCount> measuredOffset{};
        std::array<QCheckBox *, PlotCurves::ChannelCount> diffVisible{};
    };
    CurveControls curveControls() const;
    // Swatches, check boxes and offset boxes hand their values to the curves.
    void bindCurveControls();
    // The controls show the curves' state again (after a load or an import).
    void showCurveControls();

    void showMessages(const QStringList &texts, const QHash<QString, QString> &details = {});
    void showConnectionLostWarning();
    QString chooseFile(FileDialogKind kind);
    // With several amplifiers attached, the serial of the one to connect to
    // (asked, and remembered for the next time); empty with one or none, and
    // when the user chose none (*abandoned is then true).
    QString chooseAmplifier(bool *abandoned);
    // Shows what a design workflow did: a replaced design is shown (showDesign),
    // then the messages, then a lost connection.
    // A design replaced by another starts a fresh edit history; the design
    // read back after a save to the amplifier is the same design and keeps it.
    // Fresh also means nothing is unsaved (the recovery file goes);
    // Recovered starts a fresh history for a design that is still unsaved.
    enum class History { Fresh, Keep, Recovered };
    void presentLoad(DesignSession::Result r, History history = History::Fresh);
    // presentLoad for a save to or a load from the amplifier, then the
    // connection state it leaves.
    void presentAmplifierLoad(DesignSession::Result r, History history = History::Fresh);
    // Rebinds everything that shows the design to the session's new design:
    // curves (kept as m_curveRetention says), EQ tables, control bindings, plot.
    void showDesign();
    // The parts of showDesign for the EQ tables and the controls.
    void showEqTables();
    void bindControls();
    void showBankInTable(QTableView *table, ElemFilterBank *bank);
    // The user EQ banks of the design (and the box EQ in developer mode), and
    // the one of the tab shown.
    QStringList eqBankNames() const;
    QString shownEqBank() const;
    // Writes the plot's current limits into the four range spin boxes.
    void showPlotLimits();
    void refreshPlot();
    // The live write of an edited element while connected; a failed frame ends the connection.
    void writeElement(const Elem *elem);
    // The connected indicator's tooltip names the unit and says whether its
    // stored design is the live design.
    void showStoredMatch();
    // Shows the option group's selection on the box EQ button, the selected
    // option's box EQ in its table and curves, and writes the option into a
    // connected amplifier.
    void showOptiongroup(ElemOptiongroup *optiongroup);

    std::unique_ptr<Ui::MainWindow> m_ui;
    std::unique_ptr<CurvePanels> m_panels;
    const bool m_developerMode;
    bool m_focusOrderSet = false;

    // The current design and the amplifier link. Views and curves point into
    // the design, so the destructor detaches them before it goes.
    std::unique_ptr<DesignSession> m_session;
    AppModel *m_appModel = nullptr;     // child of the window
    EditHistory *m_history = nullptr;   // child of the window
    RecoveryFile *m_recovery = nullptr; // child of the window
    MuxWidget *m_limiterBypassWidget = nullptr;
    PlotWidget *m_plot = nullptr; // in the form

    // No parent, so that it is centred on the screen like every other box.
    std::unique_ptr<QMessageBox> m_messageBox;

    ControlBindings *m_bindings = nullptr; // child of the window; the 20 mappers
    PlotCurves *m_curves = nullptr;        // child of the window; the 15 curves

    ImportCurveDialog *m_importDialog = nullptr; // child of the window, made on first use
    CurveExport *m_curveExport = nullptr;        // child of the window
    ColorSwatch *m_swatches[CurveSwatchTable::CurveCount] = {};
    DaisyChainWidget *m_daisyChainWidget = nullptr;
    QWidget *m_toolBarSpacer = nullptr;
    QPushButton *m_statusButton = nullptr;
    std::unique_ptr<ConnectionIndicator> m_indicator;

    PlotCurves::Retention m_curveRetention = PlotCurves::RebuildAllCurves;

    // The supervision chain: one single-shot timer, restarted by every run.
    QTimer *m_supervisionTimer = nullptr;
    // A save to or a load from the amplifier is under way (withProgress).
    bool m_amplifierBusy = false;
    MessageSink m_messageSink;
    FileChooser m_fileChooser;
    AmplifierPicker m_amplifierPicker;
};
