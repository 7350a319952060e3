/*
 * Turns the usage events into the name and property map that go to the analytics service. A
 * factory method fills one alternative of the payload variant; name() and properties() later visit
 * that alternative to produce the wire form. allowedProperties() repeats the same names and keys
 * as a table, which the privacy filter uses to decide what may pass. The three must agree, and
 * nothing in the code compares them: an event name absent from the table drops the whole event,
 * and a key absent from its set drops that property.
 */
#include "telemetry_event.h"

#include "overloaded.h"

namespace brindlecap {

TelemetryEvent TelemetryEvent::appLaunched(bool firstLaunch, bool appStoreCheckOn, bool updateChecksOn)
{
    return {AppLaunched{firstLaunch, appStoreCheckOn, updateChecksOn}};
}

// The summary is taken by value and moved on, so a caller that passes a temporary pays for no copy
// of its texts.
TelemetryEvent TelemetryEvent::deviceConnected(DeviceSummary summary)
{
    return {DeviceConnected{std::move(summary)}};
}

TelemetryEvent TelemetryEvent::tabViewed(QString tab)
{
    return {TabViewed{std::move(tab)}};
}

// The three counts are stored as given; nothing here checks that succeeded and failed add up to
// requested.
TelemetryEvent TelemetryEvent::appsDeleted(qint64 requested, qint64 succeeded, qint64 failed)
{
    return {AppsDeleted{requested, succeeded, failed}};
}

TelemetryEvent TelemetryEvent::settingChanged(QString setting, QString value)
{
    return {SettingChanged{std::move(setting), std::move(value)}};
}

// The visitor has one lambda for each alternative, so a new event type without a lambda here and
// in properties() does not compile. The table in allowedProperties() has no such guard and has to
// be extended by hand.
QString TelemetryEvent::name() const
{
    return std::visit(Overloaded{
                          [](const AppLaunched &) { return QStringLiteral("app_launched"); },
                          [](const DeviceConnected &) { return QStringLiteral("device_connected"); },
                          [](const TabViewed &) { return QStringLiteral("tab_viewed"); },
                          [](const AppsDeleted &) { return QStringLiteral("apps_deleted"); },
                          [](const SettingChanged &) { return QStringLiteral("setting_changed"); },
                      },
                      payload);
}

TelemetryProperties TelemetryEvent::properties() const
{
    // Every value is wrapped explicitly: QVariant(int) would make an int that
    // the wire format may treat differently from a qint64 count.
    return std::visit(
        Overloaded{
            [](const AppLaunched &e) {
                // The flags stay bool inside the QVariant, as TelemetryProperties demands.
                return TelemetryProperties{
                    {QStringLiteral("first_launch"), QVariant(e.firstLaunch)},
                    {QStringLiteral("app_store_check_on"), QVariant(e.appStoreCheckOn)},
                    {QStringLiteral("update_checks_on"), QVariant(e.updateChecksOn)},
                };
            },
            [](const DeviceConnected &e) {
                // A reference is enough: the event outlives the visit, and the map below takes its
                // own copies of the texts.
                const DeviceSummary &s = e.summary;
                return TelemetryProperties{
                    {QStringLiteral("kind"), deviceKindText(s.kind)},
                    {QStringLiteral("model"), s.model},
                    {QStringLiteral("os_version"), s.osVersion},
                    {QStringLiteral("apps"), QVariant::fromValue<qint64>(s.apps)},
                    {QStringLiteral("abandoned"), QVariant::fromValue<qint64>(s.abandoned)},
                    {QStringLiteral("stale"), QVariant::fromValue<qint64>(s.stale)},
                    {QStringLiteral("gone"), QVariant::fromValue<qint64>(s.gone)},
                    {QStringLiteral("update_available"), QVariant::fromValue<qint64>(s.updateAvailable)},
                    {QStringLiteral("offloaded"), QVariant::fromValue<qint64>(s.offloaded)},
                };
            },
            [](const TabViewed &e) {
                return TelemetryProperties{{QStringLiteral("tab"), e.tab}};
            },
            [](const AppsDeleted &e) {
                // For appsDeleted(5, 4, 1) the map holds requested 5, succeeded 4 and failed 1,
                // each as a qint64.
                return TelemetryProperties{
                    {QStringLiteral("requested"), QVariant::fromValue<qint64>(e.requested)},
                    {QStringLiteral("succeeded"), QVariant::fromValue<qint64>(e.succeeded)},
                    {QStringLiteral("failed"), QVariant::fromValue<qint64>(e.failed)},
                };
            },
            [](const SettingChanged &e) {
                return TelemetryProperties{
                    {QStringLiteral("setting"), e.setting},
                    {QStringLiteral("value"), e.value},
                };
            },
        },
        payload);
}

// Keys that begin with "$" and the super property "channel" are not listed, because the filter
// admits them before it looks at an event's own set. Renaming a key in properties() means renaming
// it here too, or the filter silently removes it.
const QHash<QString, QSet<QString>> &TelemetryEvent::allowedProperties()
{
    static const QHash<QString, QSet<QString>> table{
        {QStringLiteral("app_launched"),
         {QStringLiteral("first_launch"), QStringLiteral("app_store_check_on"), QStringLiteral("update_checks_on")}},
        {QStringLiteral("device_connected"),
         {QStringLiteral("kind"), QStringLiteral("model"), QStringLiteral("os_version"), QStringLiteral("apps"),
          QStringLiteral("abandoned"), QStringLiteral("stale"), QStringLiteral("gone"),
          QStringLiteral("update_available"), QStringLiteral("offloaded")}},
        {QStringLiteral("tab_viewed"), {QStringLiteral("tab")}},
        {QStringLiteral("apps_deleted"),
         {QStringLiteral("requested"), QStringLiteral("succeeded"), QStringLiteral("failed")}},
        {QStringLiteral("setting_changed"), {QStringLiteral("setting"), QStringLiteral("value")}},
    };
    return table;
}

} // namespace brindlecap
