#include "app_row.h"

#include "text_order.h"
#include "version_number.h"
#include "whole_months.h"

#include <algorithm>

namespace brindlecap {

QList<AppRow> AppRow::makeRows(const QList<InstalledApp> &apps, const QHash<QString, StoreStatus> &statuses,
                               const QHash<QString, HistoryEntry> &history, const QHash<QString, AppSizes> &sizes,
                               const QDateTime &now, const StalenessThresholds &thresholds)
{
    QList<AppRow> rows;
    rows.reserve(apps.size());
    for (const InstalledApp &installed : apps) {
        AppRow row;
        row.app = installed;
        // A measurement replaces both parts: a part it could not measure is
        // unknown now, even if the device's record had a number for it.
        if (const auto measured = sizes.constFind(installed.bundleID); measured != sizes.cend())
            row.app.sizes = *measured;
        row.store = statuses.value(installed.bundleID, StoreStatus::notChecked());
        row.status = classify(row.app, row.store, now, thresholds);
        if (const auto entry = history.constFind(installed.bundleID); entry != history.cend())
            row.history = *entry;
        rows.append(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const AppRow &a, const AppRow &b) {
        return localizedCaseInsensitiveLess(a.app.displayName, b.app.displayName);
    });
    return rows;
}

Staleness AppRow::classify(const InstalledApp &app, const StoreStatus &store, const QDateTime &now,
                           const StalenessThresholds &thresholds)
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
        const qint64 months = wholeMonths(*listing->currentVersionReleaseDate, now);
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
