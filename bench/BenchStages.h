#pragma once

#include "Biquad.h"

#include <vector>

// The subwoofer chain of the benchmarks: ten PEQ stages of "SUEQ" at assorted
// settings, then the four sections of an LR48 low-pass "SXVR" at 80 Hz.
inline std::vector<Biquad> subwooferChain()
{
    struct P {
        double f, g, q;
    };
    const P peq[10] = {{30, -2.7, 1.4}, {56, -7.0, 3.1}, {56, 1.6, 5.0}, {95, 1.4, 1.8},   {62, -0.4, 6.0},
                       {72, -0.6, 2.4}, {120, 3.0, 0.7}, {40, 4.5, 2.0}, {150, -2.0, 1.2}, {25, 1.0, 3.0}};
    std::vector<Biquad> chain;
    for (const P &p : peq)
        chain.emplace_back(PEQ, p.f, p.g, p.q);
    for (double q : {alignmentTable[ALIGN_LR48][0].q, alignmentTable[ALIGN_LR48][1].q, alignmentTable[ALIGN_LR48][2].q,
                     alignmentTable[ALIGN_LR48][3].q})
        chain.emplace_back(LPF2, 80.0, 0.0, q);
    return chain;
}
