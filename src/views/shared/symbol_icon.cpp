#include "symbol_icon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QStyle>

#include <array>
#include <optional>

namespace brindlecap {

namespace {

// Debian's adwaita-icon-theme, which the program depends on, so that a bare
// session without a desktop theme still shows pictures that mean the symbol.
constexpr auto kFallbackTheme = "Adwaita";

// Each symbol is the freedesktop icon of the same meaning, drawn in the
// palette's text colour as symbolic icons are. A badge is a second icon
// drawn small in the bottom-right corner, for the symbols no theme has whole
// (a phone that is missing, a simulated phone).
struct SymbolEntry {
    Symbol symbol;
    const char *name;
    const char *themeName;
    const char *badgeName;
    // Used only where no theme has the icon at all (no icon theme installed).
    QStyle::StandardPixmap fallback;
};

const SymbolEntry kSymbols[] = {
    {Symbol::iphoneSlash, "iphone.slash", "phone-symbolic", "action-unavailable-symbolic", QStyle::SP_ComputerIcon},
    {Symbol::iphone, "iphone", "phone-symbolic", nullptr, QStyle::SP_ComputerIcon},
    {Symbol::ipad, "ipad", "tablet-symbolic", nullptr, QStyle::SP_ComputerIcon},
    {Symbol::ipadBadgePlay, "ipad.badge.play", "tablet-symbolic", "media-playback-start-symbolic",
     QStyle::SP_DesktopIcon},
    {Symbol::iphoneGen3BadgePlay, "iphone.gen3.badge.play", "phone-symbolic", "media-playback-start-symbolic",
     QStyle::SP_DesktopIcon},
    {Symbol::exclamationmarkTriangle, "exclamationmark.triangle", "dialog-warning-symbolic", nullptr,
     QStyle::SP_MessageBoxWarning},
    {Symbol::exclamationmarkTriangleFill, "exclamationmark.triangle.fill", "dialog-warning-symbolic", nullptr,
     QStyle::SP_MessageBoxWarning},
    // A padlock: access waits for the user's permission on the device.
    {Symbol::handRaised, "hand.raised", "changes-prevent-symbolic", nullptr, QStyle::SP_MessageBoxQuestion},
    {Symbol::handRaisedFill, "hand.raised.fill", "changes-prevent-symbolic", nullptr, QStyle::SP_MessageBoxQuestion},
    // A dashed square: the picture that is not there.
    {Symbol::appDashed, "app.dashed", "image-missing-symbolic", nullptr, QStyle::SP_FileIcon},
    {Symbol::appBadge, "app.badge", "application-x-executable-symbolic", nullptr, QStyle::SP_FileIcon},
    {Symbol::tray, "tray", "folder-symbolic", nullptr, QStyle::SP_DirIcon},
    {Symbol::arrowClockwise, "arrow.clockwise", "view-refresh-symbolic", nullptr, QStyle::SP_BrowserReload},
    {Symbol::gearshape, "gearshape", "emblem-system-symbolic", nullptr, QStyle::SP_FileDialogDetailedView},
    {Symbol::magnifyingglass, "magnifyingglass", "edit-find-symbolic", nullptr, QStyle::SP_FileDialogContentsView},
    {Symbol::trash, "trash", "user-trash-symbolic", nullptr, QStyle::SP_TrashIcon},
    {Symbol::sidebarTrailing, "sidebar.trailing", "sidebar-show-right-symbolic", nullptr,
     QStyle::SP_FileDialogInfoView},
    {Symbol::squareStack, "square.stack", "edit-copy-symbolic", nullptr, QStyle::SP_FileDialogListView},
    {Symbol::storefront, "storefront", "system-software-install-symbolic", nullptr, QStyle::SP_DriveNetIcon},
    {Symbol::globe, "globe", "web-browser-symbolic", nullptr, QStyle::SP_DriveNetIcon},
    {Symbol::squareGrid2x2, "square.grid.2x2", "view-app-grid-symbolic", nullptr,
     QStyle::SP_FileDialogContentsView},
    {Symbol::arrowRight, "arrow.right", "go-next-symbolic", nullptr, QStyle::SP_ArrowRight},
};

// The badge's share of the icon's edge, and the clear ring around it that
// keeps it apart from the picture below.
constexpr qreal kBadgeShare = 0.56;
constexpr qreal kBadgeRingShare = 0.08;

const SymbolEntry &entry(Symbol symbol)
{
    for (const SymbolEntry &candidate : kSymbols) {
        if (candidate.symbol == symbol)
            return candidate;
    }
    Q_UNREACHABLE();
}

QPixmap tinted(QPixmap pixmap, const QColor &tint)
{
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

// Qt looks for theme icons only in the theme it was told and that theme's
// parents; the offscreen platform names no theme and no search folder.
void useFallbackTheme()
{
    static const bool done = [] {
        QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackTheme));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = QDir(data).filePath(QStringLiteral("icons"));
            if (!paths.contains(icons) && QDir(icons).exists())
                paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        return true;
    }();
    Q_UNUSED(done);
}

QColor symbolColor(QIcon::Mode mode)
{
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active: break;
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

// A theme icon (with its badge) recoloured at every draw, so that it follows
// the palette a dark desktop sets, and greys out in a disabled button.
class ThemeSymbolEngine : public QIconEngine
{
public:
    ThemeSymbolEngine(QIcon base, QIcon badge)
        : m_base(std::move(base))
        , m_badge(std::move(badge))
    {
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels here; the caller sets the ratio.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal) override
    {
        QPixmap canvas(size);
        canvas.fill(Qt::transparent);
        if (size.isEmpty())
            return canvas;
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawFitted(painter, m_base, QRect(QPoint(0, 0), size));
        if (!m_badge.isNull()) {
            const int edge = qMax(1, qRound(qMin(size.width(), size.height()) * kBadgeShare));
            const QRect badge(size.width() - edge, size.height() - edge, edge, edge);
            const int ring = qMax(1, qRound(qMin(size.width(), size.height()) * kBadgeRingShare));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawEllipse(badge.adjusted(-ring, -ring, ring, ring));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            drawFitted(painter, m_badge, badge);
        }
        painter.end();
        return tinted(std::move(canvas), symbolColor(mode));
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pixmap = scaledPixmap(rect.size() * ratio, mode, state, ratio);
        pixmap.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pixmap);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_base.availableSizes(mode, state);
    }
    QString iconName() override { return m_base.name(); }
    bool isNull() override { return m_base.isNull(); }
    QString key() const override { return QStringLiteral("brindlecap-symbol"); }
    QIconEngine *clone() const override { return new ThemeSymbolEngine(m_base, m_badge); }

private:
    static void drawFitted(QPainter &painter, const QIcon &icon, const QRect &target)
    {
        const QPixmap pixmap = icon.pixmap(target.size(), 1.0);
        if (pixmap.isNull())
            return;
        QRect placed(QPoint(0, 0), pixmap.size().scaled(target.size(), Qt::KeepAspectRatio));
        placed.moveCenter(target.center());
        painter.drawPixmap(placed, pixmap);
    }

    QIcon m_base;
    QIcon m_badge;
};

} // namespace

const QList<Symbol> &allSymbols()
{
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

QString symbolThemeName(Symbol symbol)
{
    return QString::fromLatin1(entry(symbol).themeName);
}

std::optional<QString> symbolBadgeName(Symbol symbol)
{
    const char *badge = entry(symbol).badgeName;
    return badge ? std::optional<QString>(QString::fromLatin1(badge)) : std::nullopt;
}

QString fallbackIconTheme()
{
    return QString::fromLatin1(kFallbackTheme);
}

namespace {

QIcon makeSymbolIcon(Symbol symbol)
{
    useFallbackTheme();
    const SymbolEntry &e = entry(symbol);
    QIcon base = QIcon::fromTheme(QString::fromLatin1(e.themeName));
    if (base.isNull())
        return QApplication::style()->standardIcon(e.fallback);
    QIcon badge = e.badgeName ? QIcon::fromTheme(QString::fromLatin1(e.badgeName)) : QIcon();
    return QIcon(new ThemeSymbolEngine(std::move(base), std::move(badge)));
}

} // namespace

QIcon symbolIcon(Symbol symbol)
{
    // One icon per symbol for the run: a new one for every table cell would
    // decode its picture again each time, since an icon caches its own
    // pixmaps only. Main thread only, like every icon.
    static std::array<std::optional<QIcon>, std::size(kSymbols)> icons;
    std::optional<QIcon> &icon = icons.at(size_t(symbol));
    if (!icon)
        icon = makeSymbolIcon(symbol);
    return *icon;
}

QPixmap symbolPixmap(Symbol symbol, int size, std::optional<QColor> tint)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Theme symbols take the palette's text colour when drawn, so a picture
    // is kept per colour too: a palette change makes new ones.
    const QString key = QStringLiteral("brindlecap-symbol/%1/%2/%3/%4/%5")
                            .arg(int(symbol))
                            .arg(size)
                            .arg(ratio)
                            .arg(tint ? QString::number(tint->rgba64(), 16) : QStringLiteral("none"))
                            .arg(symbolColor(QIcon::Normal).rgba64(), 0, 16);
    if (QPixmap cached; QPixmapCache::find(key, &cached))
        return cached;
    QPixmap pixmap = symbolIcon(symbol).pixmap(QSize(size, size), ratio);
    // Style pictures come in few sizes and a theme may lack large ones, so a
    // small picture is scaled up rather than left small.
    const int pixels = qRound(size * ratio);
    if (!pixmap.isNull() && pixmap.width() < pixels && pixmap.height() < pixels) {
        pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    if (tint && !pixmap.isNull())
        pixmap = tinted(std::move(pixmap), *tint);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void setSymbol(QLabel *label, Symbol symbol, int size, std::optional<QColor> tint)
{
    label->setPixmap(symbolPixmap(symbol, size, tint));
    label->setProperty("symbol", symbolName(symbol));
}

void setSymbol(QAbstractButton *button, Symbol symbol)
{
    button->setIcon(symbolIcon(symbol));
    button->setProperty("symbol", symbolName(symbol));
}

} // namespace brindlecap
