#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace Ui {
class ImportFiltersDialog;
}

// File > "Import Filters...": asks for a filter file, the bank to import it
// into and optionally a channel, and shows what the import would do with
// every line before anything changes. Apply accepts the dialog; the caller
// then applies the import it planned last. The dialog plans nothing itself:
// it hands the three inputs to the planner the caller gives it whenever one
// of them changes, and shows the report it gets back.
class ImportFiltersDialog : public QDialog
{
    Q_OBJECT

public:
    struct Row {
        int line = 0;
        QString status; // "exact", "approximated", "clamped", "dropped", "ignored"
        QString detail;
    };
    struct Report {
        bool ok = false;
        QString error; // why nothing can be imported
        QVector<Row> rows;
        QStringList notes;
    };
    using Planner = std::function<Report(const QString &path, const QString &bank, const QString &channel)>;
    using FileChooser = std::function<QString()>;

    explicit ImportFiltersDialog(QWidget *parent = nullptr);
    ~ImportFiltersDialog() override;

    // The banks offered, current the one chosen at first.
    void setBanks(const QStringList &banks, const QString &current);
    void setPlanner(Planner planner);
    // Replaces the file dialog of Browse... (a test gives the path itself).
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    QString fileName() const;
    QString bank() const;
    QString channel() const;
    // Sets the file and plans it.
    void setFileName(const QString &path);
    void setBank(const QString &bank);
    void setChannel(const QString &channel);

    // The report shown, and whether Apply is offered.
    const Report &report() const { return m_report; }
    bool canApply() const;

public slots:
    void browse();
    // Plans the inputs as they stand and shows the report.
    void plan();

private:
    void showReport();

    std::unique_ptr<Ui::ImportFiltersDialog> m_ui;
    Planner m_planner;
    FileChooser m_chooser;
    Report m_report;
};
