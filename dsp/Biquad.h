#pragma once

#include <QString>
#include <cstdint>

class QDataStream;

// The DSP runs every biquad at this fixed rate.
constexpr int SAMPLE_RATE = 48000;

// Filter stage types; the codes are stored in project files and DSP records.
enum FilterType : int32_t {
    MUTE = 0,
    FLAT = 1,
    INVERT = 2,
    LPF1 = 3,
    LPF2 = 4,
    HPF1 = 5,
    HPF2 = 6,
    BSHLF = 7,
    TSHLF = 8,
    PEQ = 9,
    ALLPASS1 = 10,
    ALLPASS2 = 11,
    BPASS = 12,
    NOTCH = 13,
    HORNEQ = 14,
    HPF2_WITH_NOTCH = 15,
};

// Crossover alignments; the codes are stored in project files.
enum CrossoverAlignment : int32_t {
    ALIGN_FLAT = 0,
    ALIGN_BUT6 = 1,
    ALIGN_BUT12 = 2,
    ALIGN_BUT24 = 3,
    ALIGN_BUT48 = 4,
    ALIGN_LR24 = 5,
    ALIGN_LR48 = 6,
};
constexpr int ALIGNMENT_COUNT = 7;
constexpr int SECTIONS_PER_CROSSOVER = 4;

// One section of a crossover alignment: kind 0 = empty (passes flat),
// 1 = first order, 2 = second order.
struct AlignmentSection {
    int kind;
    double q;
    double freqFactor;
};

// The fixed alignment table, 7 alignments by 4 sections.
extern const AlignmentSection alignmentTable[ALIGNMENT_COUNT][SECTIONS_PER_CROSSOVER];

// "MUTE" ... "HPF2_WITH_NOTCH"; "UNKNOWN" for any other code.
QString filterTypeName(int code);
// What a type does, in words for a tooltip ("BSHLF": bass shelf); empty for an unknown code.
QString filterTypeDescription(int code);
// The code of a type name (case-sensitive), or -1 when the text names no type.
int filterTypeFromName(const QString &name);
// "FLAT" ... "LR48"; "Unknown" for any other code.
QString alignmentName(int code);
// The code of an alignment name (case-sensitive), or -1 when the text names none.
int alignmentFromName(const QString &name);

// 10^(db/20) and its inverse 20 log10(x).
double dbToLinear(double db);
double linearToDb(double x);
// Q of a second-order section to its bandwidth in octaves and back;
// Q 1.4142 is about one octave.
double qToBandwidth(double q);
double bandwidthToQ(double octaves);

// One second-order IIR section at SAMPLE_RATE:
//   H(z) = (B0 + B1 z^-1 + B2 z^-2) / (1 - A1 z^-1 - A2 z^-2)
// A1 and A2 carry the sign the DSP uses (A1 = -a1, A2 = -a2).
class Biquad
{
public:
    // Designs the coefficients from the parameters (freq in Hz, gain in dB);
    // bandwidth (octaves) is set from q here and only here.
    Biquad(int type, double freq, double gain, double q, int sampleRate = SAMPLE_RATE);
    // Takes the coefficients in the DSP's sign convention (a1 is A1, a2 is A2)
    // and recovers type, freq, gain and q from them where it can.
    Biquad(double a1, double a2, double b0, double b1, double b2, int sampleRate = SAMPLE_RATE);

    // Parameter setters redesign the coefficients at once; setQ leaves the
    // bandwidth as it was.
    void setType(int type);
    void setFreq(double freq);
    void setGain(double gain);
    void setQ(double q);

    int type() const { return m_type; }
    double freq() const { return m_freq; }
    double gain() const { return m_gain; }
    double q() const { return m_q; }
    double bandwidth() const { return m_bandwidth; }
    int sampleRate() const { return m_sampleRate; }

    double A1() const { return m_a1; }
    double A2() const { return m_a2; }
    double B0() const { return m_b0; }
    double B1() const { return m_b1; }
    double B2() const { return m_b2; }

    static QString typeName(int code) { return filterTypeName(code); }

    // out[i] = 10 log10(|N|^2 / |D|^2) at freqs[i] Hz.
    void magnitudeDb(const double *freqs, double *out, int n) const;
    // out[i] += the same value: a cascade is the sum of its sections in dB.
    void addMagnitudeDb(const double *freqs, double *out, int n) const;
    // (re[i], im[i]) *= H(freqs[i]).
    void multiplyResponse(const double *freqs, double *re, double *im, int n) const;

    // Coefficients from type, freq, gain and q. Codes 10..14 and any code
    // outside 0..15 give the unity section (B0 = 1, the rest 0).
    void designCoefficients();
    // Type, freq (whole Hz), gain (0.1 dB) and q (four decimals) from the
    // coefficients; a section it does not recognise is reported as MUTE at
    // 100 Hz, 0 dB, Q 1 with its coefficients left alone.
    void analyseCoefficients();

private:
    int m_type = FLAT;
    double m_freq = 100.0;
    double m_gain = 0.0;
    double m_q = 1.0;
    double m_bandwidth = 1.0;
    double m_a1 = 0.0, m_a2 = 0.0, m_b0 = 1.0, m_b1 = 0.0, m_b2 = 0.0;
    int m_sampleRate = SAMPLE_RATE;
};

// Stream form: A1, A2, B0, B1, B2 as doubles, then the sample rate as a 32-bit integer.
QDataStream &operator<<(QDataStream &out, const Biquad &b);
// Reading constructs the section from the coefficients it finds. A short
// record, or a sample rate of zero or less (status ReadCorruptData), leaves
// the section unchanged.
QDataStream &operator>>(QDataStream &in, Biquad &b);
