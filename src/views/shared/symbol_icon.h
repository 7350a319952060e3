#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;

namespace brindlecap {

// The symbols the window draws. Linux has no symbol set of its own, so each
// maps to the freedesktop icon of the same meaning, from the desktop's theme
// or else the fallback theme; a QStyle picture only when neither has it.
enum class Symbol {
    iphoneSlash,
    iphone,
    ipad,
    ipadBadgePlay,
    iphoneGen3BadgePlay,
    exclamationmarkTriangle,
    exclamationmarkTriangleFill,
    handRaised,
    handRaisedFill,
    appDashed,
    appBadge,
    tray,
    arrowClockwise,
    gearshape,
    magnifyingglass,
    trash,
    sidebarTrailing,
    squareStack,
    storefront,
    globe,
    squareGrid2x2,
    arrowRight,
};

const QList<Symbol> &allSymbols();

// The symbol's own name, e.g. "hand.raised.fill": what a view shows, told
// apart without comparing pixels.
QString symbolName(Symbol symbol);

// The freedesktop icon name the symbol is drawn from, and the one drawn
// small in its corner, if any.
QString symbolThemeName(Symbol symbol);
std::optional<QString> symbolBadgeName(Symbol symbol);

// The icon theme searched after the desktop's own: one the program installs.
QString fallbackIconTheme();

// The theme's icon in the palette's text colour (its disabled text colour in
// a disabled control), else the style's picture.
QIcon symbolIcon(Symbol symbol);

// The icon at `size` device-independent pixels. A tint recolours it through
// its alpha, for a symbol drawn in a named or the accent colour.
QPixmap symbolPixmap(Symbol symbol, int size, std::optional<QColor> tint = {});

// Show the symbol and record its name in the dynamic property "symbol".
void setSymbol(QLabel *label, Symbol symbol, int size, std::optional<QColor> tint = {});
void setSymbol(QAbstractButton *button, Symbol symbol);

} // namespace brindlecap
