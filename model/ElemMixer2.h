#pragma once

#include "ElemBlock.h"

// Two-input mixer; each scalar is the linear gain of one input.
class ElemMixer2 : public ElemBlock
{
public:
    using ElemBlock::ElemBlock;

    int elemKind() const override { return KindMixer2; }
    int fieldCount() const override { return 4; }
    const char *xmlTag() const override { return "mixer2"; }

    double scalar1() const { return m_scalar1.live(); }
    double scalar2() const { return m_scalar2.live(); }
    void setScalar1(int slot, double v) { m_scalar1.set(slot, v); }
    void setScalar2(int slot, double v) { m_scalar2.set(slot, v); }

    QVariantList liveValues() const override { return {scalar1(), scalar2()}; }
    void restoreLive(const QVariantList &values) override
    {
        if (values.size() != 2)
            return;
        setScalar1(LiveSlot, values[0].toDouble());
        setScalar2(LiveSlot, values[1].toDouble());
    }

    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;
    void writeParameters(QString &out, int slot) const override;
    bool readParameter(const QStringRef &tag, const QString &text, int slot) override;
    QVariant fieldData(int column, int role) const override;
    bool setFieldData(int column, const QVariant &value) override;

private:
    SlotTriple<double> m_scalar1{1.0};
    SlotTriple<double> m_scalar2{1.0};
};
