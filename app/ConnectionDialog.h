#pragma once

#include "DesignComparison.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QCloseEvent;

namespace Ui {
class ConnectionDialog;
}

// The choice offered once an amplifier is connected: push the design shown
// into the amplifier, or pull the amplifier's design into the tool. A button
// announces the choice and then accepts the dialog; closing the dialog with
// the window's close button announces closed(), which ends the connection.
// Dismissing it otherwise (Escape) makes no choice and leaves the connection
// open. Above the choice it can show what the amplifier holds.
class ConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectionDialog(QWidget *parent = nullptr);
    ~ConnectionDialog() override;

    // Above the buttons: what the amplifier holds, in sentences, and the
    // settings in which its stored design differs from the open design (at
    // most `shown` of them listed).
    void showHeldDesign(const QString &summary, const QList<DesignComparison::Difference> &differences, int shown);

signals:
    void pushConfig();
    void pullConfig();
    void closed();

public slots:
    void pushButtonClicked();
    void pullButtonClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::ConnectionDialog> m_ui;
};
