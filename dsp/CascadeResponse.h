#pragma once

#include <vector>

class Biquad;

// Fast magnitude response of a cascade of biquads on a fixed frequency grid.
//
// With phi = sin^2(w/2), the squared magnitude of b0 + b1 z^-1 + b2 z^-2 on
// the unit circle is
//     (b0 + b1 + b2)^2 - 4 (b0 b1 + 4 b0 b2 + b1 b2) phi + 16 b0 b2 phi^2,
// a quadratic in phi whose coefficients depend on the stage only. This form
// keeps full precision where the direct form cancels (low frequencies, zeros
// near DC), and it needs no trigonometry per stage and point: phi depends on
// the grid alone. The numerators and denominators of all stages are
// multiplied point by point and one logarithm per point gives the level.
class CascadeResponse
{
public:
    // The grid is copied; all memory is allocated here, none later.
    CascadeResponse(const double *freqs, int n, int sampleRate);

    int size() const { return int(m_phi.size()); }

    // Starts a new cascade: every point at 0 dB.
    void reset();
    // Multiplies the stage's squared magnitude into the cascade.
    void add(const Biquad &stage);
    // Multiplies a stage given by its coefficients (A1, A2 with the DSP's sign).
    void add(double a1, double a2, double b0, double b1, double b2);

    // out[i] = level of the cascade in dB (minus infinity where a stage mutes).
    void writeDb(double *out) const;
    // out[i] += the same.
    void addDb(double *out) const;

private:
    std::vector<double> m_phi;
    std::vector<double> m_num;
    std::vector<double> m_den;
};
