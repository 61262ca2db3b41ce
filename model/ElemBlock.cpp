#include "ElemBlock.h"

#include "FieldText.h"
#include "ProjectText.h"

void ElemBlock::parameterLine(QString &out, const char *tag, const QString &value)
{
    ProjectText::appendLine(out, 8, tag, value);
}

QString ElemBlock::toXml() const
{
    const QLatin1String tag(xmlTag());
    QString out;
    out += QLatin1Char('<') + tag + QLatin1String(" name=\"") + ProjectText::escape(m_name) + QLatin1String("\">\n");
    ProjectText::appendLine(out, 4, "i2c_addr", ProjectText::hex8(m_i2cAddr));
    if (hasDspAddr())
        ProjectText::appendLine(out, 4, "dsp_addr", ProjectText::hex16(m_dspAddr));
    writeExtraAddresses(out);
    ProjectText::appendParameterBlocks(out, 4, [this](QString &o, int slot) { writeParameters(o, slot); });
    out += QLatin1String("</") + tag + QLatin1String(">\n");
    return out;
}

QVariant ElemBlock::fieldData(int column, int) const
{
    switch (column) {
    case NameColumn:
        return m_name;
    case I2cAddrColumn:
        return FieldText::hex(m_i2cAddr);
    default:
        return QVariant();
    }
}
