#include "ElemSystem.h"

#include "ProjectText.h"

bool ElemSystem::readParameter(const QStringRef &tag, const QString &text, int slot)
{
    if (tag == QLatin1String("obey_volume_pot")) {
        setObeyVolumePot(slot, ProjectText::isTrue(text));
    } else if (tag == QLatin1String("auto_timeout_seconds")) {
        bool ok = false;
        const ushort v = text.toUShort(&ok, 10);
        setAutoTimeoutSeconds(slot, ok ? v : 0);
    } else if (tag == QLatin1String("daisy_chain_pos")) {
        setDaisyChainPos(slot, static_cast<uint8_t>(ProjectText::toInt(text) & 0xFF));
    } else if (tag == QLatin1String("daisy_chain_length")) {
        setDaisyChainLength(slot, static_cast<uint8_t>(ProjectText::toInt(text) & 0xFF));
    } else {
        return false;
    }
    return true;
}

void ElemSystem::commitLive()
{
    m_obeyVolumePot.commitLive();
    m_autoTimeoutSeconds.commitLive();
    m_daisyChainPos.commitLive();
    m_daisyChainLength.commitLive();
}

void ElemSystem::restoreFactory()
{
    m_obeyVolumePot.restoreFactory();
    m_autoTimeoutSeconds.restoreFactory();
    m_daisyChainPos.restoreFactory();
    m_daisyChainLength.restoreFactory();
}

void ElemSystem::restoreSaved()
{
    m_obeyVolumePot.restoreSaved();
    m_autoTimeoutSeconds.restoreSaved();
    m_daisyChainPos.restoreSaved();
    m_daisyChainLength.restoreSaved();
}

void ElemSystem::writeParameters(QString &out, int slot) const
{
    auto line = [&out](const char *tag, const QString &value) { ProjectText::appendLine(out, 8, tag, value); };
    line("obey_volume_pot", ProjectText::boolText(m_obeyVolumePot.at(slot)));
    line("auto_timeout_seconds", QString::number(m_autoTimeoutSeconds.at(slot)));
    line("daisy_chain_pos", QString::number(m_daisyChainPos.at(slot)));
    line("daisy_chain_length", QString::number(m_daisyChainLength.at(slot)));
}

QString ElemSystem::toXml() const
{
    QString out;
    out += QLatin1String("<system>\n");
    ProjectText::appendLine(out, 4, "model", ProjectText::escape(m_model));
    ProjectText::appendLine(out, 4, "config_version", ProjectText::fixed(m_configVersion, 2));
    ProjectText::appendParameterBlocks(out, 4, [this](QString &o, int slot) { writeParameters(o, slot); });
    out += QLatin1String("</system>\n");
    return out;
}

QVariant ElemSystem::fieldData(int column, int) const
{
    switch (column) {
    case ObeyVolumePotColumn:
        return obeyVolumePot();
    case AutoTimeoutColumn:
        return int(autoTimeoutSeconds());
    case DaisyChainPosColumn:
        return int(daisyChainPos());
    case DaisyChainLengthColumn:
        return int(daisyChainLength());
    default:
        return QVariant();
    }
}

bool ElemSystem::setFieldData(int column, const QVariant &value)
{
    switch (column) {
    case ObeyVolumePotColumn:
        setObeyVolumePot(LiveSlot, value.toBool());
        return true;
    case AutoTimeoutColumn:
        setAutoTimeoutSeconds(LiveSlot, uint16_t(value.toUInt() & 0xFFFFu));
        return true;
    case DaisyChainPosColumn:
        setDaisyChainPos(LiveSlot, uint8_t(value.toUInt() & 0xFFu));
        return true;
    case DaisyChainLengthColumn:
        setDaisyChainLength(LiveSlot, uint8_t(value.toUInt() & 0xFFu));
        return true;
    case DaisyChainPackedColumn: {
        const uint packed = value.toUInt();
        setDaisyChainPos(LiveSlot, uint8_t((packed >> 4) & 0xFFu));
        setDaisyChainLength(LiveSlot, uint8_t(packed & 0x0Fu));
        return true;
    }
    default:
        return false;
    }
}
