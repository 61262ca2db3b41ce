#include "DspWord.h"

#include <cmath>
#include <limits>

int32_t truncToInt32(double x)
{
    if (std::isnan(x))
        return 0;
    const double t = std::trunc(x);
    if (t >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

int32_t dspWord(double x)
{
    return truncToInt32(x * 8388608.0); // 2^23
}

void appendWordBE(QByteArray &out, uint32_t w)
{
    out.append(char(w >> 24)).append(char(w >> 16)).append(char(w >> 8)).append(char(w));
}

void appendWordLE(QByteArray &out, uint32_t w)
{
    out.append(char(w)).append(char(w >> 8)).append(char(w >> 16)).append(char(w >> 24));
}

void appendDataWordBE(QByteArray &out, uint64_t w)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char(shift >= 48 ? 0 : (w >> shift) & 0xFF));
}

void appendDataWordLE(QByteArray &out, uint64_t w)
{
    for (int shift = 0; shift < 48; shift += 8)
        out.append(char((w >> shift) & 0xFF));
}
