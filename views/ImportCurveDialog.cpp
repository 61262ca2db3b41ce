#include "ImportCurveDialog.h"

#include "CurveFileParser.h"
#include "Messages.h"
#include "ui_ImportCurveDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

ImportCurveDialog::ImportCurveDialog(QWidget *parent) : QDialog(parent), m_ui(new Ui::ImportCurveDialog)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Import Curve..."));

    // After the form's own connections (accepted -> accept, rejected ->
    // reject), so OK hides the dialog before the file is read.
    connect(m_ui->pushButton, &QPushButton::clicked, this, &ImportCurveDialog::browsePressed);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ImportCurveDialog::okPressed);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &ImportCurveDialog::cancelPressed);
}

ImportCurveDialog::~ImportCurveDialog() = default;

void ImportCurveDialog::browsePressed()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select File..."), QString(),
                                                      QStringLiteral("*"));
    m_ui->filenameLineEdit->setText(path);
}

void ImportCurveDialog::okPressed()
{
    QFile file(m_ui->filenameLineEdit->text());
    // Binary: the parser sees CR LF as it is.
    if (!file.open(QIODevice::ReadOnly)) {
        showOpenError();
        return;
    }

    CurveFileParser parser;
    const CurveFileParser::ReadResult result = parser.read(file);
    file.close();
    if (result == CurveFileParser::ReadResult::ReadError) {
        showOpenError();
        return;
    }
    const bool accepted = result == CurveFileParser::ReadResult::Accepted;

    const bool target = m_ui->cbCurveType->currentText().contains(QLatin1String("Target"), Qt::CaseInsensitive);
    const QString curveType = target ? QStringLiteral("Target") : QStringLiteral("Sweep");
    const QString channel = m_ui->cbChannel->currentText();

    if (!accepted) {
        m_freqArray.clear();
        m_levelArray.clear();
        QMessageBox box(QMessageBox::Warning, CurveFileParser::invalidFormatTitle(), parser.errorText(),
                        QMessageBox::Ok, this);
        box.setInformativeText(parser.errorDetail());
        box.exec();
        return;
    }
    m_freqArray = parser.frequencies();
    m_levelArray = parser.levels();
    emit curveImported(curveType, channel, m_freqArray.constData(), m_levelArray.constData(), m_freqArray.size(),
                       m_curveColor);
}

void ImportCurveDialog::cancelPressed()
{}

void ImportCurveDialog::showOpenError()
{
    m_errorBox.setText(QString::fromLatin1(Messages::ErrorOpeningFile));
    m_errorBox.setModal(true);
    m_errorBox.exec();
}
