/*
 * Draws an app icon as a clipped rounded square and loads its artwork asynchronously. setUrl drops
 * the old image, takes a new generation number and starts loadImage, which stores its result only
 * while that number is still current and then asks for a repaint. paintEvent goes through the
 * static paint, which keeps no state of its own, so other painters get the same look.
 */
#include "app_icon_view.h"

#include "icon_cache.h"
#include "symbol_icon.h"
#include "text_styles.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace brindlecap {

namespace {

// The radius and the symbol scale are fractions of the square's width: a square 60 wide gets
// corners of 13.2 and a symbol 30 wide.
constexpr qreal kCornerRadius = 0.22;
constexpr qreal kPlaceholderScale = 0.5;
constexpr qreal kBackgroundOpacity = 0.6;

} // namespace

AppIconView::AppIconView(IconCache &cache, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_cache(&cache)
    , m_size(size)
{
    const int edge = int(std::ceil(size));
    setFixedSize(edge, edge);
    setProperty("symbol", symbolName(Symbol::appDashed));
}

void AppIconView::setUrl(std::optional<QUrl> url)
{
    // Raised even when the URL is absent, so clearing the view also drops a load still running:
    // that load holds 1, finds 2 and leaves the placeholder alone.
    const quint64 generation = ++m_generation;
    m_url = std::move(url);
    m_image.reset();
    setProperty("symbol", symbolName(Symbol::appDashed));
    update();
    if (m_url)
        loadImage(generation, *m_url);
}

// The URL is taken by value because the coroutine can outlive the setUrl call, and a later setUrl
// replaces m_url while this one waits.
QCoro::Task<void> AppIconView::loadImage(quint64 generation, QUrl url)
{
    QPointer<AppIconView> self(this);
    // Kept at the pixels it is drawn at, on this view's screen.
    const int pixelEdge = int(std::ceil(m_size * devicePixelRatioF()));
    QCoro::Task<std::optional<QImage>> loading = m_cache->image(url, pixelEdge);
    std::optional<QImage> image = co_await std::move(loading);
    // The view may be gone, or showing another URL by now.
    if (!self || m_generation != generation || !image)
        co_return;
    m_image = std::move(image);
    setProperty("symbol", QVariant());
    update();
}

QRectF AppIconView::placeholderRect(const QRectF &square)
{
    const qreal edge = square.width() * kPlaceholderScale;
    QRectF rect(0, 0, edge, edge);
    rect.moveCenter(square.center());
    return rect;
}

QRectF AppIconView::placeholderRect() const
{
    return placeholderRect(QRectF(0, 0, m_size, m_size));
}

void AppIconView::paint(QPainter &painter, const QRectF &square, const QImage *image, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal radius = kCornerRadius * square.width();
    QPainterPath clip;
    clip.addRoundedRect(square, radius, radius);
    // Intersecting keeps a clip the caller has already set, so the icon can't spill past it.
    painter.setClipPath(clip, Qt::IntersectClip);

    painter.save();
    painter.setOpacity(kBackgroundOpacity);
    painter.fillRect(square, hierarchical(Hierarchy::quaternary, palette));
    painter.restore();

    if (image && !image->isNull()) {
        // A 200 by 100 image in a square of 60 becomes 60 by 30, with the background showing 15
        // above and below.
        const QSizeF fitted = QSizeF(image->size()).scaled(square.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(square.center());
        painter.drawImage(target, *image);
    } else {
        const QRectF symbolRect = placeholderRect(square);
        const QPixmap symbol = symbolPixmap(Symbol::appDashed, int(std::round(symbolRect.width())),
                                            hierarchical(Hierarchy::tertiary, palette));
        painter.drawPixmap(symbolRect, symbol, QRectF(symbol.rect()));
    }
    painter.restore();
}

QSize AppIconView::sizeHint() const
{
    const int edge = int(std::ceil(m_size));
    return QSize(edge, edge);
}

void AppIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_image ? &*m_image : nullptr, palette());
}

} // namespace brindlecap
