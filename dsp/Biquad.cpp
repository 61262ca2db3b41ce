#include "Biquad.h"

#include <QDataStream>

#include <cmath>

namespace {

// Written out to full double precision so that the coefficients, and the DSP
// words made from them, come out the same with every compiler and library.
constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double SQRT2 = 1.4142135623730951;
constexpr double TWO_OVER_LN2 = 2.8853900817779268;
constexpr double HALF_LN2 = 0.3465735902799726;
// Square of 1.825: places the notch of HPF2_WITH_NOTCH at K / 1.825.
constexpr double NOTCH_K2 = 3.330625;

const char *const filterTypeNames[] = {
    "MUTE",  "FLAT", "INVERT",   "LPF1",     "LPF2",  "HPF1",  "HPF2",   "BSHLF",
    "TSHLF", "PEQ",  "ALLPASS1", "ALLPASS2", "BPASS", "NOTCH", "HORNEQ", "HPF2_WITH_NOTCH",
};
constexpr int FILTER_TYPE_COUNT = int(sizeof(filterTypeNames) / sizeof(filterTypeNames[0]));
static_assert(FILTER_TYPE_COUNT == HPF2_WITH_NOTCH + 1, "one name per FilterType code");

const char *const alignmentNames[ALIGNMENT_COUNT] = {
    "FLAT", "BUT6", "BUT12", "BUT24", "BUT48", "LR24", "LR48",
};

// Half away from zero; a negative zero becomes +0 so that "-0" never shows up
// in the tables. Stays in double so that NaN or huge inputs are harmless.
double roundHalfAway(double x)
{
    return std::round(x) + 0.0;
}

// Frequency in Hz from the prewarped corner w = tan(pi f / fs), whole Hz.
double freqFromW(double w, int fs)
{
    return roundHalfAway(std::atan(w) * fs / PI);
}

// Level in dB from a linear gain, to 0.1 dB.
double gainFromLinear(double x)
{
    return roundHalfAway(200.0 * std::log10(x)) / 10.0;
}

// Q to four decimals.
double qFromValue(double x)
{
    return roundHalfAway(10000.0 * x) / 10000.0;
}

// N and D of H multiplied by e^{j2w} at f Hz:
// N = B0 e^{j2w} + B1 e^{jw} + B2, D = e^{j2w} - A1 e^{jw} - A2.
// Evaluated in long double: at low frequencies the terms of D (and of N for
// high-pass shapes) are of order 1 and cancel down to order w^2, so a double
// evaluation loses up to 1e-10 of relative accuracy at 10 Hz and more beside
// a notch. The extra precision keeps this the accurate reference that faster
// evaluators are checked against.
struct Response {
    long double reN, imN, reD, imD;
};

Response evaluate(double f, int fs, double a1, double a2, double b0, double b1, double b2)
{
    const long double w = static_cast<long double>(TWO_PI) * f / fs;
    const long double c1 = std::cos(w);
    const long double s1 = std::sin(w);
    const long double c2 = std::cos(2.0L * w);
    const long double s2 = std::sin(2.0L * w);
    Response r;
    r.reN = b0 * c2 + b1 * c1 + b2;
    r.imN = b0 * s2 + b1 * s1;
    r.reD = c2 - a1 * c1 - a2;
    r.imD = s2 - a1 * s1;
    return r;
}

double levelDb(const Response &r)
{
    const long double n2 = r.reN * r.reN + r.imN * r.imN;
    const long double d2 = r.reD * r.reD + r.imD * r.imD;
    return static_cast<double>(10.0L * std::log10(n2 / d2));
}

} // namespace

const AlignmentSection alignmentTable[ALIGNMENT_COUNT][SECTIONS_PER_CROSSOVER] = {
    // The Q values are the four-digit decimals the firmware was tuned with
    // (0.7071, not 1/sqrt(2); 2.5628, not 2.5629). Empty and first-order
    // sections carry 0.7071, which the design ignores.
    /* FLAT  */ {{0, 0.7071, 1.0}, {0, 0.7071, 1.0}, {0, 0.7071, 1.0}, {0, 0.7071, 1.0}},
    /* BUT6  */ {{1, 0.7071, 1.0}, {0, 0.7071, 1.0}, {0, 0.7071, 1.0}, {0, 0.7071, 1.0}},
    /* BUT12 */ {{2, 0.7071, 1.0}, {0, 0.7071, 1.0}, {0, 0.7071, 1.0}, {0, 0.7071, 1.0}},
    /* BUT24 */ {{2, 0.5412, 1.0}, {2, 1.3065, 1.0}, {0, 0.7071, 1.0}, {0, 0.7071, 1.0}},
    /* BUT48 */ {{2, 0.5098, 1.0}, {2, 0.6013, 1.0}, {2, 0.9, 1.0}, {2, 2.5628, 1.0}},
    /* LR24  */ {{2, 0.7071, 1.0}, {2, 0.7071, 1.0}, {0, 0.7071, 1.0}, {0, 0.7071, 1.0}},
    /* LR48  */ {{2, 0.5412, 1.0}, {2, 1.3065, 1.0}, {2, 0.5412, 1.0}, {2, 1.3065, 1.0}},
};

QString filterTypeName(int code)
{
    if (code < 0 || code >= FILTER_TYPE_COUNT)
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(filterTypeNames[code]);
}

QString filterTypeDescription(int code)
{
    static const char *const descriptions[FILTER_TYPE_COUNT] = {
        "Mute: passes nothing",
        "Flat: passes everything unchanged",
        "Invert: passes everything with the polarity inverted",
        "First-order low-pass",
        "Second-order low-pass",
        "First-order high-pass",
        "Second-order high-pass",
        "Bass shelf: raises or lowers everything below the frequency",
        "Treble shelf: raises or lowers everything above the frequency",
        "Parametric EQ: a boost or cut around the frequency, as wide as Q says",
        "First-order all-pass (reserved: acts as a flat stage)",
        "Second-order all-pass (reserved: acts as a flat stage)",
        "Band-pass (reserved: acts as a flat stage)",
        "Notch (reserved: acts as a flat stage)",
        "Horn EQ (reserved: acts as a flat stage)",
        "Second-order high-pass with a notch below the frequency",
    };
    if (code < 0 || code >= FILTER_TYPE_COUNT)
        return QString();
    return QString::fromLatin1(descriptions[code]);
}

int filterTypeFromName(const QString &name)
{
    for (int code = 0; code < FILTER_TYPE_COUNT; ++code) {
        if (name == QLatin1String(filterTypeNames[code]))
            return code;
    }
    return -1;
}

QString alignmentName(int code)
{
    if (code < 0 || code >= ALIGNMENT_COUNT)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(alignmentNames[code]);
}

int alignmentFromName(const QString &name)
{
    for (int code = 0; code < ALIGNMENT_COUNT; ++code) {
        if (name == QLatin1String(alignmentNames[code]))
            return code;
    }
    return -1;
}

double dbToLinear(double db)
{
    return std::pow(10.0, db / 20.0);
}

double linearToDb(double x)
{
    return 20.0 * std::log10(x);
}

double qToBandwidth(double q)
{
    return TWO_OVER_LN2 * std::asinh(1.0 / (2.0 * q));
}

double bandwidthToQ(double octaves)
{
    return 1.0 / (2.0 * std::sinh(octaves * HALF_LN2));
}

Biquad::Biquad(int type, double freq, double gain, double q, int sampleRate)
    : m_type(type), m_freq(freq), m_gain(gain), m_q(q), m_bandwidth(qToBandwidth(q)), m_sampleRate(sampleRate)
{
    designCoefficients();
}

Biquad::Biquad(double a1, double a2, double b0, double b1, double b2, int sampleRate)
    : m_a1(a1), m_a2(a2), m_b0(b0), m_b1(b1), m_b2(b2), m_sampleRate(sampleRate)
{
    analyseCoefficients();
}

void Biquad::setType(int type)
{
    m_type = type;
    designCoefficients();
}

void Biquad::setFreq(double freq)
{
    m_freq = freq;
    designCoefficients();
}

void Biquad::setGain(double gain)
{
    m_gain = gain;
    designCoefficients();
}

void Biquad::setQ(double q)
{
    m_q = q;
    designCoefficients();
}

void Biquad::designCoefficients()
{
    const double fs = m_sampleRate;
    const double K = std::tan(PI * m_freq / fs);
    const double K2 = K * K;
    const double G = dbToLinear(m_gain);
    const double V = dbToLinear(std::fabs(m_gain));
    const double Q = m_q;
    const double RV = std::sqrt(2.0 * V);

    // Unity unless the type designs something else; covers the undesigned
    // codes 10..14 and any code outside 0..15, negative ones included.
    double a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;

    switch (m_type) {
    case MUTE:
        b0 = 0.0;
        break;
    case FLAT:
        b0 = G;
        break;
    case INVERT:
        b0 = -G;
        break;
    case LPF1:
        a1 = (1.0 - K) / (1.0 + K);
        b0 = K * G / (1.0 + K);
        b1 = b0;
        break;
    case HPF1:
        a1 = (1.0 - K) / (1.0 + K);
        b0 = G / (1.0 + K);
        b1 = -b0;
        break;
    case LPF2: {
        const double D = 1.0 + K / Q + K2;
        a1 = 2.0 * (1.0 - K2) / D;
        a2 = -(1.0 - K / Q + K2) / D;
        b0 = K2 * G / D;
        b1 = 2.0 * b0;
        b2 = b0;
        break;
    }
    case HPF2: {
        const double D = 1.0 + K / Q + K2;
        a1 = 2.0 * (1.0 - K2) / D;
        a2 = -(1.0 - K / Q + K2) / D;
        b0 = G / D;
        b1 = -2.0 * b0;
        b2 = b0;
        break;
    }
    case PEQ: {
        const double D = 1.0 + K / Q + K2;
        const double E = 1.0 + V * K / Q + K2;
        if (m_gain >= 0.0) {
            a1 = 2.0 * (1.0 - K2) / D;
            a2 = -(1.0 - K / Q + K2) / D;
            b0 = E / D;
            b1 = 2.0 * (K2 - 1.0) / D;
            b2 = (1.0 - V * K / Q + K2) / D;
        } else {
            a1 = 2.0 * (1.0 - K2) / E;
            a2 = -(1.0 - V * K / Q + K2) / E;
            b0 = D / E;
            b1 = 2.0 * (K2 - 1.0) / E;
            b2 = (1.0 - K / Q + K2) / E;
        }
        break;
    }
    case BSHLF:
        if (m_gain >= 0.0) {
            const double D = 1.0 + SQRT2 * K + K2;
            a1 = 2.0 * (1.0 - K2) / D;
            a2 = -(1.0 - SQRT2 * K + K2) / D;
            b0 = (1.0 + RV * K + V * K2) / D;
            b1 = 2.0 * (V * K2 - 1.0) / D;
            b2 = (1.0 - RV * K + V * K2) / D;
        } else {
            const double E = 1.0 + RV * K + V * K2;
            a1 = 2.0 * (1.0 - V * K2) / E;
            a2 = -(1.0 - RV * K + V * K2) / E;
            b0 = (1.0 + SQRT2 * K + K2) / E;
            b1 = 2.0 * (K2 - 1.0) / E;
            b2 = (1.0 - SQRT2 * K + K2) / E;
        }
        break;
    case TSHLF:
        if (m_gain >= 0.0) {
            const double D = 1.0 + SQRT2 * K + K2;
            a1 = 2.0 * (1.0 - K2) / D;
            a2 = -(1.0 - SQRT2 * K + K2) / D;
            b0 = (V + RV * K + K2) / D;
            b1 = 2.0 * (K2 - V) / D;
            b2 = (V - RV * K + K2) / D;
        } else {
            const double E = V + RV * K + K2;
            a1 = 2.0 * (V - K2) / E;
            a2 = -(V - RV * K + K2) / E;
            b0 = (1.0 + SQRT2 * K + K2) / E;
            b1 = 2.0 * (K2 - 1.0) / E;
            b2 = (1.0 - SQRT2 * K + K2) / E;
        }
        break;
    case HPF2_WITH_NOTCH: {
        const double D = 1.0 + K / Q + K2;
        const double Cn = 1.0 + K2 / NOTCH_K2;
        a1 = 2.0 * (1.0 - K2) / D;
        a2 = -(1.0 - K / Q + K2) / D;
        b0 = Cn / D;
        b1 = 2.0 * (Cn - 2.0) / D;
        b2 = b0;
        break;
    }
    default:
        break;
    }

    m_a1 = a1;
    m_a2 = a2;
    m_b0 = b0;
    m_b1 = b1;
    m_b2 = b2;
}

void Biquad::analyseCoefficients()
{
    const int fs = m_sampleRate;
    m_freq = 100.0;
    m_gain = 0.0;
    m_q = 1.0;
    m_bandwidth = 1.0;
    m_type = MUTE;

    const double A1 = m_a1, A2 = m_a2, B0 = m_b0, B1 = m_b1, B2 = m_b2;

    if (A1 == 0.0 && A2 == 0.0 && B1 == 0.0 && B2 == 0.0) {
        if (B0 == 0.0) {
            m_gain = -100.0;
        } else {
            m_type = B0 > 0.0 ? FLAT : INVERT;
            m_gain = gainFromLinear(std::fabs(B0));
        }
        return;
    }

    if (A2 == 0.0 && B2 == 0.0) {
        if (std::fabs(B0 - B1) < 1e-7) {
            m_type = LPF1;
            m_gain = gainFromLinear((B0 + B1) / (1.0 - A1));
            m_freq = freqFromW((1.0 - A1) / (1.0 + A1), fs);
        } else if (std::fabs(B0 + B1) < 1e-6) {
            m_type = HPF1;
            m_gain = gainFromLinear((B0 - B1) / (1.0 + A1));
            m_freq = freqFromW((1.0 - A1) / (1.0 + A1), fs);
        }
        return;
    }

    // Second order. P is the level at half the sample rate, S and M the
    // numerator and denominator levels at DC, all scaled by the Nyquist
    // denominator E.
    const double E = 1.0 + A1 - A2;
    const double P = (B0 - B1 + B2) / E;
    const double S = (B0 + B1 + B2) / E;
    const double M = (1.0 - A1 - A2) / E;
    const double H = (2.0 * A2 + 2.0) / E;
    const double Dd = 2.0 * (B0 - B2) / E;

    if (std::fabs(B0 - B2) < 1e-7) {
        if (std::fabs(B0 + B2 - B1) < 1e-6) {
            const double w = std::sqrt(M);
            m_type = LPF2;
            m_freq = freqFromW(w, fs);
            m_q = qFromValue(w / H);
            m_gain = gainFromLinear(S / M);
            return;
        }
        if (std::fabs(B0 + B2 + B1) < 1e-6) {
            const double w = std::sqrt(M);
            m_type = HPF2;
            m_freq = freqFromW(w, fs);
            m_q = qFromValue(w / H);
            m_gain = gainFromLinear(P);
            return;
        }
    }

    if (std::fabs(B1 + A1) < 1.2e-7 && std::fabs(S - M) < 1.3e-6 && std::fabs(P - 1.0) < 4.2e-7) {
        const double w = std::sqrt((2.0 * B1 + B0 + B2 + A1) / (B0 + B2 + A1));
        m_type = PEQ;
        m_freq = freqFromW(w, fs);
        // The level comes back through the rounded Q, as the DSP tools did.
        if (B0 <= 1.0) {
            m_q = qFromValue(std::sqrt(S) / Dd);
            const double x = (((w / m_q + 1.0 + w * w) / B0 - 1.0) - w * w) * m_q / w;
            m_gain = roundHalfAway(-200.0 * std::log10(x)) / 10.0;
        } else {
            m_q = qFromValue(std::sqrt(M) / H);
            const double x = (((w / m_q + 1.0 + w * w) * B0 - 1.0) - w * w) * m_q / w;
            m_gain = gainFromLinear(x);
        }
        return;
    }

    if (std::fabs(P - 1.0) < 1e-5
        && ((B0 >= 1.0 && std::fabs(Dd * Dd / 2.0 - S) < 1e-5) || (B0 < 1.0 && std::fabs(H * H / 2.0 - M) < 1e-5))) {
        m_type = BSHLF;
        if (B0 < 1.0) {
            m_freq = freqFromW(std::sqrt(S), fs);
            m_gain = roundHalfAway(-200.0 * std::log10(M / S)) / 10.0;
        } else {
            m_freq = freqFromW(std::sqrt(M), fs);
            m_gain = gainFromLinear(S / M);
        }
        return;
    }

    if (std::fabs((Dd / H) * (Dd / H) - P) < 1e-5) {
        m_type = TSHLF;
        if (B0 < 1.0) {
            m_freq = freqFromW(SQRT2 * S / Dd, fs);
            m_gain = roundHalfAway(-200.0 * std::log10(1.0 / P)) / 10.0;
        } else {
            m_freq = freqFromW(std::sqrt(S), fs);
            m_gain = gainFromLinear(P);
        }
    }
}

void Biquad::magnitudeDb(const double *freqs, double *out, int n) const
{
    for (int i = 0; i < n; ++i)
        out[i] = levelDb(evaluate(freqs[i], m_sampleRate, m_a1, m_a2, m_b0, m_b1, m_b2));
}

void Biquad::addMagnitudeDb(const double *freqs, double *out, int n) const
{
    for (int i = 0; i < n; ++i)
        out[i] += levelDb(evaluate(freqs[i], m_sampleRate, m_a1, m_a2, m_b0, m_b1, m_b2));
}

void Biquad::multiplyResponse(const double *freqs, double *re, double *im, int n) const
{
    for (int i = 0; i < n; ++i) {
        const Response r = evaluate(freqs[i], m_sampleRate, m_a1, m_a2, m_b0, m_b1, m_b2);
        const long double m = std::sqrt((r.reN * r.reN + r.imN * r.imN) / (r.reD * r.reD + r.imD * r.imD));
        const long double phi = std::atan2(r.imN, r.reN) - std::atan2(r.imD, r.reD);
        const double mc = static_cast<double>(m * std::cos(phi));
        const double ms = static_cast<double>(m * std::sin(phi));
        const double x = re[i];
        const double y = im[i];
        re[i] = x * mc - y * ms;
        im[i] = y * mc + x * ms;
    }
}

QDataStream &operator<<(QDataStream &out, const Biquad &b)
{
    out << b.A1() << b.A2() << b.B0() << b.B1() << b.B2() << qint32(b.sampleRate());
    return out;
}

QDataStream &operator>>(QDataStream &in, Biquad &b)
{
    double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    qint32 rate = 0;
    in >> a1 >> a2 >> b0 >> b1 >> b2 >> rate;
    // A short or corrupt record leaves the section as it was rather than
    // turning it into a silent MUTE; a rate of zero or less would make every
    // later design divide by it.
    if (in.status() != QDataStream::Ok)
        return in;
    if (rate <= 0) {
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    b = Biquad(a1, a2, b0, b1, b2, rate);
    return in;
}
