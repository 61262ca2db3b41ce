#include "ConnectionDialog.h"
#include "ui_ConnectionDialog.h"

#include <QCloseEvent>

ConnectionDialog::ConnectionDialog(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::ConnectionDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->pushButton, &QPushButton::clicked, this, &ConnectionDialog::pushButtonClicked);
    connect(m_ui->pullButton, &QPushButton::clicked, this, &ConnectionDialog::pullButtonClicked);
}

ConnectionDialog::~ConnectionDialog() = default;

void ConnectionDialog::pushButtonClicked()
{
    emit pushConfig();
    accept();
}

void ConnectionDialog::pullButtonClicked()
{
    emit pullConfig();
    accept();
}

void ConnectionDialog::reject()
{
    emit closed();
    QDialog::reject();
}
