#pragma once

#include "app_paths.h"
#include "app_row.h"
#include "app_settings.h"
#include "app_tab.h"
#include "device_descriptor.h"
#include "device_provider.h"
#include "device_registry.h"
#include "device_status_handler.h"
#include "measured_sizes_cache.h"
#include "state_types.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace brindlecap {

class AppStoreLookup;
class HTTPClient;
class LocalHistoryStore;
class LookupCache;
class TelemetrySink;

// Which rows the table shows: those the tab includes and, with a search
// text, whose name or else bundle ID contains it, case-insensitively, both
// sides composed (NFC) first.
struct RowFilter {
    AppTab tab;
    QString composedSearch;

    bool accepts(const AppRow &row) const;
};

// What an in-place change of rows touched: whole rows, or only their sizes.
enum class RowUpdate { values, sizes };

// What AppState is built from; every member left empty takes the
// application's default.
struct AppStateOptions {
    // Replaces the registry's device list.
    std::shared_ptr<DeviceProvider> testProvider;
    // Null: URLSessionHTTPClient.
    std::shared_ptr<HTTPClient> httpClient;
    // Set: the folder of the history and measured-sizes files.
    std::optional<QString> historyDirectory;
    AppPaths paths = AppPaths::standard();
    // Null: QSettings() of the application.
    std::shared_ptr<QSettings> defaults;
    // Null: a new DeviceRegistry(); either way it is not started here.
    std::unique_ptr<DeviceRegistry> registry;
    // Null: QDateTime::currentDateTimeUtc.
    std::function<QDateTime()> now;
};

// The one model object of the window: the selected device and its rows, the
// texts shown about them, the table's search, tab and selection, the
// settings, the lookup client, the measured sizes and a snapshot of every
// device shown before. Confined to the main thread.
//
// Every observable property has a getter, a public setter and a signal
// without arguments. A setter always stores; it signals only when the value
// differs (lookup, snapshots, extraTestProviders and telemetryOverride
// signal every time, refreshTask by pointer identity); the change handlers
// of settings, selectedDeviceID, tab and deviceStorefront then run on every
// assignment, with the previous value.
class AppState : public QObject
{
    Q_OBJECT

public:
    using Options = AppStateOptions;

    explicit AppState(Options options = {}, QObject *parent = nullptr);
    ~AppState() override;

    // Constant after construction.
    DeviceRegistry *registry() const { return m_registry; }
    std::shared_ptr<HTTPClient> httpClient() const { return m_httpClient; }
    std::shared_ptr<LookupCache> cache() const { return m_cache; }
    std::optional<QString> historyDirectory() const { return m_historyDirectory; }
    std::shared_ptr<DeviceProvider> testProvider() const { return m_testProvider; }
    const AppPaths &paths() const { return m_paths; }
    QSettings &defaults() const { return *m_defaults; }
    QDateTime now() const { return m_now(); }

    // Observable properties.
    AppSettings settings() const { return m_settings; }
    void setSettings(AppSettings value);
    std::optional<QString> selectedDeviceID() const { return m_selectedDeviceID; }
    void setSelectedDeviceID(std::optional<QString> value);
    std::optional<QDateTime> sizesMeasuredAt() const { return m_sizesMeasuredAt; }
    void setSizesMeasuredAt(std::optional<QDateTime> value);
    const QList<AppRow> &rows() const { return m_rows; }
    // Rows of the same apps in the same order are compared one by one, and
    // rowsUpdated names those that changed before rowsChanged is signalled.
    void setRows(QList<AppRow> value);
    // Gives the rows of these apps their measured sizes in place, each
    // replacing the row's sizes as a whole; sizes take no part in a row's
    // class. Rows that changed are named by rowsUpdated, then rowsChanged is
    // signalled. Entries that match no row are ignored.
    void updateRowSizes(const QHash<QString, AppSizes> &sizes);
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool value);
    std::optional<QString> progressMessage() const { return m_progressMessage; }
    void setProgressMessage(std::optional<QString> value);
    std::optional<QString> banner() const { return m_banner; }
    void setBanner(std::optional<QString> value);
    QString searchText() const { return m_searchText; }
    void setSearchText(QString value);
    AppTab tab() const { return m_tab; }
    void setTab(AppTab value);
    QSet<QString> selection() const { return m_selection; }
    void setSelection(QSet<QString> value);
    std::optional<QDateTime> lastRefresh() const { return m_lastRefresh; }
    void setLastRefresh(std::optional<QDateTime> value);
    std::optional<DeleteProgress> deleteProgress() const { return m_deleteProgress; }
    void setDeleteProgress(std::optional<DeleteProgress> value);
    // Edits the progress in place and signals every time; nothing happens
    // while there is no progress.
    void updateDeleteProgress(const std::function<void(DeleteProgress &)> &edit);
    QList<std::shared_ptr<DeviceProvider>> extraTestProviders() const { return m_extraTestProviders; }
    void setExtraTestProviders(QList<std::shared_ptr<DeviceProvider>> value);
    std::optional<QString> trustPrompt() const { return m_trustPrompt; }
    void setTrustPrompt(std::optional<QString> value);
    std::optional<QString> deviceStorefront() const { return m_deviceStorefront; }
    void setDeviceStorefront(std::optional<QString> value);
    std::shared_ptr<AppStoreLookup> lookup() const { return m_lookup; }
    void setLookup(std::shared_ptr<AppStoreLookup> value);
    std::shared_ptr<RefreshTicket> refreshTask() const { return m_refreshTask; }
    void setRefreshTask(std::shared_ptr<RefreshTicket> value);
    QHash<QString, AppSizes> measuredSizes() const { return m_measuredSizes; }
    void setMeasuredSizes(QHash<QString, AppSizes> value);
    QHash<QString, DeviceSnapshot> snapshots() const { return m_snapshots; }
    void setSnapshots(QHash<QString, DeviceSnapshot> value);
    qint64 refreshGeneration() const { return m_refreshGeneration; }
    void setRefreshGeneration(qint64 value);
    qint64 inFlightRefreshes() const { return m_inFlightRefreshes; }
    void setInFlightRefreshes(qint64 value);
    std::shared_ptr<TelemetrySink> telemetryOverride() const { return m_telemetryOverride; }
    void setTelemetryOverride(std::shared_ptr<TelemetrySink> value);
    QSet<QString> reportedDevices() const { return m_reportedDevices; }
    void setReportedDevices(QSet<QString> value);
    bool launchRecorded() const { return m_launchRecorded; }
    void setLaunchRecorded(bool value);

    // The override, else the shared telemetry, else null: nothing is reported.
    TelemetrySink *telemetrySink() const;

    // Devices and providers.
    QList<DeviceDescriptor> devices() const;
    // A USB provider from the registry gets trustHandler(); injected
    // providers are returned as they are.
    std::shared_ptr<DeviceProvider> provider(const QString &id);
    // Safe to call on any thread: it only posts the prompt to the main thread.
    DeviceStatusHandler trustHandler();

    // Refreshes.
    // Supersedes the running refresh and posts a new one; returns at once.
    void refresh(RefreshMode mode);
    QCoro::Task<void> runRefresh(qint64 generation, RefreshMode mode, CancellationToken token);
    // One run has ended; the last one to end clears the loading state.
    void endRefresh();
    // Whether a run of this generation may still change the state.
    bool isCurrent(qint64 generation) const { return generation == m_refreshGeneration; }
    // A new store over the device's history file, read by its first record.
    std::shared_ptr<LocalHistoryStore> historyStore(const QString &deviceID) const;
    void reportReadFailure(const std::exception_ptr &error);

    // Uninstalls the apps in order from the selected device; one outcome per
    // identifier, or none when there is no device. Never throws.
    QCoro::Task<QList<DeleteOutcome>> deleteApps(QStringList bundleIDs);
    // The same from the device the user confirmed the delete on; none when
    // that device is no longer listed or no longer the selected one.
    QCoro::Task<QList<DeleteOutcome>> deleteApps(QStringList bundleIDs, std::optional<QString> deviceID);

    // Selection, snapshots and device-list changes.
    void saveSnapshot(const QString &deviceID);
    // historyDirectory, else the cache folder, created when missing.
    QString measuredSizesFolder() const;
    std::optional<MeasuredSizesCache> loadMeasuredSizes(const QString &deviceID) const;
    void deviceDisconnected();
    void reconcileSelection();
    // What the window does when the device list changes.
    void handleDeviceListChange(const QList<DeviceDescriptor> &newList);

    // Derived values, computed on every call.
    QList<AppRow> selectedRows() const;
    bool canDeleteSelection() const;
    QList<AppRow> visibleRows() const;
    // The test visibleRows applies, for views that keep positions into rows
    // instead of a copy of them.
    RowFilter visibleRowFilter() const;
    // Whether visibleRows would hold anything; stops at the first match.
    bool hasVisibleRows() const;
    qint64 rowCount(const AppTab &tab) const;
    std::optional<QString> statusLine() const;
    QString effectiveStorefront() const;

    void select(const AppTab &tab) { setTab(tab); }
    // Sends the launch event once per run and remembers in `defaults` that
    // the program has launched.
    void recordLaunch(bool updateChecksEnabled, QSettings &defaults);

    // Settings and the lookup client.
    std::shared_ptr<AppStoreLookup> makeLookup() const;

    // Change handlers, run by the setters.
    void settingsDidChange(const AppSettings &old);
    void reportSettingChanges(const AppSettings &old);
    void selectedDeviceDidChange(const std::optional<QString> &old);
    void tabDidChange(const AppTab &old);
    void deviceStorefrontDidChange(const std::optional<QString> &old);

signals:
    void settingsChanged();
    void selectedDeviceIDChanged();
    void sizesMeasuredAtChanged();
    void rowsChanged();
    // Only these positions of rows changed, the apps and their order staying;
    // rowsChanged follows at once. Lets a view keep its place and touch only
    // those rows.
    void rowsUpdated(const QList<qsizetype> &positions, RowUpdate update);
    void isLoadingChanged();
    void progressMessageChanged();
    void bannerChanged();
    void searchTextChanged();
    void tabChanged();
    void selectionChanged();
    void lastRefreshChanged();
    void deleteProgressChanged();
    void extraTestProvidersChanged();
    void trustPromptChanged();
    void deviceStorefrontChanged();
    void lookupChanged();
    void refreshTaskChanged();
    void measuredSizesChanged();
    void snapshotsChanged();
    void refreshGenerationChanged();
    void inFlightRefreshesChanged();
    void telemetryOverrideChanged();
    void reportedDevicesChanged();
    void launchRecordedChanged();
    // The registry's list changed, or extraTestProviders was assigned.
    void devicesChanged();

private:
    enum class Notify { whenChanged, always };

    // The body of runRefresh, which alone ends the run with endRefresh():
    // called on its own it would leave isLoading on.
    QCoro::Task<void> performRefresh(qint64 generation, RefreshMode mode, CancellationToken token);

    // The one setter rule: store, signal, and hand back the old value for
    // the change handler.
    template <typename T>
    T assign(T &field, T value, void (AppState::*changed)(), Notify notify = Notify::whenChanged)
    {
        Q_ASSERT(QThread::currentThread() == thread());
        T old = std::exchange(field, std::move(value));
        if (notify == Notify::always || !(old == field))
            emit(this->*changed)();
        return old;
    }

    void recomputeStatuses();
    // Writes measuredSizes with sizesMeasuredAt; nothing without a date. A
    // failure leaves only the values in memory.
    void saveMeasuredSizes(const QString &deviceID);

    DeviceRegistry *m_registry = nullptr;
    std::shared_ptr<HTTPClient> m_httpClient;
    std::shared_ptr<LookupCache> m_cache;
    std::optional<QString> m_historyDirectory;
    std::shared_ptr<DeviceProvider> m_testProvider;
    AppPaths m_paths;
    std::shared_ptr<QSettings> m_defaults;
    std::function<QDateTime()> m_now;

    AppSettings m_settings;
    std::optional<QString> m_selectedDeviceID;
    std::optional<QDateTime> m_sizesMeasuredAt;
    QList<AppRow> m_rows;
    bool m_isLoading = false;
    std::optional<QString> m_progressMessage;
    std::optional<QString> m_banner;
    QString m_searchText;
    AppTab m_tab = AppTab::all();
    QSet<QString> m_selection;
    std::optional<QDateTime> m_lastRefresh;
    std::optional<DeleteProgress> m_deleteProgress;
    QList<std::shared_ptr<DeviceProvider>> m_extraTestProviders;
    std::optional<QString> m_trustPrompt;
    std::optional<QString> m_deviceStorefront;
    std::shared_ptr<AppStoreLookup> m_lookup;
    std::shared_ptr<RefreshTicket> m_refreshTask;
    QHash<QString, AppSizes> m_measuredSizes;
    QHash<QString, DeviceSnapshot> m_snapshots;
    qint64 m_refreshGeneration = 0;
    qint64 m_inFlightRefreshes = 0;
    std::shared_ptr<TelemetrySink> m_telemetryOverride;
    QSet<QString> m_reportedDevices;
    bool m_launchRecorded = false;
};

} // namespace brindlecap
