#pragma once

#include "ElemSingleParam.h"
#include "ProjectText.h"

// Volume control; the level is in dB.
class ElemVolumeCtrl : public ElemSingleParam<double>
{
public:
    explicit ElemVolumeCtrl(Elem *parent = nullptr) : ElemSingleParam<double>(0.0, parent) {}

    int elemKind() const override { return KindVolumeCtrl; }
    int fieldCount() const override { return 3; }
    const char *xmlTag() const override { return "volumectrl"; }

    double level() const { return m_value.live(); }
    void setLevel(int slot, double value) { storeValue(slot, value); }

protected:
    const char *parameterTag() const override { return "level"; }
    QString formatValue(double value) const override { return ProjectText::fixed(value, 3); }
    double parseValue(const QString &text) const override { return ProjectText::toDouble(text); }
    // Whole dB, as sent to the DSP.
    QString fieldText() const override { return QString::number(levelWholeDb()); }
    double fieldValue(const QVariant &value) const override { return value.toDouble(); }

public:
    // The live level truncated toward zero to whole dB, as shown in the table
    // and sent to the DSP (saturated to the int32 range).
    int32_t levelWholeDb() const;
};
