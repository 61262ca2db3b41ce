#include "SourceFilter.h"

#include <cmath>

namespace {

constexpr long double Pi = 3.141592653589793238462643383279503L;

QString number(double x)
{
    return QString::number(x, 'g', 6);
}

} // namespace

bool SourceFilter::isButterworthShelf() const
{
    return (m_shape == Shape::LowShelf || m_shape == Shape::HighShelf) && std::fabs(m_q - ButterworthQ) <= 0.0005;
}

bool SourceFilter::fromSpec(const FilterSpec &spec, SourceFilter *out, QString *why)
{
    using F = FilterSpec::Family;
    SourceFilter s;
    double f0 = spec.frequency;
    const double gain = spec.hasGain ? spec.gain : 0.0;
    switch (spec.family) {
    case F::Peaking:
        s.m_shape = Shape::Peaking;
        break;
    case F::LowShelf:
        s.m_shape = Shape::LowShelf;
        break;
    case F::HighShelf:
        s.m_shape = Shape::HighShelf;
        break;
    case F::LowPass:
        s.m_shape = spec.order == 1 ? Shape::LowPass1 : Shape::LowPass;
        break;
    case F::HighPass:
        s.m_shape = spec.order == 1 ? Shape::HighPass1 : Shape::HighPass;
        break;
    default:
        *why = QStringLiteral("no such stage type");
        return false;
    }

    const bool shelf = s.m_shape == Shape::LowShelf || s.m_shape == Shape::HighShelf;
    double slope = 0.0; // shelf slope S; 0 where Q is given
    if (shelf) {
        const double a = std::pow(10.0, std::fabs(gain) / 40.0);
        const bool low = s.m_shape == Shape::LowShelf;
        switch (spec.shelfForm) {
        case FilterSpec::ShelfForm::Corner6dB:
            slope = 0.5;
            f0 = low ? f0 * a : f0 / a;
            break;
        case FilterSpec::ShelfForm::Corner12dB:
            slope = 1.0;
            f0 = low ? f0 * std::sqrt(a) : f0 / std::sqrt(a);
            break;
        case FilterSpec::ShelfForm::Centre:
            if (spec.hasQ)
                slope = 0.0;
            else if (spec.hasSlope)
                slope = spec.slope / 12.0;
            else
                slope = DefaultShelfSlope;
            break;
        }
    }

    if (!(f0 > 0.0 && f0 < SampleRate / 2.0)) {
        *why = QStringLiteral("%1 Hz is not below half the amplifier's 48 kHz sample rate").arg(number(f0));
        return false;
    }
    s.m_frequency = f0;
    s.m_gain = gain;

    const double w0 = 2.0 * double(Pi) * f0 / SampleRate;
    if (s.m_shape == Shape::Peaking) {
        if (spec.hasQ) {
            s.m_q = spec.q;
        } else {
            const double x = 2.0 * std::sinh(std::log(2.0) / 2.0 * spec.bandwidth * w0 / std::sin(w0));
            s.m_q = 1.0 / x;
        }
    } else if (shelf) {
        if (slope == 0.0) {
            s.m_q = spec.q;
        } else {
            const double a = std::pow(10.0, gain / 40.0);
            const double x = (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0;
            if (!(x > 0.0)) {
                *why = QStringLiteral("a slope of %1 dB per octave is too steep for %2 dB")
                           .arg(number(slope * 12.0), number(gain));
                return false;
            }
            s.m_q = 1.0 / std::sqrt(x);
        }
    } else if (s.m_shape == Shape::LowPass || s.m_shape == Shape::HighPass) {
        s.m_q = spec.hasQ ? spec.q : ButterworthQ;
    }
    if (!(std::isfinite(s.m_q) && s.m_q > 0.0)) {
        *why = QStringLiteral("no usable Q");
        return false;
    }
    s.design();
    *out = s;
    return true;
}

void SourceFilter::design()
{
    // The cookbook's formulas, normalised by a0; in long double so that the
    // design itself adds nothing to the comparisons made with it.
    const long double w0 = 2.0L * Pi * m_frequency / SampleRate;
    const long double c = std::cos(w0);
    const long double s = std::sin(w0);
    const long double alpha = s / (2.0L * m_q);
    const long double a = std::pow(10.0L, static_cast<long double>(m_gain) / 40.0L);
    long double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (m_shape) {
    case Shape::Peaking:
        b0 = 1 + alpha * a;
        b1 = -2 * c;
        b2 = 1 - alpha * a;
        a0 = 1 + alpha / a;
        a1 = -2 * c;
        a2 = 1 - alpha / a;
        break;
    case Shape::LowShelf: {
        const long double r = 2 * std::sqrt(a) * alpha;
        b0 = a * ((a + 1) - (a - 1) * c + r);
        b1 = 2 * a * ((a - 1) - (a + 1) * c);
        b2 = a * ((a + 1) - (a - 1) * c - r);
        a0 = (a + 1) + (a - 1) * c + r;
        a1 = -2 * ((a - 1) + (a + 1) * c);
        a2 = (a + 1) + (a - 1) * c - r;
        break;
    }
    case Shape::HighShelf: {
        const long double r = 2 * std::sqrt(a) * alpha;
        b0 = a * ((a + 1) + (a - 1) * c + r);
        b1 = -2 * a * ((a - 1) + (a + 1) * c);
        b2 = a * ((a + 1) + (a - 1) * c - r);
        a0 = (a + 1) - (a - 1) * c + r;
        a1 = 2 * ((a - 1) - (a + 1) * c);
        a2 = (a + 1) - (a - 1) * c - r;
        break;
    }
    case Shape::LowPass:
        b0 = (1 - c) / 2;
        b1 = 1 - c;
        b2 = (1 - c) / 2;
        a0 = 1 + alpha;
        a1 = -2 * c;
        a2 = 1 - alpha;
        break;
    case Shape::HighPass:
        b0 = (1 + c) / 2;
        b1 = -(1 + c);
        b2 = (1 + c) / 2;
        a0 = 1 + alpha;
        a1 = -2 * c;
        a2 = 1 - alpha;
        break;
    case Shape::LowPass1: {
        // First order, bilinear and prewarped: H(s) = 1 / (1 + s/w0).
        const long double k = std::tan(w0 / 2);
        b0 = k;
        b1 = k;
        a0 = 1 + k;
        a1 = k - 1;
        break;
    }
    case Shape::HighPass1: {
        const long double k = std::tan(w0 / 2);
        b0 = 1;
        b1 = -1;
        a0 = 1 + k;
        a1 = k - 1;
        break;
    }
    }
    m_b0 = double(b0 / a0);
    m_b1 = double(b1 / a0);
    m_b2 = double(b2 / a0);
    m_a1 = double(a1 / a0);
    m_a2 = double(a2 / a0);
}

void SourceFilter::magnitudeDb(const double *freqs, double *out, int n) const
{
    for (int i = 0; i < n; ++i) {
        const long double w = 2.0L * Pi * freqs[i] / SampleRate;
        const long double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
        // N and D multiplied by e^{j2w}.
        const long double reN = m_b0 * c2 + m_b1 * c1 + m_b2;
        const long double imN = m_b0 * s2 + m_b1 * s1;
        const long double reD = c2 + m_a1 * c1 + m_a2;
        const long double imD = s2 + m_a1 * s1;
        out[i] = double(10.0L * std::log10((reN * reN + imN * imN) / (reD * reD + imD * imD)));
    }
}
