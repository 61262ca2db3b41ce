#include "ElemFilter.h"

#include "ElemFilterBank.h"
#include "ProjectText.h"

ElemFilter::ElemFilter(ElemFilterBank *bank) : Elem(bank)
{
    if (bank) {
        m_limits = bank->limits();
        // The stage states its own attributes only when its element does.
        m_limits.typesGiven = m_limits.fminGiven = m_limits.fmaxGiven = false;
        m_limits.dBminGiven = m_limits.dBmaxGiven = false;
    }
}

ElemFilter::ElemFilter() : ElemFilter(nullptr)
{}

ElemFilter::~ElemFilter() = default;

void ElemFilter::setType(int slot, int32_t v)
{
    if (m_type.set(slot, v) && m_biquad)
        m_biquad->setType(m_type.live());
}

void ElemFilter::setFreq(int slot, double v)
{
    if (m_freq.set(slot, v) && m_biquad)
        m_biquad->setFreq(m_freq.live());
}

void ElemFilter::setLevel(int slot, double v)
{
    if (m_level.set(slot, v) && m_biquad)
        m_biquad->setGain(m_level.live());
}

void ElemFilter::setQ(int slot, double v)
{
    if (m_q.set(slot, v) && m_biquad)
        m_biquad->setQ(m_q.live());
}

void ElemFilter::buildBiquad()
{
    m_biquad = std::make_unique<Biquad>(type(), freq(), level(), q(), SAMPLE_RATE);
}

void ElemFilter::syncBiquad()
{
    if (!m_biquad)
        return;
    m_biquad->setType(type());
    m_biquad->setFreq(freq());
    m_biquad->setGain(level());
    m_biquad->setQ(q());
}

void ElemFilter::commitLive()
{
    m_type.commitLive();
    m_freq.commitLive();
    m_level.commitLive();
    m_q.commitLive();
}

void ElemFilter::restoreFactory()
{
    m_type.restoreFactory();
    m_freq.restoreFactory();
    m_level.restoreFactory();
    m_q.restoreFactory();
    syncBiquad();
}

void ElemFilter::restoreSaved()
{
    m_type.restoreSaved();
    m_freq.restoreSaved();
    m_level.restoreSaved();
    m_q.restoreSaved();
    syncBiquad();
}

bool ElemFilter::readParameter(const QStringRef &tag, const QString &text, int slot)
{
    if (tag == QLatin1String("type")) {
        // Only "MUTE" .. "PEQ" are read; anything else is a flat stage.
        const int code = FilterLimits::readableTypeCode(QStringRef(&text));
        setType(slot, code >= 0 ? code : FLAT);
    } else if (tag == QLatin1String("freq")) {
        setFreq(slot, ProjectText::toDouble(text));
    } else if (tag == QLatin1String("level")) {
        setLevel(slot, ProjectText::toDouble(text));
    } else if (tag == QLatin1String("q")) {
        setQ(slot, ProjectText::toDouble(text));
    } else {
        return false;
    }
    return true;
}

void ElemFilter::writeParameters(QString &out, int slot) const
{
    ProjectText::appendLine(out, 11, "type", filterTypeName(m_type.at(slot)));
    ProjectText::appendLine(out, 11, "freq", ProjectText::fixed(m_freq.at(slot), 0));
    ProjectText::appendLine(out, 11, "level", ProjectText::fixed(m_level.at(slot), 3));
    ProjectText::appendLine(out, 11, "q", ProjectText::fixed(m_q.at(slot), 3));
}

QString ElemFilter::toXml() const
{
    QString out;
    out += QLatin1String("   <filter") + m_limits.attributes() + QLatin1String(">\n");
    ProjectText::appendLine(out, 7, "i2c_addr", ProjectText::hex8(m_i2cAddr));
    ProjectText::appendParameterBlocks(out, 7, [this](QString &o, int slot) { writeParameters(o, slot); });
    out += QLatin1String("   </filter>\n");
    return out;
}
