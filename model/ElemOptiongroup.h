#pragma once

#include "Elem.h"

#include <QVector>
#include <cstdint>

class ElemOption;

// Alternative configurations of one part of the signal chain, of which the
// one at the live selection is the one the amplifier receives. Neither the
// readers nor the setter check the selection against the options; every
// consumer goes through selectedOption(), which gives null when the
// selection indexes no option.
class ElemOptiongroup : public Elem
{
public:
    using Elem::Elem;
    ~ElemOptiongroup() override;

    int elemKind() const override { return KindOptiongroup; }
    int fieldCount() const override { return 1; }

    int32_t selection() const { return m_selection.live(); }
    int32_t factorySelection() const { return m_selection.factory(); }
    void setSelection(int slot, int32_t v) { m_selection.set(slot, v); }

    QVariantList liveValues() const override { return {selection()}; }
    void restoreLive(const QVariantList &values) override
    {
        if (values.size() == 1)
            setSelection(LiveSlot, values[0].toInt());
    }

    int optionCount() const { return m_options.size(); }
    ElemOption *optionAt(int i) const { return (i >= 0 && i < m_options.size()) ? m_options.at(i) : nullptr; }
    // Takes ownership.
    void appendOption(ElemOption *option);
    // Destroys every option.
    void clearOptions();
    // The option at the live selection, or null when there is none there.
    ElemOption *selectedOption() const { return optionAt(selection()); }

    // The selection first, then every element of every option.
    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;
    QString toXml() const override;
    // The selection, as a number.
    QVariant fieldData(int column, int) const override
    {
        return column == SelectionColumn ? QVariant(int(selection())) : QVariant();
    }
    bool setFieldData(int column, const QVariant &value) override
    {
        if (column != SelectionColumn)
            return false;
        setSelection(LiveSlot, value.toInt());
        return true;
    }

private:
    SlotTriple<int32_t> m_selection{0};
    QVector<ElemOption *> m_options;
};
