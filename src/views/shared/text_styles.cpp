/*
 * Derives fonts, text widths and text colours from the application font and a palette, so views
 * follow the desktop's settings. The functions keep no state of their own: each call works from
 * the font or palette as it stands, and a result already handed out does not change with later
 * settings.
 */
#include "text_styles.h"

#include <QApplication>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindlecap {

namespace {

qreal scale(TextStyle style)
{
    switch (style) {
    case TextStyle::body:
        return 1.0;
    case TextStyle::callout:
        return 0.92;
    case TextStyle::caption:
        return 0.85;
    case TextStyle::caption2:
        return 0.8;
    case TextStyle::title3:
        return 1.2;
    }
    Q_UNREACHABLE();
}

} // namespace

QFont textStyleFont(TextStyle style, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // pointSizeF() is -1 for a font sized in pixels, so 10 points stands in. A 10 point base gives
    // an 8.5 point caption; an 8 point base would give caption2 6.4, which the floor below lifts
    // to 7.
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    // Captions stay legible on a small application font.
    font.setPointSizeF(std::max(7.0, base * scale(style)));
    font.setWeight(weight);
    return font;
}

int textWidth(const QFont &font, const QString &text, const QPaintDevice *device)
{
    // The line as the line breaker sees it: its advances plus whatever the
    // last glyph reaches beyond its own ("r" in some faces).
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<qint16>::max());
    layout.endLayout();
    return line.isValid() ? int(std::ceil(line.naturalTextWidth())) : 0;
}

QColor hierarchical(Hierarchy level, const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    switch (level) {
    case Hierarchy::primary:
        break;
    case Hierarchy::secondary:
        color.setAlphaF(0.55f);
        break;
    case Hierarchy::tertiary:
        color.setAlphaF(0.35f);
        break;
    case Hierarchy::quaternary:
        color.setAlphaF(0.15f);
        break;
    }
    return color;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    widget->setPalette(colors);
}

} // namespace brindlecap
