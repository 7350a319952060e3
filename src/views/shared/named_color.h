#pragma once

#include <QColor>
#include <QPalette>

namespace brindlecap {

// The standard colours the window marks statuses with. Each has one value
// for light and one for dark windows: the light ones are deep enough for
// text on a white window, and yellow and orange stay apart in hue.
enum class NamedColor { green, blue, yellow, orange, purple, red, teal, gray };

// The dark value when the palette's window colour is dark.
QColor namedColor(NamedColor color, const QPalette &palette);

} // namespace brindlecap
