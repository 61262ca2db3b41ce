#include "ComplexCascadeResponse.h"

#include "Biquad.h"
#include "VectorRegisters.h"

#include <cmath>

namespace {

// p0 + p1 z^-1 + p2 z^-2 as (s - k phi) + j (m sin w). The sums are formed in
// extended precision, once per stage: next to a zero or pole at DC they cancel
// to a tiny fraction of the coefficients.
struct Factor {
    double s, k, m;
    Factor(long double p0, long double p1, long double p2)
        : s(double(p0 + p1 + p2)), k(double(2.0L * (p0 + p2))), m(double(p0 - p2))
    {}
};

// (re, im) *= (s - k phi) + j (m sin w), point by point.
void multiply(const Factor &f, const double *phi, const double *sinw, double *re, double *im, size_t count)
{
    if (f.m == 0.0) {
        // A symmetric polynomial (low- and high-pass numerators) is real
        // after the common factor: a scaling.
        for (size_t i = 0; i < count; ++i) {
            const double t = f.s - f.k * phi[i];
            re[i] *= t;
            im[i] *= t;
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const double r = f.s - f.k * phi[i];
        const double j = f.m * sinw[i];
        const double x = re[i];
        const double y = im[i];
        re[i] = x * r - y * j;
        im[i] = x * j + y * r;
    }
}

} // namespace

ComplexCascadeResponse::ComplexCascadeResponse(const double *freqs, int n, int sampleRate)
    : m_phi(size_t(n > 0 ? n : 0)), m_sin(m_phi.size()), m_numRe(m_phi.size(), 1.0), m_numIm(m_phi.size(), 0.0),
      m_denRe(m_phi.size(), 1.0), m_denIm(m_phi.size(), 0.0)
{
    // w = 2 pi f / fs, the same constant the per-point evaluation uses.
    for (size_t i = 0; i < m_phi.size(); ++i) {
        const double w = 6.283185307179586 * freqs[i] / sampleRate;
        const double h = std::sin(0.5 * w);
        m_phi[i] = h * h;
        m_sin[i] = std::sin(w);
    }
}

void ComplexCascadeResponse::reset()
{
    // Every evaluation starts here, often right after a replot.
    clearUpperVectorHalves();
    for (size_t i = 0; i < m_phi.size(); ++i) {
        m_numRe[i] = 1.0;
        m_numIm[i] = 0.0;
        m_denRe[i] = 1.0;
        m_denIm[i] = 0.0;
    }
}

void ComplexCascadeResponse::add(const Biquad &stage)
{
    add(stage.A1(), stage.A2(), stage.B0(), stage.B1(), stage.B2());
}

void ComplexCascadeResponse::add(double a1, double a2, double b0, double b1, double b2)
{
    const size_t count = m_phi.size();
    multiply(Factor(b0, b1, b2), m_phi.data(), m_sin.data(), m_numRe.data(), m_numIm.data(), count);
    multiply(Factor(1.0L, -(long double)a1, -(long double)a2), m_phi.data(), m_sin.data(), m_denRe.data(),
             m_denIm.data(), count);
}

void ComplexCascadeResponse::addTo(double *re, double *im) const
{
    for (size_t i = 0; i < m_phi.size(); ++i) {
        const double nr = m_numRe[i];
        const double ni = m_numIm[i];
        const double dr = m_denRe[i];
        const double di = m_denIm[i];
        const double dd = dr * dr + di * di;
        re[i] += (nr * dr + ni * di) / dd;
        im[i] += (ni * dr - nr * di) / dd;
    }
}
