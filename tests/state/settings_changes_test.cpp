/*
 * Checks what changing the app settings, or the storefront read from a device, does to a running
 * state object. Table rows drive one shared test body: it installs starting settings and two known
 * rows, snapshots the counters, applies one change, then compares saved settings, lookup client,
 * telemetry calls, refresh count and row statuses with the row's expectations. Separate tests
 * cover a state with no telemetry sink and the device storefront. The fixture owns the fakes and
 * their counters, so setup noise has to be cleared or subtracted before anything is measured.
 */
#include "app_state_fixture.h"
#include "case_name.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

using Edit = std::function<void(AppSettings &)>;

// One row of the table. The initializers below are positional, so a field inserted in the middle
// shifts the values after it.
struct SettingsCase {
    std::string name;
    // Applied before the test's own assignment.
    Edit initial;
    Edit change;
    bool sinkEnabled = true;
    bool deviceSelected = true;

    bool refreshes = false;
    // Every call the sink gets, sent or not.
    QStringList sinkCalls;
    // True means statuses are worked out again from the rows already held, with no device read or
    // request.
    bool recomputes = false;
};

// Failures name the row, not its bytes.
void PrintTo(const SettingsCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsChange : public AppStateTest, public ::testing::WithParamInterface<SettingsCase>
{
protected:
    // Unsorted on purpose: a recompute must not sort. The first row's store
    // version was released eight months before the clock, so it turns stale
    // only with a stale threshold below eight months.
    QList<AppRow> shownRows()
    {
        const StoreStatus eightMonthsOld = StoreStatus::available(listing(QStringLiteral("1.0"), clock.addMonths(-8)));
        // Alpha has no store status passed in, and it is expected to stay ok whatever the
        // threshold.
        return {rowOf(storeApp(QStringLiteral("z"), QStringLiteral("Zulu"), QStringLiteral("1.0")), eightMonthsOld),
                rowOf(storeApp(QStringLiteral("a"), QStringLiteral("Alpha")))};
    }
};

TEST_P(SettingsChange, SavesRebuildsReportsAndRefreshesOrRecomputes)
{
    const SettingsCase &c = GetParam();
    makeState();
    AppSettings start = state->appSettings();
    // A fixed starting storefront makes the rows that pick DE, de or fr real changes.
    start.storefront = QStringLiteral("us");
    if (c.initial)
        c.initial(start);
    // The baseline goes through the same setter, so the later call is compared with known
    // settings.
    state->setAppSettings(start);
    if (c.deviceSelected) {
        state->setSelectedDeviceID(QStringLiteral("A"));
        settle();
    }
    // Set after settling, so that work started by selecting the device cannot replace these rows.
    internals(*state).setRows(shownRows());
    // Comes after the baseline call, because applying settings can itself switch the sink on or
    // off.
    sink->setEnabled(c.sinkEnabled);
    // Clearing last drops the calls made during setup, including a recorded setEnabled.
    sink->clear();
    const QStringList deviceCalls = deviceA->calls();
    // Requests and refreshes are compared as differences, since selecting a device may already
    // have caused some.
    const qsizetype requests = http->urls.size();
    const int asked = refreshesAsked();
    const auto lookupBefore = internals(*state).lookup();
    AppSettings next = start;
    c.change(next);

    state->setAppSettings(next);

    EXPECT_EQ(state->appSettings(), next);
    // Loading through a second QSettings on the same file tests the stored keys rather than the
    // state's copy in memory.
    QSettings reread(defaults->fileName(), QSettings::IniFormat);
    EXPECT_EQ(AppSettings::load(reread), next) << "saved";
    // Holds for each row, even "nothing changed": applying settings always replaces the lookup
    // client.
    EXPECT_NE(internals(*state).lookup(), lookupBefore) << "rebuilt";
    EXPECT_EQ(internals(*state).lookup()->config().fallbackStorefronts, next.fallbackStorefronts);
    EXPECT_EQ(RecordingTelemetrySink::lines(sink->calls()), c.sinkCalls);
    EXPECT_EQ(refreshesAsked() - asked, c.refreshes ? 1 : 0);
    const QList<AppRow> rows = state->rows();
    // Checked before settling, while the installed rows are still shown; the assert also guards
    // the indexing below.
    ASSERT_EQ(rowIDs(rows), (QStringList{"z", "a"})) << "same rows, same order";
    // Zulu's version is 8 months old, so a threshold of 6 makes it stale, but only if a recompute
    // ran.
    EXPECT_EQ(rows[0].status, c.recomputes ? Staleness::stale : Staleness::ok);
    EXPECT_EQ(rows[1].status, Staleness::ok);

    // Lets queued work run, so a late device read or request would show up in the counts.
    settle();
    if (!c.refreshes) {
        EXPECT_EQ(deviceA->calls(), deviceCalls) << "no device read";
        EXPECT_EQ(http->urls.size(), requests) << "no request";
    }
}

// Fallback order and following the device trigger a refresh but send no event. A threshold change
// alone recomputes only when a device is selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsChange,
    ::testing::Values(
        SettingsCase{"thresholds only with a device", {}, [](AppSettings &s) { s.thresholds.staleMonths = 6; }, true,
                     true, false, {}, true},
        SettingsCase{"thresholds without a device", {}, [](AppSettings &s) { s.thresholds.staleMonths = 6; }, true,
                     false, false, {}, false},
        SettingsCase{"sharing toggled on a disabled sink", {}, [](AppSettings &s) { s.shareUsageData = false; },
                     false, true, false, {"setEnabled false"}, false},
        SettingsCase{"checks off with a device", {}, [](AppSettings &s) { s.checkAppStore = false; }, true, true, true,
                     {R"(capture setting_changed {"setting":"app_store_check","value":"false"})"}, false},
        SettingsCase{"checks on without a device", [](AppSettings &s) { s.checkAppStore = false; },
                     [](AppSettings &s) { s.checkAppStore = true; }, true, false, false,
                     {R"(capture setting_changed {"setting":"app_store_check","value":"true"})"}, false},
        SettingsCase{"fallbacks reordered", {}, [](AppSettings &s) { std::reverse(s.fallbackStorefronts.begin(),
                                                                                  s.fallbackStorefronts.end()); },
                     true, true, true, {}, false},
        SettingsCase{"following turned off", {}, [](AppSettings &s) { s.followDeviceStorefront = false; }, true, true,
                     true, {}, false},
        SettingsCase{"sharing on and a new storefront", [](AppSettings &s) { s.shareUsageData = false; },
                     [](AppSettings &s) {
                         // Sharing is switched on before the storefront event is captured, so the
                         // expected calls come in that order.
                         s.shareUsageData = true;
                         s.storefront = QStringLiteral("DE");
                     },
                     false, true, true,
                     {"setEnabled true", R"(capture setting_changed {"setting":"storefront","value":"DE"})"}, false},
        SettingsCase{"sharing off and a new storefront", {},
                     [](AppSettings &s) {
                         // With sharing now off, the storefront change still refreshes but no
                         // capture call is made.
                         s.shareUsageData = false;
                         s.storefront = QStringLiteral("de");
                     },
                     true, true, true, {"setEnabled false"}, false},
        SettingsCase{"storefront and thresholds", {},
                     [](AppSettings &s) {
                         s.storefront = QStringLiteral("fr");
                         // The refresh takes the place of the recompute: Zulu stays ok right after
                         // the call although 8 months exceeds 6.
                         s.thresholds.staleMonths = 6;
                     },
                     true, true, true, {R"(capture setting_changed {"setting":"storefront","value":"fr"})"}, false},
        SettingsCase{"nothing changed", {}, [](AppSettings &) {}, true, true, false, {}, false}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(AppStateTest, WithoutASinkSettingsChangesReportNothingAndStillApply)
{
    makeState();
    // Detaches the fixture's sink from the state; the sink object lives on, so the last check can
    // show nothing reached it.
    internals(*state).setTelemetryOverride(nullptr);
    ASSERT_EQ(state->telemetrySink(), nullptr) << "no shared telemetry in the state tests";
    AppSettings next = state->appSettings();
    // Flipping the value exercises the sharing change whatever the default is.
    next.shareUsageData = !next.shareUsageData;
    next.storefront = QStringLiteral("jp");

    state->setAppSettings(next);

    EXPECT_EQ(internals(*state).lookup()->config().primaryStorefront, QStringLiteral("jp"));
    EXPECT_TRUE(sink->calls().isEmpty());
}

// ---- The device's storefront ------------------------------------------------------------

TEST_F(AppStateTest, ADeviceStorefrontRebuildsTheLookupOnlyWhenItChanges)
{
    makeState();
    AppSettings settings = state->appSettings();
    settings.storefront = QStringLiteral("us");
    state->setAppSettings(settings);

    internals(*state).setDeviceStorefront(QStringLiteral("de"));
    const auto withDe = internals(*state).lookup();
    EXPECT_EQ(withDe->config().primaryStorefront, QStringLiteral("de"));
    EXPECT_EQ(state->effectiveStorefront(), QStringLiteral("de"));

    internals(*state).setDeviceStorefront(QStringLiteral("de"));
    EXPECT_EQ(internals(*state).lookup(), withDe) << "the same value keeps the client";

    // Clearing the device value falls back to the storefront in the settings, which needs another
    // new client.
    internals(*state).setDeviceStorefront(std::nullopt);
    EXPECT_NE(internals(*state).lookup(), withDe);
    EXPECT_EQ(internals(*state).lookup()->config().primaryStorefront, QStringLiteral("us"));
    // Covers all the calls above: neither the settings change nor the three device updates started
    // a refresh.
    EXPECT_EQ(internals(*state).refreshGeneration(), 0) << "no refresh";
}

// The rebuild depends on the device value changing, not on the resulting storefront, which is gb
// before and after.
TEST_F(AppStateTest, WhileNotFollowingANewDeviceStorefrontStillRebuildsWithTheSettingsOne)
{
    makeState();
    AppSettings settings = state->appSettings();
    settings.storefront = QStringLiteral("gb");
    settings.followDeviceStorefront = false;
    state->setAppSettings(settings);
    const auto before = internals(*state).lookup();

    internals(*state).setDeviceStorefront(QStringLiteral("de"));

    EXPECT_NE(internals(*state).lookup(), before);
    EXPECT_EQ(internals(*state).lookup()->config().primaryStorefront, QStringLiteral("gb"));
    EXPECT_EQ(state->effectiveStorefront(), QStringLiteral("gb"));
}

} // namespace
