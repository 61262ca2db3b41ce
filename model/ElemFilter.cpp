#include "ElemFilter.h"

#include "ElemFilterBank.h"
#include "FieldText.h"
#include "ProjectText.h"

#include <cmath>

namespace {

const char *const typeTexts[] = {
    "MUTE", "FLAT", "INVERT", "LPF1", "LPF2", "HPF1", "HPF2", "BSHLF", "TSHLF", "PEQ",
};
constexpr int typeTextCount = int(sizeof(typeTexts) / sizeof(typeTexts[0]));

// Frequency and level mean nothing for these stage types.
bool hidesFreqAndLevel(int type)
{
    return type == FLAT || type == INVERT;
}

// Only these stage types use Q (and so bandwidth).
bool usesQ(int type)
{
    return type == LPF2 || type == HPF2 || type == PEQ;
}

} // namespace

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

QString ElemFilter::typeText(int code)
{
    if (code >= 0 && code < typeTextCount)
        return QLatin1String(typeTexts[code]);
    return QString::number(code);
}

QVariant ElemFilter::fieldData(int column, int role) const
{
    const int t = type();
    switch (column) {
    case NameColumn:
        return FieldText::empty(); // stages have no name
    case I2cAddrColumn:
        return FieldText::hex(m_i2cAddr);
    case TypeColumn:
        if (role == TypeCodeRole)
            return t;
        return typeText(t);
    case FreqColumn:
        return hidesFreqAndLevel(t) ? FieldText::empty() : FieldText::fixed(freq(), 0);
    case LevelColumn:
        return hidesFreqAndLevel(t) ? FieldText::empty() : FieldText::fixed(level(), 1);
    case QColumn:
        return usesQ(t) ? FieldText::fixed(q(), 2) : FieldText::empty();
    case BandwidthColumn:
        return usesQ(t) ? FieldText::fixed(qToBandwidth(q()), 2) : FieldText::empty();
    default:
        return QVariant();
    }
}

bool ElemFilter::setFieldData(int column, const QVariant &value)
{
    switch (column) {
    case TypeColumn:
        setType(LiveSlot, value.toInt());
        return true;
    case FreqColumn:
        setFreq(LiveSlot, value.toDouble());
        return true;
    case LevelColumn:
        setLevel(LiveSlot, value.toDouble());
        return true;
    case QColumn:
        setQ(LiveSlot, value.toDouble());
        return true;
    case BandwidthColumn: {
        // Zero would give an infinite Q and a broken section: refuse it
        // rather than store it.
        const double octaves = value.toDouble();
        if (!(octaves > 0.0) || !std::isfinite(octaves))
            return false;
        setQ(LiveSlot, bandwidthToQ(octaves));
        return true;
    }
    default:
        return false;
    }
}

ElemFields::Span ElemFilter::fieldsChangedBy(int column) const
{
    switch (column) {
    case TypeColumn:
        return Span{TypeColumn, BandwidthColumn};
    case QColumn:
    case BandwidthColumn:
        return Span{QColumn, BandwidthColumn};
    default:
        return Span{column, column};
    }
}

bool ElemFilter::isFieldEditable(int column) const
{
    const int t = type();
    if ((column == FreqColumn || column == LevelColumn) && hidesFreqAndLevel(t))
        return false;
    if ((column == QColumn || column == BandwidthColumn) && !usesQ(t))
        return false;
    return true;
}
