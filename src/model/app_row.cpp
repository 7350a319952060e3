#include "app_row.h"

#include "text_order.h"
#include "version_number.h"
#include "whole_months.h"

#include <algorithm>
#include <numeric>

namespace brindlecap {

QList<AppRow> AppRow::makeRows(const QList<InstalledApp> &apps, const QHash<QString, StoreStatus> &statuses,
                               const QHash<QString, HistoryEntry> &history, const QHash<QString, AppSizes> &sizes,
                               const QDateTime &now, const StalenessThresholds &thresholds)
{
    // Sorting compares each name a dozen times or more, and moving whole
    // rows is costly: one collation key per app, the order worked out on
    // positions, and each row built once, in its place.
    QList<QCollatorSortKey> keys;
    keys.reserve(apps.size());
    for (const InstalledApp &installed : apps)
        keys.append(localizedCaseInsensitiveSortKey(installed.displayName));
    QList<qsizetype> order(apps.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys.at(a).compare(keys.at(b)) < 0; });

    // The calendar is the same for every row: the zone is looked up once.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<AppRow> rows;
    rows.reserve(apps.size());
    for (const qsizetype position : std::as_const(order)) {
        const InstalledApp &installed = apps.at(position);
        AppRow row;
        row.app = installed;
        // A measurement replaces both parts: a part it could not measure is
        // unknown now, even if the device's record had a number for it.
        if (const auto measured = sizes.constFind(installed.bundleID); measured != sizes.cend())
            row.app.sizes = *measured;
        row.store = statuses.value(installed.bundleID, StoreStatus::notChecked());
        row.status = classify(row.app, row.store, now, thresholds, zone);
        if (const auto entry = history.constFind(installed.bundleID); entry != history.cend())
            row.history = *entry;
        rows.append(std::move(row));
    }
    return rows;
}

Staleness AppRow::classify(const InstalledApp &app, const StoreStatus &store, const QDateTime &now,
                           const StalenessThresholds &thresholds)
{
    return classify(app, store, now, thresholds, QTimeZone::systemTimeZone());
}

Staleness AppRow::classify(const InstalledApp &app, const StoreStatus &store, const QDateTime &now,
                           const StalenessThresholds &thresholds, const QTimeZone &zone)
{
    Staleness status = Staleness::ok;
    const SigningSource source = app.source();
    if (std::holds_alternative<StoreStatus::NotFound>(store.value) && app.isStoreCandidate()
        && (source == SigningSource::appStore || source == SigningSource::unknown)) {
        status = Staleness::notOnStore;
    } else if (app.isOffloaded) {
        status = Staleness::offloaded;
    }

    const StoreListing *listing = store.listing();
    if (!listing)
        return status;
    if (listing->currentVersionReleaseDate) {
        const qint64 months = wholeMonths(*listing->currentVersionReleaseDate, now, zone);
        if (months >= thresholds.abandonedMonths)
            status = raiseTo(status, Staleness::abandoned);
        else if (months >= thresholds.staleMonths)
            status = raiseTo(status, Staleness::stale);
    }
    if (VersionNumber::compareInstalled(app.version, app.build, listing->version) == VersionComparison::storeNewer)
        status = raiseTo(status, Staleness::updateAvailable);
    return status;
}

} // namespace brindlecap
