#pragma once

#include "app_row.h"
#include "installed_app.h"
#include "store_status.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUrl>

namespace brindlecap::test {

// The apps every view test and gallery scene shows. Each is there for a
// reason, named by its bundle identifier below.
namespace catalogue {
// One per status: the store dates are set against the clock of showCatalogue.
inline const QString upToDate = QStringLiteral("com.example.weather");
inline const QString updateAvailable = QStringLiteral("com.example.notes");
inline const QString stale = QStringLiteral("com.example.chess");         // released 13 months ago
inline const QString abandoned = QStringLiteral("com.example.flashlight"); // released 30 months ago
inline const QString offloaded = QStringLiteral("com.example.travel");
inline const QString notOnStore = QStringLiteral("com.example.gone");      // not found in us and gb
// Not removable: a system app, and a user app the device keeps.
inline const QString system = QStringLiteral("com.apple.mobilesafari");
inline const QString notRemovable = QStringLiteral("com.example.portal");
// "app 2" and "App 10", for the natural, case-insensitive name order.
inline const QString app2 = QStringLiteral("com.example.app2");
inline const QString app10 = QStringLiteral("com.example.app10");
inline const QString appLibraryOnly = QStringLiteral("com.example.library");
// No capabilities, sizes, purchase record or listing: every optional cell.
inline const QString bare = QStringLiteral("com.example.bare");
inline const QString iPhoneOnly = QStringLiteral("com.example.scanner"); // device family 1 only
// Markup and "&" in the name, artist and a raw attribute.
inline const QString markup = QStringLiteral("com.example.markup");
// A listing whose store page is a local file, and whose artwork is missing.
inline const QString fileLink = QStringLiteral("com.example.filelink");
} // namespace catalogue

QList<InstalledApp> catalogueApps();
// The store outcome of every app, dated against `now`.
QHash<QString, StoreStatus> catalogueStatuses(const QDateTime &now);
// makeRows over the apps and statuses, with the default thresholds.
QList<AppRow> catalogueRows(const QDateTime &now);

// Every artwork URL that has an image (all under https://icons.test/), with
// the image's PNG bytes. The file-link app's artwork is not among them.
QHash<QUrl, QByteArray> catalogueArtwork();
// The artwork URL of the app's listing at 60 or 100 pixels.
QUrl catalogueArtworkUrl(const QString &bundleID, int pixels = 100);

} // namespace brindlecap::test
