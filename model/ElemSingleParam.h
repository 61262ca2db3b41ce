#pragma once

#include "ElemBlock.h"
#include "FieldText.h"

// An ordinary element with exactly one parameter (mux, volume, delay,
// polarity, multiplier, mute). The subclass names the parameter and gives its
// text forms; slot handling, the document lines and the table's parameter
// column are shared.
template <typename T>
class ElemSingleParam : public ElemBlock
{
public:
    void commitLive() override { m_value.commitLive(); }
    void restoreFactory() override { m_value.restoreFactory(); }
    void restoreSaved() override { m_value.restoreSaved(); }

    const SlotTriple<T> &valueSlots() const { return m_value; }

    QVariantList liveValues() const override { return {QVariant::fromValue(m_value.live())}; }
    void restoreLive(const QVariantList &values) override
    {
        if (values.size() == 1)
            storeValue(LiveSlot, values[0].value<T>());
    }

    void writeParameters(QString &out, int slot) const override
    {
        parameterLine(out, parameterTag(), formatValue(m_value.at(slot)));
    }

    bool readParameter(const QStringRef &tag, const QString &text, int slot) override
    {
        if (tag != QLatin1String(parameterTag()))
            return false;
        storeValue(slot, parseValue(text));
        return true;
    }

    QVariant fieldData(int column, int role) const override
    {
        return column == ParamColumn ? QVariant(fieldText()) : ElemBlock::fieldData(column, role);
    }

    bool setFieldData(int column, const QVariant &value) override
    {
        if (column != ParamColumn)
            return false;
        storeValue(LiveSlot, fieldValue(value));
        return true;
    }

protected:
    ElemSingleParam(T initial, Elem *parent) : ElemBlock(parent), m_value(initial) {}

    virtual const char *parameterTag() const = 0;
    virtual QString formatValue(T value) const = 0;
    virtual T parseValue(const QString &text) const = 0;
    // The live value as the table shows it.
    virtual QString fieldText() const = 0;
    // An edited value as the parameter's type.
    virtual T fieldValue(const QVariant &value) const = 0;
    // The slot rule; a kind that stores some values differently overrides it.
    virtual void storeValue(int slot, T value) { m_value.set(slot, value); }

    SlotTriple<T> m_value;
};
