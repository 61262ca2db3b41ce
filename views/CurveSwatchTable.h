#pragma once

// The fifteen curves of the response plot, as the colour swatches of the
// tool box name them, and each curve's initial colour. The form places each
// swatch in the grid of its tool-box page.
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

// Opaque RGB.
struct Rgb {
    int red, green, blue;
};
// Indexed by Curve.
extern const Rgb initialColors[CurveCount];

} // namespace CurveSwatchTable
