#include "CurveSwatchTable.h"

namespace CurveSwatchTable {

const Place places[CurveCount] = {
    {EqSub, 255, 189, 55, "eqGridLayout", 0, 2},
    {EqLeft, 189, 255, 55, "eqGridLayout", 1, 2},
    {EqRight, 55, 195, 255, "eqGridLayout", 2, 2},
    {TargetSub, 55, 55, 255, "tgtGridLayout", 0, 3},
    {TargetLeft, 255, 112, 55, "tgtGridLayout", 1, 3},
    {TargetRight, 55, 255, 255, "tgtGridLayout", 2, 3},
    {TargetFullRange, 205, 55, 255, "tgtGridLayout", 3, 3},
    {MeasuredSub, 255, 55, 212, "sweepGridLayout", 0, 3},
    {MeasuredLeft, 55, 255, 55, "sweepGridLayout", 1, 3},
    {MeasuredRight, 255, 255, 55, "sweepGridLayout", 2, 3},
    {MeasuredFullRange, 255, 157, 242, "sweepGridLayout", 3, 3},
    {DifferenceSub, 186, 186, 186, "diffGridLayout", 0, 3},
    {DifferenceLeft, 180, 100, 39, "diffGridLayout", 1, 3},
    {DifferenceRight, 255, 55, 55, "diffGridLayout", 2, 3},
    {DifferenceFullRange, 162, 55, 255, "diffGridLayout", 3, 3},
};

} // namespace CurveSwatchTable
