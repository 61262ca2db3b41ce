#pragma once

#include "SourceFilter.h"

#include <QString>
#include <QStringList>

#include <vector>

// One stage of a filter bank as the design holds it.
struct StageValues {
    int type = 9; // PEQ
    double freq = 1000.0;
    double level = 0.0;
    double q = 1.0;
};

// What the table editor lets a stage take: the bank's frequency and level
// ranges, and Q 0.1 to 150 for PEQ, 0.1 to 2.6 for the other types.
struct StageLimits {
    double fmin = 20.0;
    double fmax = 20000.0;
    double dBmin = -24.0;
    double dBmax = 24.0;

    static double qMin(int type);
    static double qMax(int type);
};

// Levels of a source filter on a fixed set of frequencies, and how far an
// amplifier stage strays from them.
class DeviationGrid
{
public:
    // The frequencies a fit is judged on: points spaced evenly in log
    // frequency from 10 Hz to 20 kHz, and close points around each of
    // `around` (a peak narrower than the spacing is not missed).
    static std::vector<double> frequencies(int points, const std::vector<double> &around, double q);

    DeviationGrid(const SourceFilter &source, std::vector<double> freqs);

    int size() const { return int(m_freqs.size()); }
    const std::vector<double> &freqs() const { return m_freqs; }
    const std::vector<double> &sourceDb() const { return m_source; }

    // The largest |stage level - source level| in dB over the grid, the
    // stage designed by the amplifier's own Biquad.
    double maxDeviation(const StageValues &stage) const;

private:
    std::vector<double> m_freqs;
    std::vector<double> m_phi; // sin^2(w/2)
    std::vector<double> m_source;
};

// How a source filter becomes one amplifier stage.
struct StageFit {
    enum class Status { Exact, Approximated, Clamped };

    Status status = Status::Exact;
    StageValues values;        // representable: whole Hz, level and Q to three decimals
    double maxDeviation = 0.0; // dB, from 10 Hz to 20 kHz
    // What moved and why, one phrase each ("frequency 15 Hz asked, 20 Hz set",
    // "corner 36.691 Hz set as 37 Hz").
    QStringList notes;
};

namespace StageMapping {

// A stage within this many dB of its source from 10 Hz to 20 kHz is exact.
constexpr double ExactTolerance = 0.01;

// The amplifier's stage type for a design shape (PEQ, BSHLF, TSHLF, LPF2,
// HPF2, LPF1, HPF1).
int stageType(SourceFilter::Shape shape);

// The stage that reproduces the source exactly, where the amplifier has
// one, before any rounding; false where it has none (shelves of another
// slope than Butterworth).
//   peaking: the same frequency and gain, Q' = Q * 10^(|gain|/40). Both are
//     bilinear designs prewarped at the centre; the cookbook's analog
//     prototype (s^2 + s A/Q + 1)/(s^2 + s/(A Q) + 1), A = 10^(gain/40), is
//     the amplifier's (s^2 + s V/Q' + 1)/(s^2 + s/Q' + 1), V = A^2, for a
//     boost, and the same upside down for a cut, with Q' = A Q (1/A for a cut).
//   shelves of Butterworth slope: the cookbook shelf puts its poles and
//     zeros at w0/sqrt(A) and w0 sqrt(A) (in the prewarped variable
//     tan(pi f / fs)), the amplifier's bass shelf puts its poles at its corner
//     and its zeros at sqrt(V) times it: so tan(pi fc / fs) =
//     tan(pi f0 / fs) * 10^(-|gain|/80) for the bass shelf and
//     * 10^(+|gain|/80) for the treble shelf, boost or cut alike.
//   low and high passes: the same frequency and Q, 0 dB.
bool derive(const SourceFilter &source, StageValues *out);

// Fits a stage of the given type to the source within the limits: the exact
// derivation where there is one, otherwise the parameters that minimise the
// largest deviation in dB from 10 Hz to 20 kHz (NLopt's subplex method on
// that maximum). Parameters the limits do not allow are clamped and the
// others fitted again. Then only values a project file holds are kept: the
// better whole-Hz neighbour of the frequency, with level and Q fitted again
// for it, rounded to three decimals.
StageFit fit(const SourceFilter &source, int type, const StageLimits &limits);

// Filter text for a stage: the source filter that this stage reproduces
// (peaking for PEQ, shelves of Butterworth slope with their centre frequency
// for BSHLF and TSHLF, the passes with their Q). False with why for a stage
// that has no such form (FLAT with a level, INVERT, MUTE, the notch high pass).
// A FLAT stage at 0 dB is no filter at all: false with why empty.
bool specForStage(const StageValues &stage, FilterSpec *out, QString *why);

} // namespace StageMapping
