#pragma once

#include <vector>

class Biquad;

// Fast complex response of a cascade of biquads on a fixed frequency grid,
// for responses that must be added with their phases (outputs that sum
// acoustically).
//
// On the unit circle z = e^{jw}, p0 + p1 z^-1 + p2 z^-2 equals e^{-jw} times
//     (p0 + p1 + p2) - 2 (p0 + p2) phi  +  j (p0 - p2) sin w,   phi = sin^2(w/2),
// and the factor e^{-jw} is the same for numerator and denominator, so it
// drops out of their quotient. The real part keeps full precision next to
// zeros and poles near DC (where the direct form cancels), and no
// trigonometry is done per stage and point: phi and sin w depend on the grid
// alone. The numerators and denominators of all stages are multiplied point
// by point and divided once per point at the end.
class ComplexCascadeResponse
{
public:
    // The grid is copied; all memory is allocated here, none later.
    ComplexCascadeResponse(const double *freqs, int n, int sampleRate);

    int size() const { return int(m_phi.size()); }

    // Starts a new cascade: every point at 1 + 0j.
    void reset();
    // Multiplies the stage's response into the cascade.
    void add(const Biquad &stage);
    // Multiplies a stage given by its coefficients (A1, A2 with the DSP's sign).
    void add(double a1, double a2, double b0, double b1, double b2);
    // (re[i], im[i]) += the cascade's response at point i.
    void addTo(double *re, double *im) const;

private:
    std::vector<double> m_phi;
    std::vector<double> m_sin;
    std::vector<double> m_numRe;
    std::vector<double> m_numIm;
    std::vector<double> m_denRe;
    std::vector<double> m_denIm;
};
