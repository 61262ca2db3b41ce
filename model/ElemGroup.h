#pragma once

#include "Elem.h"

#include <QVector>

// An ordered list of elements of one class, owned by the group.
class ElemGroup : public Elem
{
public:
    explicit ElemGroup(Elem *parent = nullptr) : Elem(parent) {}
    ~ElemGroup() override;

    int elemKind() const override { return KindGroup; }
    int fieldCount() const override { return 1; }

    int count() const { return m_elems.size(); }
    Elem *at(int i) const { return (i >= 0 && i < m_elems.size()) ? m_elems.at(i) : nullptr; }
    // Takes ownership.
    void append(Elem *elem);
    // Index of the first member with exactly this name (case-sensitive), or -1.
    int indexOfName(const QString &name) const;
    // The first member with exactly this name as a T, or null when no member
    // has that name or the member is not a T.
    template <typename T = Elem>
    T *find(const QString &name) const
    {
        return dynamic_cast<T *>(at(indexOfName(name)));
    }

    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;
    QString toXml() const override;

private:
    QVector<Elem *> m_elems;
};
