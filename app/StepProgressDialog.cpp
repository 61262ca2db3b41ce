#include "StepProgressDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>

StepProgressDialog::StepProgressDialog(const QString &title, QWidget *parent)
    : QProgressDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    // No cancel button, and by the window flags no close button in the title bar.
    setWindowTitle(title);
    setCancelButton(nullptr);
    m_bar = new QProgressBar(this);
    setBar(m_bar);
    setWindowModality(Qt::ApplicationModal);
    // Shown by begin() and closed by end() only.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumWidth(320);
}

void StepProgressDialog::begin()
{
    m_running = true;
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    // Painted with the first step.
    show();
}

void StepProgressDialog::showStep(AmplifierLink::Step step, int done, int total)
{
    setLabelText(stepText(step));
    m_bar->setRange(0, total);
    m_bar->setValue(done);
    // One turn of the event loop per step, so that the dialog paints; the
    // user's clicks and keys wait until the operation is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void StepProgressDialog::end()
{
    m_running = false;
    // Also stops the timer that would show the dialog again.
    reset();
    hide();
}

QString StepProgressDialog::stepText(AmplifierLink::Step step)
{
    using Step = AmplifierLink::Step;
    switch (step) {
    case Step::PreRead:
        return tr("Reading what the amplifier holds...");
    case Step::ParameterBlock:
        return tr("Writing the parameter block...");
    case Step::MasterBlock:
        return tr("Writing the master block...");
    case Step::StoredDesign:
        return tr("Writing the stored design...");
    case Step::ReadBack:
        return tr("Reading back...");
    case Step::ReadStoredDesign:
        return tr("Reading the stored design...");
    case Step::DspWrite:
        return tr("Writing the design to the DSP...");
    }
    return QString();
}

void StepProgressDialog::reject()
{
    if (!m_running)
        QProgressDialog::reject();
}

void StepProgressDialog::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QProgressDialog::closeEvent(event);
}

void StepProgressDialog::keyPressEvent(QKeyEvent *event)
{
    if (m_running && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QProgressDialog::keyPressEvent(event);
}
