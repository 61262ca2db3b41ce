#pragma once

#include "Elem.h"
#include "ElemGroup.h"

#include <array>
#include <memory>

// The ten element groups that a design and each of its options hold, in their
// fixed order. Elements are added to the group of their kind.
class ElemContainer : public Elem
{
public:
    enum GroupIndex {
        Mixer2Group,
        CrossoverGroup,
        Mux2WayGroup,
        VolumeCtrlGroup,
        DelayGroup,
        PolaritySwitchGroup,
        MultiplierGroup,
        LimiterGroup,
        MuteCtrlGroup,
        FilterBankGroup,
        GroupCount
    };

    explicit ElemContainer(Elem *parent = nullptr);
    ~ElemContainer() override;

    // Appends the element to the group of its kind and takes ownership. An
    // element of any other kind is ignored and stays the caller's: false.
    bool addElem(Elem *elem);

    // The group an element kind belongs to, or null for other kinds.
    ElemGroup *groupForKind(int kind) const;
    ElemGroup *group(int index) const { return m_groups.at(index).get(); }

    ElemGroup *mixer2s() const { return group(Mixer2Group); }
    ElemGroup *crossovers() const { return group(CrossoverGroup); }
    ElemGroup *mux2ways() const { return group(Mux2WayGroup); }
    ElemGroup *volumectrls() const { return group(VolumeCtrlGroup); }
    ElemGroup *delays() const { return group(DelayGroup); }
    ElemGroup *polarityswitches() const { return group(PolaritySwitchGroup); }
    ElemGroup *multipliers() const { return group(MultiplierGroup); }
    ElemGroup *limiters() const { return group(LimiterGroup); }
    ElemGroup *mutectrls() const { return group(MuteCtrlGroup); }
    ElemGroup *filterbanks() const { return group(FilterBankGroup); }

    // Over every element, in group order.
    void commitLive() override;
    void restoreFactory() override;
    void restoreSaved() override;

    // The elements in document order: mixer2, crossover, mux2way, volumectrl,
    // filterbank, delay, polarityswitch, multiplier, limiter, mutectrl.
    QString elementsXml() const;

private:
    std::array<std::unique_ptr<ElemGroup>, GroupCount> m_groups;
};
