#pragma once

#include "FilterImport.h"
#include "FilterTextWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DesignSession;
class ElemFilter;
class ElemFilterBank;
class ElemModel;

// Filter text into and out of a filter bank of the open design: the one
// import and export that the window and tamsu-cli share.
//
// An import is two steps. preview() reads the text and plans it onto the
// bank (FilterImport::plan): the report of every line and the stages it
// would set, with nothing changed yet. apply() then writes those stages into
// the bank, each changed stage through the session's edit path
// (DesignSession::writeEdit), so that a connected amplifier receives it as
// it would a table edit.
namespace FilterTransfer {

// A filter bank by its exact name: the design's banks ("SUEQ", "LUEQ",
// "RUEQ", ...), then those of the selected option ("SBOXEQ", ...). A
// crossover's sections are made from its settings and are no bank to import
// into. Null when there is none.
ElemFilterBank *bankNamed(const ElemModel &design, const QString &name);

// The bank as an import sees it: its types and limits, its stages, and the
// level control of its output ("SVOL" for "SUEQ", "LVOL" for "LUEQ", "RVOL"
// for "RUEQ") where the design has one.
BankDescription describe(const ElemModel &design, const ElemFilterBank &bank);

struct Preview {
    bool ok = false;
    QString error; // one message when not ok: the file or the bank
    QString bankName;
    FilterImportPlan plan;
    // Remarks on the input as a whole (lines beyond what is kept).
    QStringList notes;
};

// Plans a filter text onto the named bank; channel as FilterImport::plan.
Preview preview(const ElemModel &design, const FilterTextDocument &document, const QString &bankName,
                const QString &channel);
// Reads the file (bounded, FilterTextFile) and plans it.
Preview previewFile(const ElemModel &design, const QString &path, const QString &bankName, const QString &channel);

struct Applied {
    bool ok = false;
    QString error;
    QList<ElemFilter *> changed; // the stages whose values changed, in bank order
    bool connectionLost = false; // a frame failed: the link is closed
};

// Writes one changed stage; false when a frame failed on the way.
using StageWriter = std::function<bool(ElemFilter *stage, const StageValues &values)>;

// Writes the plan's stages into the session design's bank of that name
// (live values) and each changed stage to the amplifier while connected; or,
// given a writer, has the writer write each changed stage (the window's edit
// path, which the undo history follows). Refused when the bank is gone or
// has another number of stages.
Applied apply(DesignSession *session, const QString &bankName, const FilterImportPlan &plan,
              const StageWriter &writer = StageWriter());

struct Export {
    bool ok = false;
    QString error;
    QByteArray text;
};

// The named bank's stages as filter text; source names the design in the
// text's title line.
Export exportBank(const ElemModel &design, const QString &bankName, FilterTextWriter::Dialect dialect,
                  const QString &source);

// exportBank written to path whole (through a temporary file: a failed
// write leaves what was there); ok false with the message otherwise.
Export exportToFile(const ElemModel &design, const QString &bankName, FilterTextWriter::Dialect dialect,
                    const QString &source, const QString &path);

// The message for a bank the design does not have.
QString noBankText(const QString &bankName);

} // namespace FilterTransfer
