#pragma once

#include "AmplifierLink.h"

#include <QProgressDialog>

class QProgressBar;

// The progress of a save to or a load from the amplifier: the step under way
// and how many are done. It has no cancel button, and while it runs neither
// Escape nor the window's close button ends it: a save stopped half-way would
// leave the amplifier with a mixed image.
class StepProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    // Modal for the whole program while it runs.
    StepProgressDialog(const QString &title, QWidget *parent);

    // Shows the dialog for an operation that starts now.
    void begin();
    // Shows a step as it starts, and paints it; user input waits.
    void showStep(AmplifierLink::Step step, int done, int total);
    // The operation is over: the dialog may close, and closes.
    void end();
    bool isRunning() const { return m_running; }

    // The label of a step, in the window's words.
    static QString stepText(AmplifierLink::Step step);

public slots:
    // Refused while the operation runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Set directly: QProgressDialog::setValue of a modal dialog would run the
    // event loop with the user's input.
    QProgressBar *m_bar = nullptr;
    bool m_running = false;
};
