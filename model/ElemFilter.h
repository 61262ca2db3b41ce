#pragma once

#include "Biquad.h"
#include "Elem.h"
#include "FilterLimits.h"

#include <cstdint>
#include <memory>

class ElemFilterBank;

// One biquad stage of a filter bank. The stage owns its Biquad, built from
// the live type, frequency (Hz), level (dB) and Q once the stage is complete;
// from then on every saved or live write redesigns it at once.
class ElemFilter : public Elem
{
public:
    // A stage in a bank copies the bank's allowed types and limits as they
    // stand now; the bank's own parent link is kept as the stage's parent.
    explicit ElemFilter(ElemFilterBank *bank);
    ElemFilter();
    ~ElemFilter() override;

    int elemKind() const override { return KindFilter; }
    int fieldCount() const override { return 7; }

    uint8_t i2cAddr() const { return m_i2cAddr; }
    void setI2cAddr(uint8_t addr) { m_i2cAddr = addr; }

    int32_t type() const { return m_type.live(); }
    double freq() const { return m_freq.live(); }
    double level() const { return m_level.live(); }
    double q() const { return m_q.live(); }
    void setType(int slot, int32_t v);
    void setFreq(int slot, double v);
    void setLevel(int slot, double v);
    void setQ(int slot, double v);

    QVariantList liveValues() const override { return {type(), freq(), level(), q()}; }
    void restoreLive(const QVariantList &values) override
    {
        if (values.size() != 4)
            return;
        setType(LiveSlot, values[0].toInt());
        setFreq(LiveSlot, values[1].toDouble());
        setLevel(LiveSlot, values[2].toDouble());
        setQ(LiveSlot, values[3].toDouble());
    }

    // Null until buildBiquad.
    const Biquad *biquad() const { return m_biquad.get(); }
    // Creates the Biquad from the live parameters at 48000 Hz.
    void buildBiquad();

    const FilterLimits &limits() const { return m_limits; }
    FilterLimits &limits() { return m_limits; }
    const QVector<int> &allowedTypes() const { return m_limits.allowedTypes; }
    double fmin() const { return m_limits.fmin; }
    double fmax() const { return m_limits.fmax; }
    double dBmin() const { return m_limits.dBmin; }
    double dBmax() const { return m_limits.dBmax; }

    // Stores one of "type", "freq", "level", "q" read from a document; false
    // for any other tag.
    bool readParameter(const QStringRef &tag, const QString &text, int slot);

    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;
    QString toXml() const override;

    // The EQ table's row: no name, the sub-address, the type (its name, or
    // its code under TypeCodeRole), then frequency, level, Q and bandwidth,
    // each empty where the type does not use it.
    QVariant fieldData(int column, int role) const override;
    // The type, frequency, level, Q or bandwidth. A bandwidth of zero or less
    // (or not a number) is refused.
    bool setFieldData(int column, const QVariant &value) override;
    // The type decides what the other columns show, so it changes the whole
    // parameter part of the row; Q and bandwidth are one value.
    Span fieldsChangedBy(int column) const override;
    // Frequency and level of FLAT and INVERT, Q and bandwidth of the types
    // without a Q, are not editable.
    bool isFieldEditable(int column) const override;

    // "MUTE" .. "PEQ" for codes 0..9, the decimal code for any other.
    static QString typeText(int code);

private:
    void syncBiquad();
    void writeParameters(QString &out, int slot) const;

    uint8_t m_i2cAddr = 0;
    SlotTriple<int32_t> m_type{FLAT};
    SlotTriple<double> m_freq{1000.0};
    SlotTriple<double> m_level{0.0};
    SlotTriple<double> m_q{1.0};
    std::unique_ptr<Biquad> m_biquad;
    FilterLimits m_limits;
};
