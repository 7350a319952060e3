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
// maps to a freedesktop theme icon with a QStyle picture as its fallback.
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

// The symbol's own name, e.g. "hand.raised.fill". Tests check views by it.
QString symbolName(Symbol symbol);

// The desktop theme's icon when there is one, else the style's picture.
QIcon symbolIcon(Symbol symbol);

// The icon at `size` device-independent pixels. A tint recolours it through
// its alpha, for a symbol drawn in a named or the accent colour.
QPixmap symbolPixmap(Symbol symbol, int size, std::optional<QColor> tint = {});

// Show the symbol and record its name in the dynamic property "symbol".
void setSymbol(QLabel *label, Symbol symbol, int size, std::optional<QColor> tint = {});
void setSymbol(QAbstractButton *button, Symbol symbol);

} // namespace brindlecap
