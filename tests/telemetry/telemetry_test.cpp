/*
 * Drives the Telemetry front first over a recording back-end, then over the analytics back-end
 * with a recording client, where the shared instance comes last. Recorded calls are compared as
 * lists of text lines, so their order and number count as well as their content. The front owns
 * its back-end, so tests keep a raw pointer to read the record while the front lives; the client
 * is shared, and the test holds its own reference. Where sink calls are checked, the record is
 * cleared of setup calls first.
 */
#include "analytics_backend.h"
#include "case_name.h"
#include "recording_telemetry.h"
#include "telemetry.h"
#include "test_errors.h"
#include "variant_json.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using brindlecap::test::compactJson;
using brindlecap::test::mapFromJson;
using brindlecap::test::RecordingAnalyticsClient;
using brindlecap::test::RecordingTelemetryBackend;

namespace {

// ---- the front's states over a recording back-end ----

struct TransitionCase {
    const char *name;
    // Goes to the front's constructor: true sets the back-end up at once, false leaves it
    // untouched until the first switch to on.
    bool startEnabled;
    QList<bool> switches;
    // TelemetryTransitionTest expects here the calls made by construction and switching;
    // TelemetrySinkTest clears those and expects what the sinks send afterwards.
    QStringList calls;
};

// Serves SinkCase as well, since that is an alias and not a type of its own.
void PrintTo(const TransitionCase &c, std::ostream *os)
{
    *os << c.name;
}

// A front over a recording back-end (which the front owns), switched as the
// case says.
std::unique_ptr<Telemetry> switchedTelemetry(const TransitionCase &c, RecordingTelemetryBackend *&calls)
{
    auto backend = std::make_unique<RecordingTelemetryBackend>();
    // Taken before the move below empties backend. The pointer is valid only as long as the
    // returned front lives, so callers must keep the front in a local.
    calls = backend.get();
    auto telemetry = std::make_unique<Telemetry>(std::move(backend), c.startEnabled);
    for (bool on : c.switches)
        telemetry->setEnabled(on);
    return telemetry;
}

class TelemetryTransitionTest : public testing::TestWithParam<TransitionCase> {};

TEST_P(TelemetryTransitionTest, MakesExactlyTheseBackendCalls)
{
    const auto &c = GetParam();
    RecordingTelemetryBackend *calls = nullptr;
    const auto front = switchedTelemetry(c, calls);
    Telemetry &telemetry = *front;
    EXPECT_EQ(calls->calls(), c.calls);
    // The last switch wins, and with no switches the start state stands. Asking isEmpty() first
    // also keeps last() off an empty list, which Qt does not allow.
    EXPECT_EQ(telemetry.enabled(), c.switches.isEmpty() ? c.startEnabled : c.switches.last());
}

// setUp comes once, when the front is first on, and starting on adds no optIn. Repeated switches
// are passed on: on while on gives another optIn, and off after off gives another optOut. Before
// any setup, off makes no call, so off, off, on, on from a dormant start gives setUp and optIn for
// the first on and one more optIn for the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelemetryTransitionTest,
    testing::Values(TransitionCase{"on", true, {}, {"setUp"}},
                    TransitionCase{"off", false, {}, {}},
                    TransitionCase{"on then on", true, {true}, {"setUp", "optIn"}},
                    TransitionCase{"off then off", false, {false}, {}},
                    TransitionCase{"off then on", false, {true}, {"setUp", "optIn"}},
                    TransitionCase{"on off on", true, {false, true}, {"setUp", "optOut", "optIn"}},
                    TransitionCase{"off on off on", false, {true, false, true}, {"setUp", "optIn", "optOut", "optIn"}},
                    TransitionCase{"off off on on", false, {false, true, true}, {"setUp", "optIn", "optIn"}},
                    TransitionCase{"on off off", true, {false, false}, {"setUp", "optOut", "optOut"}}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

// The same shape: a start state, switches, then the back-end calls expected.
using SinkCase = TransitionCase;

class TelemetrySinkTest : public testing::TestWithParam<SinkCase> {};

TEST_P(TelemetrySinkTest, SendsOnlyWhileEnabled)
{
    const auto &c = GetParam();
    RecordingTelemetryBackend *calls = nullptr;
    const auto front = switchedTelemetry(c, calls);
    Telemetry &telemetry = *front;
    // Drops the calls made by the switching above, so the record holds just what the five sink
    // calls below produce.
    calls->recorded.clear();

    telemetry.capture(TelemetryEvent::appsDeleted(3, 2, 1));
    // The error's message holds a device name and a path, and its status is 0xe8000098. The
    // expected line in allSent has none of these, just the type name and 1, as the error declares
    // no code of its own.
    telemetry.recordError(test::MobileDeviceError(0xe8000098), ErrorContext::deleteApp);
    telemetry.breadcrumb(Breadcrumb::refreshStarted);
    telemetry.log(LogMessage::appStoreLookupsFailed, AppLog::Level::warning);
    telemetry.log(LogMessage::deletesFailed, AppLog::Level::error);

    EXPECT_EQ(calls->calls(), c.calls);
}

// One line for each of the five sink calls, in call order. Log levels go out as numbers, warning
// as 3 and error as 4.
const QStringList allSent{
    R"(send apps_deleted {"failed":1,"requested":3,"succeeded":2})",
    R"(sendException MobileDeviceError 1 "delete: MobileDeviceError 1" {"context":"delete"})",
    "addStep refresh started",
    "sendLog 3 Some App Store lookups failed",
    "sendLog 4 Some deletes failed",
};

// The rows without calls reach the off state in two ways: never set up, and set up then opted out.
// The other three end with the front on and must send the full list, whatever came before.
INSTANTIATE_TEST_SUITE_P(Cases, TelemetrySinkTest,
                         testing::Values(SinkCase{"dormant", false, {}, {}},
                                         SinkCase{"opted out", true, {false}, {}},
                                         SinkCase{"sharing", true, {}, allSent},
                                         SinkCase{"sharing after dormant", false, {true}, allSent},
                                         SinkCase{"sharing after opt-out", true, {false, true}, allSent}),
                         [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

TEST(Telemetry, BreadcrumbTexts)
{
    auto backend = std::make_unique<RecordingTelemetryBackend>();
    RecordingTelemetryBackend *calls = backend.get();
    Telemetry telemetry(std::move(backend), true);
    calls->recorded.clear();
    telemetry.breadcrumb(Breadcrumb::refreshStarted);
    telemetry.breadcrumb(Breadcrumb::deviceConnected);
    telemetry.breadcrumb(Breadcrumb::deleteStarted);
    EXPECT_EQ(calls->calls(),
              QStringList({"addStep refresh started", "addStep device connected", "addStep delete started"}));
}

// ---- configuration from the bundle, over a recording analytics client ----

struct BundleCase {
    const char *name;
    QVariantMap bundle;
    std::optional<QString> channel; // absent = no telemetry
};

void PrintTo(const BundleCase &c, std::ostream *os)
{
    *os << c.name;
}

class FromBundleTest : public testing::TestWithParam<BundleCase> {};

TEST_P(FromBundleTest, ConfiguresTheClientOrNothing)
{
    const auto &c = GetParam();
    auto client = std::make_shared<RecordingAnalyticsClient>();
    const auto telemetry = Telemetry::fromBundle(true, c.bundle, client);
    // With no telemetry the client must stay untouched too. The return keeps the checks below from
    // using a null pointer.
    if (!c.channel) {
        EXPECT_EQ(telemetry, nullptr);
        EXPECT_TRUE(client->recorded.isEmpty());
        return;
    }
    ASSERT_NE(telemetry, nullptr);
    EXPECT_TRUE(telemetry->enabled());
    const QVariantMap super{{QStringLiteral("channel"), *c.channel}};
    // All three calls come from the back-end's single setUp(), made as the front is built enabled.
    // The channel goes out twice, as a super property and as the log environment.
    EXPECT_EQ(client->calls(), QStringList({"setUp", "optIn", "registerSuperProperties " + compactJson(super)}));
    ASSERT_TRUE(client->lastConfig().has_value());
    EXPECT_EQ(client->lastConfig()->logEnvironment, *c.channel);
}

// Token and host must be strings: a number such as 5 is not turned into text, and fromBundle()
// then gives null. The channel is more lenient, as an absent, null or numeric one falls back to
// production and telemetry still runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromBundleTest,
    testing::Values(
        BundleCase{"token missing", mapFromJson(R"({"BrindlecapAnalyticsHost":"https://a.example"})"), std::nullopt},
        BundleCase{"token empty",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":"","BrindlecapAnalyticsHost":"https://a.example"})"),
                   std::nullopt},
        BundleCase{"token a number",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":5,"BrindlecapAnalyticsHost":"https://a.example"})"),
                   std::nullopt},
        BundleCase{"token null",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":null,"BrindlecapAnalyticsHost":"https://a.example"})"),
                   std::nullopt},
        BundleCase{"host missing", mapFromJson(R"({"BrindlecapAnalyticsToken":"tok"})"), std::nullopt},
        BundleCase{"host empty", mapFromJson(R"({"BrindlecapAnalyticsToken":"tok","BrindlecapAnalyticsHost":""})"),
                   std::nullopt},
        BundleCase{"host a number",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":"tok","BrindlecapAnalyticsHost":1.5})"), std::nullopt},
        BundleCase{"channel absent",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":"tok","BrindlecapAnalyticsHost":"https://a.example"})"),
                   QString("production")},
        BundleCase{"channel a number",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":"tok","BrindlecapAnalyticsHost":"https://a.example",)"
                               R"("BrindlecapTelemetryChannel":3})"),
                   QString("production")},
        BundleCase{"channel null",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":"tok","BrindlecapAnalyticsHost":"https://a.example",)"
                               R"("BrindlecapTelemetryChannel":null})"),
                   QString("production")},
        BundleCase{"channel empty",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":"tok","BrindlecapAnalyticsHost":"https://a.example",)"
                               R"("BrindlecapTelemetryChannel":""})"),
                   QString("")},
        BundleCase{"channel beta",
                   mapFromJson(R"({"BrindlecapAnalyticsToken":"tok","BrindlecapAnalyticsHost":"https://a.example",)"
                               R"("BrindlecapTelemetryChannel":"beta"})"),
                   QString("beta")}),
    [](const auto &info) { return brindlecap::test::caseName(info.param.name, info.index); });

const QVariantMap validBundle = mapFromJson(
    R"({"BrindlecapAnalyticsToken":"tok","BrindlecapAnalyticsHost":"https://a.example","BrindlecapTelemetryChannel":"beta"})");

TEST(Telemetry, DormantStartsTheClientOnlyWhenSwitchedOn)
{
    auto client = std::make_shared<RecordingAnalyticsClient>();
    const auto telemetry = Telemetry::fromBundle(false, validBundle, client);
    ASSERT_NE(telemetry, nullptr);
    EXPECT_FALSE(telemetry->enabled());
    EXPECT_TRUE(client->recorded.isEmpty());

    telemetry->setEnabled(true);
    // The first three calls are the back-end's setUp(). The fourth is the front's own optIn, which
    // follows setUp on a switch to on, as in the transition table.
    EXPECT_EQ(client->calls(),
              QStringList({"setUp", "optIn", R"(registerSuperProperties {"channel":"beta"})", "optIn"}));
}

TEST(AnalyticsBackend, ConfigurationOptions)
{
    auto client = std::make_shared<RecordingAnalyticsClient>();
    AnalyticsBackend backend("tok", "https://a.example", "beta", client);
    // Building the back-end must not touch the client; the configuration arrives with setUp().
    EXPECT_TRUE(client->recorded.isEmpty());

    backend.setUp();
    ASSERT_TRUE(client->lastConfig().has_value());
    const AnalyticsConfig config = *client->lastConfig();
    EXPECT_EQ(config.projectToken, QStringLiteral("tok"));
    EXPECT_EQ(config.host, QStringLiteral("https://a.example"));
    EXPECT_FALSE(config.createPersonProfiles);
    EXPECT_FALSE(config.defaultPersonProperties);
    EXPECT_FALSE(config.captureLifecycleEvents);
    EXPECT_FALSE(config.captureScreenViews);
    EXPECT_FALSE(config.preloadFeatureFlags);
    EXPECT_TRUE(config.captureCrashes);
    EXPECT_EQ(config.logServiceName, QStringLiteral("brindlecap-mac"));
    EXPECT_EQ(config.logEnvironment, QStringLiteral("beta"));

    ASSERT_TRUE(config.beforeSend);
    // The hook filters by event name and then by key: $pageview is dropped whole, while tab_viewed
    // is kept with tab and loses name.
    EXPECT_FALSE(config.beforeSend("$pageview", {}).has_value());
    const auto kept = config.beforeSend("tab_viewed", mapFromJson(R"({"tab":"all","name":"Bob"})"));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(compactJson(*kept), QStringLiteral(R"({"tab":"all"})"));
}

TEST(AnalyticsBackend, ForwardsEachSinkCallOnce)
{
    auto client = std::make_shared<RecordingAnalyticsClient>();
    const auto telemetry = Telemetry::fromBundle(true, validBundle, client);
    ASSERT_NE(telemetry, nullptr);
    client->recorded.clear();

    telemetry->capture(TelemetryEvent::tabViewed("all"));
    // The type name and the code 2001 are expected in the record, but not the message text.
    telemetry->recordError(PlatformError("BrindlecapUpdater", 2001, "The update feed could not be reached."),
                           ErrorContext::update);
    telemetry->breadcrumb(Breadcrumb::deleteStarted);
    telemetry->log(LogMessage::updateFailed, AppLog::Level::error);
    // Must come last, because the front sends nothing once it is off.
    telemetry->setEnabled(false);

    EXPECT_EQ(client->calls(),
              QStringList({R"(capture tab_viewed {"tab":"all"})",
                           R"(captureException BrindlecapUpdater 2001 "update: BrindlecapUpdater 2001" )"
                           R"({"context":"update"})",
                           "addStep delete started", "log 4 An update failed", "optOut"}));
}

// The shared instance is process-wide, so this is the only test that makes it.
TEST(Telemetry, ConfigureOnce)
{
    auto first = std::make_shared<RecordingAnalyticsClient>();
    Telemetry::configure(true, validBundle, first);
    Telemetry *shared = Telemetry::shared();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->enabled());

    auto second = std::make_shared<RecordingAnalyticsClient>();
    // Every argument differs from the first call: off, another bundle, another client. If
    // configure() took effect again, the shared pointer, its enabled state or the second client's
    // record would show it.
    Telemetry::configure(false, mapFromJson(R"({"BrindlecapAnalyticsToken":"other","BrindlecapAnalyticsHost":"h"})"),
                         second);
    EXPECT_EQ(Telemetry::shared(), shared);
    EXPECT_TRUE(shared->enabled());
    EXPECT_TRUE(second->recorded.isEmpty());
    // These are setUp, optIn and registerSuperProperties from the first configure(); the second
    // must add nothing to them.
    EXPECT_EQ(first->calls().size(), 3);
}

} // namespace
