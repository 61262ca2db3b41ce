#pragma once

#include "Biquad.h"
#include "EqFit.h"

#include <QString>
#include <QVector>

#include <cmath>
#include <cstdint>

// Measured curves made from known responses, for the Auto EQ tests and the
// quality table: a target, and a measurement that is the target plus room
// modes (peaks and dips of several Q, built from PEQ sections at frequencies
// off the whole-Hz grid), a roll-off, measurement noise or a deep null.
// Both curves lie on the import grid (2000 points, 10 Hz..20 kHz).
namespace EqFitCases {

struct Case {
    QString name;
    EqFitInput input;
    // Ten PEQ stages can bring it within 1 dB RMS of the target.
    bool correctable = true;
};

inline double gridFrequency(int k)
{
    return 10.0 * std::pow(2000.0, k / 1999.0);
}

// Deterministic Gaussian noise (a linear congruential generator and
// Box-Muller), the same on every machine.
class Noise
{
public:
    explicit Noise(uint64_t seed) : m_state(seed) {}
    double next()
    {
        const double u1 = (double(step() >> 11) + 0.5) / 9007199254740992.0;
        const double u2 = (double(step() >> 11) + 0.5) / 9007199254740992.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    uint64_t step()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state;
    }
    uint64_t m_state;
};

// A sub's target: flat at 85 dB with a gentle rise of 3 dB below 40 Hz.
inline double subTarget(double f)
{
    return 85.0 + 3.0 / (1.0 + std::pow(f / 40.0, 2.0));
}

// A case on the import grid: the measurement is target(f) plus the response
// of `room` (dB) plus `extra(f)`.
template <typename Target, typename Extra>
Case makeCase(const QString &name, double defaultFrom, double defaultTo, Target target, const QVector<Biquad> &room,
              Extra extra)
{
    Case c;
    c.name = name;
    c.input.defaultFrom = defaultFrom;
    c.input.defaultTo = defaultTo;
    for (int k = 0; k < 2000; ++k) {
        const double f = gridFrequency(k);
        double level = target(f) + extra(f);
        for (const Biquad &b : room)
            b.addMagnitudeDb(&f, &level, 1);
        c.input.measuredFreqs.append(f);
        c.input.measuredLevels.append(level);
        c.input.targetFreqs.append(f);
        c.input.targetLevels.append(target(f));
    }
    return c;
}

inline Case subCase(const QString &name, const QVector<Biquad> &room)
{
    return makeCase(name, 15.0, 250.0, subTarget, room, [](double) { return 0.0; });
}

// Room modes of a sub: peaks and dips from Q 2 to Q 25, off the whole-Hz grid.
inline QVector<Biquad> subModes()
{
    return {Biquad(PEQ, 31.7, 9.0, 8.0),  Biquad(PEQ, 44.3, 6.5, 15.0), Biquad(PEQ, 62.6, -5.0, 4.0),
            Biquad(PEQ, 89.4, 8.0, 25.0), Biquad(PEQ, 128.2, 4.0, 2.0), Biquad(PEQ, 176.9, -3.5, 6.0)};
}

inline QVector<Case> all()
{
    QVector<Case> cases;

    // Stages on the stored grid whose inverse the fit can set exactly.
    cases.append(subCase(QStringLiteral("corrected exactly (four stored stages)"),
                         {Biquad(PEQ, 36, 5.5, 6.0), Biquad(PEQ, 58, -4.25, 3.5), Biquad(PEQ, 83, 7.0, 12.0),
                          Biquad(PEQ, 150, 3.0, 2.5)}));

    cases.append(subCase(QStringLiteral("room modes, Q 2 to 25"), subModes()));

    QVector<Biquad> rolled = subModes();
    rolled.append(Biquad(HPF2, 24.0, 0.0, 0.707));
    Case rollOff = subCase(QStringLiteral("room modes and a roll-off below 24 Hz"), rolled);
    rollOff.correctable = false; // the roll-off needs more boost than the limit allows
    cases.append(rollOff);

    Noise noise(20240517);
    Case noisy = makeCase(QStringLiteral("room modes and 0.5 dB of noise"), 15.0, 250.0, subTarget, subModes(),
                          [&noise](double) { return 0.5 * noise.next(); });
    cases.append(noisy);

    QVector<Biquad> nulled = subModes();
    nulled.append(Biquad(PEQ, 71.3, -24.0, 12.0));
    Case null = subCase(QStringLiteral("room modes and a deep null at 71 Hz"), nulled);
    null.correctable = false; // the null may not be filled
    cases.append(null);

    // A full-range output: a tilt, low modes and a treble bump.
    cases.append(makeCase(
        QStringLiteral("full range: modes, a dip and a treble bump"), 20.0, 20000.0,
        [](double f) { return 80.0 - 1.0 * std::log2(f / 1000.0); },
        {Biquad(PEQ, 48.6, 7.0, 6.0), Biquad(PEQ, 97.3, -4.0, 3.0), Biquad(PEQ, 240.5, 5.0, 4.0),
         Biquad(PEQ, 1250.0, -3.0, 1.5), Biquad(PEQ, 4120.0, 4.5, 2.0), Biquad(PEQ, 11800.0, -2.5, 1.0)},
        [](double) { return 0.0; }));
    return cases;
}

} // namespace EqFitCases
