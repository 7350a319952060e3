/*
 * Checks each event twice from one table: first its name and properties against literal JSON, then
 * that sanitizeTelemetry() hands the same properties back with none dropped. The events are built
 * by the factory functions of TelemetryEvent while the table is made, so the tests only read them.
 * Expected text has its keys in alphabetical order, whatever the order of the arguments.
 */
#include "case_name.h"
#include "privacy_filter.h"
#include "recording_telemetry.h"
#include "telemetry_event.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::compactJson;

namespace {

struct EventCase {
    const char *name;
    TelemetryEvent event;
    QString eventName;
    QString json;
};

void PrintTo(const EventCase &c, std::ostream *os)
{
    *os << c.name;
}

// Both tests below run for every row, so a new event needs just one row to get the JSON check and
// the allow-list check.
class TelemetryEventTest : public testing::TestWithParam<EventCase> {};

TEST_P(TelemetryEventTest, NameAndTypedProperties)
{
    const auto &c = GetParam();
    EXPECT_EQ(c.event.name(), c.eventName);
    EXPECT_EQ(compactJson(c.event.properties()), c.json);
}

// A misspelt key would pass the table above and then be dropped silently by
// the filter, so every key the event makes must be on its allow-list.
TEST_P(TelemetryEventTest, PassesThePrivacyFilterUnchanged)
{
    const auto &c = GetParam();
    const TelemetryProperties properties = c.event.properties();
    const auto &allowed = TelemetryEvent::allowedProperties();
    // Without an entry for the name, an event with no properties would pass the loop below
    // unchecked.
    ASSERT_TRUE(allowed.contains(c.event.name()));
    for (const QString &key : properties.keys())
        EXPECT_TRUE(allowed.value(c.event.name()).contains(key)) << qPrintable(key);

    TelemetryProperties sent = properties;
    // No event in the table has a channel of its own; it is added after the loop to check that the
    // filter keeps it beside the event's keys.
    sent.insert(QStringLiteral("channel"), QStringLiteral("x"));
    const auto filtered = sanitizeTelemetry(c.event.name(), sent);
    ASSERT_TRUE(filtered.has_value());
    EXPECT_EQ(compactJson(*filtered), compactJson(sent));
}

// The six counts all differ, so two fields swapped on the way to JSON would show: 3 apps, 1
// abandoned, 2 stale, 0 gone, 4 with an update, 5 offloaded.
const DeviceSummary simulatorSummary{DeviceKind::simulator, "Simulator", "iOS 18.2", 3, 1, 2, 0, 4, 5};
// Counts of zero must still appear as keys in the JSON.
const DeviceSummary usbSummary{DeviceKind::usb, "iPad13,1", "17.5.1", 120, 0, 0, 0, 0, 0};

// 5000000000 is past 4294967295; cut to 32 bits it would come out as 705032704 and fail the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelemetryEventTest,
    testing::Values(
        EventCase{"app launched", TelemetryEvent::appLaunched(true, false, true), "app_launched",
                  R"({"app_store_check_on":false,"first_launch":true,"update_checks_on":true})"},
        EventCase{"simulator connected", TelemetryEvent::deviceConnected(simulatorSummary), "device_connected",
                  R"({"abandoned":1,"apps":3,"gone":0,"kind":"simulator","model":"Simulator","offloaded":5,)"
                  R"("os_version":"iOS 18.2","stale":2,"update_available":4})"},
        EventCase{"usb device connected", TelemetryEvent::deviceConnected(usbSummary), "device_connected",
                  R"({"abandoned":0,"apps":120,"gone":0,"kind":"usb","model":"iPad13,1","offloaded":0,)"
                  R"("os_version":"17.5.1","stale":0,"update_available":0})"},
        EventCase{"tab viewed", TelemetryEvent::tabViewed("notOnStore"), "tab_viewed", R"({"tab":"notOnStore"})"},
        EventCase{"apps deleted", TelemetryEvent::appsDeleted(3, 2, 1), "apps_deleted",
                  R"({"failed":1,"requested":3,"succeeded":2})"},
        EventCase{"counts beyond 32 bits", TelemetryEvent::appsDeleted(5000000000, 5000000000, 0), "apps_deleted",
                  R"({"failed":0,"requested":5000000000,"succeeded":5000000000})"},
        EventCase{"switch setting", TelemetryEvent::settingChanged("app_store_check", "false"), "setting_changed",
                  R"({"setting":"app_store_check","value":"false"})"},
        EventCase{"storefront setting", TelemetryEvent::settingChanged("storefront", "de"), "setting_changed",
                  R"({"setting":"storefront","value":"de"})"}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

} // namespace
