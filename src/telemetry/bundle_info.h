#pragma once

#include <QString>
#include <QVariantMap>

namespace brindlecap {

// The deployment's information file: a JSON object whose values keep their
// JSON types (a number stays a number, so it never passes for a token).
using BundleInfo = QVariantMap;

namespace BundleKeys {
inline const QString analyticsToken = QStringLiteral("BrindlecapAnalyticsToken");
inline const QString analyticsHost = QStringLiteral("BrindlecapAnalyticsHost");
inline const QString telemetryChannel = QStringLiteral("BrindlecapTelemetryChannel");
inline const QString updateFeedURL = QStringLiteral("BrindlecapUpdateFeedURL");
} // namespace BundleKeys

// An empty map, silently, when the file is missing, not a regular file,
// unreadable, not JSON or not an object: no bundle information means no
// telemetry, never an error.
BundleInfo loadBundleInfo(const QString &path);

// The location fixed at build time, relative to the executable's folder.
// Nothing at run time redirects it.
QString defaultBundleInfoPath();

} // namespace brindlecap
