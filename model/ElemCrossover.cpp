#include "ElemCrossover.h"

#include "Biquad.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ProjectText.h"

ElemCrossover::~ElemCrossover() = default;

void ElemCrossover::rebuildIfBuilt(bool changed)
{
    if (changed && m_sections)
        rebuildSections();
}

void ElemCrossover::setIsHPF(int slot, bool v)
{
    rebuildIfBuilt(m_isHPF.set(slot, v));
}

void ElemCrossover::setFreq(int slot, int32_t v)
{
    rebuildIfBuilt(m_freq.set(slot, v));
}

void ElemCrossover::setAlignment(int slot, int32_t v)
{
    rebuildIfBuilt(m_alignment.set(slot, v));
}

void ElemCrossover::rebuildSections()
{
    if (!m_sections) {
        m_sections = std::make_unique<ElemFilterBank>(this);
    } else {
        m_sections->clearFilters();
    }
    m_sections->setDspAddr(dspAddr());
    const int align = alignment();
    const bool hpf = isHPF();
    for (int i = 0; i < SECTIONS_PER_CROSSOVER; ++i) {
        // An alignment code outside the table gives empty (flat) sections.
        const AlignmentSection sec = (align >= 0 && align < ALIGNMENT_COUNT) ? alignmentTable[align][i]
                                                                             : AlignmentSection{0, 0.7071, 1.0};
        int type = FLAT;
        if (sec.kind == 1)
            type = hpf ? HPF1 : LPF1;
        else if (sec.kind == 2)
            type = hpf ? HPF2 : LPF2;
        const double f = hpf ? freq() / sec.freqFactor : freq() * sec.freqFactor;

        auto *stage = new ElemFilter(m_sections.get());
        stage->setI2cAddr(static_cast<uint8_t>(i2cAddr() + i));
        for (int slot : {FactorySlot, SavedSlot}) {
            stage->setType(slot, type);
            stage->setFreq(slot, f);
            stage->setLevel(slot, 0.0);
            stage->setQ(slot, sec.q);
        }
        stage->buildBiquad();
        m_sections->appendFilter(stage);
    }
}

void ElemCrossover::commitLive()
{
    m_isHPF.commitLive();
    m_freq.commitLive();
    m_alignment.commitLive();
}

void ElemCrossover::restoreFactory()
{
    m_isHPF.restoreFactory();
    m_freq.restoreFactory();
    m_alignment.restoreFactory();
    rebuildSections();
}

void ElemCrossover::restoreSaved()
{
    m_isHPF.restoreSaved();
    m_freq.restoreSaved();
    m_alignment.restoreSaved();
    rebuildSections();
}

void ElemCrossover::writeParameters(QString &out, int slot) const
{
    parameterLine(out, "isHPF", ProjectText::boolText(m_isHPF.at(slot)));
    parameterLine(out, "freq", QString::number(m_freq.at(slot)));
    parameterLine(out, "alignment", alignmentName(m_alignment.at(slot)));
}

bool ElemCrossover::readParameter(const QStringRef &tag, const QString &text, int slot)
{
    if (tag == QLatin1String("isHPF")) {
        setIsHPF(slot, ProjectText::isTrue(text));
    } else if (tag == QLatin1String("freq")) {
        setFreq(slot, ProjectText::toInt(text));
    } else if (tag == QLatin1String("alignment")) {
        const int code = alignmentFromName(text);
        setAlignment(slot, code >= 0 ? code : ALIGN_FLAT);
    } else {
        return false;
    }
    return true;
}

QVariant ElemCrossover::fieldData(int column, int role) const
{
    switch (column) {
    case IsHpfColumn:
        return isHPF();
    case XovrFreqColumn:
        return QString::number(freq());
    case AlignmentColumn:
        return QString::number(alignment());
    default:
        return ElemBlock::fieldData(column, role);
    }
}

bool ElemCrossover::setFieldData(int column, const QVariant &value)
{
    switch (column) {
    case IsHpfColumn:
        setIsHPF(LiveSlot, value.toBool());
        return true;
    case XovrFreqColumn:
        setFreq(LiveSlot, value.toInt());
        return true;
    case AlignmentColumn:
        setAlignment(LiveSlot, value.toInt());
        return true;
    default:
        return false;
    }
}
