/*
 * Turns a Symbol into a name, an icon or a pixmap, all looked up in one table. symbolIcon() keeps
 * one icon per symbol for the whole run, and symbolPixmap() renders from that icon, scales and
 * tints the result, and stores it in Qt's global pixmap cache. The setSymbol() overloads put the
 * picture on a widget together with its name. An application object must exist before an icon is
 * made, because the fallback picture comes from its style.
 */
#include "symbol_icon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>

#include <array>
#include <optional>

namespace brindlecap {

namespace {

struct SymbolEntry {
    Symbol symbol;
    const char *name;
    const char *themeName;
    QStyle::StandardPixmap fallback;
};

// Offscreen and bare X11 sessions have no theme with these action icons, so
// every entry needs a style picture that still says roughly the same thing.
const SymbolEntry kSymbols[] = {
    {Symbol::iphoneSlash, "iphone.slash", "phone", QStyle::SP_ComputerIcon},
    {Symbol::iphone, "iphone", "phone", QStyle::SP_ComputerIcon},
    {Symbol::ipad, "ipad", "pda", QStyle::SP_ComputerIcon},
    {Symbol::ipadBadgePlay, "ipad.badge.play", "computer", QStyle::SP_DesktopIcon},
    {Symbol::iphoneGen3BadgePlay, "iphone.gen3.badge.play", "computer", QStyle::SP_DesktopIcon},
    {Symbol::exclamationmarkTriangle, "exclamationmark.triangle", "dialog-warning", QStyle::SP_MessageBoxWarning},
    {Symbol::exclamationmarkTriangleFill, "exclamationmark.triangle.fill", "dialog-warning",
     QStyle::SP_MessageBoxWarning},
    {Symbol::handRaised, "hand.raised", "dialog-password", QStyle::SP_MessageBoxQuestion},
    {Symbol::handRaisedFill, "hand.raised.fill", "dialog-password", QStyle::SP_MessageBoxQuestion},
    {Symbol::appDashed, "app.dashed", "application-x-executable", QStyle::SP_FileIcon},
    {Symbol::appBadge, "app.badge", "application-x-executable", QStyle::SP_FileIcon},
    {Symbol::tray, "tray", "folder", QStyle::SP_DirIcon},
    {Symbol::arrowClockwise, "arrow.clockwise", "view-refresh", QStyle::SP_BrowserReload},
    {Symbol::gearshape, "gearshape", "preferences-system", QStyle::SP_FileDialogDetailedView},
    {Symbol::magnifyingglass, "magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    {Symbol::trash, "trash", "edit-delete", QStyle::SP_TrashIcon},
    {Symbol::sidebarTrailing, "sidebar.trailing", "document-properties", QStyle::SP_FileDialogInfoView},
    {Symbol::squareStack, "square.stack", "edit-copy", QStyle::SP_FileDialogListView},
    {Symbol::storefront, "storefront", "system-software-install", QStyle::SP_DriveNetIcon},
    {Symbol::globe, "globe", "applications-internet", QStyle::SP_DriveNetIcon},
    {Symbol::squareGrid2x2, "square.grid.2x2", "applications-other", QStyle::SP_FileDialogContentsView},
    {Symbol::arrowRight, "arrow.right", "go-next", QStyle::SP_ArrowRight},
};

// A linear search, short enough for this table. Every enumerator needs a row here: a symbol
// without one reaches Q_UNREACHABLE(), which is undefined behaviour.
const SymbolEntry &entry(Symbol symbol)
{
    for (const SymbolEntry &candidate : kSymbols) {
        if (candidate.symbol == symbol)
            return candidate;
    }
    Q_UNREACHABLE();
}

// SourceIn replaces the colour and multiplies the tint's alpha by the picture's, so soft edges
// stay soft and empty areas stay empty. The pixmap comes by value, so painting detaches it from
// the copy the icon may hold.
QPixmap tinted(QPixmap pixmap, const QColor &tint)
{
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

} // namespace

const QList<Symbol> &allSymbols()
{
    // Built once, on the first call, in table order.
    static const QList<Symbol> symbols = [] {
        QList<Symbol> list;
        for (const SymbolEntry &candidate : kSymbols)
            list.append(candidate.symbol);
        return list;
    }();
    return symbols;
}

QString symbolName(Symbol symbol)
{
    return QString::fromLatin1(entry(symbol).name);
}

namespace {

QIcon makeSymbolIcon(Symbol symbol)
{
    const SymbolEntry &e = entry(symbol);
    // The style's picture is an argument, so it is fetched even when the theme has the icon. That
    // happens once per symbol, thanks to symbolIcon().
    return QIcon::fromTheme(QString::fromLatin1(e.themeName), QApplication::style()->standardIcon(e.fallback));
}

} // namespace

QIcon symbolIcon(Symbol symbol)
{
    // One icon per symbol for the run: a new one for every table cell would
    // decode its picture again each time, since an icon caches its own
    // pixmaps only. Main thread only, like every icon.
    static std::array<std::optional<QIcon>, std::size(kSymbols)> icons;
    // The enumerator's value is the index, which works because the enumerators count up from 0
    // without gaps and the table has one row for each. A missing row would shrink the array and
    // make at() throw for the last symbol.
    std::optional<QIcon> &icon = icons.at(size_t(symbol));
    if (!icon)
        icon = makeSymbolIcon(symbol);
    return *icon;
}

QPixmap symbolPixmap(Symbol symbol, int size, std::optional<QColor> tint)
{
    // The application reports the highest ratio among its screens, so the picture has enough
    // pixels for the sharpest one.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Trash is 15, so at size 16, ratio 2 and no tint the key ends in 15/16/2/none. The tint goes
    // in with its alpha, so one colour at two opacities makes two entries.
    const QString key = QStringLiteral("brindlecap-symbol/%1/%2/%3/%4")
                            .arg(int(symbol))
                            .arg(size)
                            .arg(ratio)
                            .arg(tint ? QString::number(tint->rgba64(), 16) : QStringLiteral("none"));
    if (QPixmap cached; QPixmapCache::find(key, &cached))
        return cached;
    QPixmap pixmap = symbolIcon(symbol).pixmap(QSize(size, size), ratio);
    // Style pictures come in few sizes and a theme may lack large ones, so a
    // small picture is scaled up rather than left small.
    const int pixels = qRound(size * ratio);
    // Size 48 at ratio 2 wants 96 pixels, so a 32 pixel picture is enlarged to 96. One that
    // already reaches 96 on either side is left alone.
    if (!pixmap.isNull() && pixmap.width() < pixels && pixmap.height() < pixels) {
        pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Makes the 96 pixels count as 48 units again, whatever ratio the smaller picture carried.
        pixmap.setDevicePixelRatio(ratio);
    }
    // A null pixmap cannot be painted on, so it skips the tint.
    if (tint && !pixmap.isNull())
        pixmap = tinted(std::move(pixmap), *tint);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void setSymbol(QLabel *label, Symbol symbol, int size, std::optional<QColor> tint)
{
    // The label gets a finished pixmap: a later change of size or tint needs another call.
    label->setPixmap(symbolPixmap(symbol, size, tint));
    label->setProperty("symbol", symbolName(symbol));
}

void setSymbol(QAbstractButton *button, Symbol symbol)
{
    // A button takes the icon itself and picks the size and the disabled look when it paints.
    button->setIcon(symbolIcon(symbol));
    button->setProperty("symbol", symbolName(symbol));
}

} // namespace brindlecap
