#include "ConnectionDialog.h"
#include "ui_ConnectionDialog.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidgetItem>

ConnectionDialog::ConnectionDialog(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::ConnectionDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->pushButton, &QPushButton::clicked, this, &ConnectionDialog::pushButtonClicked);
    connect(m_ui->pullButton, &QPushButton::clicked, this, &ConnectionDialog::pullButtonClicked);
}

ConnectionDialog::~ConnectionDialog() = default;

void ConnectionDialog::showHeldDesign(const QString &summary, const QList<DesignComparison::Difference> &differences,
                                      int shown)
{
    m_ui->heldLabel->setText(summary);
    m_ui->heldLabel->setVisible(true);
    const int rows = qMin(int(differences.size()), qMax(0, shown));
    QTableWidget *table = m_ui->differencesTable;
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const DesignComparison::Difference &d = differences.at(row);
        const QString cells[] = {d.element, d.parameter, d.amplifierValue, d.openValue};
        for (int column = 0; column < 4; ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    table->resizeColumnsToContents();
    table->setVisible(rows > 0);
    adjustSize();
}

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
