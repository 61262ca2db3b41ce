#pragma once

#include "Biquad.h"

#include <QVector>
#include <QtTest>

// Cascades that stress a fast evaluation (a sub EQ, high-order crossovers,
// zeros and poles near DC, shelves, a notch, unity types, Nyquist), as
// QtTest rows of a column "stages" of QVector<double>: type, freq, gain, q, ...
inline void addStageSetRows()
{
    QTest::newRow("ten PEQs of a sub EQ") << QVector<double>{
        PEQ, 30, -2.7, 1.4, PEQ, 56,  -7, 3.1, PEQ, 56,   1.6, 5,  PEQ, 95,   1.4, 1.8, PEQ, 62,    -0.4, 6,
        PEQ, 72, -0.6, 2.4, PEQ, 120, 6,  0.5, PEQ, 1000, -12, 10, PEQ, 5000, 3,   0.7, PEQ, 18000, -3,   2};
    QTest::newRow("LR48 low-pass at 80 Hz")
        << QVector<double>{LPF2, 80, 0, 0.5412, LPF2, 80, 0, 1.3065, LPF2, 80, 0, 0.5412, LPF2, 80, 0, 1.3065};
    QTest::newRow("HPF2 at 25 Hz seen from 10 Hz") << QVector<double>{HPF2, 25, -2.7, 2.6, HPF2, 21, 0, 2.7};
    QTest::newRow("first order sections") << QVector<double>{HPF1, 15, 0, 1, LPF1, 12000, -1, 1, LPF1, 40, 0, 1};
    QTest::newRow("shelves both ways") << QVector<double>{BSHLF, 60,   9, 1, BSHLF, 200,   -9,  1,
                                                          TSHLF, 3000, 6, 1, TSHLF, 10000, -12, 1};
    QTest::newRow("HPF2 with notch") << QVector<double>{HPF2_WITH_NOTCH, 30, 0, 0.7071};
    QTest::newRow("flat, invert, unity types") << QVector<double>{FLAT, 100, -6, 1, INVERT, 100, 3, 1, NOTCH, 50, 0, 1};
    QTest::newRow("near Nyquist") << QVector<double>{PEQ, 23900, 6, 4, LPF2, 23000, 0, 0.7071};
}
