// AppState: the values the views read, the status tab and the launch event.

#include "app_state.h"

#include "date_formatters.h"
#include "device_session.h"
#include "telemetry_sink.h"

#include <QSettings>

namespace brindlecap {

namespace {

const QString launchedKey = QStringLiteral("Brindlecap.telemetry.launched");

} // namespace

QList<AppRow> AppState::selectedRows() const
{
    QList<AppRow> selected;
    for (const AppRow &row : m_rows) {
        if (m_selection.contains(row.app.bundleID))
            selected.append(row);
    }
    return selected;
}

bool AppState::canDeleteSelection() const
{
    const QList<AppRow> selected = selectedRows();
    return std::all_of(selected.cbegin(), selected.cend(), [](const AppRow &row) { return row.app.isRemovable; });
}

RowFilter AppState::visibleRowFilter() const
{
    // Read on every keystroke: the texts of the rows are folded once, the
    // search text each time.
    const QLocale locale;
    m_searchKeys.useLocale(locale);
    return RowFilter{m_tab, m_searchText.isEmpty() ? QString() : caselessSearchKey(m_searchText, locale),
                     &m_searchKeys};
}

bool RowFilter::accepts(const AppRow &row) const
{
    if (!tab.includes(row))
        return false;
    if (searchKey.isEmpty())
        return true;
    // A name typed with a combining accent and one stored precomposed (or
    // the reverse) are the same text to the user, as are "Istanbul" and
    // "ISTANBUL"; the keys make them equal.
    const auto keyOf = [this](const QString &text) {
        return keys ? keys->keyOf(text) : caselessSearchKey(text, QLocale());
    };
    return keyOf(row.app.displayName).contains(searchKey) || keyOf(row.app.bundleID).contains(searchKey);
}

QList<AppRow> AppState::visibleRows() const
{
    const RowFilter filter = visibleRowFilter();
    QList<AppRow> visible;
    for (const AppRow &row : m_rows) {
        if (filter.accepts(row))
            visible.append(row);
    }
    return visible;
}

bool AppState::hasVisibleRows() const
{
    const RowFilter filter = visibleRowFilter();
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [&filter](const AppRow &row) { return filter.accepts(row); });
}

qint64 AppState::rowCount(const AppTab &tab) const
{
    return std::count_if(m_rows.cbegin(), m_rows.cend(), [&tab](const AppRow &row) { return tab.includes(row); });
}

std::optional<QString> AppState::statusLine() const
{
    if (!m_lastRefresh)
        return std::nullopt;
    QStringList parts{QStringLiteral("Updated ") + shortTimeFormatter().string(*m_lastRefresh)};
    // Sizes measured in the same run as the rows are not worth a mention.
    if (m_sizesMeasuredAt && m_sizesMeasuredAt->msecsTo(*m_lastRefresh) > 60000)
        parts.append(QStringLiteral("sizes from ") + relativeDateFormatter().string(*m_sizesMeasuredAt, now()));
    QString storefront = QStringLiteral("storefront ") + effectiveStorefront().toUpper();
    if (m_settings.followDeviceStorefront && m_deviceStorefront) {
        QString source = QStringLiteral("device");
        for (const DeviceDescriptor &device : devices()) {
            if (device.id == m_selectedDeviceID) {
                source = deviceNoun(device);
                break;
            }
        }
        storefront += QStringLiteral(" (from ") + source + u')';
    }
    parts.append(storefront);
    return parts.join(QStringLiteral(" \u00B7 "));
}

void AppState::tabDidChange(const AppTab &old)
{
    if (m_tab == old)
        return;
    setSelection({});
    if (TelemetrySink *sink = telemetrySink(); sink && sink->enabled())
        sink->capture(TelemetryEvent::tabViewed(m_tab.telemetryName()));
}

void AppState::recordLaunch(bool updateChecksEnabled, QSettings &defaults)
{
    if (m_launchRecorded)
        return;
    m_launchRecorded = true;
    // The INI backend hands a stored bool back as the text "true", so the
    // loose conversion is the right one here.
    const bool launchedBefore = defaults.value(launchedKey, false).toBool();
    defaults.setValue(launchedKey, true);
    defaults.sync();
    if (TelemetrySink *sink = telemetrySink(); sink && sink->enabled())
        sink->capture(TelemetryEvent::appLaunched(!launchedBefore, m_settings.checkAppStore, updateChecksEnabled));
}

} // namespace brindlecap
