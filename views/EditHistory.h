#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVector>

class AppModel;
class Elem;
class QUndoStack;

// The undo history of the open design, on the toolkit's undo stack.
//
// Every accepted write through the item model is one step: the element's
// live values before and after it. Undo and redo put those values back
// through the item model (AppModel::restoreLive), which announces them like
// an edit, so the tables, controls and plot follow and a connected amplifier
// receives them at once.
//
// Steps name their element by its path in the design tree, so a design read
// again from the same text (as after a save to the amplifier) keeps its
// history. Replacing the design by another (new, open, revert, factory,
// load from the amplifier) must clear() it.
//
// Writes to the same field of the same element that follow each other
// within MergeWindowMs are one step: an arrow held down on a spin box, or a
// value typed digit by digit.
class EditHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr int MergeWindowMs = 1000;

    explicit EditHistory(AppModel *model, QObject *parent = nullptr);
    ~EditHistory() override;

    QUndoStack *stack() const { return m_stack; }
    void clear();

    // The writes made while a Group lives are one step named `text` (an
    // import of filters, an Auto EQ apply).
    class Group
    {
    public:
        Group(EditHistory *history, const QString &text);
        ~Group();
        Group(const Group &) = delete;
        Group &operator=(const Group &) = delete;

    private:
        EditHistory *m_history;
    };

private:
    friend class FieldEdit;
    void recordEdit(Elem *elem, int column, const QVariantList &before);
    // Puts values back into the element at path (while restoring, the
    // model's announcements are not recorded).
    void restore(const QVector<int> &path, const QVariantList &values);

    AppModel *m_model;
    QUndoStack *m_stack;
    QElapsedTimer m_clock;
    bool m_restoring = false;
};
