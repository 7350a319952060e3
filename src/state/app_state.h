#pragma once

#include "app_paths.h"
#include "app_row.h"
#include "app_settings.h"
#include "app_tab.h"
#include "caseless_search.h"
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
class DeleteController;
class HTTPClient;
class LocalHistoryStore;
class LookupCache;
class RefreshController;
class TelemetrySink;

namespace test {
class AppStateTestAccess;
}

// Which rows the table shows: those the tab includes and, with a search
// text, whose name or else bundle ID contains it without regard to case,
// under the current locale's case rules, both sides composed (NFC).
struct RowFilter {
    AppTab tab;
    // caselessSearchKey of the search text; empty without a search.
    QString searchKey;
    // The keys of the rows' texts, kept by the state from one keystroke to
    // the next; null makes them afresh.
    CaselessSearchKeys *keys = nullptr;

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
    std::shared_ptr<QSettings> userDefaults;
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
// The public face is what the views read and what the user asks. Every value
// the views read has a signal without arguments, sent only when the value
// differs. The change handlers of appSettings, selectedDeviceID, tab and
// deviceStorefront run on every assignment, also an equal one, with the
// previous value. The refresh runs and the delete run live in controllers of
// their own.
class AppState : public QObject
{
    Q_OBJECT

public:
    using Options = AppStateOptions;

    explicit AppState(Options options = {}, QObject *parent = nullptr);
    ~AppState() override;

    // ---- Services, constant after construction ----------------------------
    DeviceRegistry *registry() const { return m_registry; }
    std::shared_ptr<LookupCache> cache() const { return m_cache; }
    // The store of the settings record, where the window also keeps its
    // column layout and its place.
    QSettings &userDefaults() const { return *m_userDefaults; }
    QDateTime now() const { return m_now(); }
    // The override, else the shared telemetry, else null: nothing is reported.
    TelemetrySink *telemetrySink() const;

    // ---- What the views read; each has its signal below -------------------
    AppSettings appSettings() const { return m_settings; }
    std::optional<QString> selectedDeviceID() const { return m_selectedDeviceID; }
    std::optional<QDateTime> sizesMeasuredAt() const { return m_sizesMeasuredAt; }
    const QList<AppRow> &rows() const { return m_rows; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> progressMessage() const { return m_progressMessage; }
    std::optional<QString> banner() const { return m_banner; }
    QString searchText() const { return m_searchText; }
    AppTab tab() const { return m_tab; }
    QSet<QString> selection() const { return m_selection; }
    std::optional<QDateTime> lastRefresh() const { return m_lastRefresh; }
    std::optional<DeleteProgress> deleteProgress() const { return m_deleteProgress; }
    std::optional<QString> trustPrompt() const { return m_trustPrompt; }
    std::optional<QString> deviceStorefront() const { return m_deviceStorefront; }
    QList<DeviceDescriptor> devices() const;

    // ---- Derived values, computed on every call ---------------------------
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

    // ---- What the user asks -----------------------------------------------
    void setAppSettings(AppSettings value);
    void setSelectedDeviceID(std::optional<QString> value);
    void setSearchText(QString value);
    void setTab(AppTab value);
    void setSelection(QSet<QString> value);
    // Supersedes the running refresh and posts a new one; returns at once.
    void refresh(RefreshMode mode);
    // Uninstalls the apps in order from the selected device; one outcome per
    // identifier, or none when there is no device. Never throws.
    QCoro::Task<QList<DeleteOutcome>> deleteApps(QStringList bundleIDs);
    // The same from the device the user confirmed the delete on; none when
    // that device is no longer listed or no longer the selected one.
    QCoro::Task<QList<DeleteOutcome>> deleteApps(QStringList bundleIDs, std::optional<QString> deviceID);

    // ---- What the window reports ------------------------------------------
    // The device list changed: a vanished device is shown as disconnected,
    // a returning one refreshed, and a device is chosen when none is.
    void handleDeviceListChange(const QList<DeviceDescriptor> &newList);
    // Sends the launch event once per run and remembers in `defaults` that
    // the program has launched.
    void recordLaunch(bool updateChecksEnabled, QSettings &defaults);

signals:
    void appSettingsChanged();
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
    void trustPromptChanged();
    void deviceStorefrontChanged();
    // The registry's list changed, or the extra test providers were assigned.
    void devicesChanged();

private:
    friend class DeleteController;
    friend class RefreshController;
    friend class test::AppStateTestAccess;

    // The one setter rule: store, signal when the value differs, and hand
    // back the old value for the change handler.
    template <typename T>
    T assign(T &field, T value, void (AppState::*changed)())
    {
        Q_ASSERT(QThread::currentThread() == thread());
        T old = std::exchange(field, std::move(value));
        if (!(old == field))
            emit(this->*changed)();
        return old;
    }

    // Values the views read but only the runs write.
    void setSizesMeasuredAt(std::optional<QDateTime> value);
    // Rows of the same apps in the same order are compared one by one, and
    // rowsUpdated names those that changed before rowsChanged is signalled.
    void setRows(QList<AppRow> value);
    // Gives the rows of these apps their measured sizes in place, each
    // replacing the row's sizes as a whole; sizes take no part in a row's
    // class. Rows that changed are named by rowsUpdated, then rowsChanged is
    // signalled. Entries that match no row are ignored.
    void updateRowSizes(const QHash<QString, AppSizes> &sizes);
    void setIsLoading(bool value);
    void setProgressMessage(std::optional<QString> value);
    void setBanner(std::optional<QString> value);
    void setLastRefresh(std::optional<QDateTime> value);
    void setDeleteProgress(std::optional<DeleteProgress> value);
    // Edits the progress in place and signals every time; nothing happens
    // while there is no progress.
    void updateDeleteProgress(const std::function<void(DeleteProgress &)> &edit);
    void setTrustPrompt(std::optional<QString> value);
    void setDeviceStorefront(std::optional<QString> value);

    // State the views never read.
    void setMeasuredSizes(QHash<QString, AppSizes> value) { m_measuredSizes = std::move(value); }
    void setLookup(std::shared_ptr<AppStoreLookup> value) { m_lookup = std::move(value); }
    void setExtraTestProviders(QList<std::shared_ptr<DeviceProvider>> value);

    // Devices and providers.
    // A USB provider from the registry gets trustHandler(); injected
    // providers are returned as they are.
    std::shared_ptr<DeviceProvider> provider(const QString &id);
    // Safe to call on any thread: it only posts the prompt to the main thread.
    DeviceStatusHandler trustHandler();

    // Selection, snapshots and device-list changes.
    void saveSnapshot(const QString &deviceID);
    // historyDirectory, else the cache folder, created when missing.
    QString measuredSizesFolder() const;
    std::optional<MeasuredSizesCache> loadMeasuredSizes(const QString &deviceID) const;
    void deviceDisconnected();
    void reconcileSelection();

    // Settings and the lookup client.
    std::shared_ptr<AppStoreLookup> makeLookup() const;
    void recomputeStatuses();

    // Change handlers, run by the setters.
    void appSettingsDidChange(const AppSettings &old);
    void reportSettingChanges(const AppSettings &old);
    void selectedDeviceDidChange(const std::optional<QString> &old);
    void tabDidChange(const AppTab &old);
    void deviceStorefrontDidChange(const std::optional<QString> &old);

    DeviceRegistry *m_registry = nullptr;
    std::shared_ptr<HTTPClient> m_httpClient;
    std::shared_ptr<LookupCache> m_cache;
    std::optional<QString> m_historyDirectory;
    std::shared_ptr<DeviceProvider> m_testProvider;
    AppPaths m_paths;
    std::shared_ptr<QSettings> m_userDefaults;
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
    QHash<QString, AppSizes> m_measuredSizes;
    QHash<QString, DeviceSnapshot> m_snapshots;
    std::shared_ptr<TelemetrySink> m_telemetryOverride;
    bool m_launchRecorded = false;
    std::unique_ptr<RefreshController> m_refresh;
    std::unique_ptr<DeleteController> m_delete;
    // What the search compares the rows' names and bundle IDs as; kept
    // across keystrokes, made again when the locale's case rules change.
    mutable CaselessSearchKeys m_searchKeys;
};

} // namespace brindlecap
