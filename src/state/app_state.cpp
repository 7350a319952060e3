/*
 * Holds the state the window shows and tells the views when it changes. Most setters go through
 * assign, which stores the value, signals only on a difference and returns the old value; the
 * settings, device, tab and storefront setters pass that on to a change handler. Row updates first
 * work out which positions differ, so that views can keep their place. Refresh and delete runs are
 * handed to two controllers, and the delete run writes its progress and results back through the
 * private setters. A device's provider is looked for among the injected ones before the registry
 * is asked.
 */
#include "app_state.h"

#include "app_store_lookup.h"
#include "delete_controller.h"
#include "lookup_cache.h"
#include "refresh_controller.h"
#include "state_file_writer.h"
#include "telemetry.h"
#include "url_session_http_client.h"
#include "usb_device_provider.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

#include <algorithm>

namespace brindlecap {

AppState::AppState(Options options, QObject *parent)
    : QObject(parent)
    , m_registry(options.registry ? options.registry.release() : new DeviceRegistry())
    , m_httpClient(options.httpClient ? std::move(options.httpClient) : std::make_shared<URLSessionHTTPClient>())
    , m_historyDirectory(std::move(options.historyDirectory))
    , m_testProvider(std::move(options.testProvider))
    , m_paths(std::move(options.paths))
    , m_settingsStore(options.settingsStore ? std::move(options.settingsStore) : std::make_shared<QSettings>())
    , m_now(options.now ? std::move(options.now) : [] { return QDateTime::currentDateTimeUtc(); })
{
    // The raw pointer gets its owner here: as a child, the registry is deleted by the QObject base
    // destructor, after the controllers and other members are gone.
    m_registry->setParent(this);
    // Passed on even while a test provider makes devices() ignore the registry's list.
    connect(m_registry, &DeviceRegistry::devicesChanged, this, &AppState::devicesChanged);

    // A folder that cannot be made leaves the cache in memory for this run.
    ensureFolder(m_paths.cacheFolder);
    m_cache = std::make_shared<LookupCache>(m_paths.cacheFolder + QStringLiteral("/lookup.json"), 86400);
    // In order with the state's own files, which a run waits for at its end
    // and the program before it quits.
    m_cache->setFileWriter(writeStateFile);
    protectSettingsFile(*m_settingsStore);
    // Assigned directly, not through setAppSettings: that would run the change handler before the
    // lookup and the controllers exist.
    m_settings = AppSettings::load(*m_settingsStore);
    m_lookup = makeLookup();
    m_refresh = std::make_unique<RefreshController>(*this);
    m_delete = std::make_unique<DeleteController>(*this);
}

// Defined here because the unique_ptr members need the complete controller types, which the header
// only declares.
AppState::~AppState() = default;

// Neither overload is a coroutine: each returns the controller's task, whose parameters own the
// identifiers. Here the device is the one selected at the call, so a later change of selection
// does not redirect the deletes.
QCoro::Task<QList<DeleteOutcome>> AppState::deleteApps(QStringList bundleIDs)
{
    return m_delete->run(std::move(bundleIDs), m_selectedDeviceID);
}

QCoro::Task<QList<DeleteOutcome>> AppState::deleteApps(QStringList bundleIDs, std::optional<QString> deviceID)
{
    return m_delete->run(std::move(bundleIDs), std::move(deviceID));
}

void AppState::setAppSettings(AppSettings value)
{
    const AppSettings old = assign(m_settings, std::move(value), &AppState::appSettingsChanged);
    // Runs after the signal, so a directly connected slot sees the new settings before the handler
    // has acted on them.
    appSettingsDidChange(old);
}

void AppState::setSelectedDeviceID(std::optional<QString> value)
{
    const std::optional<QString> old = assign(m_selectedDeviceID, std::move(value), &AppState::selectedDeviceIDChanged);
    selectedDeviceDidChange(old);
}

void AppState::setSizesMeasuredAt(std::optional<QDateTime> value)
{
    assign(m_sizesMeasuredAt, std::move(value), &AppState::sizesMeasuredAtChanged);
}

void AppState::setRows(QList<AppRow> value)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const auto sameID = [](const AppRow &left, const AppRow &right) { return left.id() == right.id(); };
    // Lists of different length compare unequal here, as do the same apps in another order. Past
    // this block both lists have the same size, so indexing `value` by a position in m_rows stays
    // in range.
    if (!std::equal(m_rows.cbegin(), m_rows.cend(), value.cbegin(), value.cend(), sameID)) {
        assign(m_rows, std::move(value), &AppState::rowsChanged);
        return;
    }
    // A refresh sets the rows of the same apps several times; views that
    // start over each time would lose their place and redo every row.
    QList<qsizetype> changed;
    // Equal data pointers mean both lists share one buffer, so no row can differ and the
    // comparison is skipped.
    if (m_rows.constData() != value.constData()) {
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (!(m_rows.at(row) == value.at(row)))
                changed.append(row);
        }
    }
    // Stored before the signals, so slots that read rows() get the new list. If only the second of
    // three rows differs, rowsUpdated carries {1}.
    m_rows = std::move(value);
    if (changed.isEmpty())
        return;
    emit rowsUpdated(changed, RowUpdate::values);
    emit rowsChanged();
}

void AppState::updateRowSizes(const QHash<QString, AppSizes> &sizes)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (sizes.isEmpty())
        return;
    QList<qsizetype> changed;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const auto measured = sizes.constFind(m_rows.at(row).id());
        if (measured == sizes.cend() || m_rows.at(row).app.sizes == *measured)
            continue;
        // The non-const access detaches a shared list, so a copy taken earlier, such as the delete
        // run's starting rows, keeps its old sizes.
        m_rows[row].app.sizes = *measured;
        changed.append(row);
    }
    if (changed.isEmpty())
        return;
    emit rowsUpdated(changed, RowUpdate::sizes);
    emit rowsChanged();
}

void AppState::setIsLoading(bool value)
{
    assign(m_isLoading, value, &AppState::isLoadingChanged);
}

void AppState::setProgressMessage(std::optional<QString> value)
{
    assign(m_progressMessage, std::move(value), &AppState::progressMessageChanged);
}

void AppState::setBanner(std::optional<Banner> value)
{
    assign(m_banner, std::move(value), &AppState::bannerChanged);
}

void AppState::setSearchText(QString value)
{
    assign(m_searchText, std::move(value), &AppState::searchTextChanged);
}

void AppState::setTab(AppTab value)
{
    const AppTab old = assign(m_tab, std::move(value), &AppState::tabChanged);
    tabDidChange(old);
}

void AppState::setSelection(QSet<QString> value)
{
    assign(m_selection, std::move(value), &AppState::selectionChanged);
}

void AppState::setLastRefresh(std::optional<QDateTime> value)
{
    assign(m_lastRefresh, std::move(value), &AppState::lastRefreshChanged);
}

void AppState::setDeleteProgress(std::optional<DeleteProgress> value)
{
    assign(m_deleteProgress, std::move(value), &AppState::deleteProgressChanged);
}

void AppState::updateDeleteProgress(const std::function<void(DeleteProgress &)> &edit)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_deleteProgress)
        return;
    edit(*m_deleteProgress);
    // Sent without comparing. A delete of 3 apps signals here six times: for each app once with
    // its name and once when `done` goes up.
    emit deleteProgressChanged();
}

// devices() lists these only beside a test provider, while provider() finds them without one.
void AppState::setExtraTestProviders(QList<std::shared_ptr<DeviceProvider>> value)
{
    m_extraTestProviders = std::move(value);
    emit devicesChanged();
}

void AppState::setTrustPrompt(std::optional<QString> value)
{
    assign(m_trustPrompt, std::move(value), &AppState::trustPromptChanged);
}

void AppState::setDeviceStorefront(std::optional<QString> value)
{
    const std::optional<QString> old = assign(m_deviceStorefront, std::move(value), &AppState::deviceStorefrontChanged);
    deviceStorefrontDidChange(old);
}

TelemetrySink *AppState::telemetrySink() const
{
    if (m_telemetryOverride)
        return m_telemetryOverride.get();
    return Telemetry::shared();
}

QList<DeviceDescriptor> AppState::devices() const
{
    if (!m_testProvider)
        return m_registry->devices();
    QList<DeviceDescriptor> list{m_testProvider->descriptor()};
    for (const auto &extra : m_extraTestProviders)
        list.append(extra->descriptor());
    return list;
}

std::shared_ptr<DeviceProvider> AppState::provider(const QString &id)
{
    // The first match wins, so an injected provider hides a registry device with the same
    // identifier.
    if (m_testProvider && m_testProvider->descriptor().id == id)
        return m_testProvider;
    for (const auto &extra : m_extraTestProviders) {
        if (extra->descriptor().id == id)
            return extra;
    }
    // A null result passes through: the cast yields null, no handler is set, and the delete run
    // treats it as a device that is gone.
    std::shared_ptr<DeviceProvider> found = m_registry->provider(id);
    // The registry makes a new provider on every call, so setting the handler
    // on it changes no other holder's provider.
    if (const auto usb = std::dynamic_pointer_cast<USBDeviceProvider>(found))
        usb->setStatusHandler(trustHandler());
    return found;
}

DeviceStatusHandler AppState::trustHandler()
{
    // The pointer is made here, copied on the device thread and read only
    // back on the main thread. The post goes to the application object: a
    // state being destroyed on the main thread must not be the context of a
    // post from another thread.
    return [weak = QPointer<AppState>(this)](std::optional<QString> text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, text] {
                // Tested and used in one step on the main thread, where the state lives, so it
                // cannot vanish in between. An empty text clears the prompt.
                if (weak)
                    weak->setTrustPrompt(text);
            },
            Qt::QueuedConnection);
    };
}

void AppState::refresh(RefreshMode mode)
{
    m_refresh->refresh(mode);
}

} // namespace brindlecap
