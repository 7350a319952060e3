#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPaintDevice;
class QString;
class QWidget;

namespace brindlecap {

// Text sizes relative to the application font, so that the window follows
// the desktop's font setting.
enum class TextStyle { body, callout, caption, caption2, title3 };

QFont textStyleFont(TextStyle style, QFont::Weight weight = QFont::Normal);

// The whole pixels a line of text takes as a painter lays it out on
// `device` (the screen when none): its fractional width, with the overhang
// of its last glyph, rounded up. QFontMetrics rounds the advances alone to
// the nearest pixel, which with fractional advances can fall a pixel short
// of the text, enough to break it or cut a letter off.
int textWidth(const QFont &font, const QString &text, const QPaintDevice *device = nullptr);

// Levels of emphasis: the window text colour, fading with each level.
enum class Hierarchy { primary, secondary, tertiary, quaternary };

QColor hierarchical(Hierarchy level, const QPalette &palette);

// Gives one widget its own text colour, leaving the rest of its palette.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace brindlecap
