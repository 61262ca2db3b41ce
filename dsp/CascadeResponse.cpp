#include "CascadeResponse.h"

#include "Biquad.h"
#include "PowerQuadratic.h"
#include "VectorRegisters.h"

#include <cmath>

CascadeResponse::CascadeResponse(const double *freqs, int n, int sampleRate)
    : m_phi(size_t(n > 0 ? n : 0)), m_num(m_phi.size(), 1.0), m_den(m_phi.size(), 1.0)
{
    for (size_t i = 0; i < m_phi.size(); ++i)
        m_phi[i] = PowerQuadratic::phiAt(freqs[i], sampleRate);
}

void CascadeResponse::reset()
{
    // Every evaluation starts here, often right after a replot.
    clearUpperVectorHalves();
    for (size_t i = 0; i < m_phi.size(); ++i) {
        m_num[i] = 1.0;
        m_den[i] = 1.0;
    }
}

void CascadeResponse::add(const Biquad &stage)
{
    add(stage.A1(), stage.A2(), stage.B0(), stage.B1(), stage.B2());
}

void CascadeResponse::add(double a1, double a2, double b0, double b1, double b2)
{
    const PowerQuadratic d = PowerQuadratic::denominator(a1, a2);
    const size_t count = m_phi.size();
    const double *phi = m_phi.data();
    double *num = m_num.data();
    double *den = m_den.data();
    for (size_t i = 0; i < count; ++i) {
        const double p = phi[i];
        den[i] *= d.c0 + p * (d.c1 + p * d.c2);
    }
    if (b0 == b2) {
        // A symmetric numerator (low- and high-pass, notch) is the perfect
        // square ((b0 + b1 + b2) - 4 b0 phi)^2: evaluating the root keeps the
        // precision right next to a zero on the unit circle.
        const double s = double((long double)b0 + (long double)b1 + (long double)b2);
        const double k = 4.0 * b0;
        for (size_t i = 0; i < count; ++i) {
            const double t = s - k * phi[i];
            num[i] *= t * t;
        }
    } else {
        const PowerQuadratic n = PowerQuadratic::numerator(b0, b1, b2);
        for (size_t i = 0; i < count; ++i) {
            const double p = phi[i];
            // A zero on the unit circle may round a hair below zero: that is 0.
            num[i] *= std::fmax(n.c0 + p * (n.c1 + p * n.c2), 0.0);
        }
    }
}

void CascadeResponse::writeDb(double *out) const
{
    for (size_t i = 0; i < m_phi.size(); ++i)
        out[i] = 10.0 * std::log10(m_num[i] / m_den[i]);
}

void CascadeResponse::addDb(double *out) const
{
    for (size_t i = 0; i < m_phi.size(); ++i)
        out[i] += 10.0 * std::log10(m_num[i] / m_den[i]);
}
