#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace brindlecap {

// Text sizes relative to the application font, so that the window follows
// the desktop's font setting.
enum class TextStyle { body, callout, caption, caption2, title3 };

QFont textStyleFont(TextStyle style, QFont::Weight weight = QFont::Normal);

// Levels of emphasis: the window text colour, fading with each level.
enum class Hierarchy { primary, secondary, tertiary, quaternary };

QColor hierarchical(Hierarchy level, const QPalette &palette);

// Gives one widget its own text colour, leaving the rest of its palette.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace brindlecap
