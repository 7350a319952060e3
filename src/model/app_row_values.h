#pragma once

#include "app_row.h"
#include "locale_services.h"
#include "version_number.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The values the app table shows and sorts by, derived from a row on every
// call. Sort keys are total: a missing date sorts as distantPast(), a count
// or size as -1, a text as "" and a version as VersionNumber::zero(), so rows
// without the information gather at one end of the column.
namespace brindlecap {

// A fixed date before every real one. An invalid QDateTime would not do: it
// does not order like a date.
QDateTime distantPast();

// Dates.
std::optional<QDateTime> releaseDate(const AppRow &row); // the listing's, else the purchase record's
QDateTime releaseDateSortKey(const AppRow &row);
QDateTime latestReleaseSortKey(const AppRow &row);
QDateTime ownedSinceSortKey(const AppRow &row);
QDateTime firstSeenSortKey(const AppRow &row);

// Texts.
QString displayName(const AppRow &row);
QString versionSortKey(const AppRow &row);
// The store's version when it is newer than the installed one, whatever the
// row's class (an offloaded app can have one).
std::optional<QString> updateVersion(const AppRow &row);
QString storeVersionSortKey(const AppRow &row);
QString developerSortKey(const AppRow &row);
// The current locale's name of the country whose App Store sold the app, or
// its upper-cased code when the locale has no name for it.
std::optional<QString> storefrontName(const AppRow &row, const LocaleServices &services = icuLocaleServices());
QString storefrontSortKey(const AppRow &row, const LocaleServices &services = icuLocaleServices());
QString sourceLabel(const AppRow &row);

// Numbers and versions.
int statusSortKey(const AppRow &row);
// -1 when nothing was measured, else both parts added (a missing part as 0),
// saturating at the 64-bit maximum.
qint64 sizeSortKey(const AppRow &row);
qint64 appSizeSortKey(const AppRow &row);
qint64 dataSizeSortKey(const AppRow &row);
qint64 installOrderSortKey(const AppRow &row);
// Dock 0, a page its number (0 without one), App Library 10000, no location
// 10001: apps the layout did not cover sort last.
qint64 locationSortKey(const AppRow &row);
VersionNumber minimumOSSortKey(const AppRow &row);
qint64 appGroupsSortKey(const AppRow &row);
qint64 urlSchemesSortKey(const AppRow &row);

// Capability texts; each is "" without capabilities.
QString backgroundLabel(const AppRow &row);
QString pushLabel(const AppRow &row);
QString iCloudLabel(const AppRow &row);
// Never the compatibility-mode note: the table does not know the device.
QString runsOnLabel(const AppRow &row);
QString permissionsLabel(const AppRow &row);
QString fileSharingLabel(const AppRow &row);
QString insecureHTTPLabel(const AppRow &row);

} // namespace brindlecap
