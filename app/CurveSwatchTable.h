#pragma once

// The fifteen curve colour swatches of the tool box, one for each curve of
// the response plot. The form places each swatch in the grid of its
// tool-box page and gives it the curve's initial colour.
namespace CurveSwatchTable {

enum Curve {
    EqSub,
    EqLeft,
    EqRight,
    TargetSub,
    TargetLeft,
    TargetRight,
    TargetFullRange,
    MeasuredSub,
    MeasuredLeft,
    MeasuredRight,
    MeasuredFullRange,
    DifferenceSub,
    DifferenceLeft,
    DifferenceRight,
    DifferenceFullRange,
    CurveCount
};

} // namespace CurveSwatchTable
