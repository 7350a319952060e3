#pragma once

#include "app_capabilities.h"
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

// Which servers the app may reach over plain HTTP. The table's tooltip puts
// each domain on a line of its own; the inspector's row lists them in one.
enum class DomainLayout { lines, commas };
QString insecureHTTPTooltip(const AppCapabilities::TransportSecurity &security, DomainLayout layout);

} // namespace brindlecap
