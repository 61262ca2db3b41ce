#pragma once

#include "Elem.h"

#include <cstdint>

// An ordinary element: one block of the DSP program, known to the amplifier by
// a register sub-address (i2cAddr) and a DSP program address (dspAddr).
// Subclasses provide their parameters' tags and text forms; the document
// layout around them is the same for every kind.
class ElemBlock : public Elem
{
public:
    using Elem::Elem;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    uint8_t i2cAddr() const { return m_i2cAddr; }
    void setI2cAddr(uint8_t addr) { m_i2cAddr = addr; }
    uint16_t dspAddr() const { return m_dspAddr; }
    void setDspAddr(uint16_t addr) { m_dspAddr = addr; }

    // The element's tag in the project document ("mixer2", "crossover", ...).
    virtual const char *xmlTag() const = 0;
    // Whether the document carries a dsp_addr for this kind (delays have none).
    virtual bool hasDspAddr() const { return true; }
    // Appends the parameter lines of one slot, 8 spaces deep.
    virtual void writeParameters(QString &out, int slot) const = 0;
    // Stores one parameter read from a document into `slot`; returns false for
    // a tag the kind does not know (the reader skips it).
    virtual bool readParameter(const QStringRef &tag, const QString &text, int slot) = 0;

    QString toXml() const override;
    // The name and sub-address columns; the kinds add their parameters.
    QVariant fieldData(int column, int role) const override;

protected:
    // Appends "        <tag>value</tag>\n".
    static void parameterLine(QString &out, const char *tag, const QString &value);
    // Lines between dsp_addr and user_parameters (the limiter's data address).
    virtual void writeExtraAddresses(QString &) const {}

private:
    QString m_name;
    uint8_t m_i2cAddr = 0;
    uint16_t m_dspAddr = 0;
};
