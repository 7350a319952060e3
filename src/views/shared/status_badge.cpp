/*
 * Turns a status into words, a colour and a painted capsule. The static sizeFor() and paint() need
 * no widget, and the widget itself goes through both, so size and picture rest on the same font,
 * text and padding.
 */
#include "status_badge.h"

#include "text_styles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace brindlecap {

namespace {

constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 3;

QFont badgeFont()
{
    return textStyleFont(TextStyle::caption, QFont::Medium);
}

} // namespace

QString statusBadgeText(Staleness status)
{
    switch (status) {
    case Staleness::ok:
        return QStringLiteral("Up to date");
    case Staleness::updateAvailable:
        return QStringLiteral("Update available");
    case Staleness::stale:
        return QStringLiteral("Stale");
    case Staleness::abandoned:
        return QStringLiteral("Abandoned");
    case Staleness::offloaded:
        return QStringLiteral("Offloaded");
    case Staleness::notOnStore:
        return QStringLiteral("Not on App Store");
    }
    Q_UNREACHABLE();
}

NamedColor statusBadgeColor(Staleness status)
{
    switch (status) {
    case Staleness::ok:
        return NamedColor::green;
    case Staleness::updateAvailable:
        return NamedColor::blue;
    case Staleness::stale:
        return NamedColor::yellow;
    case Staleness::abandoned:
        return NamedColor::orange;
    case Staleness::offloaded:
        return NamedColor::purple;
    case Staleness::notOnStore:
        return NamedColor::red;
    }
    Q_UNREACHABLE();
}

StatusBadge::StatusBadge(Staleness status, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setStatus(Staleness status)
{
    // An unchanged status costs neither a layout pass nor a repaint.
    if (status == m_status)
        return;
    m_status = status;
    // The size policy is fixed, so the layout must ask for the new text's size hint; the repaint
    // is requested separately because the size may stay the same.
    updateGeometry();
    update();
}

QSize StatusBadge::sizeFor(Staleness status)
{
    // Text 60 wide and 14 high gives a badge of 76 × 20.
    const QFontMetrics metrics(badgeFont());
    return QSize(metrics.horizontalAdvance(statusBadgeText(status)) + 2 * kHorizontalPadding,
                 metrics.height() + 2 * kVerticalPadding);
}

void StatusBadge::paint(QPainter &painter, const QRect &rect, Staleness status, const QPalette &palette)
{
    const QColor color = namedColor(statusBadgeColor(status), palette);
    QColor fill = color;
    fill.setAlphaF(0.18f);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the clip the caller has already set, which a plain setClipRect would
    // replace.
    painter.setClipRect(rect, Qt::IntersectClip);
    // The half-pixel inset keeps the smoothed edge inside the rectangle: 76 × 20 becomes 75 × 19,
    // with a radius of 9.5 for fully round ends.
    const QRectF capsule = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, radius, radius);

    painter.setFont(badgeFont());
    painter.setPen(color);
    const QRect text = rect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, statusBadgeText(status));
    painter.restore();
}

QSize StatusBadge::sizeHint() const
{
    return sizeFor(m_status);
}

QSize StatusBadge::minimumSizeHint() const
{
    return sizeFor(m_status);
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    // The badge is painted at its full size from the top left, so a narrower widget cuts off its
    // right end instead of squeezing the capsule.
    paint(painter, QRect(QPoint(0, 0), sizeFor(m_status)), m_status, palette());
}

} // namespace brindlecap
