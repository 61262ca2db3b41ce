#pragma once

#include <QColor>
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QVector>

#include <memory>

namespace Ui {
class ImportCurveDialog;
}

// Asks for a curve file, a curve type and a channel, reads the file with
// CurveFileParser and hands the points on with curveImported. Created by the
// main window on the first import and reused: the file name and both
// selections stay from one import to the next.
//
// The form's OK button first closes the dialog (accept()) and then reads the
// file (okPressed()), so the messages appear over the main window.
class ImportCurveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportCurveDialog(QWidget *parent = nullptr);
    ~ImportCurveDialog() override;

    // The points of the last successful import, in file order (Hz, dB);
    // empty after a refused one.
    const QVector<double> &frequencies() const { return m_freqArray; }
    const QVector<double> &levels() const { return m_levelArray; }
    QColor curveColor() const { return m_curveColor; }

signals:
    // curveType is "Target" or "Sweep"; channel is the chosen channel's text
    // ("Subwoofer", "Left", "Right" or "Full Range"). The arrays hold npts
    // points in file order (frequencies may be descending) and stay valid
    // only during the emission: receivers copy what they need.
    void curveImported(QString curveType, QString channel, const double *freqArray, const double *levelArray, int npts,
                       QColor c);

public slots:
    // Lets the user pick a file; the chosen path (empty when cancelled)
    // replaces the file name.
    void browsePressed();
    // Reads the file named in the form and emits curveImported, or tells the
    // user why nothing was imported.
    void okPressed();
    void cancelPressed();

private:
    void showOpenError();

    std::unique_ptr<Ui::ImportCurveDialog> m_ui;
    QMessageBox m_errorBox; // no parent; only for "Error opening file!"
    QVector<double> m_freqArray;
    QVector<double> m_levelArray;
    QColor m_curveColor = Qt::green;
};
