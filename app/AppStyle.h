#pragma once

class QApplication;

// The program's look: the Fusion style with a dark instrument palette and a
// few style rules (group frames, tool-box tabs, lit mute buttons). Applied
// once by main before the window is built; dialogs inherit it.
namespace AppStyle {

void apply(QApplication &app);

} // namespace AppStyle
