#pragma once

#include "FilterText.h"

#include <QString>

// A filter of filter text as the programs that write it compute it: the
// designs of the audio-EQ cookbook (bilinear, prewarped at the filter's
// frequency), evaluated at the amplifier's sample rate, 48 kHz.
//
// How each line becomes a design:
//   PK, PEQ, Modal      peaking at Fc, Gain, Q; with "BW Oct n" the cookbook's
//                       bandwidth form, 1/Q = 2 sinh(ln 2 / 2 * n * w0 / sin w0)
//   LS, HS with Q       shelf with its middle at Fc and that Q
//   LSC, HSC x dB       shelf of slope S = x / 12 (12 dB per octave is S = 1),
//                       1/Q = sqrt((A + 1/A)(1/S - 1) + 2)
//   LS, HS, LSC, HSC    without Q or slope: slope 0.9 (10.8 dB per octave)
//   LS 6dB, LS 12dB     a corner-frequency shelf: slope 0.5 or 1 with its middle
//                       at Fc * 10^(|Gain|/40) or Fc * 10^(|Gain|/80); the high
//                       shelves at Fc divided by the same factor
//   LP, HP              second order at Fc with Q (0.7071 when none is given)
//   LP1, HP1            first order at Fc
// Other families (band pass, notch, all pass, transform, coefficients) have
// no counterpart among the amplifier's stage types and no design here.
class SourceFilter
{
public:
    enum class Shape { Peaking, LowShelf, HighShelf, LowPass, HighPass, LowPass1, HighPass1 };

    static constexpr double SampleRate = 48000.0;
    static constexpr double ButterworthQ = 0.70710678118654752;
    // The shelf slope of LS, HS, LSC and HSC given neither Q nor slope.
    static constexpr double DefaultShelfSlope = 0.9;

    // The design of a filter line. False, with why set, when the line's
    // family has no design here or its values give no stable design at
    // 48 kHz (a frequency at or above 24 kHz, a slope too steep for the gain).
    static bool fromSpec(const FilterSpec &spec, SourceFilter *out, QString *why);

    Shape shape() const { return m_shape; }
    // The frequency the cookbook design is centred on (Hz), its gain (dB) and Q.
    double frequency() const { return m_frequency; }
    double gain() const { return m_gain; }
    double q() const { return m_q; }
    // A shelf of Butterworth slope (Q 1/sqrt(2) within 0.0005): the slope of
    // the amplifier's own shelves.
    bool isButterworthShelf() const;

    // Normalised coefficients of H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
    double b0() const { return m_b0; }
    double b1() const { return m_b1; }
    double b2() const { return m_b2; }
    double a1() const { return m_a1; }
    double a2() const { return m_a2; }

    // out[i] = the level in dB at freqs[i] Hz.
    void magnitudeDb(const double *freqs, double *out, int n) const;

private:
    void design();

    Shape m_shape = Shape::Peaking;
    double m_frequency = 1000.0;
    double m_gain = 0.0;
    double m_q = ButterworthQ;
    double m_b0 = 1.0, m_b1 = 0.0, m_b2 = 0.0, m_a1 = 0.0, m_a2 = 0.0;
};
