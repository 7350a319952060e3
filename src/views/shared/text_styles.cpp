#include "text_styles.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <cmath>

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
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    // Captions stay legible on a small application font.
    font.setPointSizeF(std::max(7.0, base * scale(style)));
    font.setWeight(weight);
    return font;
}

int textWidth(const QFont &font, const QString &text, const QPaintDevice *device)
{
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    return int(std::ceil(metrics.horizontalAdvance(text)));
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
