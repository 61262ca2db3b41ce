#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// The open design kept on disk while it holds edits that were not saved
// anywhere, so that closing the window (or a crash) loses nothing.
//
// After an edit the design is written at most DelayMs later, once for a
// burst of edits, through a temporary file that replaces the old one only
// when complete. A save to disk or to the amplifier, or a design replaced by
// one that is stored somewhere, leaves nothing unsaved: the file goes.
//
// At start the file tells whether the last run ended with unsaved edits. A
// file that cannot be read as a design is set aside under a name of its own
// (never read again, never in the way) rather than offered. A file on offer
// stays until this run writes its own design over it, or adopts it by
// recovering it.
class RecoveryFile : public QObject
{
    Q_OBJECT

public:
    static constexpr int DelayMs = 1000;

    // designText gives the open design's project text when the file is written.
    RecoveryFile(QString path, std::function<QByteArray()> designText, QObject *parent = nullptr);

    // "unsaved-design.pf3" in the user's data location.
    static QString defaultPath();
    QString path() const { return m_path; }

    // Whether the file holds a readable design with unsaved edits; an
    // unreadable one is set aside first (setAsidePath() then names it).
    bool holdsUnsavedDesign();
    QString setAsidePath() const { return m_setAside; }

    // The design changed: write it soon.
    void noteEdit();
    // Nothing is unsaved any more: no pending write, no file (a file on
    // offer from the last run stays).
    void markClean();
    // The design on offer was recovered: the file is this run's now.
    void adopt() { m_offered = false; }
    bool offered() const { return m_offered; }
    // Writes a pending change at once (before the program ends).
    void flush();
    bool pending() const { return m_timer.isActive(); }

signals:
    // The file was written (or could not be: ok false).
    void written(bool ok);

private:
    void write();

    QString m_path;
    std::function<QByteArray()> m_designText;
    QTimer m_timer;
    QString m_setAside;
    bool m_offered = false;
};
