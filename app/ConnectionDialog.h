#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ConnectionDialog;
}

// The choice offered once an amplifier is connected: push the design shown
// into the amplifier, or pull the amplifier's design into the tool. A button
// announces the choice and then accepts the dialog. Closing the dialog
// without a choice (its window's close button, or Escape) announces closed(),
// which ends the connection attempt, so that connecting works again.
class ConnectionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectionDialog(QWidget *parent = nullptr);
    ~ConnectionDialog() override;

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
