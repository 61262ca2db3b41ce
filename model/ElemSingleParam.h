#pragma once

#include "ElemBlock.h"

// An ordinary element with exactly one parameter (mux, volume, delay,
// polarity, multiplier, mute). The subclass names the parameter and gives its
// text form; slot handling and the document lines are shared.
template <typename T>
class ElemSingleParam : public ElemBlock
{
public:
    void commitLive() override { m_value.commitLive(); }
    void restoreFactory() override { m_value.restoreFactory(); }
    void restoreSaved() override { m_value.restoreSaved(); }

    const SlotTriple<T> &valueSlots() const { return m_value; }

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

protected:
    ElemSingleParam(T initial, Elem *parent) : ElemBlock(parent), m_value(initial) {}

    virtual const char *parameterTag() const = 0;
    virtual QString formatValue(T value) const = 0;
    virtual T parseValue(const QString &text) const = 0;
    // The slot rule; a kind that stores some values differently overrides it.
    virtual void storeValue(int slot, T value) { m_value.set(slot, value); }

    SlotTriple<T> m_value;
};
