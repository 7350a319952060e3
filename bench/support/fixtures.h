#pragma once

#include "app_row.h"
#include "installed_app.h"
#include "lookup_cache.h"
#include "md_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

// Deterministic inputs for the benchmarks: the same N always gives the same
// bytes, so figures compare across runs and machines. Files go only below a
// QTemporaryDir; nothing here reads a committed input.
namespace brindlecap::bench {

// The fixed "now" of every generated date.
QDateTime fixedNow();

// ---- Device records -------------------------------------------------------

// A USB application lookup's result: n app records keyed by bundle
// identifier, plus the installation metadata entry that is no app.
QVariantMap deviceLookupResult(int n);

// The same result as a value-layer dictionary (+1), as the framework hands it.
OwnedValue deviceLookupResultValue(int n);

// Empty when the mapped apps are what deviceLookupResult(n) holds: n apps,
// each with capabilities, a purchase record and sizes; else what is wrong.
QString checkDeviceApps(const QList<InstalledApp> &apps, int n);

// ---- Rows -----------------------------------------------------------------

struct RowInputs {
    QList<InstalledApp> apps;
    QHash<QString, StoreStatus> statuses;
    QHash<QString, HistoryEntry> history;
    QHash<QString, AppSizes> sizes;
    QDateTime now;
    StalenessThresholds thresholds;
};

// Apps from the device-record mapping; 60 % available (half of them with a
// newer store version), 20 % not found, 20 % without a status; history for
// 80 %, measured sizes for 90 %.
RowInputs rowInputs(int n);

// Empty when the rows match rowInputs(n); else what is wrong.
QString checkRows(const QList<AppRow> &rows, const RowInputs &inputs);

// ---- Simulator ------------------------------------------------------------

// n app folders "<i>.app/Info.plist" (XML and binary by turns) and the app
// list JSON as the plutil conversion prints it, pointing at them.
struct SimulatorFixture {
    std::unique_ptr<QTemporaryDir> folder;
    QByteArray appListJson;
    // Info.plist path to its bytes, for a reader that touches no file.
    QHash<QString, QByteArray> infoPlists;
    // Every folder the program measures: each app's bundle and data folder.
    QStringList measuredFolders;
};

// Some apps carry a hidden tag unless `withHiddenApps` is false (the program
// leaves hidden apps out of what it lists).
SimulatorFixture simulatorFixture(int n, bool withHiddenApps = true);

// Empty when the apps are the fixture's n apps with their capabilities read
// from the Info.plist files; else what is wrong.
QString checkSimulatorApps(const QList<InstalledApp> &apps, int n);

// ---- Lookup cache ---------------------------------------------------------

struct GeneratedLookup {
    QString storefront;
    QString bundleID;
    CachedLookup lookup;
};

// 70 % listings with every field, 30 % answers without one; keys spread over
// "us", "gb" and "de".
QList<GeneratedLookup> lookupCacheEntries(int n);

// Empty when the cache holds exactly the generated entries; else what is wrong.
QString checkLookupCache(const LookupCache &cache, const QList<GeneratedLookup> &expected);

} // namespace brindlecap::bench
