/*
 * Turns a colour name into the concrete colour that suits a given palette: a table gives a light
 * and a dark value for the name, and the lightness of the palette's window colour picks between
 * them. Nothing is remembered, so a colour must be asked for again after the palette changes.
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
        return {qRgb(52, 199, 89), qRgb(48, 209, 88)};
    case NamedColor::blue:
        return {qRgb(0, 122, 255), qRgb(10, 132, 255)};
    case NamedColor::yellow:
        return {qRgb(255, 204, 0), qRgb(255, 214, 10)};
    case NamedColor::orange:
        return {qRgb(255, 149, 0), qRgb(255, 159, 10)};
    case NamedColor::purple:
        return {qRgb(175, 82, 222), qRgb(191, 90, 242)};
    case NamedColor::red:
        return {qRgb(255, 59, 48), qRgb(255, 69, 58)};
    case NamedColor::teal:
        return {qRgb(48, 176, 199), qRgb(64, 200, 224)};
    case NamedColor::gray:
        return {qRgb(142, 142, 147), qRgb(152, 152, 157)};
    }
    // Reaching this point is undefined behaviour, so a new enumerator needs its own case above.
    Q_UNREACHABLE();
}

} // namespace

QColor namedColor(NamedColor color, const QPalette &palette)
{
    // Lightness runs from 0 to 255: a window grey of 30 takes the dark value, while 128 already
    // counts as light.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    const ColorPair values = pair(color);
    return QColor(dark ? values.dark : values.light);
}

} // namespace brindlecap
