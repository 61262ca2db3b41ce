#pragma once

#include "AmplifierLink.h"
#include "ConnectionIndicator.h"
#include "CurveSwatchTable.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class AppModel;
class ColorSwatch;
class ControlBindings;
class DaisyChainWidget;
class Elem;
class ElemCrossover;
class ElemDelay;
class ElemFilter;
class ElemFilterBank;
class ElemLimiter;
class ElemMixer2;
class ElemModel;
class ElemMultiplier;
class ElemMuteCtrl;
class ElemMux2Way;
class ElemOptiongroup;
class ElemPolaritySwitch;
class ElemSystem;
class ElemVolumeCtrl;
class ImportCurveDialog;
class MuxWidget;
class PlotCurves;
class PlotWidget;
class QAction;
class QMenu;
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
// The window owns the current design and the item model over it; every
// control edits the design through that model. Its slots are thin: they
// route to the model, the plot, the amplifier link and the helpers
// (ControlBindings, PlotCurves, ModelAdaptation, DesignFile,
// ConnectionIndicator, CurveBanks), which carry the logic.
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
    enum CurveRetention {
        RebuildAllCurves = 0,            // start-up, "Create New Design"
        KeepTargetCurves = 1,            // after every successful load
        KeepTargetAndMeasuredCurves = 2, // "Save To Amplifier"
    };

    // How a message is presented: in the shared message box, or in the
    // warning box of a lost connection.
    enum class MessageKind { Information, ConnectionLost };
    // Receives every message instead of the boxes: the kind, the box title
    // and the text. Returning makes the message dismissed.
    using MessageSink = std::function<void(MessageKind kind, const QString &title, const QString &text)>;
    enum class FileDialogKind { Open, Save };
    // Gives the path the user chose (empty for a cancelled dialog).
    using FileChooser = std::function<QString(FileDialogKind kind)>;

    static const char *const WindowTitle; // "Tamsu Quelmor " and the version
    // The design shown whenever no amplifier is connected.
    static const char *const UnassignedDesignPath;

    // developerMode: "-DEVMODE" was the first command-line argument (keeps
    // the "BOX EQ" tab and widens what loads and saves allow).
    explicit MainWindow(bool developerMode, QWidget *parent = nullptr);
    ~MainWindow() override;

    bool developerMode() const { return m_developerMode; }
    // An amplifier connection is open (from a successful connect until it ends).
    bool isConnected() const { return m_link.isConnected(); }
    const AmplifierLink &link() const { return m_link; }
    // The current design; null until the first successful load.
    ElemModel *design() const { return m_model.get(); }
    AppModel *appModel() const { return m_appModel; }
    // Null until the first successful load.
    PlotWidget *plot() const { return m_plot; }
    ColorSwatch *swatch(CurveSwatchTable::Curve curve) const { return m_swatches[curve]; }
    QPushButton *statusButton() const { return m_statusButton; }
    QMessageBox *messageBox() const { return m_messageBox.get(); }
    int curveRetention() const { return m_curveRetention; }
    QChar firmwareVersion() const { return QLatin1Char(m_link.firmwareVersion()); }
    PlotCurves *curves() const { return m_curves; }
    ControlBindings *bindings() const { return m_bindings; }
    const QList<ElemFilterBank *> &subCurveBanks() const { return m_subCurveBanks; }
    const QList<ElemFilterBank *> &leftCurveBanks() const { return m_leftCurveBanks; }
    const QList<ElemFilterBank *> &rightCurveBanks() const { return m_rightCurveBanks; }

    // Null restores the boxes.
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    // Null restores the file dialogs.
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // The indicator's presentation of a finished connection attempt or
    // device load: true shows "Connected!" and enables the device actions;
    // false ends the connection and shows the failed look.
    void showConnectionState(bool connected);

    // Parses a design text and, on success, makes it the current design:
    // version check, adaptation to a connected amplifier's model, curves,
    // the whole-design write while connected, tables and control bindings.
    // Every failure is reported and leaves the current design, tables, plot
    // and amplifier as they were.
    void applyConfiguration(const QByteArray &text);

    // Sends the whole design to a connected amplifier: the system settings
    // (with the values derived from the daisy chain), then every element,
    // then the elements of the selected option. A failed frame ends the
    // connection (showCommError) and nothing more is sent.
    void pushAllElements();

public slots:
    // Connection (the amplifier link)
    void connectToDevice();
    void saveConfigurationToDevice();
    void backgroundProcess();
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
    void saveToDeviceSteppingStone();
    void loadConfigurationFromDevice();
    void revertToLastSaved();
    void revertToFactorySettings();
    void newDesign();

    // Edits of the design and of the plot
    void subPolarityToggled(bool normal);
    void leftPolarityToggled(bool normal);
    void rightPolarityToggled(bool normal);
    void filterChanged(ElemFilter *filter);
    void xovrChanged(ElemCrossover *xovr);
    void mixerChanged(ElemMixer2 *mixer);
    void muxChanged(ElemMux2Way *mux);
    void volumeChanged(ElemVolumeCtrl *volume);
    void delayChanged(ElemDelay *delay);
    void polarityChanged(ElemPolaritySwitch *polarity);
    void multiplierChanged(ElemMultiplier *mult);
    void limiterChanged(ElemLimiter *limiter);
    void muteChanged(ElemMuteCtrl *mute);
    void sysChanged(ElemSystem *system);
    void optiongroupChanged(ElemOptiongroup *optiongroup);
    void debugChkBox(bool checked);
    void openLimiterDialog();
    void importCurve();
    void delayUnitsChanged(int unit);
    void plotFMinChanged(int hz);
    void plotFMaxChanged(int hz);
    void plotLevelMinChanged(int db);
    void plotLevelMaxChanged(int db);
    void plotChanged();
    void curveImported(QString curveType, QString channel, const double *freqArray, const double *levelArray, int npts,
                       QColor c);

private:
    void createIndicator();
    void createActions();
    void createMenus();
    void createToolBar();
    void assembleForm();
    void createSwatches();

    // Sets the message box's text and runs it modally (or hands it to the sink).
    void showMessage(const QString &text);
    void showMessages(const QStringList &texts);
    void showConnectionLostWarning();
    QString chooseFile(FileDialogKind kind);
    void loadDesignFromPath(const QString &path);
    // The parts of a load after the design is installed: EQ tables and
    // curves, control bindings.
    void showEqTablesAndCurves();
    void bindControls();
    void showBankInTable(QTableView *table, ElemFilterBank *bank);
    // Writes the plot's current limits into the four range spin boxes.
    void showPlotLimits();
    void refreshPlot();
    // The live write of an element while connected; a failed frame ends the connection.
    void writeElement(const Elem *elem);
    void writeFrames(const QVector<SmbusFrame> &frames);

    std::unique_ptr<Ui::MainWindow> m_ui;
    const bool m_developerMode;

    QAction *m_newDesignAction = nullptr;
    QAction *m_exitAction = nullptr;
    QAction *m_connectAction = nullptr;
    QAction *m_disconnectAction = nullptr;
    QAction *m_saveToDiskAction = nullptr;
    QAction *m_loadFromDiskAction = nullptr;
    QAction *m_saveToDeviceAction = nullptr;
    QAction *m_loadFromDeviceAction = nullptr;
    QAction *m_factorySettingsAction = nullptr;
    QAction *m_revertAction = nullptr;
    QAction *m_importCurveAction = nullptr;
    QAction *m_firmwareAction = nullptr;
    QAction *m_aboutAction = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_connectionMenu = nullptr;
    QMenu *m_helpMenu = nullptr;

    AppModel *m_appModel = nullptr; // child of the window
    // The current design. Views and curves point into it, so the destructor
    // detaches them before it goes.
    std::unique_ptr<ElemModel> m_model;
    MuxWidget *m_limiterBypassWidget = nullptr;
    PlotWidget *m_plot = nullptr; // child of the window, from the first load on

    // The banks behind the Sub / Left / Right EQ curves (not owned; they
    // belong to m_model and are rebuilt with it).
    QList<ElemFilterBank *> m_subCurveBanks;
    QList<ElemFilterBank *> m_leftCurveBanks;
    QList<ElemFilterBank *> m_rightCurveBanks;

    // No parent, so that it is centred on the screen like every other box.
    std::unique_ptr<QMessageBox> m_messageBox;

    // The amplifier connection; its state is `connected`.
    AmplifierLink m_link;
    QByteArray m_deviceConfigXml;

    ControlBindings *m_bindings = nullptr; // child of the window; the 20 mappers
    PlotCurves *m_curves = nullptr;        // child of the window; the 15 curves

    ImportCurveDialog *m_importDialog = nullptr; // child of the window
    ColorSwatch *m_swatches[CurveSwatchTable::CurveCount] = {};
    DaisyChainWidget *m_daisyChainWidget = nullptr;
    QWidget *m_toolBarSpacer = nullptr;
    QPushButton *m_statusButton = nullptr;
    std::unique_ptr<ConnectionIndicator> m_indicator;

    // The firmware version, identity strings, model default path and model
    // configuration of the last connect attempt are kept by m_link.
    bool m_loadingFromDevice = false;
    double m_supportedConfigVersion = 1.3;
    int m_curveRetention = RebuildAllCurves;

    // The supervision chain: one single-shot timer, restarted by every run.
    QTimer *m_supervisionTimer = nullptr;
    MessageSink m_messageSink;
    FileChooser m_fileChooser;
};
