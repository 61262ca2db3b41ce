#pragma once

// One filter line's request, as the filter-text reader would make it, for the
// reader, writer and stage-fit tests. A NaN gain or Q leaves that value out.

#include "FilterText.h"

#include <cmath>

inline FilterSpec filterSpec(FilterSpec::Family family, const char *type, double fc, double gain, double q)
{
    FilterSpec f;
    f.family = family;
    f.typeText = QLatin1String(type);
    f.hasFrequency = true;
    f.frequency = fc;
    f.hasGain = !std::isnan(gain);
    f.gain = f.hasGain ? gain : 0.0;
    f.hasQ = !std::isnan(q);
    f.q = f.hasQ ? q : 0.0;
    return f;
}
