#pragma once

#include "AutoEqWorkflow.h"
#include "EqFit.h"
#include "PlotCurves.h"

#include <QDialog>

#include <atomic>
#include <memory>

class AppModel;
class DesignSession;
class EditHistory;
class PreviewPlotDataSource;
class QThread;

namespace Ui {
class AutoEqDialog;
}

// Auto EQ in the window: the inputs of a fit for one output's user EQ bank,
// Fit (run beside the GUI thread, with progress; Stop keeps the best result
// so far), the RMS difference before and after and the fitted stages. While
// it is open the plot previews the measured curve as the fitted stages would
// make it. Apply writes the stages into the design through the session
// (AutoEqWorkflow::apply, the session's edit path: a connected amplifier
// receives them at once) and tells the tables; Cancel leaves the design as
// it was. Neither the design nor the amplifier changes before Apply.
//
// The session, the item model and the curves are not owned and must outlive
// the dialog.
class AutoEqDialog : public QDialog
{
    Q_OBJECT

public:
    using Channel = AutoEqWorkflow::Channel;

    AutoEqDialog(DesignSession *session, AppModel *model, PlotCurves *curves, QWidget *parent = nullptr);
    ~AutoEqDialog() override;

    // The window's undo history: an Apply is one step of it.
    void setHistory(EditHistory *history) { m_history = history; }

    // Which curve to import first for the output, as one sentence; empty
    // when both its measured and its target curve are there.
    static QString missingCurveText(const PlotCurves &curves, Channel channel);

    void setChannel(Channel channel);
    Channel channel() const;
    bool isFitting() const { return m_worker != nullptr; }
    bool hasResult() const { return m_hasResult; }
    const EqFitResult &result() const { return m_result; }
    PreviewPlotDataSource *preview() const { return m_preview; }
    bool isPreviewShown() const { return m_previewShown; }

signals:
    // Apply wrote the stages into the bank; the caller refreshes the plot and
    // shows a lost connection.
    void applied(bool connectionLost);
    // A fit ended (finished or stopped) and its result is shown.
    void fitEnded();

public slots:
    void fit();
    void stop();
    void apply();
    void reject() override;

private:
    void channelChanged();
    void inputsChanged();
    void fitFinished();
    void showProgress(double fraction, double rmsDb);
    void showResult();
    void forgetResult();
    void setFitting(bool fitting);
    void endPreview();
    void stopWorker();

    std::unique_ptr<Ui::AutoEqDialog> m_ui;
    DesignSession *m_session;
    AppModel *m_model;
    EditHistory *m_history = nullptr;
    PlotCurves *m_curves;
    PreviewPlotDataSource *m_preview = nullptr; // child of the dialog, on the plot while shown
    bool m_previewShown = false;

    AutoEqWorkflow::Plan m_plan;
    EqFitResult m_result;
    bool m_hasResult = false;

    // The fit beside the GUI thread: it reads only its own copy of the input
    // and writes only m_workerResult, which is read after it has finished.
    QThread *m_worker = nullptr;
    std::atomic<bool> m_stop{false};
    EqFitResult m_workerResult;
};
