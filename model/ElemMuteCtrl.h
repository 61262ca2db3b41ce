#pragma once

#include "ElemSingleParam.h"
#include "ProjectText.h"

// Mute control.
class ElemMuteCtrl : public ElemSingleParam<bool>
{
public:
    explicit ElemMuteCtrl(Elem *parent = nullptr) : ElemSingleParam<bool>(false, parent) {}

    int elemKind() const override { return KindMuteCtrl; }
    int fieldCount() const override { return 3; }
    const char *xmlTag() const override { return "mutectrl"; }

    bool muted() const { return m_value.live(); }
    void setMuted(int slot, bool value) { storeValue(slot, value); }

protected:
    const char *parameterTag() const override { return "mutectrl"; }
    QString formatValue(bool value) const override { return value ? QStringLiteral("1") : QStringLiteral("0"); }
    bool parseValue(const QString &text) const override { return ProjectText::toInt(text) == 1; }
    QString fieldText() const override { return FieldText::flag(muted()); }
    bool fieldValue(const QVariant &value) const override { return value.toBool(); }
};
