#include "CurveSwatchTable.h"

namespace CurveSwatchTable {

const Rgb initialColors[CurveCount] = {
    {255, 189, 55},  // EqSub
    {189, 255, 55},  // EqLeft
    {55, 195, 255},  // EqRight
    {55, 55, 255},   // TargetSub
    {255, 112, 55},  // TargetLeft
    {55, 255, 255},  // TargetRight
    {205, 55, 255},  // TargetFullRange
    {255, 55, 212},  // MeasuredSub
    {55, 255, 55},   // MeasuredLeft
    {255, 255, 55},  // MeasuredRight
    {255, 157, 242}, // MeasuredFullRange
    {186, 186, 186}, // DifferenceSub
    {180, 100, 39},  // DifferenceLeft
    {255, 55, 55},   // DifferenceRight
    {162, 55, 255},  // DifferenceFullRange
};

} // namespace CurveSwatchTable
