#include "app_row_values.h"

#include "capability_summaries.h"
#include "storefronts.h"

#include <QLocale>
#include <QTimeZone>

#include <limits>

namespace brindlecap {

namespace {

template <typename T>
T orElse(const std::optional<T> &value, T fallback)
{
    return value ? *value : std::move(fallback);
}

// The pointer refers into the row, so it is valid only while the row lives and its purchase record
// is not replaced.
const ITunesInfo *purchaseRecord(const AppRow &row)
{
    return row.app.iTunes ? &*row.app.iTunes : nullptr;
}

const AppCapabilities *capabilities(const AppRow &row)
{
    return row.app.capabilities ? &*row.app.capabilities : nullptr;
}

// A summary with nothing to show reads as "" in the table, like a row
// without capabilities. `summary` returns a QString or an optional one.
template <typename Summary>
QString capabilityText(const AppRow &row, Summary summary)
{
    const AppCapabilities *caps = capabilities(row);
    return caps ? std::optional<QString>(summary(*caps)).value_or(QString()) : QString();
}

} // namespace

// Midnight UTC on 1 January of year 1: the key for a missing date, which puts such rows before
// those with ordinary dates.
QDateTime distantPast()
{
    // Made once: every row's sort keys ask for it, and building the UTC zone
    // each time cost more than the rest of a date key.
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return past;
}

// The store listing comes first. A listing without a release date does not end the search: the
// purchase record is still asked.
std::optional<QDateTime> releaseDate(const AppRow &row)
{
    if (const StoreListing *listing = row.store.listing(); listing && listing->releaseDate)
        return listing->releaseDate;
    if (const ITunesInfo *record = purchaseRecord(row))
        return record->releaseDate;
    return std::nullopt;
}

QDateTime releaseDateSortKey(const AppRow &row)
{
    return orElse(releaseDate(row), distantPast());
}

QDateTime latestReleaseSortKey(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    return listing ? orElse(listing->currentVersionReleaseDate, distantPast()) : distantPast();
}

QDateTime ownedSinceSortKey(const AppRow &row)
{
    const ITunesInfo *record = purchaseRecord(row);
    return record ? orElse(record->purchaseDate, distantPast()) : distantPast();
}

QDateTime firstSeenSortKey(const AppRow &row)
{
    return row.history ? row.history->firstSeen : distantPast();
}

QString displayName(const AppRow &row)
{
    return row.app.displayName;
}

QString versionSortKey(const AppRow &row)
{
    return row.app.version.value_or(QString());
}

// Makes the same comparison as AppRow::classify, but gives the version even where the row's status
// is another class.
std::optional<QString> updateVersion(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    if (!listing || !listing->version)
        return std::nullopt;
    if (VersionNumber::compareInstalled(row.app.version, row.app.build, listing->version)
        != VersionComparison::storeNewer)
        return std::nullopt;
    return listing->version;
}

QString storeVersionSortKey(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    return listing ? listing->version.value_or(QString()) : QString();
}

QString developerSortKey(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    return listing ? listing->sellerName.value_or(QString()) : QString();
}

std::optional<QString> storefrontName(const AppRow &row, const LocaleServices &services)
{
    const ITunesInfo *record = purchaseRecord(row);
    if (!record)
        return std::nullopt;
    QString code;
    if (record->storefrontCountry) {
        // The recorded country wins; the numeric ID is looked up only when there is none. An ID
        // missing from the table leaves the code empty.
        code = *record->storefrontCountry;
    } else if (record->storefrontID) {
        code = Storefronts::countryByStorefrontID().value(*record->storefrontID);
    }
    if (code.isEmpty())
        return std::nullopt;
    // Without a region name the upper-case code itself is shown, so "us" becomes "US".
    const QString upper = code.toUpper();
    return services.regionName(upper, QLocale()).value_or(upper);
}

QString storefrontSortKey(const AppRow &row, const LocaleServices &services)
{
    return storefrontName(row, services).value_or(QString());
}

QString sourceLabel(const AppRow &row)
{
    return signingSourceLabel(row.app.source());
}

// The order of the Staleness enumerators is the sort order, so moving one changes how rows sort.
int statusSortKey(const AppRow &row)
{
    return int(row.status);
}

qint64 sizeSortKey(const AppRow &row)
{
    // -1 only when both parts are unknown. With one known, the other counts as 0: 500 bytes of app
    // and unknown data give 500.
    if (!row.app.sizes || (!row.app.sizes->staticBytes && !row.app.sizes->dynamicBytes))
        return -1;
    const qint64 bundle = row.app.sizes->staticBytes.value_or(0);
    const qint64 data = row.app.sizes->dynamicBytes.value_or(0);
    qint64 sum = 0;
    // A sum can overflow only when both parts have the same sign, so the sign of one tells which
    // limit to clamp to.
    if (__builtin_add_overflow(bundle, data, &sum))
        return bundle > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

qint64 appSizeSortKey(const AppRow &row)
{
    return row.app.sizes ? row.app.sizes->staticBytes.value_or(-1) : -1;
}

qint64 dataSizeSortKey(const AppRow &row)
{
    return row.app.sizes ? row.app.sizes->dynamicBytes.value_or(-1) : -1;
}

qint64 installOrderSortKey(const AppRow &row)
{
    return row.app.sequenceNumber.value_or(-1);
}

// Sorts the dock (0) first, then pages by number, the app library (10000) and last the apps
// without a location (10001). A page entry without a number gives 0 and ties with the dock. The
// order holds for page numbers from 1 to 9999.
qint64 locationSortKey(const AppRow &row)
{
    if (!row.app.homeScreen)
        return 10001;
    switch (row.app.homeScreen->place) {
    case HomeScreenLocation::Place::dock: return 0;
    case HomeScreenLocation::Place::page: return row.app.homeScreen->page.value_or(0);
    case HomeScreenLocation::Place::appLibrary: return 10000;
    }
    // A new Place needs its own case above, since reaching this line is undefined behaviour.
    Q_UNREACHABLE();
}

// A missing minimum and one that does not parse both give zero, so these rows sort together.
VersionNumber minimumOSSortKey(const AppRow &row)
{
    if (row.app.minimumOS) {
        if (auto parsed = VersionNumber::parse(*row.app.minimumOS))
            return *parsed;
    }
    return VersionNumber::zero();
}

// -1 keeps an app with unknown capabilities apart from one known to have no groups, which gives 0.
qint64 appGroupsSortKey(const AppRow &row)
{
    const AppCapabilities *caps = capabilities(row);
    return caps ? caps->appGroups.size() : -1;
}

qint64 urlSchemesSortKey(const AppRow &row)
{
    const AppCapabilities *caps = capabilities(row);
    return caps ? caps->urlSchemes.size() : -1;
}

QString backgroundLabel(const AppRow &row)
{
    return capabilityText(row, backgroundModesSummary);
}

QString pushLabel(const AppRow &row)
{
    return capabilityText(row, pushSummary);
}

QString iCloudLabel(const AppRow &row)
{
    return capabilityText(row, iCloudSummary);
}

QString runsOnLabel(const AppRow &row)
{
    // The lambda supplies the second argument, because capabilityText calls its summary with the
    // capabilities alone.
    return capabilityText(row, [](const AppCapabilities &caps) { return deviceFamiliesSummary(caps, std::nullopt); });
}

QString permissionsLabel(const AppRow &row)
{
    return capabilityText(row, privacySummary);
}

QString fileSharingLabel(const AppRow &row)
{
    return capabilityText(row, fileSharingSummary);
}

QString insecureHTTPLabel(const AppRow &row)
{
    return capabilityText(row, transportSecuritySummary);
}

} // namespace brindlecap
