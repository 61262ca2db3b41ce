#pragma once

#include <QStringList>
#include <cstdio>

// tamsu-cli plot FILE -o OUT [--curves sub,left,right] [--target F [--channel C]]...
//                          [--measured F [--channel C]]... [--size WxH]
// Renders the response plot as the window draws it (the window itself, on
// the offscreen platform) to a PNG or SVG file chosen by OUT's ending.
// Needs a QApplication. Returns 0, 1 (the window's message on err) or 2
// (usage).
int plotCommand(const QStringList &args, FILE *out, FILE *err);
