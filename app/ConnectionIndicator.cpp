#include "ConnectionIndicator.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

const char *const ConnectionIndicator::NotConnectedStyle = "QPushButton {background-color:#b83723;}";
const char *const ConnectionIndicator::IdentifiedStyle = "QPushButton {background-color:#b83723; color: #b83723;}";
const char *const ConnectionIndicator::ConnectedStyle = "QPushButton {background-color:green; color: white;}";
const char *const ConnectionIndicator::NotConnectedTip = "Not Connected.";
const char *const ConnectionIndicator::ConnectedTip = "Connected!";
const char *const ConnectionIndicator::SerialTipPrefix = "Serial number: ";
const char *const ConnectionIndicator::StoredEqualTip = "Stored design equals the live design.";
const char *const ConnectionIndicator::NotStoredTip = "Live design not stored.";

ConnectionIndicator::ConnectionIndicator(QPushButton *button, QAction *connectAction,
                                         const QList<QAction *> &deviceActions)
    : m_button(button), m_connectAction(connectAction), m_deviceActions(deviceActions)
{}

void ConnectionIndicator::setLook(Look look, const QString &modelLabel)
{
    m_look = look;
    switch (look) {
    case Look::NotConnected:
        m_button->setStyleSheet(QLatin1String(NotConnectedStyle));
        m_button->setToolTip(QLatin1String(NotConnectedTip));
        break;
    case Look::Identified:
        // The tooltip stays "Not Connected." until the design has been pushed or pulled.
        m_button->setStyleSheet(QLatin1String(IdentifiedStyle));
        m_button->setText(modelLabel);
        break;
    case Look::Connected:
        m_button->setStyleSheet(QLatin1String(ConnectedStyle));
        m_button->setToolTip(QLatin1String(ConnectedTip));
        break;
    }
}

void ConnectionIndicator::showConnectedDetail(const QString &serial, bool storedEqualsLive)
{
    if (m_look != Look::Connected)
        return;
    m_button->setToolTip(QLatin1String(ConnectedTip) + QLatin1Char('\n') + QLatin1String(SerialTipPrefix) + serial
                         + QLatin1Char('\n') + QLatin1String(storedEqualsLive ? StoredEqualTip : NotStoredTip));
}

void ConnectionIndicator::clearText()
{
    m_button->setText(QString());
}

void ConnectionIndicator::setActionsConnected(bool connected)
{
    m_connectAction->setEnabled(!connected);
    for (QAction *action : qAsConst(m_deviceActions))
        action->setEnabled(connected);
}

void ConnectionIndicator::confirm(const QString &text)
{
    // A label of the window itself, not a tooltip: tooltips close at the
    // first focus change, such as the connection dialog going away.
    QWidget *window = m_button->window();
    if (!m_note) {
        m_note = new QLabel(window);
        m_note->setObjectName(QStringLiteral("confirmationNote"));
        m_note->setStyleSheet(
            QStringLiteral("QLabel { background-color: #ffffe1; color: black; "
                           "border: 1px solid #14181c; padding: 3px 8px; }"));
        m_noteTimer = new QTimer(m_note);
        m_noteTimer->setSingleShot(true);
        QObject::connect(m_noteTimer, &QTimer::timeout, m_note, &QWidget::hide);
    }
    m_note->setText(text);
    m_note->adjustSize();
    // Below the indicator, its right edge on the button's.
    const QPoint corner = m_button->mapTo(window, QPoint(m_button->width(), m_button->height() + 4));
    m_note->move(qMax(0, corner.x() - m_note->width()), corner.y());
    m_note->raise();
    m_note->show();
    m_noteTimer->start(ConfirmationMs);
}
