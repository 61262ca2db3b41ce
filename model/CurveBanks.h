#pragma once

#include <QList>
#include <QString>

class ElemContainer;
class ElemCrossover;
class ElemFilterBank;
class ElemModel;

// Which filter banks make up the three EQ curves of a design. Each list holds
// the output's own EQ bank followed by the filter sections of the crossover
// that feeds the output, so the curve shows what the amplifier will play.
// Banks stay owned by the design; a list is valid until the design is replaced.
class CurveBanks
{
public:
    // Lookup by exact name within one container (the design or an option);
    // null when there is none.
    static ElemFilterBank *filterBank(const ElemContainer *container, const QString &name);
    static ElemCrossover *crossover(const ElemContainer *container, const QString &name);
    // The box-EQ bank "SBOXEQ" of the option group's selected option, or null.
    static ElemFilterBank *boxEqBank(const ElemModel &design);

    // "SUEQ", then the sections of crossover "SXVR"; in developer mode also the
    // selected option's "SBOXEQ". Empty when "SUEQ" is missing.
    static QList<ElemFilterBank *> sub(const ElemModel &design, bool developerMode);
    // "LUEQ" / "RUEQ", then the sections of "LXVR" (both side outputs share
    // that crossover). Empty when the output's EQ bank is missing.
    static QList<ElemFilterBank *> left(const ElemModel &design);
    static QList<ElemFilterBank *> right(const ElemModel &design);

    // The stages a name stands for: a filter bank of the design, the sections
    // of one of its crossovers, or a filter bank of the selected option, in
    // this order of lookup; null when nothing has that name.
    static ElemFilterBank *stagesNamed(const ElemModel &design, const QString &name);
};
