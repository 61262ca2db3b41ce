#pragma once

#include <cmath>

// The squared magnitude of p0 + p1 z^-1 + p2 z^-2 on the unit circle as a
// quadratic in phi = sin^2(w/2):
//     |p0 + p1 z^-1 + p2 z^-2|^2 = c0 + c1 phi + c2 phi^2
// with c0 = (p0 + p1 + p2)^2, c1 = -4 (p0 p1 + 4 p0 p2 + p1 p2), c2 = 16 p0 p2.
//
// The coefficients are formed in extended precision: for sections with a
// zero or pole near DC (or a notch) the sums cancel to a tiny fraction of the
// coefficients, and in double that would cost most of their digits. This is
// done once per stage, so it costs nothing per point.
struct PowerQuadratic {
    double c0, c1, c2;

    PowerQuadratic(long double p0, long double p1, long double p2)
        : c0(double((p0 + p1 + p2) * (p0 + p1 + p2))), c1(double(-4.0L * (p0 * p1 + 4.0L * p0 * p2 + p1 * p2))),
          c2(double(16.0L * p0 * p2))
    {}

    // The numerator B0 + B1 z^-1 + B2 z^-2 and the denominator
    // 1 - A1 z^-1 - A2 z^-2 of a section (A1, A2 with the DSP's sign).
    static PowerQuadratic numerator(double b0, double b1, double b2) { return PowerQuadratic(b0, b1, b2); }
    static PowerQuadratic denominator(double a1, double a2)
    {
        return PowerQuadratic(1.0L, -(long double)a1, -(long double)a2);
    }

    double at(double phi) const { return c0 + phi * (c1 + phi * c2); }

    // phi = sin^2(w/2) at freq Hz, w = 2 pi freq / sampleRate (2 pi written
    // as the per-point evaluation of a section writes it).
    static double phiAt(double freq, int sampleRate)
    {
        const double s = std::sin(0.5 * 6.283185307179586 * freq / sampleRate);
        return s * s;
    }
};
