#pragma once

#include "ElemFields.h"

#include <QByteArray>
#include <QString>
#include <QStringRef>
#include <QVariant>

// Kind codes of the element classes. They are also the values that the item
// model and the editors switch on, so they never change.
enum ElemKind : int {
    KindElem = 0,
    KindModel = 1,
    KindGroup = 2,
    KindMixer2 = 3,
    KindCrossover = 4,
    KindMux2Way = 5,
    KindVolumeCtrl = 6,
    KindFilterBank = 7,
    KindFilter = 8,
    KindDelay = 9,
    KindPolaritySwitch = 10,
    KindMultiplier = 11,
    KindLimiter = 12,
    KindMuteCtrl = 13,
    KindSystem = 14,
    KindOptiongroup = 15,
    KindOption = 16,
};

// Every user parameter is held three times: the factory default, the value as
// last loaded or saved, and the live value that editors change and the
// amplifier receives.
enum ValueSlot : int {
    FactorySlot = 0,
    SavedSlot = 1,
    LiveSlot = 2,
};

// One parameter's three values. set() applies the slot rule: writing the saved
// slot also writes the live one; it returns true when the element must
// recompute what depends on the live value (saved or live writes), false for a
// factory write or a slot index out of range (which stores nothing).
template <typename T>
class SlotTriple
{
public:
    explicit SlotTriple(T initial) : m_v{initial, initial, initial} {}

    bool set(int slot, T value)
    {
        if (slot < FactorySlot || slot > LiveSlot)
            return false;
        m_v[slot] = value;
        if (slot == SavedSlot)
            m_v[LiveSlot] = value;
        return slot != FactorySlot;
    }

    T live() const { return m_v[LiveSlot]; }
    T saved() const { return m_v[SavedSlot]; }
    T factory() const { return m_v[FactorySlot]; }
    T at(int slot) const { return m_v[slot]; }

    void commitLive() { m_v[SavedSlot] = m_v[LiveSlot]; }
    void restoreFactory() { m_v[LiveSlot] = m_v[FactorySlot]; }
    void restoreSaved() { m_v[LiveSlot] = m_v[SavedSlot]; }

private:
    T m_v[3];
};

// Base of every node of a design. Elements are plain objects without signals:
// the item model announces changes after it writes into an element.
class Elem : public ElemFields
{
public:
    explicit Elem(Elem *parent = nullptr) : m_parent(parent) {}
    virtual ~Elem() = default;
    Elem(const Elem &) = delete;
    Elem &operator=(const Elem &) = delete;

    virtual int elemKind() const { return KindElem; }
    // Number of table columns the element shows.
    virtual int fieldCount() const { return 0; }
    // The value of one of the element's columns (ElemFields) under an item
    // model role, or an invalid QVariant where the kind shows nothing. The
    // design, the groups and the options carry no values.
    virtual QVariant fieldData(int column, int role) const;
    // Writes an edited column into the live slot, so that what depends on it
    // is recomputed at once; false, storing nothing, for a column the kind
    // does not edit or a value it refuses.
    virtual bool setFieldData(int column, const QVariant &value);
    // The columns whose shown values a write to `column` changes, for the
    // views to repaint; none for the kinds whose editors hold the value
    // themselves.
    virtual Span fieldsChangedBy(int column) const;
    // Whether the column can be edited as the element stands now.
    virtual bool isFieldEditable(int column) const;

    Elem *parent() const { return m_parent; }
    void setParent(Elem *parent) { m_parent = parent; }

    // saved := live for every parameter.
    virtual void commitLive() {}
    // live := factory for every parameter, then dependent recomputation.
    virtual void restoreFactory() {}
    // live := saved for every parameter, then dependent recomputation.
    virtual void restoreSaved() {}

    // The element's text in the project document.
    virtual QString toXml() const { return QString(); }

    // Every live parameter value, exactly (the edit history keeps them to
    // undo an edit); empty for the kinds without parameters.
    virtual QVariantList liveValues() const { return {}; }
    // Writes values taken with liveValues() back into the live slots, with
    // the recomputation of a live write; a list of another length is ignored.
    virtual void restoreLive(const QVariantList &) {}

private:
    Elem *m_parent;
};
