#pragma once

// The fifteen curve colour swatches of the tool box: each curve's initial
// colour (opaque RGB) and its place in the grid of its tool-box page.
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

struct Place {
    Curve curve;
    int red, green, blue;
    const char *grid; // object name of the page's grid layout
    int row, column;
};

// Indexed by Curve, in the order the window creates the swatches.
extern const Place places[CurveCount];

} // namespace CurveSwatchTable
