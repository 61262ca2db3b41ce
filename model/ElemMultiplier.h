#pragma once

#include "ElemSingleParam.h"
#include "ProjectText.h"

// Multiplies its input by a linear factor.
class ElemMultiplier : public ElemSingleParam<double>
{
public:
    explicit ElemMultiplier(Elem *parent = nullptr) : ElemSingleParam<double>(1.0, parent) {}

    int elemKind() const override { return KindMultiplier; }
    int fieldCount() const override { return 3; }
    const char *xmlTag() const override { return "multiplier"; }

    double multiplier() const { return m_value.live(); }
    void setMultiplier(int slot, double value) { storeValue(slot, value); }

protected:
    const char *parameterTag() const override { return "multiplier"; }
    QString formatValue(double value) const override { return ProjectText::fixed(value, 4); }
    double parseValue(const QString &text) const override { return ProjectText::toDouble(text); }
    QString fieldText() const override { return FieldText::fixed(multiplier(), 3); }
    double fieldValue(const QVariant &value) const override { return value.toDouble(); }
};
