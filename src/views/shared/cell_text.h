#pragma once

#include "home_screen_location.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace brindlecap {

// The texts the table's cells and the inspector's rows share: a value, or
// the dash both show where it is absent.
QString placeholderText();
QString orPlaceholder(const QString &text); // an empty text counts as absent
QString orPlaceholder(const std::optional<QString> &text);
QString dateOrPlaceholder(const std::optional<QDateTime> &date);
QString bytesOrPlaceholder(const std::optional<qint64> &bytes);

// What the Home Screen place means, or why there is none.
QString homeScreenTooltip(const std::optional<HomeScreenLocation> &location);

} // namespace brindlecap
