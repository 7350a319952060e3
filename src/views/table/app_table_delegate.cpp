/*
 * Paints the cells that plain text cannot express: the Name cell's icon with two lines, a version
 * beside its update, and the status badge. paint() sorts the cells: ordinary ones, including a
 * version without an update, go to the base class, while the others get the style's background
 * panel first and their content on top. The helpers take their values from the model's roles and
 * the option paint() has filled in. They change the painter freely, because paint() saves it
 * before and restores it after.
 */
#include "app_table_delegate.h"

#include "app_icon_view.h"
#include "app_table_columns.h"
#include "app_table_model.h"
#include "named_color.h"
#include "status_badge.h"
#include "text_styles.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace brindlecap {

namespace {

constexpr int iconSize = AppTableDelegate::iconSize;
// iconGap parts the icon from the text, lineGap the two lines of the Name cell, and versionGap
// stands on both sides of the arrow.
constexpr int iconGap = 8;
constexpr int lineGap = 1;
constexpr int versionGap = 4;

// An option may come without a widget; the application's style then stands in.
QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// Where the base delegate starts its text, so custom cells line up with it.
int textMargin(const QStyleOptionViewItem &option)
{
    return styleOf(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

// Elides by the metrics of the painter's current font, so the caller must set the font before
// calling.
void drawLine(QPainter &painter, const QRect &area, const QString &text)
{
    const QString elided = painter.fontMetrics().elidedText(text, Qt::ElideRight, area.width());
    painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, elided);
}

} // namespace

void AppTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &cellOption,
                             const QModelIndex &index) const
{
    // The table marks its current row as a whole; a ring round one cell of
    // it would be a second mark.
    QStyleOptionViewItem option = cellOption;
    option.state &= ~QStyle::State_HasFocus;
    const AppColumn column = AppColumn(index.column());
    // Only Version cells ask for this role; elsewhere the variant stays null and the model is
    // spared the lookup.
    const QVariant update = column == AppColumn::version ? index.data(AppTableModel::UpdateVersionRole) : QVariant();
    const bool custom = index.isValid()
        && (column == AppColumn::name || column == AppColumn::status || !update.isNull());
    if (!custom) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The panel first, so selection and the alternating colours show.
    QStyleOptionViewItem panel = option;
    // Fills in the font, palette and state that belong to this index. The helpers get this option,
    // not the bare one.
    initStyleOption(&panel, index);
    panel.text.clear();
    styleOf(panel)->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, panel.widget);

    const bool selected = panel.state & QStyle::State_Selected;
    // Disabled wins over active, and an inactive window has its own colours. The text must come
    // from the same group as the panel to stay readable on it.
    const QPalette::ColorGroup group = !(panel.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (panel.state & QStyle::State_Active)                               ? QPalette::Active
                                                                              : QPalette::Inactive;
    const QColor text = panel.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);

    // The view goes on to use this painter for other cells, so the clip, pen, font, brush and
    // render hint must not leak out.
    painter->save();
    // Keeps content that is not elided, such as the badge or the icon, inside a column narrower
    // than it.
    painter->setClipRect(panel.rect);
    switch (column) {
    case AppColumn::name: paintName(*painter, panel, text, index); break;
    case AppColumn::version: paintVersion(*painter, panel, text, index.data().toString(), update.toString()); break;
    // Only Status can arrive here, since the test for custom cells lets through no other column. A
    // further custom column needs its own case.
    default: paintStatus(*painter, panel, index); break;
    }
    painter->restore();
}

void AppTableDelegate::paintName(QPainter &painter, const QStyleOptionViewItem &option, const QColor &text,
                                 const QModelIndex &index)
{
    const QRect area = option.rect.adjusted(textMargin(option), 0, -textMargin(option), 0);

    const QVariant artwork = index.data(AppTableModel::ArtworkRole);
    // An icon that is not cached yet gives a null variant and is passed on as a null pointer. The
    // model announces the Name cell again once the image has loaded.
    const QImage image = artwork.isNull() ? QImage() : artwork.value<QImage>();
    const QRectF square(area.left(), area.top() + (area.height() - iconSize) / 2.0, iconSize, iconSize);
    AppIconView::paint(painter, square, artwork.isNull() ? nullptr : &image, option.palette);

    const QFont captionFont = textStyleFont(TextStyle::caption);
    const QFontMetrics nameMetrics(option.font);
    const QFontMetrics captionMetrics(captionFont);
    const int left = area.left() + iconSize + iconGap;
    // In a column narrower than the icon and gap, 36 together, the difference is negative and is
    // held at 0.
    const int width = std::max(0, area.right() - left);
    // Centres both lines as one block: in a height of 44 with lines of 16 and 13, top is (44 - 16
    // - 1 - 13) / 2 = 7 and the second line starts at 24.
    const int top = area.top() + (area.height() - nameMetrics.height() - lineGap - captionMetrics.height()) / 2;

    painter.setFont(option.font);
    painter.setPen(text);
    drawLine(painter, QRect(left, top, width, nameMetrics.height()), index.data(Qt::DisplayRole).toString());

    painter.setFont(captionFont);
    const bool selected = option.state & QStyle::State_Selected;
    // The secondary colour is meant for the normal background; on a selected row both lines share
    // the highlighted text colour.
    painter.setPen(selected ? text : hierarchical(Hierarchy::secondary, option.palette));
    drawLine(painter, QRect(left, top + nameMetrics.height() + lineGap, width, captionMetrics.height()),
             index.data(AppTableModel::IdRole).toString());
}

void AppTableDelegate::paintVersion(QPainter &painter, const QStyleOptionViewItem &option, const QColor &text,
                                    const QString &version, const QString &update)
{
    const bool selected = option.state & QStyle::State_Selected;
    const QColor colour = selected ? text : namedColor(NamedColor::blue, option.palette);
    const QRect area = option.rect.adjusted(textMargin(option), 0, -textMargin(option), 0);
    // Must precede the measuring below, which reads the painter's own font.
    painter.setFont(option.font);
    painter.setPen(colour);
    int x = area.left();
    // Measured as the painter lays it out and rounded up: a width rounded to
    // the nearest pixel can fall short of the text and elide all of it.
    const int versionWidth = std::min(int(std::ceil(QFontMetricsF(painter.font(), painter.device())
                                                        .horizontalAdvance(version))),
                                      area.width());
    drawLine(painter, QRect(x, area.top(), versionWidth, area.height()), version);
    x += versionWidth + versionGap;

    // A glyph rather than the style's arrow icon: without an icon theme Qt
    // falls back to a round picture that a tint turns into a plain dot.
    const QFont arrowFont = textStyleFont(TextStyle::caption2);
    const QString arrow = QStringLiteral("\u2192");
    const int arrowWidth = QFontMetrics(arrowFont).horizontalAdvance(arrow);
    painter.setFont(arrowFont);
    painter.drawText(QRect(x, area.top(), arrowWidth, area.height()), int(Qt::AlignCenter), arrow);
    x += arrowWidth + versionGap;

    painter.setFont(option.font);
    // The update gets what is left. With an area from 0 to 99, a version 40 wide and an arrow 10
    // wide, x is 58 and 41 remain. A version that fills the cell leaves 0.
    drawLine(painter, QRect(x, area.top(), std::max(0, area.right() - x), area.height()),
             update);
}

void AppTableDelegate::paintStatus(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Read from its own role because the Status column's display text is empty.
    const Staleness status = index.data(AppTableModel::StatusRole).value<Staleness>();
    const QSize size = StatusBadge::sizeFor(status);
    const QRect area = option.rect.adjusted(textMargin(option), 0, 0, 0);
    const QRect badge(QPoint(area.left(), area.top() + (area.height() - size.height()) / 2), size);
    // The badge's pale tint would vanish into the selection colour; it keeps
    // the background it has on an unselected row.
    if (option.state & QStyle::State_Selected) {
        // A radius of half the height gives fully round ends, 9 for a badge 18 high. This has to
        // be drawn before the badge, which goes on top.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(option.palette.color(QPalette::Base));
        painter.drawRoundedRect(QRectF(badge), badge.height() / 2.0, badge.height() / 2.0);
    }
    StatusBadge::paint(painter, badge, status, option.palette);
}

} // namespace brindlecap
