/*
 * Keeps a light and a dark value for each named colour and picks one by the window colour of the
 * palette passed in.
 */
#include "named_color.h"

namespace brindlecap {

namespace {

struct ColorPair {
    QRgb light;
    QRgb dark;
};

ColorPair pair(NamedColor color)
{
    switch (color) {
    case NamedColor::green:
        return {qRgb(36, 138, 61), qRgb(48, 209, 88)};
    case NamedColor::blue:
        return {qRgb(0, 110, 230), qRgb(64, 156, 255)};
    case NamedColor::yellow:
        return {qRgb(168, 128, 0), qRgb(255, 214, 10)};
    case NamedColor::orange:
        return {qRgb(214, 98, 0), qRgb(255, 146, 28)};
    case NamedColor::purple:
        return {qRgb(150, 60, 200), qRgb(191, 90, 242)};
    case NamedColor::red:
        return {qRgb(215, 38, 38), qRgb(255, 69, 58)};
    case NamedColor::teal:
        return {qRgb(0, 128, 148), qRgb(64, 200, 224)};
    case NamedColor::gray:
        return {qRgb(110, 110, 115), qRgb(152, 152, 157)};
    }
    // Without a default case, a new enumerator needs its own case above; falling through to here
    // is undefined behaviour.
    Q_UNREACHABLE();
}

} // namespace

QColor namedColor(NamedColor color, const QPalette &palette)
{
    // Lightness runs from 0 to 255: a window of (40, 40, 40) gives 40, hence dark.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    const ColorPair values = pair(color);
    return QColor(dark ? values.dark : values.light);
}

} // namespace brindlecap
