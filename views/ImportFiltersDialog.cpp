#include "ImportFiltersDialog.h"

#include "ui_ImportFiltersDialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>

ImportFiltersDialog::ImportFiltersDialog(QWidget *parent) : QDialog(parent), m_ui(new Ui::ImportFiltersDialog)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Import Filters"));
    m_ui->reportTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_ui->reportTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(m_ui->browseButton, &QPushButton::clicked, this, &ImportFiltersDialog::browse);
    connect(m_ui->fileEdit, &QLineEdit::editingFinished, this, &ImportFiltersDialog::plan);
    connect(m_ui->channelEdit, &QLineEdit::editingFinished, this, &ImportFiltersDialog::plan);
    connect(m_ui->bankCombo, &QComboBox::currentTextChanged, this, &ImportFiltersDialog::plan);
    QPushButton *apply = m_ui->buttonBox->button(QDialogButtonBox::Apply);
    apply->setObjectName(QStringLiteral("applyButton"));
    // Alt+A applies from the keyboard, whatever the platform names the button.
    apply->setText(QStringLiteral("&Apply"));
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    m_chooser = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Select File..."), QString(), QStringLiteral("*"));
    };
    showReport();
}

ImportFiltersDialog::~ImportFiltersDialog() = default;

void ImportFiltersDialog::setBanks(const QStringList &banks, const QString &current)
{
    const QSignalBlocker hold(m_ui->bankCombo);
    m_ui->bankCombo->clear();
    m_ui->bankCombo->addItems(banks);
    m_ui->bankCombo->setCurrentIndex(qMax(0, banks.indexOf(current)));
}

void ImportFiltersDialog::setPlanner(Planner planner)
{
    m_planner = std::move(planner);
}

QString ImportFiltersDialog::fileName() const
{
    return m_ui->fileEdit->text();
}

QString ImportFiltersDialog::bank() const
{
    return m_ui->bankCombo->currentText();
}

QString ImportFiltersDialog::channel() const
{
    return m_ui->channelEdit->text().trimmed();
}

void ImportFiltersDialog::setFileName(const QString &path)
{
    m_ui->fileEdit->setText(path);
    plan();
}

void ImportFiltersDialog::setBank(const QString &bank)
{
    m_ui->bankCombo->setCurrentText(bank);
}

void ImportFiltersDialog::setChannel(const QString &channel)
{
    m_ui->channelEdit->setText(channel);
    plan();
}

bool ImportFiltersDialog::canApply() const
{
    return m_report.ok;
}

void ImportFiltersDialog::browse()
{
    const QString path = m_chooser ? m_chooser() : QString();
    if (!path.isEmpty())
        setFileName(path);
}

void ImportFiltersDialog::plan()
{
    m_report = Report();
    if (!fileName().isEmpty() && m_planner)
        m_report = m_planner(fileName(), bank(), channel());
    showReport();
}

void ImportFiltersDialog::showReport()
{
    QTableWidget *table = m_ui->reportTable;
    table->setRowCount(m_report.rows.size());
    for (int i = 0; i < m_report.rows.size(); ++i) {
        const Row &row = m_report.rows.at(i);
        table->setItem(i, 0, new QTableWidgetItem(QString::number(row.line)));
        table->setItem(i, 1, new QTableWidgetItem(row.status));
        table->setItem(i, 2, new QTableWidgetItem(row.detail));
        table->item(i, 2)->setToolTip(row.detail);
    }
    QString message;
    if (fileName().isEmpty())
        message = QStringLiteral("Choose a file of filters: nothing changes until Apply.");
    else if (!m_report.ok)
        message = m_report.error;
    else
        message = (QStringList{QStringLiteral("Nothing has changed yet: Apply sets the bank's stages as listed; "
                                              "stages no filter fills become neutral.")}
                   + m_report.notes)
                      .join(QLatin1Char(' '));
    m_ui->messageLabel->setText(message);
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(canApply());
}
