// AppState: what a settings assignment or a new device storefront sets off,
// and how the lookup client is built.

#include "app_state.h"

#include "app_store_lookup.h"
#include "telemetry_sink.h"

namespace brindlecap {

namespace {

// The settings whose change can alter the store statuses themselves.
bool lookupInputsDiffer(const AppSettings &a, const AppSettings &b)
{
    return a.storefront != b.storefront || a.followDeviceStorefront != b.followDeviceStorefront
           || a.fallbackStorefronts != b.fallbackStorefronts || a.checkAppStore != b.checkAppStore;
}

} // namespace

QString AppState::effectiveStorefront() const
{
    if (m_settings.followDeviceStorefront && m_deviceStorefront)
        return *m_deviceStorefront;
    return m_settings.storefront;
}

std::shared_ptr<AppStoreLookup> AppState::makeLookup() const
{
    // Each client keeps its own window of request times, so a new one starts
    // a fresh rate window; work already running on the old one goes on there.
    AppStoreLookup::Config config{effectiveStorefront(), m_settings.fallbackStorefronts, 100, 30};
    return std::make_shared<AppStoreLookup>(m_httpClient, m_cache, std::move(config), AppStoreLookup::defaultNow,
                                            AppStoreLookup::defaultSleeper);
}

void AppState::appSettingsDidChange(const AppSettings &old)
{
    m_settings.save(*m_settingsStore);
    setLookup(makeLookup());
    reportSettingChanges(old);
    if (!m_selectedDeviceID)
        return;
    if (lookupInputsDiffer(old, m_settings)) {
        refresh(RefreshMode::incremental);
        return;
    }
    if (!(old.thresholds == m_settings.thresholds))
        recomputeStatuses();
}

void AppState::reportSettingChanges(const AppSettings &old)
{
    TelemetrySink *sink = telemetrySink();
    if (!sink)
        return;
    // First, so that turning sharing on in the same assignment lets the
    // events below through, and turning it off stops them.
    if (old.shareUsageData != m_settings.shareUsageData)
        sink->setEnabled(m_settings.shareUsageData);
    if (!sink->enabled())
        return;
    if (old.checkAppStore != m_settings.checkAppStore)
        sink->capture(TelemetryEvent::settingChanged(QStringLiteral("app_store_check"),
                                                     m_settings.checkAppStore ? QStringLiteral("true")
                                                                              : QStringLiteral("false")));
    if (old.storefront != m_settings.storefront)
        sink->capture(TelemetryEvent::settingChanged(QStringLiteral("storefront"), m_settings.storefront));
}

void AppState::recomputeStatuses()
{
    // The same rule as the row builder, without a device read, a request or
    // a new sort, so the table changes at once.
    const QDateTime current = now();
    QList<AppRow> updated = m_rows;
    for (AppRow &row : updated)
        row.status = AppRow::classify(row.app, row.store, current, m_settings.thresholds);
    setRows(std::move(updated));
}

void AppState::deviceStorefrontDidChange(const std::optional<QString> &old)
{
    if (old == m_deviceStorefront)
        return;
    setLookup(makeLookup());
}

} // namespace brindlecap
