#include "ElemVolumeCtrl.h"

#include <cmath>
#include <limits>

int32_t ElemVolumeCtrl::levelWholeDb() const
{
    const double t = std::trunc(level());
    if (std::isnan(t))
        return 0;
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}
