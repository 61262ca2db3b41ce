#include "ElemGroup.h"

#include "ElemBlock.h"

ElemGroup::~ElemGroup()
{
    qDeleteAll(m_elems);
}

void ElemGroup::append(Elem *elem)
{
    if (!elem)
        return;
    elem->setParent(this);
    m_elems.append(elem);
}

int ElemGroup::indexOfName(const QString &name) const
{
    if (m_elems.isEmpty())
        return -1;
    switch (m_elems.first()->elemKind()) {
    case KindMixer2:
    case KindCrossover:
    case KindMux2Way:
    case KindVolumeCtrl:
    case KindFilterBank:
    case KindDelay:
    case KindPolaritySwitch:
    case KindMultiplier:
    case KindLimiter:
    case KindMuteCtrl:
        break;
    default:
        return -1;
    }
    for (int i = 0; i < m_elems.size(); ++i) {
        const auto *block = dynamic_cast<const ElemBlock *>(m_elems.at(i));
        if (block && block->name() == name)
            return i;
    }
    return -1;
}

void ElemGroup::commitLive()
{
    for (Elem *e : qAsConst(m_elems))
        e->commitLive();
}

void ElemGroup::restoreFactory()
{
    for (Elem *e : qAsConst(m_elems))
        e->restoreFactory();
}

void ElemGroup::restoreSaved()
{
    for (Elem *e : qAsConst(m_elems))
        e->restoreSaved();
}

QString ElemGroup::toXml() const
{
    QString out;
    for (const Elem *e : m_elems)
        out += e->toXml();
    return out;
}
