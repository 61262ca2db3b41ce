#pragma once

#include "ElemBlock.h"

#include <memory>

class ElemFilterBank;

// One side of a crossover. Its sound is entirely its four generated biquad
// sections (rebuildSections), which take the crossover's DSP address and the
// sub-addresses i2cAddr + 0..3; frequency and alignment are not biquad
// parameters themselves. The sections are never written to a document.
class ElemCrossover : public ElemBlock
{
public:
    using ElemBlock::ElemBlock;
    ~ElemCrossover() override;

    int elemKind() const override { return KindCrossover; }
    int fieldCount() const override { return 5; }
    const char *xmlTag() const override { return "crossover"; }

    bool isHPF() const { return m_isHPF.live(); }
    int32_t freq() const { return m_freq.live(); }
    int32_t alignment() const { return m_alignment.live(); }
    void setIsHPF(int slot, bool v);
    void setFreq(int slot, int32_t v);
    void setAlignment(int slot, int32_t v);

    QVariantList liveValues() const override { return {isHPF(), freq(), alignment()}; }
    void restoreLive(const QVariantList &values) override
    {
        if (values.size() != 3)
            return;
        setIsHPF(LiveSlot, values[0].toBool());
        setFreq(LiveSlot, values[1].toInt());
        setAlignment(LiveSlot, values[2].toInt());
    }

    // Null until the sections are first built.
    ElemFilterBank *sections() const { return m_sections.get(); }
    // Regenerates the four sections from the live frequency, alignment and
    // high-pass flag, creating the bank the first time.
    void rebuildSections();

    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;
    void writeParameters(QString &out, int slot) const override;
    bool readParameter(const QStringRef &tag, const QString &text, int slot) override;
    QVariant fieldData(int column, int role) const override;
    bool setFieldData(int column, const QVariant &value) override;
    // Each write shows in its own cell only.
    Span fieldsChangedBy(int column) const override { return Span{column, column}; }

private:
    void rebuildIfBuilt(bool changed);

    SlotTriple<bool> m_isHPF{false};
    SlotTriple<int32_t> m_freq{100};
    SlotTriple<int32_t> m_alignment{0}; // FLAT
    std::unique_ptr<ElemFilterBank> m_sections;
};
