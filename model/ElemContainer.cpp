#include "ElemContainer.h"

ElemContainer::ElemContainer(Elem *parent) : Elem(parent)
{
    for (auto &g : m_groups)
        g = std::make_unique<ElemGroup>(this);
}

ElemContainer::~ElemContainer() = default;

ElemGroup *ElemContainer::groupForKind(int kind) const
{
    switch (kind) {
    case KindMixer2:
        return mixer2s();
    case KindCrossover:
        return crossovers();
    case KindMux2Way:
        return mux2ways();
    case KindVolumeCtrl:
        return volumectrls();
    case KindFilterBank:
        return filterbanks();
    case KindDelay:
        return delays();
    case KindPolaritySwitch:
        return polarityswitches();
    case KindMultiplier:
        return multipliers();
    case KindLimiter:
        return limiters();
    case KindMuteCtrl:
        return mutectrls();
    default:
        return nullptr;
    }
}

bool ElemContainer::addElem(Elem *elem)
{
    ElemGroup *g = elem ? groupForKind(elem->elemKind()) : nullptr;
    if (!g)
        return false;
    g->append(elem);
    return true;
}

void ElemContainer::commitLive()
{
    for (auto &g : m_groups)
        g->commitLive();
}

void ElemContainer::restoreFactory()
{
    for (auto &g : m_groups)
        g->restoreFactory();
}

void ElemContainer::restoreSaved()
{
    for (auto &g : m_groups)
        g->restoreSaved();
}

QString ElemContainer::elementsXml() const
{
    static const GroupIndex documentOrder[GroupCount] = {
        Mixer2Group, CrossoverGroup,      Mux2WayGroup,    VolumeCtrlGroup, FilterBankGroup,
        DelayGroup,  PolaritySwitchGroup, MultiplierGroup, LimiterGroup,    MuteCtrlGroup,
    };
    QString out;
    for (GroupIndex g : documentOrder)
        out += group(g)->toXml();
    return out;
}
