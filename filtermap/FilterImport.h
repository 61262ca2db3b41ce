#pragma once

#include "FilterText.h"
#include "FilterTextWriter.h"
#include "StageFit.h"

#include <QString>
#include <QVector>

// A filter bank as an import sees it: its name, what its stages may be, and
// its stages now.
struct BankDescription {
    QString name;
    QVector<int> allowedTypes;
    StageLimits limits;
    QVector<StageValues> stages;
    // The level control of the bank's output ("SVOL"), where it has one, and
    // its level now: a preamp line is reported with the level to set by hand.
    QString levelName;
    double level = 0.0;
};

// What became of one line of interest of a filter text.
struct FilterImportLine {
    enum class Status { Exact, Approximated, Clamped, Dropped, Ignored };

    int line = 0;
    Status status = Status::Ignored;
    QString detail;
    int stage = -1;            // the stage it set (0-based), or -1
    double maxDeviation = 0.0; // dB, for a line that set a stage
    QString text;              // the line as read (shortened)

    static QString statusName(Status status); // "exact", "approximated", ...
    // "line N: STATUS: DETAIL"
    QString reportLine() const;
};

// The outcome of importing a filter text into a bank, before anything is
// changed: one report line per line of interest, in file order, and the
// bank's stages as the import would leave them (same count, same order).
struct FilterImportPlan {
    QVector<FilterImportLine> lines;
    QVector<StageValues> stages;
    int filled = 0; // stages set from filter lines; the rest are neutral
};

namespace FilterImport {

// Maps the filter lines of doc onto the bank's stages, first filter first:
// each becomes the stage that reproduces it (exact), the closest stage of
// its type (approximated), or a stage at the bank's limits (clamped); or it
// is dropped with the reason (switched off, an empty slot, a type the bank
// does not allow, no stage left, another channel than channel, an
// unreadable line). Preamp and channel lines are reported and change
// nothing. Stages no filter fills become neutral: PEQ (FLAT where the bank
// has no PEQ) at 0 dB, frequency and Q kept within the limits.
// channel: the channel of a configuration text to take ("L", "2"); empty
// takes the filters of every channel.
FilterImportPlan plan(const FilterTextDocument &doc, const BankDescription &bank, const QString &channel);

// The neutral stage that an import leaves where no filter went.
StageValues neutralStage(const StageValues &now, const BankDescription &bank);

// The bank's stages as filter text: one slot per stage.
QVector<FilterTextWriter::Slot> exportSlots(const QVector<StageValues> &stages, FilterTextWriter::Dialect dialect);

} // namespace FilterImport
