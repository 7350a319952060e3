/*
 * Checks the values AppState works out on demand from its rows, tab, search text, selection and
 * refresh times, and the telemetry lines that a tab change or a recorded launch produces. A test
 * builds a state with makeState, plants data through internals(*state), drives the public setters
 * and compares what the state then reports. The steps keep that order, because internals(*state)
 * needs a built state. The larger rules are tables of cases whose names serve both as failure text
 * and as test suffix. Searches also depend on the process-wide default locale, which a scope guard
 * switches and puts back.
 */
#include "app_state_fixture.h"
#include "caseless_search.h"
#include "case_name.h"
#include "date_formatters.h"

#include <gtest/gtest.h>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// ---- Selection and search ---------------------------------------------------------

struct DeleteCase {
    std::string name;
    // May hold an id that matches no row; the last case relies on this.
    QSet<QString> selection;
    bool expected;
};

// Failures name the row, not its bytes.
void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.name;
}

// AppStateTest already brings the gtest base class, so only the parameter interface is added.
// Deriving from TestWithParam as well would bring in a second Test base.
class CanDeleteSelection : public AppStateTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(CanDeleteSelection, NeedsEverySelectedAppToBeRemovable)
{
    makeState();
    // The trailing false makes "fixed" the one row that cannot be removed, so a selection is
    // refused exactly when it contains that id.
    internals(*state).setRows(
        {rowOf(removableApp("a")), rowOf(removableApp("b")), rowOf(removableApp("fixed", {}, false))});
    state->setSelection(GetParam().selection);
    EXPECT_EQ(state->canDeleteSelection(), GetParam().expected);
}

// Only a selected row that is known to be fixed blocks deletion. The empty selection passes
// because nothing in it objects, and {"a", "gone"} passes because "gone" has no row to object.
INSTANTIATE_TEST_SUITE_P(Cases, CanDeleteSelection,
                         ::testing::Values(DeleteCase{"empty selection", {}, true},
                                           DeleteCase{"all removable", {"a", "b"}, true},
                                           DeleteCase{"one not removable", {"a", "fixed"}, false},
                                           DeleteCase{"id without a row", {"a", "gone"}, true}),
                         [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(AppStateTest, SelectedRowsKeepTheRowOrder)
{
    makeState();
    internals(*state).setRows({rowOf(removableApp("c")), rowOf(removableApp("a")), rowOf(removableApp("b"))});
    // The selection is a QSet and has no order of its own. With the rows c, a, b the result has to
    // be c, a; sorted ids would give a, c.
    state->setSelection({"a", "c"});
    EXPECT_EQ(rowIDs(state->selectedRows()), (QStringList{"c", "a"}));
}

struct VisibleCase {
    std::string name;
    AppTab tab;
    // An empty text filters nothing out, so the tab alone decides.
    QString search;
    // Ids in row order; the comparisons are between lists, so the order counts.
    QStringList expected;
};

// Failures name the row, not its bytes.
void PrintTo(const VisibleCase &c, std::ostream *os)
{
    *os << c.name;
}

class VisibleRows : public AppStateTest, public ::testing::WithParamInterface<VisibleCase>
{
protected:
    // The first row contains "mail" only in its bundle id, the second in both its id and its name,
    // and the third not at all. The second is also the only stale row, and the third is the only
    // system app.
    QList<AppRow> rows()
    {
        InstalledApp settings = storeApp(QStringLiteral("com.apple.Preferences"), QStringLiteral("Settings"));
        settings.type = AppType::system;
        return {rowOf(storeApp(QStringLiteral("com.example.mail"), QStringLiteral("Post"))),
                rowOf(storeApp(QStringLiteral("org.mail.client"), QStringLiteral("Mailbox")), StoreStatus::notChecked(),
                      Staleness::stale),
                rowOf(settings)};
    }
};

TEST_P(VisibleRows, FilterByTabThenByNameOrBundleID)
{
    const VisibleCase &c = GetParam();
    makeState();
    internals(*state).setRows(rows());
    state->setTab(c.tab);
    state->setSearchText(c.search);
    // Row order survives both filters, since the lists must be equal element by element.
    EXPECT_EQ(rowIDs(state->visibleRows()), c.expected);
}

// The content area asks only whether anything is shown; the table keeps
// positions. Both must agree with visibleRows.
TEST_P(VisibleRows, TheFilterAndTheQuickTestAgreeWithVisibleRows)
{
    const VisibleCase &c = GetParam();
    makeState();
    internals(*state).setRows(rows());
    state->setTab(c.tab);
    state->setSearchText(c.search);
    EXPECT_EQ(state->hasVisibleRows(), !c.expected.isEmpty());
    // The filter judges one row at a time, so running it over rows() in order must rebuild the
    // same list that visibleRows returns.
    const RowFilter filter = state->visibleRowFilter();
    QStringList accepted;
    for (const AppRow &row : state->rows()) {
        if (filter.accepts(row))
            accepted << row.id();
    }
    EXPECT_EQ(accepted, c.expected);
}

// "example.MA" is found in com.example.mail alone, although that app's name is "Post". "mailbox"
// matches the second row, but that row is stale and the ok tab drops it, which leaves nothing. The
// system app is missing from the unsearched "all" tab and appears only under the system tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleRows,
    ::testing::Values(VisibleCase{"all without search", AppTab::all(), "", {"com.example.mail", "org.mail.client"}},
                      VisibleCase{"name or bundle id, any case", AppTab::all(), "MAIL",
                                  {"com.example.mail", "org.mail.client"}},
                      VisibleCase{"bundle id only", AppTab::all(), "example.MA", {"com.example.mail"}},
                      VisibleCase{"tab hides a matching row", AppTab::status(Staleness::ok), "mailbox", {}},
                      VisibleCase{"system tab", AppTab::system(), "", {"com.apple.Preferences"}},
                      VisibleCase{"no match", AppTab::all(), "zzz", {}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The default locale for one scope; the test main pins en_US again after.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QString &name)
    {
        QLocale::setDefault(QLocale(name));
    }
    // Puts the saved locale back however the scope is left, so that Turkish rules from one case do
    // not leak into the next one in the same process.
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale is a copy of the current default. Members are initialised
    // before the constructor body runs, so this captures the old locale before setDefault replaces
    // it.
    QLocale m_previous;
};

struct SearchCase {
    std::string name;
    QString displayName;
    QString search;
    bool matches;
    // Stays last with a default value, so that the English cases can leave it out.
    QString locale = QStringLiteral("en_US");
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class RowSearch : public AppStateTest, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(RowSearch, MatchesWithoutRegardToCaseOrHowTheAccentIsWritten)
{
    const SearchCase &c = GetParam();
    // Has to be a named object: an unnamed temporary would be destroyed at the end of this
    // statement and the rest of the test would run under the old locale.
    const DefaultLocale locale(c.locale);
    makeState();
    // The search also looks at bundle ids, so this id contains none of the searched words. A match
    // can then only come from the display name.
    internals(*state).setRows({rowOf(storeApp(QStringLiteral("com.example.finder"), c.displayName))});
    state->setSearchText(c.search);
    EXPECT_EQ(state->visibleRows().size(), c.matches ? 1 : 0);
    EXPECT_EQ(state->hasVisibleRows(), c.matches);
    // Asks the matching function directly, with the default locale set above, and expects the same
    // answer as the state's own search.
    EXPECT_EQ(containsCaseless(c.displayName, c.search, QLocale()), c.matches) << "the keys kept agree";
}

// "é" precomposed (U+00E9) and as "e" with a combining acute (U+0301).
const QString composedName = QStringLiteral("Caf\u00E9 Finder");
// Looks the same as the composed name but has 12 code units instead of 11, so a plain comparison
// of the two strings fails.
const QString decomposedName = QStringLiteral("Cafe\u0301 Finder");
const QString tr = QStringLiteral("tr_TR");

// Accents count: "cafe" must not find the decomposed name even though its first four code units
// are exactly those letters. The sharp s folds to "ss", so "Straßenbahn" contains "STRASSE". In
// Turkish, "I" followed by U+0307 is the dotted capital İ, whose lower case is i, so "izmir" finds
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowSearch,
    ::testing::Values(SearchCase{"composed name, composed search", composedName, QStringLiteral("caf\u00E9"), true},
                      SearchCase{"composed name, decomposed search", composedName, QStringLiteral("CAFE\u0301"), true},
                      SearchCase{"decomposed name, composed search", decomposedName, QStringLiteral("caf\u00C9"), true},
                      SearchCase{"decomposed name, decomposed search", decomposedName, QStringLiteral("cafe\u0301"), true},
                      SearchCase{"plain search, composed name", composedName, QStringLiteral("cafe"), false},
                      SearchCase{"plain search, decomposed name", decomposedName, QStringLiteral("cafe"), false},
                      SearchCase{"accented search, plain name", QStringLiteral("Cafe Finder"), QStringLiteral("caf\u00E9"), false},
                      SearchCase{"sharp s and SS", QStringLiteral("Stra\u00DFenbahn"), QStringLiteral("STRASSE"), true},
                      // English folds I with i; the dotless ı stays apart.
                      SearchCase{"English: I and i", QStringLiteral("Instagram"), QStringLiteral("instagram"), true},
                      SearchCase{"English: I and dotless i", QStringLiteral("Instagram"), QStringLiteral("\u0131nstagram"), false},
                      SearchCase{"English: dotless i upper-cased", QStringLiteral("K\u0131rm\u0131z\u0131"), QStringLiteral("KIRMIZI"), false},
                      // Turkish folds I with ı and İ with i.
                      SearchCase{"Turkish: I and i", QStringLiteral("Instagram"), QStringLiteral("instagram"), false, tr},
                      SearchCase{"Turkish: I and dotless i", QStringLiteral("Instagram"), QStringLiteral("\u0131nstagram"), true, tr},
                      SearchCase{"Turkish: dotless i upper-cased", QStringLiteral("K\u0131rm\u0131z\u0131"), QStringLiteral("KIRMIZI"), true, tr},
                      SearchCase{"Turkish: dotted capital I and i", QStringLiteral("\u0130stanbul Rehberi"), QStringLiteral("istanbul"), true, tr},
                      SearchCase{"Turkish: i upper-cased", QStringLiteral("Bilgi"), QStringLiteral("B\u0130LG\u0130"), true, tr},
                      SearchCase{"Turkish: composed dotted I", QStringLiteral("I\u0307zmir"), QStringLiteral("izmir"), true, tr},
                      SearchCase{"Azerbaijani: I and dotless i", QStringLiteral("Instagram"), QStringLiteral("\u0131nstagram"), true, QStringLiteral("az_AZ")}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// The same state searched again after the locale changed: the keys kept
// under one locale's rules are not used under the other's.
TEST_F(AppStateTest, TheSearchFollowsTheLocaleOfTheMoment)
{
    makeState();
    internals(*state).setRows({rowOf(storeApp(QStringLiteral("com.example.photos"), QStringLiteral("Instagram")))});
    // Set once and not again below. The later changes in the result can therefore come only from
    // the locale at the moment visibleRows is called.
    state->setSearchText(QStringLiteral("instagram"));
    EXPECT_EQ(state->visibleRows().size(), 1);
    {
        const DefaultLocale turkish(tr);
        EXPECT_TRUE(state->visibleRows().isEmpty());
    }
    EXPECT_EQ(state->visibleRows().size(), 1);
}

TEST_F(AppStateTest, RowCountAppliesTheTabButNotTheSearch)
{
    makeState();
    internals(*state).setRows({rowOf(storeApp("a")),
                               rowOf(storeApp("b"), StoreStatus::notChecked(), Staleness::stale),
                               rowOf(storeApp("c"), StoreStatus::notChecked(), Staleness::stale)});
    // This text would hide all three rows, so counts of 3 and 2 show that the search is left out
    // of them.
    state->setSearchText(QStringLiteral("nothing matches"));
    EXPECT_EQ(state->rowCount(AppTab::all()), 3);
    EXPECT_EQ(state->rowCount(AppTab::status(Staleness::stale)), 2);
    EXPECT_EQ(state->rowCount(AppTab::status(Staleness::abandoned)), 0);
}

// ---- Status line ------------------------------------------------------------------------

struct StatusLineCase {
    std::string name;
    // When false, no line is expected and the remaining expectations are not read.
    bool refreshed = true;
    // Seconds before the last refresh that the sizes were measured.
    std::optional<int> sizesBefore;
    // When false, the storefront from the settings is shown even if the device reported one.
    bool follow = true;
    std::optional<QString> deviceStorefront;
    // Decides the wording after the storefront: "A" is an iPhone, "B" and "SIM" are iPads, and
    // "gone" matches no listed device.
    QString selected = QStringLiteral("A");
    // May be true only together with sizesBefore, which the test dereferences to build the
    // expected text.
    bool sizesPart = false;
    // The last part of the line without its separator; the storefront code is in upper case there.
    QString storefrontPart;
};

// Failures name the row, not its bytes.
void PrintTo(const StatusLineCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatusLine : public AppStateTest, public ::testing::WithParamInterface<StatusLineCase>
{
};

TEST_P(StatusLine, JoinsUpdatedSizesAndStorefront)
{
    const StatusLineCase &c = GetParam();
    makeState();
    // The simulator adds a second iPad, whose name carries more than the word the status line
    // shows: "iPad Air (5th generation)" is to appear as "iPad".
    internals(*state).setExtraTestProviders({deviceB, std::make_shared<FakeDeviceProvider>(simulatorDevice(
                                                          QStringLiteral("SIM"),
                                                          QStringLiteral("iPad Air (5th generation)")))});
    AppSettings settings = state->appSettings();
    settings.storefront = QStringLiteral("us");
    settings.followDeviceStorefront = c.follow;
    state->setAppSettings(settings);
    state->setSelectedDeviceID(c.selected);
    // Choosing another device resets the times and the storefront and starts a refresh. That run
    // has to finish before the values below are planted, or they could be overwritten.
    settle();
    const QDateTime refreshed = clock.addSecs(-3600);
    internals(*state).setLastRefresh(c.refreshed ? std::optional(refreshed) : std::nullopt);
    // The offset counts backwards from the refresh, so -600 places the measurement ten minutes
    // after it.
    internals(*state).setSizesMeasuredAt(c.sizesBefore ? std::optional(refreshed.addSecs(-*c.sizesBefore))
                                                       : std::nullopt);
    internals(*state).setDeviceStorefront(c.deviceStorefront);

    // Sizes and a device storefront are planted in this case too; without a refresh time they must
    // not produce a line.
    if (!c.refreshed) {
        EXPECT_EQ(state->statusLine(), std::nullopt);
        return;
    }
    // Times are written by the app's own formatters, so the test pins which parts appear and how
    // they are joined, not how a time looks.
    QString expected = QStringLiteral("Updated ") + shortTimeFormatter().string(refreshed);
    if (c.sizesPart)
        expected += QStringLiteral(" \u00B7 sizes from ") +
                    relativeDateFormatter().string(refreshed.addSecs(-*c.sizesBefore), clock);
    expected += QStringLiteral(" \u00B7 ") + c.storefrontPart;
    EXPECT_EQ(state->statusLine(), expected);
}

// A gap of 60 seconds still counts as measured with the refresh, and 61 is the first that gets its
// own part. Sizes newer than the refresh get none. While following is on but the device has
// reported nothing, the settings' "us" is used, without a "from" note.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLine,
    ::testing::Values(
        StatusLineCase{"never refreshed", false, 3600, true, QStringLiteral("de"), "A", false, ""},
        StatusLineCase{"sizes 60 s before", true, 60, true, std::nullopt, "A", false, "storefront US"},
        StatusLineCase{"sizes 61 s before", true, 61, true, std::nullopt, "A", true, "storefront US"},
        StatusLineCase{"sizes after the refresh", true, -600, true, std::nullopt, "A", false, "storefront US"},
        StatusLineCase{"following off", true, std::nullopt, false, QStringLiteral("de"), "A", false,
                       "storefront US"},
        StatusLineCase{"from an iPhone", true, std::nullopt, true, QStringLiteral("de"), "A", false,
                       "storefront DE (from iPhone)"},
        StatusLineCase{"from an iPad model", true, std::nullopt, true, QStringLiteral("jp"), "B", false,
                       "storefront JP (from iPad)"},
        StatusLineCase{"from an iPad simulator", true, std::nullopt, true, QStringLiteral("fr"), "SIM", false,
                       "storefront FR (from iPad)"},
        StatusLineCase{"device no longer listed", true, std::nullopt, true, QStringLiteral("de"), "gone", false,
                       "storefront DE (from device)"}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// ---- Status tab ---------------------------------------------------------------------------

TEST_F(AppStateTest, ReselectingTheTabKeepsTheSelectionAndSendsNothing)
{
    makeState();
    state->setSelection({"a"});

    // "All" is already the current tab of a new state, so this call changes nothing: the selection
    // stays and no event goes out.
    state->setTab(AppTab::all());
    EXPECT_EQ(state->selection(), QSet<QString>{"a"});
    EXPECT_TRUE(sink->calls().isEmpty());

    state->setTab(AppTab::status(Staleness::stale));
    EXPECT_TRUE(state->selection().isEmpty());
    EXPECT_EQ(sink->sentLines(), QStringList{R"(capture tab_viewed {"tab":"stale"})"});
}

TEST_F(AppStateTest, ADisabledSinkGetsNoTabEventButTheSelectionStillClears)
{
    makeState();
    sink->setEnabled(false);
    // The sink records setEnabled as a call too. Clearing afterwards leaves only what setTab
    // causes for the check at the end.
    sink->clear();
    state->setSelection({"a"});

    state->setTab(AppTab::system());

    EXPECT_TRUE(state->selection().isEmpty());
    EXPECT_TRUE(sink->calls().isEmpty());
}

struct TabCase {
    AppTab tab;
    QString name;
};

// Failures name the row, not its bytes.
void PrintTo(const TabCase &c, std::ostream *os)
{
    *os << c.name.toStdString();
}

class TabViewed : public AppStateTest, public ::testing::WithParamInterface<TabCase>
{
};

TEST_P(TabViewed, NamesTheTab)
{
    makeState();
    // Selecting the current tab sends nothing, so the test first moves to a different one: to
    // "all" when "system" is under test, to "system" otherwise.
    state->setTab(GetParam().tab == AppTab::system() ? AppTab::all() : AppTab::system());
    // Drops the event that the preparatory move has just sent.
    sink->clear();

    state->setTab(GetParam().tab);

    EXPECT_EQ(sink->sentLines(), QStringList{R"(capture tab_viewed {"tab":")" + GetParam().name + R"("})"});
}

// Status tabs report the bare staleness name, with no prefix to set them apart from "all",
// "system" and "notOnHomeScreen".
INSTANTIATE_TEST_SUITE_P(Tabs, TabViewed,
                         ::testing::Values(TabCase{AppTab::all(), "all"}, TabCase{AppTab::system(), "system"},
                                           TabCase{AppTab::notOnHomeScreen(), "notOnHomeScreen"},
                                           TabCase{AppTab::status(Staleness::ok), "ok"},
                                           TabCase{AppTab::status(Staleness::updateAvailable), "updateAvailable"},
                                           TabCase{AppTab::status(Staleness::stale), "stale"},
                                           TabCase{AppTab::status(Staleness::abandoned), "abandoned"},
                                           TabCase{AppTab::status(Staleness::offloaded), "offloaded"},
                                           TabCase{AppTab::status(Staleness::notOnStore), "notOnStore"}),
                         [](const auto &info) { return caseName(info.param.name.toStdString(), info.index); });

// ---- Launch event ----------------------------------------------------------------------------

const QString launchedKey = QStringLiteral("Brindlecap.telemetry.launched");

TEST_F(AppStateTest, TheFirstLaunchIsReportedOnceAndRemembered)
{
    makeState();
    // If the key were already there, first_launch could not come out true and the test would prove
    // nothing.
    ASSERT_FALSE(defaults->contains(launchedKey));

    state->recordLaunch(true, *defaults);
    // The different argument would show up as a second line with update_checks_on false. None is
    // expected, because one state records its launch once.
    state->recordLaunch(false, *defaults);

    EXPECT_EQ(sink->sentLines(),
              QStringList{
                  R"(capture app_launched {"app_store_check_on":true,"first_launch":true,"update_checks_on":true})"});
    EXPECT_TRUE(internals(*state).launchRecorded());
    QSettings reread(defaults->fileName(), QSettings::IniFormat);
    EXPECT_TRUE(reread.value(launchedKey).toBool()) << "written through to the file";
}

TEST_F(AppStateTest, WithTelemetryOffTheFlagIsStillStoredForTheNextRun)
{
    makeState();
    sink->setEnabled(false);
    // The flag says that the app has run, not that the run was reported, so it has to be stored
    // even when nothing is sent.
    state->recordLaunch(false, *defaults);
    EXPECT_EQ(RecordingTelemetrySink::lines(sink->calls()), QStringList{"setEnabled false"})
        << "only the test's own call";
    EXPECT_TRUE(QSettings(defaults->fileName(), QSettings::IniFormat).value(launchedKey).toBool());

    // The next run, with telemetry on and App Store checks off.
    AppSettings settings;
    settings.checkAppStore = false;
    // The next state gets this setting only through the store, so the save must come before it is
    // built.
    settings.save(*defaults);
    auto nextSink = std::make_shared<RecordingTelemetrySink>(true);
    AppState next(options(deviceA));
    // Has to precede recordLaunch, or the event would not reach the sink that is checked below.
    internals(next).setTelemetryOverride(nextSink);
    QSettings reread(defaults->fileName(), QSettings::IniFormat);
    next.recordLaunch(false, reread);

    // first_launch is false although no earlier event was ever sent: the flag stored by the silent
    // run is enough.
    EXPECT_EQ(nextSink->sentLines(),
              QStringList{
                  R"(capture app_launched {"app_store_check_on":false,"first_launch":false,)"
                  R"("update_checks_on":false})"});
}

} // namespace
