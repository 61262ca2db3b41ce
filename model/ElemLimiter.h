#pragma once

#include "ElemBlock.h"

// Compressor/limiter block. Threshold in dB; the ratio applies above the
// threshold; the three times are converted to DSP words by the encoder.
class ElemLimiter : public ElemBlock
{
public:
    using ElemBlock::ElemBlock;

    int elemKind() const override { return KindLimiter; }
    int fieldCount() const override { return 8; }
    const char *xmlTag() const override { return "limiter"; }

    // Second DSP address, of the limiter's data area.
    uint16_t dspDataAddr() const { return m_dspDataAddr; }
    void setDspDataAddr(uint16_t addr) { m_dspDataAddr = addr; }

    bool enable() const { return m_enable.live(); }
    double threshold() const { return m_threshold.live(); }
    double ratio() const { return m_ratio.live(); }
    double attackTime() const { return m_attackTime.live(); }
    double decayTime() const { return m_decayTime.live(); }
    double estTime() const { return m_estTime.live(); }
    void setEnable(int slot, bool v) { m_enable.set(slot, v); }
    void setThreshold(int slot, double v) { m_threshold.set(slot, v); }
    void setRatio(int slot, double v) { m_ratio.set(slot, v); }
    void setAttackTime(int slot, double v) { m_attackTime.set(slot, v); }
    void setDecayTime(int slot, double v) { m_decayTime.set(slot, v); }
    void setEstTime(int slot, double v) { m_estTime.set(slot, v); }

    QVariantList liveValues() const override
    {
        return {enable(), threshold(), ratio(), attackTime(), decayTime(), estTime()};
    }
    void restoreLive(const QVariantList &values) override
    {
        if (values.size() != 6)
            return;
        setEnable(LiveSlot, values[0].toBool());
        setThreshold(LiveSlot, values[1].toDouble());
        setRatio(LiveSlot, values[2].toDouble());
        setAttackTime(LiveSlot, values[3].toDouble());
        setDecayTime(LiveSlot, values[4].toDouble());
        setEstTime(LiveSlot, values[5].toDouble());
    }

    // Static curve of the live settings: out = in up to the threshold T,
    // T + (in - T) / ratio above it. Levels in dB.
    void transferCurve(const double *in, double *out, int n) const;

    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;
    void writeParameters(QString &out, int slot) const override;
    bool readParameter(const QStringRef &tag, const QString &text, int slot) override;
    QVariant fieldData(int column, int role) const override;
    bool setFieldData(int column, const QVariant &value) override;

protected:
    void writeExtraAddresses(QString &out) const override;

private:
    uint16_t m_dspDataAddr = 0;
    SlotTriple<bool> m_enable{false};
    SlotTriple<double> m_threshold{0.0};
    SlotTriple<double> m_ratio{1.0};
    SlotTriple<double> m_attackTime{1.0};
    SlotTriple<double> m_decayTime{1000.0};
    SlotTriple<double> m_estTime{1.0};
};
