#pragma once

#include "ElemSingleParam.h"
#include "ProjectText.h"

// Two-way selector: channel 1 or 2 is the input passed on.
class ElemMux2Way : public ElemSingleParam<int32_t>
{
public:
    explicit ElemMux2Way(Elem *parent = nullptr) : ElemSingleParam<int32_t>(1, parent) {}

    int elemKind() const override { return KindMux2Way; }
    int fieldCount() const override { return 3; }
    const char *xmlTag() const override { return "mux2way"; }

    int32_t channel() const { return m_value.live(); }
    void setChannel(int slot, int32_t value) { storeValue(slot, value); }

protected:
    const char *parameterTag() const override { return "channel"; }
    QString formatValue(int32_t value) const override { return QString::number(value); }
    int32_t parseValue(const QString &text) const override { return ProjectText::toInt(text); }
    QString fieldText() const override { return QString::number(channel()); }
    // Stored through storeValue, so 0 becomes 2 here too.
    int32_t fieldValue(const QVariant &value) const override { return value.toInt(); }
    // A channel of 0 is stored as 2, in every slot.
    void storeValue(int slot, int32_t value) override { m_value.set(slot, value == 0 ? 2 : value); }
};
