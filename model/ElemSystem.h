#pragma once

#include "BuiltInDesigns.h"
#include "Elem.h"

#include <cstdint>

// The design's identity (the amplifier model it is for and the version of its
// settings format) and the amplifier's system settings. The settings reach the
// amplifier in the parameter block, not in the master block.
class ElemSystem : public Elem
{
public:
    using Elem::Elem;

    int elemKind() const override { return KindSystem; }
    int fieldCount() const override { return 4; }

    QString model() const { return m_model; }
    void setModel(const QString &model) { m_model = model; }
    double configVersion() const { return m_configVersion; }
    void setConfigVersion(double v) { m_configVersion = v; }

    bool obeyVolumePot() const { return m_obeyVolumePot.live(); }
    // Automatic stand-by time-out, seconds.
    uint16_t autoTimeoutSeconds() const { return m_autoTimeoutSeconds.live(); }
    uint8_t daisyChainPos() const { return m_daisyChainPos.live(); }
    uint8_t daisyChainLength() const { return m_daisyChainLength.live(); }
    void setObeyVolumePot(int slot, bool v) { m_obeyVolumePot.set(slot, v); }
    void setAutoTimeoutSeconds(int slot, uint16_t v) { m_autoTimeoutSeconds.set(slot, v); }
    void setDaisyChainPos(int slot, uint8_t v) { m_daisyChainPos.set(slot, v); }
    void setDaisyChainLength(int slot, uint8_t v) { m_daisyChainLength.set(slot, v); }

    QVariantList liveValues() const override
    {
        return {m_obeyVolumePot.live(), m_autoTimeoutSeconds.live(), m_daisyChainPos.live(), m_daisyChainLength.live()};
    }
    void restoreLive(const QVariantList &values) override
    {
        if (values.size() != 4)
            return;
        setObeyVolumePot(LiveSlot, values[0].toBool());
        setAutoTimeoutSeconds(LiveSlot, uint16_t(values[1].toUInt()));
        setDaisyChainPos(LiveSlot, uint8_t(values[2].toUInt()));
        setDaisyChainLength(LiveSlot, uint8_t(values[3].toUInt()));
    }

    // Stores one setting read from a document; false for any other tag.
    bool readParameter(const QStringRef &tag, const QString &text, int slot);

    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;
    QString toXml() const override;
    // The four settings as numbers and a flag; the packed daisy-chain column
    // is written only.
    QVariant fieldData(int column, int role) const override;
    bool setFieldData(int column, const QVariant &value) override;

private:
    void writeParameters(QString &out, int slot) const;

    QString m_model = QLatin1String(BuiltInDesigns::UnassignedModel);
    double m_configVersion = 1.0;
    SlotTriple<bool> m_obeyVolumePot{true};
    SlotTriple<uint16_t> m_autoTimeoutSeconds{30};
    SlotTriple<uint8_t> m_daisyChainPos{1};
    SlotTriple<uint8_t> m_daisyChainLength{1};
};
