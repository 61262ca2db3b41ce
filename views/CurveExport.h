#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

class PlotCurves;
class PlotDataSource;
class QMenu;

// Saving the plot's curves as text: each curve shown (the EQ curves, and per
// channel the target, the measured curve as now predicted and the
// difference) as measurement text or CSV, offered in the plot's context menu.
class CurveExport : public QObject
{
    Q_OBJECT

public:
    struct Entry {
        QString name; // "Sub EQ", "Left target", "Full Range measured", ...
        PlotDataSource *source = nullptr;
    };

    CurveExport(PlotCurves *curves, QObject *parent = nullptr);

    // The curves shown now, in the plot's order.
    QVector<Entry> shownCurves() const;
    // A curve as it is drawn now: measurement text (csv false) or CSV.
    static QByteArray text(const Entry &entry, bool csv);
    // Adds, for each curve shown, "<name> as measurement text..." and
    // "<name> as CSV..."; choosing one emits exportRequested with the text.
    void fillMenu(QMenu *menu);
    // Writes text to path whole (or leaves what was there); empty on
    // success, otherwise the message.
    static QString writeFile(const QString &path, const QByteArray &text);

signals:
    void exportRequested(const QString &name, const QByteArray &text, bool csv);

private:
    PlotCurves *m_curves;
};
