#pragma once

#include "ElemSingleParam.h"
#include "ProjectText.h"

// Delay line; the delay is a whole number of samples at 48000 Hz. Delays have no DSP address: they travel in the
// parameter block and by direct register writes.
class ElemDelay : public ElemSingleParam<int32_t>
{
public:
    explicit ElemDelay(Elem *parent = nullptr) : ElemSingleParam<int32_t>(1, parent) {}

    int elemKind() const override { return KindDelay; }
    int fieldCount() const override { return 3; }
    const char *xmlTag() const override { return "delay"; }

    int32_t delaySamples() const { return m_value.live(); }
    void setDelaySamples(int slot, int32_t value) { storeValue(slot, value); }

protected:
    const char *parameterTag() const override { return "delaySamples"; }
    QString formatValue(int32_t value) const override { return QString::number(value); }
    int32_t parseValue(const QString &text) const override { return ProjectText::toInt(text); }
    QString fieldText() const override { return QString::number(delaySamples()); }
    int32_t fieldValue(const QVariant &value) const override { return value.toInt(); }

public:
    bool hasDspAddr() const override { return false; }
};
