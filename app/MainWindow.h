#pragma once

#include "ConnectionIndicator.h"
#include "CurveSwatchTable.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <memory>

class AppModel;
class ColorSwatch;
class DaisyChainWidget;
class EQPlotDataSource;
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
class PlotWidget;
class QAction;
class QCheckBox;
class QMenu;
class QMessageBox;
class QPushButton;
class QTableView;

namespace Ui {
class MainWindow;
}

// The program's one window: menus, toolbar and connection indicator, the
// tabbed design editor, the response plot with its curve controls, and the
// one message box through which every error is reported.
//
// The window owns the current design and the item model over it; every
// control edits the design through that model. Its slots are thin: they
// route to the model, the plot and the helpers (ConnectionIndicator,
// CurveBanks), which carry the logic and are tested without a window.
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

    static const char *const WindowTitle; // "Tamsu Quelmor 1.5"
    // The design shown whenever no amplifier is connected.
    static const char *const UnassignedDesignPath;

    // developerMode: "-DEVMODE" was the first command-line argument (keeps
    // the "BOX EQ" tab and widens what loads and saves allow).
    explicit MainWindow(bool developerMode, QWidget *parent = nullptr);
    ~MainWindow() override;

    bool developerMode() const { return m_developerMode; }
    bool isConnected() const { return m_connected; }
    // The current design; null until the first successful load.
    ElemModel *design() const { return m_model.get(); }
    AppModel *appModel() const { return m_appModel; }
    // Null until the first successful load.
    PlotWidget *plot() const { return m_plot; }
    ColorSwatch *swatch(CurveSwatchTable::Curve curve) const { return m_swatches[curve]; }
    QPushButton *statusButton() const { return m_statusButton; }
    QMessageBox *messageBox() const { return m_messageBox.get(); }
    int curveRetention() const { return m_curveRetention; }
    QChar firmwareVersion() const { return m_firmwareVersion; }

    // The indicator's presentation of a finished connection attempt or
    // device load: true shows "Connected!" and enables the device actions;
    // false ends the connection and shows the failed look.
    void showConnectionState(bool connected);

    // Parses a design text and, on success, makes it the current design.
    // Every failure is reported in the message box and leaves the current
    // design, tables and plot as they were.
    void applyConfiguration(const QByteArray &text);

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
    void curveImported(QString curveType, QString channel, const double *freqArray, const double *levelArray,
                       int npts, QColor c);

private:
    void createIndicator();
    void createActions();
    void createMenus();
    void createToolBar();
    void assembleForm();
    void createSwatches();

    // Sets the message box's text and runs it modally.
    void showMessage(const QString &text);
    void loadDesignFromPath(const QString &path);
    // Makes a parsed design current: tables, EQ curves, plot ranges.
    void installDesign(std::unique_ptr<ElemModel> design);
    void showBankInTable(QTableView *table, ElemFilterBank *bank);
    EQPlotDataSource *createEqCurve(QList<ElemFilterBank *> *banks, CurveSwatchTable::Curve swatch,
                                    QCheckBox *visibility);
    void removeEqCurves();
    // Writes the plot's current limits into the four range spin boxes.
    void showPlotLimits();
    void refreshPlot();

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

    AppModel *m_appModel = nullptr;    // child of the window
    // The current design. Views and curves point into it, so the destructor
    // detaches them before it goes.
    std::unique_ptr<ElemModel> m_model;
    MuxWidget *m_limiterBypassWidget = nullptr;
    PlotWidget *m_plot = nullptr;      // child of the window, from the first load on

    // The banks behind the Sub / Left / Right EQ curves (not owned; they
    // belong to m_model and are rebuilt with it).
    QList<ElemFilterBank *> m_subCurveBanks;
    QList<ElemFilterBank *> m_leftCurveBanks;
    QList<ElemFilterBank *> m_rightCurveBanks;

    // No parent, so that it is centred on the screen like every other box.
    std::unique_ptr<QMessageBox> m_messageBox;

    bool m_connected = false;
    QByteArray m_deviceConfigXml;

    EQPlotDataSource *m_subEqCurve = nullptr;
    EQPlotDataSource *m_leftEqCurve = nullptr;
    EQPlotDataSource *m_rightEqCurve = nullptr;

    ImportCurveDialog *m_importDialog = nullptr; // child of the window
    ColorSwatch *m_swatches[CurveSwatchTable::CurveCount] = {};
    DaisyChainWidget *m_daisyChainWidget = nullptr;
    QWidget *m_toolBarSpacer = nullptr;
    QPushButton *m_statusButton = nullptr;
    std::unique_ptr<ConnectionIndicator> m_indicator;

    QString m_productString;
    QString m_serialString;
    QByteArray m_modelConfigXml;
    QString m_modelDefaultPath;
    bool m_loadingFromDevice = false;
    QChar m_firmwareVersion = QLatin1Char('?');
    double m_supportedConfigVersion = 1.3;
    int m_curveRetention = RebuildAllCurves;
};
