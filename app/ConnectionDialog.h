#pragma once

#include "DesignComparison.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

namespace Ui {
class ConnectionDialog;
}

// The choice offered once an amplifier is connected: push the design shown
// into the amplifier, or pull the amplifier's design into the tool. A button
// announces the choice and then accepts the dialog. Closing the dialog
// without a choice (its window's close button, or Escape) announces closed(),
// which ends the connection attempt, so that connecting works again. Above
// the choice it can show what the amplifier holds.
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
    // Every way of closing without a choice ends here (the close button
    // through the dialog's close event).
    void reject() override;

private:
    std::unique_ptr<Ui::ConnectionDialog> m_ui;
};
