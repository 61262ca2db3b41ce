#pragma once

#include "AmplifierLink.h"
#include "EqFit.h"

#include <QString>
#include <QVector>

#include <functional>

class DesignSession;
class ElemFilter;
class ElemFilterBank;
class ElemModel;

// Auto EQ on the open design, the same for the window and the command line:
// the fit for one output's user EQ bank ("SUEQ", "LUEQ", "RUEQ") from its
// measured and target curves, and its application through the session's
// one edit path.
//
// The measured curve carries the EQ that was in force when it was measured
// (the window records it at the import; the command line takes the
// design's own). The rest of the output's EQ (its crossover's sections, and
// the box EQ in developer mode) stays as it is and is part of the prediction.
namespace AutoEqWorkflow {

enum class Channel { Sub, Left, Right };

// "SUEQ", "LUEQ", "RUEQ".
QString bankName(Channel channel);
// The channel of one of those names (exact); false for any other text.
bool channelOfBank(const QString &name, Channel *channel);
// Where a fit looks by default, within the curves' data: 15-250 Hz for the
// sub, 20 Hz-20 kHz for the side outputs.
double defaultFrom(Channel channel);
double defaultTo(Channel channel);

// A curve: ascending frequencies (Hz) and levels (dB).
struct Curve {
    QVector<double> freqs;
    QVector<double> levels;
};

// A curve as an import puts it on the import grid (10 Hz-20 kHz, 2000
// points): the window's curves, and the command line's files, are fitted on
// the same points.
Curve onImportGrid(const QVector<double> &freqs, const QVector<double> &levels);

struct Options {
    double from = EqFitInput::Unset; // Hz; Unset: the default range
    double to = EqFitInput::Unset;
    double maxBoostDb = 6.0;
    int stages = -1; // stages the fit may use; -1: all it may set
    bool keepUserStages = false;
    double targetLevelDb = EqFitInput::Unset; // Unset: the mean difference
};

// The fit for one bank of one design: what it may change and its input.
struct Plan {
    bool ok = false;
    QString error; // why there is no plan (ok false)
    const ElemModel *design = nullptr;
    quint64 designGeneration = 0; // of the session, for plans made from one
    ElemFilterBank *bank = nullptr;
    // The bank's stages the fit sets, in bank order: all of them, or with
    // keepUserStages the neutral ones (FLAT, PEQ or a shelf at 0 dB).
    QVector<int> freeStages;
    EqFitInput input;
};

// The output's EQ as the design has it now, in dB at the frequencies (what a
// measurement taken with this design carries).
QVector<double> eqNow(const ElemModel &design, bool developerMode, Channel channel, const QVector<double> &freqs);

// The plan for `channel` of `design` with its measured curve (and the EQ in
// dB at each of its points when it was measured) and its target.
Plan plan(const ElemModel &design, bool developerMode, Channel channel, const Curve &measured,
          const QVector<double> &eqAtImport, const Curve &target, const Options &options);
// The same for the session's design; the plan remembers which design it was.
Plan plan(const DesignSession &session, Channel channel, const Curve &measured, const QVector<double> &eqAtImport,
          const Curve &target, const Options &options);

// What each free stage becomes: the fitted stages in ascending frequency in
// the free stages in bank order, and every free stage left over a neutral
// PEQ at 0 dB (keeping its frequency and Q within the limits).
struct StageValues {
    int stage = 0; // index in the bank
    int type = PEQ;
    double freq = 0.0;
    double level = 0.0;
    double q = 1.0;
};
QVector<StageValues> stageValues(const Plan &plan, const EqFitResult &result);

struct Applied {
    bool ok = true;
    QString message; // why nothing was applied (ok false)
    // A frame failed: the link is closed and the caller shows the loss.
    bool connectionLost = false;
};

// Writes one changed stage; false when a frame failed on the way.
using StageWriter = std::function<bool(ElemFilter *stage, const StageValues &values)>;

// Writes the fitted stages into the live values of the plan's bank of the
// session's design, and each changed stage through DesignSession::writeEdit
// (so a connected amplifier runs them at once); or, given a writer, has the
// writer write each changed stage (the window's edit path, which the undo
// history follows). Refused when the plan was not made from the session, or
// its design has been replaced since.
Applied apply(DesignSession &session, const Plan &plan, const EqFitResult &result,
              const StageWriter &writer = StageWriter());

} // namespace AutoEqWorkflow
