#pragma once

#include "app_sizes.h"
#include "history_entry.h"
#include "installed_app.h"
#include "staleness.h"
#include "store_status.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace brindlecap {

// One row of the app table: an app with its store outcome, what has been
// seen of it on this device, and the class derived from both. Rows live in
// memory only.
struct AppRow {
    InstalledApp app;
    StoreStatus store;
    std::optional<HistoryEntry> history;
    Staleness status = Staleness::ok;

    const QString &id() const { return app.bundleID; }

    bool operator==(const AppRow &) const = default;

    // One row per app, in display-name order (case-insensitive, current
    // locale, stable). A measured size replaces the app's sizes as a whole;
    // an app without a status is not checked. Map entries for bundle IDs
    // that match no app are ignored.
    static QList<AppRow> makeRows(const QList<InstalledApp> &apps, const QHash<QString, StoreStatus> &statuses,
                                  const QHash<QString, HistoryEntry> &history, const QHash<QString, AppSizes> &sizes,
                                  const QDateTime &now, const StalenessThresholds &thresholds);

    // The class of one app: also applied on its own to existing rows when
    // only the thresholds change.
    static Staleness classify(const InstalledApp &app, const StoreStatus &store, const QDateTime &now,
                              const StalenessThresholds &thresholds);
    // The same with the user's time zone looked up by the caller, once for
    // many apps.
    static Staleness classify(const InstalledApp &app, const StoreStatus &store, const QDateTime &now,
                              const StalenessThresholds &thresholds, const QTimeZone &zone);
};

} // namespace brindlecap
