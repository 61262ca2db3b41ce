#include "EditHistory.h"

#include "AppModel.h"
#include "Elem.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

constexpr int FieldEditId = 0x7e51;

} // namespace

// One write: the element (by path), the column written, and the element's
// live values before and after it.
class FieldEdit : public QUndoCommand
{
public:
    FieldEdit(EditHistory *history, QVector<int> path, int column, QVariantList before, QVariantList after, qint64 at)
        : m_history(history), m_path(std::move(path)), m_column(column), m_before(std::move(before)),
          m_after(std::move(after)), m_at(at)
    {
        setText(QStringLiteral("Edit"));
    }

    int id() const override { return FieldEditId; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const FieldEdit *>(other);
        if (next->m_path != m_path || next->m_column != m_column || next->m_at - m_at > EditHistory::MergeWindowMs)
            return false;
        m_after = next->m_after;
        m_at = next->m_at;
        // A field brought back to where it was is no step at all.
        setObsolete(m_after == m_before);
        return true;
    }

    void undo() override { m_history->restore(m_path, m_before); }

    void redo() override
    {
        // Pushed after the write was made: the first redo has nothing to do.
        if (m_done) {
            m_done = false;
            return;
        }
        m_history->restore(m_path, m_after);
    }

private:
    EditHistory *m_history;
    QVector<int> m_path;
    int m_column;
    QVariantList m_before;
    QVariantList m_after;
    qint64 m_at;
    bool m_done = true;
};

EditHistory::EditHistory(AppModel *model, QObject *parent)
    : QObject(parent), m_model(model), m_stack(new QUndoStack(this))
{
    m_clock.start();
    connect(m_model, &AppModel::fieldEdited, this, &EditHistory::recordEdit);
}

EditHistory::~EditHistory() = default;

void EditHistory::clear()
{
    m_stack->clear();
}

void EditHistory::recordEdit(Elem *elem, int column, const QVariantList &before)
{
    if (m_restoring)
        return;
    QVariantList after = elem->liveValues();
    // A control refilled with the value it had writes nothing new.
    if (after == before)
        return;
    QVector<int> path = m_model->pathOf(elem);
    if (path.isEmpty())
        return;
    m_stack->push(new FieldEdit(this, std::move(path), column, before, std::move(after), m_clock.elapsed()));
}

void EditHistory::restore(const QVector<int> &path, const QVariantList &values)
{
    Elem *elem = m_model->elemAtPath(path);
    if (!elem)
        return;
    m_restoring = true;
    m_model->restoreLive(elem, values);
    m_restoring = false;
}

EditHistory::Group::Group(EditHistory *history, const QString &text) : m_history(history)
{
    m_history->m_stack->beginMacro(text);
}

EditHistory::Group::~Group()
{
    m_history->m_stack->endMacro();
}
