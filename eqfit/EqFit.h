#pragma once

#include "Biquad.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <limits>

// Fits PEQ stages of one filter bank so that the measured response, as the
// amplifier will play it with the new stages, comes as close as it can to a
// target curve. No widgets; the caller gathers the curves and the stages of
// the design and applies the result.
//
// The predicted curve is the one the plot shows for an imported measurement:
// the measured levels with the EQ in force at the measurement taken out and
// the EQ now put in,
//     predicted(f) = measured(f) - eqAtImport(f) + chain(f) + kept(f) + fitted(f)
// where chain is the rest of the output's EQ (crossover sections, other
// banks), kept the bank's stages the fit leaves alone and fitted the stages
// it sets. All responses are those of the amplifier's own biquads (Biquad).
//
// The fit minimises the root-mean-square difference in dB between the
// predicted curve and the target moved by the target level, over the range,
// on the measured curve's own points (the target is read there, linearly
// interpolated in log frequency). It holds the largest boost of the bank's
// combined response (kept plus fitted stages) at or below maxBoostDb at
// every frequency, so a deep narrow null is never filled by stacked stages.
//
// The stages come out as a project file holds them (whole Hz, gain and Q to
// three decimals): what is plotted is what is stored and what the amplifier
// runs after a reload.
struct EqFitStage {
    double freq = 0.0; // Hz, whole
    double gain = 0.0; // dB, three decimals
    double q = 1.0;    // three decimals
};

struct EqFitInput {
    static constexpr double Unset = std::numeric_limits<double>::quiet_NaN();

    // The measured curve: ascending frequencies (Hz) and levels (dB), and the
    // EQ in dB that was in force when it was measured, on the same points
    // (empty: none).
    QVector<double> measuredFreqs;
    QVector<double> measuredLevels;
    QVector<double> eqAtImport;
    // The target curve on its own points.
    QVector<double> targetFreqs;
    QVector<double> targetLevels;

    // The rest of the output's EQ as it is now: part of the prediction, not of the boost limit.
    QVector<Biquad> chainStages;
    // Stages of the bank that stay as they are: part of the prediction and of the boost limit.
    QVector<Biquad> keptStages;
    // The bank's stages now that the fit replaces: they give the prediction before the fit.
    QVector<Biquad> replacedStages;

    // What a fitted stage may be: the bank's frequency (Hz) and level (dB)
    // limits, the table editor's Q limits for PEQ, and whether the bank's
    // types include PEQ at all.
    double fmin = 20.0;
    double fmax = 20000.0;
    double dBmin = -24.0;
    double dBmax = 24.0;
    double qMin = 0.1;
    double qMax = 150.0;
    bool peqAllowed = true;
    // How many stages the fit may set.
    int stageCount = 10;

    // The range in Hz; Unset for the default, where both curves have data
    // within [defaultFrom, defaultTo] (rounded inwards to whole Hz).
    double from = Unset;
    double to = Unset;
    double defaultFrom = 20.0;
    double defaultTo = 20000.0;

    // The largest boost in dB the bank's combined response may have anywhere.
    double maxBoostDb = 6.0;
    // The level in dB the target is moved by; Unset: the mean difference
    // between the measurement (as predicted now) and the target over the range.
    double targetLevelDb = Unset;
};

// Fewer points of either curve in the range than this is refused.
constexpr int EqFitMinimumPoints = 10;

struct EqFitProgress {
    double fraction = 0.0; // 0..1
    double rmsDb = 0.0;    // the best fit so far
    int stages = 0;        // stages placed so far
};

// Stop, set from any thread, ends the fit early with the best result so far
// (still rounded and within the boost limit). Progress is called on the
// fitting thread.
struct EqFitControl {
    const std::atomic<bool> *stop = nullptr;
    std::function<void(const EqFitProgress &)> progress;
};

struct EqFitResult {
    bool ok = false;
    // Why the fit was refused (ok false): one sentence for the user.
    QString error;
    // The stages set, in ascending frequency; the stages left over stay neutral.
    QVector<EqFitStage> stages;
    double from = 0.0; // the range used, Hz
    double to = 0.0;
    int pointCount = 0; // measured points in the range
    double levelDb = 0.0;
    double rmsBeforeDb = 0.0;
    double rmsAfterDb = 0.0;
    // The largest level of the bank's combined response (kept and fitted stages), dB.
    double maxBoostDb = 0.0;
    // Stop was set: the result is the best found until then.
    bool stopped = false;
};

// How the stages are found. Full is the fit itself. Baseline is the plain
// greedy start and one joint refinement (each stage at the largest remaining
// deviation, Q 4, then all stages together), rounded and held to the boost
// limit the same way: the yardstick the fit is measured against.
enum class EqFitMethod { Full, Baseline };

EqFitResult fitEq(const EqFitInput &input, const EqFitControl &control = EqFitControl(),
                  EqFitMethod method = EqFitMethod::Full);

// The stages as biquads of the amplifier (PEQ at 48000 Hz).
QVector<Biquad> eqFitBiquads(const QVector<EqFitStage> &stages);

// The predicted curve of the input with the given stages in place of the
// replaced ones, on every measured point (the plot's evaluation).
QVector<double> eqFitPrediction(const EqFitInput &input, const QVector<EqFitStage> &stages);

// The largest level in dB of a cascade at any frequency between 1 Hz and
// just below half the sample rate: a fine scan, then each peak refined.
double cascadePeakDb(const QVector<Biquad> &stages);
