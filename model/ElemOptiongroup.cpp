#include "ElemOptiongroup.h"

#include "ElemOption.h"
#include "ProjectText.h"

ElemOptiongroup::~ElemOptiongroup()
{
    clearOptions();
}

void ElemOptiongroup::appendOption(ElemOption *option)
{
    if (!option)
        return;
    option->setParent(this);
    m_options.append(option);
}

void ElemOptiongroup::clearOptions()
{
    qDeleteAll(m_options);
    m_options.clear();
}

void ElemOptiongroup::commitLive()
{
    m_selection.commitLive();
    for (ElemOption *o : qAsConst(m_options))
        o->commitLive();
}

void ElemOptiongroup::restoreFactory()
{
    m_selection.restoreFactory();
    for (ElemOption *o : qAsConst(m_options))
        o->restoreFactory();
}

void ElemOptiongroup::restoreSaved()
{
    m_selection.restoreSaved();
    for (ElemOption *o : qAsConst(m_options))
        o->restoreSaved();
}

QString ElemOptiongroup::toXml() const
{
    QString out = QStringLiteral("<optiongroup>\n");
    ProjectText::appendParameterBlocks(out, 4, [this](QString &o, int slot) {
        ProjectText::appendLine(o, 8, "selection", QString::number(m_selection.at(slot)));
    });
    for (const ElemOption *o : m_options)
        out += o->toXml();
    out += QLatin1String("</optiongroup>\n");
    return out;
}
