#pragma once

#include "empty_state_view.h"

#include <QString>

class QWidget;

namespace brindlecap::test {

// Every QLabel below `widget` shows its text as plain text.
void expectPlainLabels(QWidget *widget);

// What QToolTip shows for a tooltip text: HTML when the text looks like it.
QString shownTooltip(const QString &tooltip);

// What an action or button shows for its text: "&&" as "&", a single "&"
// taken as a mnemonic mark and not shown.
QString shownText(const QString &text);

// The empty state's kind as written in the code: "error", "noDevice", ...
QString emptyStateName(const EmptyStateContent &content);

// Shows the window, raises and activates it, and waits until it is exposed
// and active.
void showAndActivate(QWidget &widget);

} // namespace brindlecap::test
