#include "ElemFilterBank.h"

#include "ElemFilter.h"
#include "ProjectText.h"

ElemFilterBank::~ElemFilterBank()
{
    clearFilters();
}

void ElemFilterBank::appendFilter(ElemFilter *filter)
{
    if (!filter)
        return;
    filter->setParent(this);
    m_filters.append(filter);
}

void ElemFilterBank::clearFilters()
{
    qDeleteAll(m_filters);
    m_filters.clear();
}

void ElemFilterBank::commitLive()
{
    for (ElemFilter *f : qAsConst(m_filters))
        f->commitLive();
}

void ElemFilterBank::restoreFactory()
{
    for (ElemFilter *f : qAsConst(m_filters))
        f->restoreFactory();
}

void ElemFilterBank::restoreSaved()
{
    for (ElemFilter *f : qAsConst(m_filters))
        f->restoreSaved();
}

QString ElemFilterBank::toXml() const
{
    QString out;
    out += QLatin1String("<filterbank name=\"") + ProjectText::escape(name()) + QLatin1Char('"') + m_limits.attributes()
        + QLatin1String(">\n");
    ProjectText::appendLine(out, 4, "dsp_addr", ProjectText::hex16(dspAddr()));
    for (const ElemFilter *f : m_filters)
        out += f->toXml();
    out += QLatin1String("</filterbank>\n");
    return out;
}
