#pragma once

#include <QString>

#include <optional>

namespace brindlecap {

enum class AppType { user, system, other };

// "user", "system", "other".
QString appTypeText(AppType type);
// Exactly one of the three texts, case-sensitive ("User" is not a type).
std::optional<AppType> appTypeFromText(const QString &text);

// The device's "ApplicationType" attribute: "User" and "System" (exact) map
// to their types, any other text to `other`. Back-ends differ on a missing
// attribute (USB records count as user apps, simulator records as other), so
// they say which type that gives.
AppType appTypeFromApplicationType(const std::optional<QString> &applicationType, AppType whenMissing);

} // namespace brindlecap
