#include "CurveBanks.h"

#include "ElemContainer.h"
#include "ElemCrossover.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemOption.h"

namespace {

// The output's EQ bank followed by the sections of its crossover, when present.
QList<ElemFilterBank *> eqAndCrossover(const ElemModel &design, const char *eqName, const char *xovrName)
{
    QList<ElemFilterBank *> banks;
    ElemFilterBank *eq = CurveBanks::filterBank(&design, QLatin1String(eqName));
    if (!eq)
        return banks;
    banks.append(eq);
    if (ElemCrossover *xovr = CurveBanks::crossover(&design, QLatin1String(xovrName))) {
        if (ElemFilterBank *sections = xovr->sections())
            banks.append(sections);
    }
    return banks;
}

} // namespace

ElemFilterBank *CurveBanks::filterBank(const ElemContainer *container, const QString &name)
{
    return container ? container->filterbanks()->find<ElemFilterBank>(name) : nullptr;
}

ElemCrossover *CurveBanks::crossover(const ElemContainer *container, const QString &name)
{
    return container ? container->crossovers()->find<ElemCrossover>(name) : nullptr;
}

ElemFilterBank *CurveBanks::boxEqBank(const ElemModel &design)
{
    const ElemOptiongroup *group = design.optiongroup();
    return group ? filterBank(group->selectedOption(), QStringLiteral("SBOXEQ")) : nullptr;
}

QList<ElemFilterBank *> CurveBanks::sub(const ElemModel &design, bool developerMode)
{
    QList<ElemFilterBank *> banks = eqAndCrossover(design, "SUEQ", "SXVR");
    if (developerMode && !banks.isEmpty()) {
        if (ElemFilterBank *box = boxEqBank(design))
            banks.append(box);
    }
    return banks;
}

QList<ElemFilterBank *> CurveBanks::left(const ElemModel &design)
{
    return eqAndCrossover(design, "LUEQ", "LXVR");
}

QList<ElemFilterBank *> CurveBanks::right(const ElemModel &design)
{
    return eqAndCrossover(design, "RUEQ", "LXVR");
}

ElemFilterBank *CurveBanks::stagesNamed(const ElemModel &design, const QString &name)
{
    if (ElemFilterBank *bank = filterBank(&design, name))
        return bank;
    if (ElemCrossover *xover = crossover(&design, name))
        return xover->sections();
    return filterBank(design.optiongroup() ? design.optiongroup()->selectedOption() : nullptr, name);
}
