#pragma once

#include <QString>
#include <QVector>

class QXmlStreamAttributes;

// What an editor may offer for a filter stage: the allowed types and the
// frequency (Hz) and level (dB) ranges. Banks carry one set, and each stage
// starts with a copy of its bank's. The given-flags record which of these the
// document stated on the element itself, so that the writer repeats exactly
// those attributes.
struct FilterLimits {
    // Q an editor offers: PEQ sections go narrow, the other types stay gentle.
    static constexpr double QMin = 0.1;
    static constexpr double QMaxPeq = 150.0;
    static constexpr double QMaxOther = 2.6;

    QVector<int> allowedTypes{1, 7, 8, 9}; // FLAT, BSHLF, TSHLF, PEQ
    double fmin = 20.0;
    double fmax = 20000.0;
    double dBmin = -24.0;
    double dBmax = 24.0;
    bool typesGiven = false;
    bool fminGiven = false;
    bool fmaxGiven = false;
    bool dBminGiven = false;
    bool dBmaxGiven = false;

    // The attributes to write, each with a leading space: ` types="FLAT PEQ" fmin="10.0"`.
    QString attributes() const;
    // Takes "types", "fmin", "fmax", "dBmin" and "dBmax" where present and sets their flags.
    void readAttributes(const QXmlStreamAttributes &attributes);

    // The code of a type name a document may use ("MUTE" .. "PEQ",
    // case-sensitive), or -1 for any other text.
    static int readableTypeCode(const QStringRef &token);
};
