#include "ElemLimiter.h"

#include "FieldText.h"
#include "ProjectText.h"

void ElemLimiter::transferCurve(const double *in, double *out, int n) const
{
    const double t = threshold();
    const double r = ratio();
    for (int i = 0; i < n; ++i)
        out[i] = in[i] <= t ? in[i] : t + (in[i] - t) / r;
}

void ElemLimiter::commitLive()
{
    m_enable.commitLive();
    m_threshold.commitLive();
    m_ratio.commitLive();
    m_attackTime.commitLive();
    m_decayTime.commitLive();
    m_estTime.commitLive();
}

void ElemLimiter::restoreFactory()
{
    m_enable.restoreFactory();
    m_threshold.restoreFactory();
    m_ratio.restoreFactory();
    m_attackTime.restoreFactory();
    m_decayTime.restoreFactory();
    m_estTime.restoreFactory();
}

void ElemLimiter::restoreSaved()
{
    m_enable.restoreSaved();
    m_threshold.restoreSaved();
    m_ratio.restoreSaved();
    m_attackTime.restoreSaved();
    m_decayTime.restoreSaved();
    m_estTime.restoreSaved();
}

void ElemLimiter::writeExtraAddresses(QString &out) const
{
    ProjectText::appendLine(out, 4, "dsp_data_addr", ProjectText::hex16(m_dspDataAddr));
}

void ElemLimiter::writeParameters(QString &out, int slot) const
{
    parameterLine(out, "enable", ProjectText::boolText(m_enable.at(slot)));
    parameterLine(out, "threshold", ProjectText::fixed(m_threshold.at(slot), 3));
    parameterLine(out, "ratio", ProjectText::fixed(m_ratio.at(slot), 3));
    parameterLine(out, "attackTime", ProjectText::fixed(m_attackTime.at(slot), 3));
    parameterLine(out, "decayTime", ProjectText::fixed(m_decayTime.at(slot), 3));
    parameterLine(out, "estTime", ProjectText::fixed(m_estTime.at(slot), 3));
}

bool ElemLimiter::readParameter(const QStringRef &tag, const QString &text, int slot)
{
    if (tag == QLatin1String("enable"))
        setEnable(slot, ProjectText::isTrue(text));
    else if (tag == QLatin1String("threshold"))
        setThreshold(slot, ProjectText::toDouble(text));
    else if (tag == QLatin1String("ratio"))
        setRatio(slot, ProjectText::toDouble(text));
    else if (tag == QLatin1String("attackTime"))
        setAttackTime(slot, ProjectText::toDouble(text));
    else if (tag == QLatin1String("decayTime"))
        setDecayTime(slot, ProjectText::toDouble(text));
    else if (tag == QLatin1String("estTime"))
        setEstTime(slot, ProjectText::toDouble(text));
    else
        return false;
    return true;
}

QVariant ElemLimiter::fieldData(int column, int role) const
{
    switch (column) {
    case EnableColumn:
        return FieldText::flag(enable());
    case ThresholdColumn:
        return FieldText::fixed(threshold(), 0);
    case RatioColumn:
        return FieldText::fixed(ratio(), 2);
    case AttackTimeColumn:
        return FieldText::fixed(attackTime(), 4);
    case DecayTimeColumn:
        return FieldText::fixed(decayTime(), 4);
    case EstTimeColumn:
        return FieldText::fixed(estTime(), 4);
    default:
        return ElemBlock::fieldData(column, role);
    }
}

bool ElemLimiter::setFieldData(int column, const QVariant &value)
{
    switch (column) {
    case EnableColumn:
        setEnable(LiveSlot, value.toBool());
        return true;
    case ThresholdColumn:
        setThreshold(LiveSlot, value.toDouble());
        return true;
    case RatioColumn:
        setRatio(LiveSlot, value.toDouble());
        return true;
    case AttackTimeColumn:
        setAttackTime(LiveSlot, value.toDouble());
        return true;
    case DecayTimeColumn:
        setDecayTime(LiveSlot, value.toDouble());
        return true;
    case EstTimeColumn:
        setEstTime(LiveSlot, value.toDouble());
        return true;
    default:
        return false;
    }
}
