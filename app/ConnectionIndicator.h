#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QLabel;
class QPushButton;
class QTimer;

// The window's presentation of the amplifier connection: the indicator button
// at the right end of the toolbar and the enabled state of the actions that
// need an amplifier. Neither the button nor the actions are owned; they must
// outlive the indicator (all are children of the main window).
class ConnectionIndicator
{
public:
    // The three looks of the indicator button.
    enum class Look {
        NotConnected, // start-up, after a disconnect, a lost connection or a failed connect
        Identified,   // amplifier found and recognised, connection being set up
        Connected,    // design read from the amplifier and applied
    };

    static const char *const NotConnectedStyle;
    static const char *const IdentifiedStyle;
    static const char *const ConnectedStyle;
    static const char *const NotConnectedTip;
    static const char *const ConnectedTip;
    // The lines the connected tooltip adds: the unit and its stored design.
    static const char *const SerialTipPrefix;
    static const char *const StoredEqualTip;
    static const char *const NotStoredTip;

    // connectAction is enabled exactly while not connected; deviceActions
    // (disconnect, firmware version, save to and load from the amplifier)
    // exactly while connected.
    ConnectionIndicator(QPushButton *button, QAction *connectAction, const QList<QAction *> &deviceActions);

    // Style sheet and tooltip of the look. The text changes only for
    // Identified, which shows the model label; the other looks keep the text.
    void setLook(Look look, const QString &modelLabel = QString());
    void clearText();
    // While the look is Connected: the tooltip "Connected!", then the serial
    // of the connected unit and whether its stored design equals the live
    // design. Any other look keeps its tooltip.
    void showConnectedDetail(const QString &serial, bool storedEqualsLive);
    void setActionsConnected(bool connected);
    // A short-lived note below the button confirming what was done (a save),
    // gone by itself after ConfirmationMs; it asks for no click.
    void confirm(const QString &text);
    static constexpr int ConfirmationMs = 3000;

private:
    QPushButton *m_button;
    QAction *m_connectAction;
    QList<QAction *> m_deviceActions;
    Look m_look = Look::NotConnected;
    QPointer<QLabel> m_note;
    QTimer *m_noteTimer = nullptr;
};
