#pragma once

class QApplication;

// The program's look: the Fusion style with a dark instrument palette, framed
// group boxes with amber titles and dark table grid lines, drawn by a small
// proxy style rather than an application-wide style sheet (which would put
// every widget of the form through the style-sheet engine and double the
// start-up time). The style also draws the tool-box tabs and the push
// buttons of a box the form marks "litButtons" (red when checked). Style
// sheets stay only on single widgets (the toolbar with its indicator, the
// badge, the curve visibility check boxes and the swatches). Applied once by
// main before the window is built; dialogs inherit it.
namespace AppStyle {

void apply(QApplication &app);

} // namespace AppStyle
