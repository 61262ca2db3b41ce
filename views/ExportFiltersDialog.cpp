#include "ExportFiltersDialog.h"

#include "ui_ExportFiltersDialog.h"

ExportFiltersDialog::ExportFiltersDialog(QWidget *parent) : QDialog(parent), m_ui(new Ui::ExportFiltersDialog)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Export Filters"));
}

ExportFiltersDialog::~ExportFiltersDialog() = default;

void ExportFiltersDialog::setBanks(const QStringList &banks, const QString &current)
{
    m_ui->bankCombo->clear();
    m_ui->bankCombo->addItems(banks);
    m_ui->bankCombo->setCurrentIndex(qMax(0, banks.indexOf(current)));
}

QString ExportFiltersDialog::bank() const
{
    return m_ui->bankCombo->currentText();
}

ExportFiltersDialog::Format ExportFiltersDialog::format() const
{
    return m_ui->formatCombo->currentIndex() == EqualizerConfig ? EqualizerConfig : FilterSettings;
}

void ExportFiltersDialog::setFormat(Format format)
{
    m_ui->formatCombo->setCurrentIndex(format);
}
