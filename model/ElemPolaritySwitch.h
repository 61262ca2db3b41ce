#pragma once

#include "ElemSingleParam.h"
#include "ProjectText.h"

// Polarity switch: true is normal ("+"), false inverted ("-").
class ElemPolaritySwitch : public ElemSingleParam<bool>
{
public:
    explicit ElemPolaritySwitch(Elem *parent = nullptr) : ElemSingleParam<bool>(true, parent) {}

    int elemKind() const override { return KindPolaritySwitch; }
    int fieldCount() const override { return 3; }
    const char *xmlTag() const override { return "polarityswitch"; }

    bool polarity() const { return m_value.live(); }
    void setPolarity(int slot, bool value) { storeValue(slot, value); }

protected:
    const char *parameterTag() const override { return "polarity"; }
    QString formatValue(bool value) const override { return value ? QStringLiteral("+") : QStringLiteral("-"); }
    bool parseValue(const QString &text) const override { return text.startsWith(QLatin1Char('+')); }
    // The table shows and takes 1 (normal) and 0 (inverted); any non-zero number is normal.
    QString fieldText() const override { return FieldText::flag(polarity()); }
    bool fieldValue(const QVariant &value) const override { return value.toInt() != 0; }
};
