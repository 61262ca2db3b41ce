#pragma once

class QApplication;

// The program's look: the Fusion style with a dark instrument palette, framed
// group boxes with amber titles and dark table grid lines, drawn by a small
// proxy style rather than an application-wide style sheet (which would put
// every widget of the form through the style-sheet engine and double the
// start-up time). The few widgets that need more (the toolbar with its
// indicator, the tool-box tabs, the lit mute buttons) carry their own style
// sheets in the form. Applied once by main before the window is built;
// dialogs inherit it.
namespace AppStyle {

void apply(QApplication &app);

} // namespace AppStyle
