#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class ExportFiltersDialog;
}

// File > "Export Filters...": which bank, in which form. The caller then
// asks for the file and writes it.
class ExportFiltersDialog : public QDialog
{
    Q_OBJECT

public:
    enum Format { FilterSettings = 0, EqualizerConfig = 1 };

    explicit ExportFiltersDialog(QWidget *parent = nullptr);
    ~ExportFiltersDialog() override;

    void setBanks(const QStringList &banks, const QString &current);
    QString bank() const;
    Format format() const;
    void setFormat(Format format);

private:
    std::unique_ptr<Ui::ExportFiltersDialog> m_ui;
};
