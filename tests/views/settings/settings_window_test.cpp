/*
 * Drives a real SettingsWindow through its child controls and checks what reaches the AppState,
 * the saved settings, the lookup cache and the updater. The fixture first stores a known record; a
 * test then builds the window over that same state, acts on a control or on the state, and
 * compares whole records afterwards. A QSignalSpy on appSettingsChanged counts assignments, so
 * where it is created decides which ones count. Controls are looked up by their visible wording,
 * so rewording the window breaks these lookups. The parameterised suites pair an action with the
 * change it should make to a copy of the stored record.
 */
#include "app_settings.h"
#include "app_updater.h"
#include "case_name.h"
#include "fake_updater_backend.h"
#include "lookup_cache.h"
#include "settings_window.h"
#include "storefronts.h"
#include "view_checks.h"
#include "view_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace brindlecap;
using namespace brindlecap::test;

namespace {

// Returns the first descendant whose text matches exactly. A miss records a non-fatal failure that
// names the wanted text, then returns null.
template <typename T>
T *childWithText(QWidget *window, const QString &text)
{
    for (T *child : window->findChildren<T *>()) {
        if (child->text() == text)
            return child;
    }
    ADD_FAILURE() << "no control reads " << text.toStdString();
    return nullptr;
}

QCheckBox *checkBox(QWidget *window, const QString &text)
{
    return childWithText<QCheckBox>(window, text);
}

// The spin box beside the label whose text starts with `prefix`.
QSpinBox *monthsSpinBox(QWidget *window, const QString &prefix)
{
    // The label's text contains the current number, so the prefix has to stop before it: "Stale
    // after" matches whatever the value is. The box is reached through the label's buddy; a
    // matching label with no spin box as buddy gives null without a recorded failure.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().startsWith(prefix))
            return qobject_cast<QSpinBox *>(label->buddy());
    }
    ADD_FAILURE() << "no label starts with " << prefix.toStdString();
    return nullptr;
}

// A miss is silent here, unlike in monthsSpinBox, because callers test the result against null
// themselves. Passing the wording with its number, as in "Stale after 6 months", turns the lookup
// into a check of the displayed value.
QLabel *labelStartingWith(QWidget *window, const QString &prefix)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().startsWith(prefix))
            return label;
    }
    return nullptr;
}

QLineEdit *fallbackField(QWidget *window)
{
    // A QSpinBox holds a QLineEdit of its own, so this relies on the search reaching the fallback
    // field first.
    return window->findChild<QLineEdit *>();
}

// The titles keep the order in which findChildren returns the groups, so comparing the list also
// pins the order of the sections.
QStringList groupTitles(QWidget *window)
{
    QStringList titles;
    for (QGroupBox *group : window->findChildren<QGroupBox *>())
        titles.append(group->title());
    return titles;
}

// The raw pointer is handed out before ownership moves into the updater, so *backend is valid only
// as long as the returned updater lives. The telemetry getter yields null, which leaves the
// updater itself nothing to report through.
std::unique_ptr<AppUpdater> fakeUpdater(test::FakeUpdaterBackend **backend, bool automatic)
{
    auto owned = std::make_unique<test::FakeUpdaterBackend>();
    owned->automatic = automatic;
    *backend = owned.get();
    return std::make_unique<AppUpdater>(std::move(owned), [] { return static_cast<Telemetry *>(nullptr); });
}

class SettingsWindowTest : public ::testing::Test
{
protected:
    // A stored record unlike the defaults in every field that has a control.
    void SetUp() override
    {
        // Starting from the current record keeps the fields that are not set below, such as
        // checkAppStore, at the value they already have.
        AppSettings settings = fixture.state().appSettings();
        settings.storefront = QStringLiteral("de");
        settings.followDeviceStorefront = true;
        settings.fallbackStorefronts = {QStringLiteral("us"), QStringLiteral("gb")};
        settings.shareUsageData = false;
        // The first number is the abandoned limit and the second the stale limit, both in months.
        // The edit cases rely on these values: one step up from 24 gives 25, one step down from 12
        // gives 11.
        settings.thresholds = StalenessThresholds{24, 12};
        fixture.state().setAppSettings(settings);
        initial = settings;
    }

    ViewFixture fixture;
    // The record as stored by SetUp. Tests copy it and alter the copy to build what they store or
    // expect, so a change in SetUp moves their expectations too.
    AppSettings initial;
};

// One user action and its effect: `edit` works the control, and `expected` makes the same change
// to a copy of the initial record.
struct EditCase {
    std::string name;
    std::function<void(QWidget *)> edit;
    std::function<void(AppSettings &)> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const EditCase &row, std::ostream *os)
{
    *os << row.name;
}

// SettingsWindowTest is a plain fixture, so the parameter has to come in through
// WithParamInterface rather than TestWithParam.
class SettingsWindowEdit : public SettingsWindowTest, public ::testing::WithParamInterface<EditCase>
{};

TEST_P(SettingsWindowEdit, AssignsOnceWithOnlyItsFieldChanged)
{
    SettingsWindow window(fixture.env(), nullptr);
    // Keyboard focus takes effect only in an active window, and the country and fallback cases set
    // focus before they type.
    showAndActivate(window);
    // Created after the window is up, so that the count covers the edit alone.
    QSignalSpy assignments(&fixture.state(), &AppState::appSettingsChanged);

    GetParam().edit(&window);

    AppSettings expected = initial;
    GetParam().expected(expected);
    // A count of one rules out both a lost edit and a control that assigns twice. Comparing whole
    // records catches an edit that disturbs another field, and loading from the defaults shows
    // that the change was saved and not just held in memory.
    EXPECT_EQ(assignments.count(), 1);
    EXPECT_EQ(fixture.state().appSettings(), expected);
    EXPECT_EQ(AppSettings::load(*fixture.defaults), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsWindowEdit,
    ::testing::Values(
        EditCase{"usage sharing",
                 [](QWidget *w) { checkBox(w, "Share anonymous usage statistics and crash reports")->click(); },
                 [](AppSettings &s) { s.shareUsageData = true; }},
        EditCase{"App Store checks", [](QWidget *w) { checkBox(w, "Check the App Store for each app")->click(); },
                 [](AppSettings &s) { s.checkAppStore = !s.checkAppStore; }},
        EditCase{"device storefront",
                 [](QWidget *w) {
                     checkBox(w, "Use the device's own App Store country when it can be detected")->click();
                 },
                 [](AppSettings &s) { s.followDeviceStorefront = false; }},
        EditCase{"country",
                 [](QWidget *w) {
                     auto *combo = w->findChild<QComboBox *>();
                     combo->setFocus();
                     // Pressing Down moves the selection one entry on from Germany without opening
                     // the list.
                     QTest::keyClick(combo, Qt::Key_Down);
                 },
                 [](AppSettings &s) {
                     // The entry after Germany in the sorted list.
                     const QList<Storefronts::Region> regions = Storefronts::regions(QLocale());
                     // Looks the neighbour up instead of naming it, because the order of the list
                     // depends on the locale. The loop ends one short of the last entry since it
                     // reads i + 1.
                     for (qsizetype i = 0; i + 1 < regions.size(); ++i) {
                         if (regions.at(i).code == QLatin1String("de"))
                             s.storefront = regions.at(i + 1).code;
                     }
                 }},
        EditCase{"fallbacks on Return",
                 [](QWidget *w) {
                     QLineEdit *field = fallbackField(w);
                     field->setFocus();
                     // Selecting everything makes the typed text replace "us, gb" instead of
                     // adding to it.
                     field->selectAll();
                     // Splitting at the commas gives " FR ", " " and "de". The blank entry has to
                     // vanish and the others have to come out trimmed and in lower case, which
                     // leaves fr and de.
                     QTest::keyClicks(field, " FR , ,de");
                     QTest::keyClick(field, Qt::Key_Return);
                 },
                 [](AppSettings &s) { s.fallbackStorefronts = {QStringLiteral("fr"), QStringLiteral("de")}; }},
        EditCase{"abandoned months", [](QWidget *w) { monthsSpinBox(w, "Abandoned after")->stepUp(); },
                 [](AppSettings &s) { s.thresholds.abandonedMonths = 25; }},
        EditCase{"stale months", [](QWidget *w) { monthsSpinBox(w, "Stale after")->stepDown(); },
                 [](AppSettings &s) { s.thresholds.staleMonths = 11; }}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(SettingsWindowTest, ShowsAnOutsideChangeWithoutWritingItBack)
{
    SettingsWindow window(fixture.env(), nullptr);
    window.show();
    // Counts from here on, so the one assignment expected below is the test's own. If a control
    // answered its refresh by writing back, the count would be two or more.
    QSignalSpy assignments(&fixture.state(), &AppState::appSettingsChanged);

    AppSettings changed = initial;
    changed.shareUsageData = true;
    changed.followDeviceStorefront = false;
    changed.storefront = QStringLiteral("fr");
    changed.thresholds = StalenessThresholds{36, 6};
    // Several fields change in a single assignment, so the window has to refresh a check box, the
    // country list and both spin boxes from one signal.
    fixture.state().setAppSettings(changed);

    EXPECT_EQ(assignments.count(), 1);
    EXPECT_EQ(fixture.state().appSettings(), changed);
    EXPECT_TRUE(checkBox(&window, "Share anonymous usage statistics and crash reports")->isChecked());
    EXPECT_FALSE(checkBox(&window, "Use the device's own App Store country when it can be detected")->isChecked());
    EXPECT_EQ(window.findChild<QComboBox *>()->currentData().toString(), "fr");
    EXPECT_EQ(monthsSpinBox(&window, "Abandoned after")->value(), 36);
    EXPECT_EQ(monthsSpinBox(&window, "Stale after")->value(), 6);
    EXPECT_NE(labelStartingWith(&window, "Abandoned after 36 months without a store update"), nullptr);
    EXPECT_NE(labelStartingWith(&window, "Stale after 6 months"), nullptr);
}

TEST_F(SettingsWindowTest, OffersAStoredStorefrontThatTheListLacks)
{
    AppSettings settings = initial;
    // No region in the list has this code, so the window has to add an entry for it at the end.
    // With no country name to show, the upper-case code stands in for the name as well, giving "XX
    // (XX)", while the entry's data keeps the stored lower case.
    settings.storefront = QStringLiteral("xx");
    fixture.state().setAppSettings(settings);
    SettingsWindow window(fixture.env(), nullptr);

    auto *combo = window.findChild<QComboBox *>();
    EXPECT_EQ(combo->currentIndex(), combo->count() - 1);
    EXPECT_EQ(combo->currentText(), "XX (XX)");
    EXPECT_EQ(combo->currentData().toString(), "xx");
}

TEST_F(SettingsWindowTest, CommitsTheFallbacksOnReturnOnly)
{
    QWidget other;
    SettingsWindow window(fixture.env(), nullptr);
    showAndActivate(window);
    QLineEdit *field = fallbackField(&window);
    EXPECT_EQ(field->text(), "us, gb");

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "DE");
    // Moves the focus away without clicking, since a click would assign a setting of its own.
    // Leaving the field must not commit what was typed, so the stored list is still us, gb.
    checkBox(&window, "Check the App Store for each app")->setFocus();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(fixture.state().appSettings().fallbackStorefronts, initial.fallbackStorefronts);

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    // Return commits the text that was left in the field. The setting gets the lower-case code,
    // but the field is not rewritten to match.
    EXPECT_EQ(fixture.state().appSettings().fallbackStorefronts, QStringList{"de"});
    EXPECT_EQ(field->text(), "DE") << "the field keeps the text as typed";
}

TEST_F(SettingsWindowTest, RefillsTheFallbacksOnlyWhenShown)
{
    SettingsWindow window(fixture.env(), nullptr);
    window.show();
    AppSettings changed = initial;
    changed.fallbackStorefronts = {QStringLiteral("jp")};
    fixture.state().setAppSettings(changed);
    // The open window leaves this field alone when the setting changes elsewhere, unlike the check
    // boxes and spin boxes, which follow at once. Text that is being typed is therefore not
    // overwritten.
    EXPECT_EQ(fallbackField(&window)->text(), "us, gb");

    // Showing the window again is what reloads the field from the stored list.
    window.hide();
    window.show();
    EXPECT_EQ(fallbackField(&window)->text(), "jp");
}

TEST_F(SettingsWindowTest, TheMonthsStopAtOneAndAHundredTwenty)
{
    AppSettings settings = initial;
    // Both values start at the ends of the allowed range, 120 at the top and 1 at the bottom, so
    // the steps below have nowhere to go. They must neither wrap round nor assign an unchanged
    // record.
    settings.thresholds = StalenessThresholds{120, 1};
    fixture.state().setAppSettings(settings);
    SettingsWindow window(fixture.env(), nullptr);
    QSignalSpy assignments(&fixture.state(), &AppState::appSettingsChanged);

    monthsSpinBox(&window, "Abandoned after")->stepUp();
    monthsSpinBox(&window, "Stale after")->stepDown();

    EXPECT_EQ(assignments.count(), 0);
    EXPECT_EQ(monthsSpinBox(&window, "Abandoned after")->value(), 120);
    EXPECT_EQ(monthsSpinBox(&window, "Stale after")->value(), 1);
}

// `labelsAfterEachKey` needs one entry for each character of `typed`; the test asserts this before
// it uses the index.
struct TypingCase {
    std::string name;
    const char *prefix;
    QString typed;
    QStringList labelsAfterEachKey; // what the label reads after each digit
    std::function<void(AppSettings &)> expected;
};

void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsWindowTyping : public SettingsWindowTest, public ::testing::WithParamInterface<TypingCase>
{};

// The label reads out each digit as it is typed; the setting changes once,
// when the edit is finished.
TEST_P(SettingsWindowTyping, TheLabelFollowsEachDigit)
{
    const TypingCase &c = GetParam();
    SettingsWindow window(fixture.env(), nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The box and the label are fetched before any typing, and the pointers stay good while the
    // label's text changes.
    QSpinBox *spin = monthsSpinBox(&window, c.prefix);
    ASSERT_NE(spin, nullptr);
    QLabel *label = labelStartingWith(&window, c.prefix);
    spin->setFocus();
    spin->selectAll();
    QSignalSpy assignments(&fixture.state(), &AppState::appSettingsChanged);

    ASSERT_EQ(c.typed.size(), c.labelsAfterEachKey.size());
    for (qsizetype i = 0; i < c.typed.size(); ++i) {
        QTest::keyClick(spin, c.typed.at(i).toLatin1());
        EXPECT_EQ(label->text(), c.labelsAfterEachKey.at(i)) << "after " << i + 1 << " digits";
    }
    // The digits have changed the label but must not have touched the setting. For "18" this
    // matters, because the first key passes through 1, a valid value that nobody meant to store.
    EXPECT_EQ(assignments.count(), 0);

    // Return finishes the edit, and the typed number then becomes the setting.
    QTest::keyClick(spin, Qt::Key_Return);
    AppSettings expected = initial;
    c.expected(expected);
    EXPECT_EQ(fixture.state().appSettings(), expected);
    EXPECT_EQ(label->text(), c.labelsAfterEachKey.last());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWindowTyping,
    ::testing::Values(TypingCase{"abandoned eighteen",
                                 "Abandoned after",
                                 "18",
                                 {"Abandoned after 1 months without a store update",
                                  "Abandoned after 18 months without a store update"},
                                 [](AppSettings &s) { s.thresholds.abandonedMonths = 18; }},
                      TypingCase{"stale seven",
                                 "Stale after",
                                 "7",
                                 {"Stale after 7 months"},
                                 [](AppSettings &s) { s.thresholds.staleMonths = 7; }}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(SettingsWindowTest, AHalfTypedMonthLeavesTheLabel)
{
    SettingsWindow window(fixture.env(), nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSpinBox *spin = monthsSpinBox(&window, "Stale after");
    QLabel *label = labelStartingWith(&window, "Stale after");
    spin->setFocus();
    spin->selectAll();
    // With everything selected, one Backspace empties the box. Neither an empty text nor the 0
    // typed next is a value between 1 and 120, so the label keeps the last valid number, 12.
    QTest::keyClick(spin, Qt::Key_Backspace);
    EXPECT_EQ(label->text(), "Stale after 12 months");
    QTest::keyClick(spin, '0');
    EXPECT_EQ(label->text(), "Stale after 12 months");
}

TEST_F(SettingsWindowTest, AStoredThresholdOutsideTheRangeShowsClampedInLabelAndBox)
{
    AppSettings settings = initial;
    // One value lies below the range and one above it: 0 shows as 1 and 500 shows as 120.
    settings.thresholds = StalenessThresholds{0, 500};
    fixture.state().setAppSettings(settings);
    // Created before the window, unlike in most tests here, so that an assignment made while the
    // window is being built is counted as well.
    QSignalSpy assignments(&fixture.state(), &AppState::appSettingsChanged);

    SettingsWindow window(fixture.env(), nullptr);

    EXPECT_NE(labelStartingWith(&window, "Abandoned after 1 months without a store update"), nullptr);
    EXPECT_EQ(monthsSpinBox(&window, "Abandoned after")->value(), 1);
    EXPECT_NE(labelStartingWith(&window, "Stale after 120 months"), nullptr);
    EXPECT_EQ(monthsSpinBox(&window, "Stale after")->value(), 120);
    // Showing is not editing: the stored values stay until the user changes them.
    EXPECT_EQ(assignments.count(), 0);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(fixture.state().appSettings().thresholds, (StalenessThresholds{0, 500}));
}

// Every wrapped text of the window has the height its lines need.
void expectNoClippedText(QWidget &window)
{
    for (QLabel *label : window.findChildren<QLabel *>()) {
        // Hidden labels have no settled geometry, and a height that depends on the width matters
        // only for text that wraps.
        if (label->isVisible() && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
}

// `grow` gets both the fixture and the window, so a case can make the change through the control
// or directly in the state.
struct GrowCase {
    std::string name;
    std::function<void(ViewFixture &, SettingsWindow &)> grow;
};

void PrintTo(const GrowCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsWindowGrows : public SettingsWindowTest, public ::testing::WithParamInterface<GrowCase>
{};

// The ", " separator matters: one case types this text into the field and the other splits it at
// exactly that separator, so both end up with the same list.
const QString kManyFallbacks = QStringLiteral("fr, it, es, nl, be, at, ch, se, no, dk, fi, pl, cz, pt, ie, lu, gr, hu, "
                                              "ro, bg, hr, si, sk, ee, lv, lt, mt, cy, is");

// One change while the window is open lengthens the explanation by several
// lines; the window grows so that no line of any text is cut.
TEST_P(SettingsWindowGrows, WithItsExplanation)
{
    // With no device selected the explanation is a different, short text that names no fallbacks,
    // and the search below would not find it.
    fixture.state().setSelectedDeviceID(devices::adasIPhone);
    fixture.settle();
    SettingsWindow window(fixture.env(), nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Gives the layout time to settle, so that the heights taken below are a stable baseline.
    spinFor(std::chrono::milliseconds(50));
    QLabel *explanation = nullptr;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->text().contains("Apps not found there are retried in"))
            explanation = label;
    }
    ASSERT_NE(explanation, nullptr);
    const int height = window.height();
    const int explanationHeight = explanation->height();
    expectNoClippedText(window);

    GetParam().grow(fixture, window);

    // The window resizes some time after the change, through the event loop, so the height is
    // polled. The further wait lets the labels take their final size before they are measured.
    ASSERT_TRUE(spinUntil([&] { return window.height() > height; }));
    spinFor(std::chrono::milliseconds(50));
    EXPECT_GT(explanation->height(), explanationHeight);
    // Growth has to be in height alone; a wider window would also make room for the text.
    EXPECT_EQ(window.width(), 520);
    expectNoClippedText(window);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsWindowGrows,
    ::testing::Values(GrowCase{"fallbacks typed into the field",
                               [](ViewFixture &, SettingsWindow &window) {
                                   QLineEdit *field = fallbackField(&window);
                                   field->setText(kManyFallbacks);
                                   // Setting the text does not commit it. The Return key does, and
                                   // with it the explanation changes.
                                   QTest::keyClick(field, Qt::Key_Return);
                               }},
                      GrowCase{"fallbacks changed elsewhere",
                               [](ViewFixture &f, SettingsWindow &) {
                                   AppSettings settings = f.state().appSettings();
                                   settings.fallbackStorefronts = kManyFallbacks.split(QStringLiteral(", "));
                                   f.state().setAppSettings(settings);
                               }}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST_F(SettingsWindowTest, TheExplanationFollowsTheSelectedDevice)
{
    SettingsWindow window(fixture.env(), nullptr);
    EXPECT_NE(labelStartingWith(&window, "Used once a device is selected."), nullptr);

    fixture.state().setSelectedDeviceID(devices::adasIPhone);
    fixture.settle();
    // The record follows the device's storefront, so France replaces the stored "de" in the text.
    // The stored fallbacks us and gb appear in upper case.
    internals(fixture.state()).setDeviceStorefront(QStringLiteral("fr"));

    EXPECT_NE(labelStartingWith(&window, "Ada's iPhone buys its apps from the France App Store, so lookups start "
                                         "there. Apps not found there are retried in US, GB"),
              nullptr);
}

TEST_F(SettingsWindowTest, ClearsTheLookupCacheAndItsFile)
{
    std::shared_ptr<LookupCache> cache = fixture.state().cache();
    cache->store(CachedLookup{std::nullopt, fixture.now()}, QStringLiteral("us"), QStringLiteral("com.example.a"));
    // Saving puts the file on disk; without it the check that the file is gone would prove
    // nothing.
    cache->save();
    ASSERT_TRUE(cache->filePath());
    ASSERT_TRUE(QFile::exists(*cache->filePath()));
    SettingsWindow window(fixture.env(), nullptr);

    childWithText<QPushButton>(&window, "Clear lookup cache")->click();

    EXPECT_TRUE(cache->entries().isEmpty());
    EXPECT_FALSE(QFile::exists(*cache->filePath()));
    // Clearing the cache is purely local and must not make a call to the device.
    EXPECT_TRUE(fixture.device->calls().isEmpty());
}

TEST_F(SettingsWindowTest, HasNoUpdatesSectionWithoutAnUpdater)
{
    SettingsWindow window(fixture.env(), nullptr);
    // No updater is passed, so the Updates group is absent. With one it comes second, between
    // Privacy and App Store.
    EXPECT_EQ(groupTitles(&window), (QStringList{"Privacy", "App Store", "Thresholds"}));
    EXPECT_EQ(window.objectName(), "settingsWindow");
    EXPECT_EQ(window.windowTitle(), "Settings");
    EXPECT_EQ(window.width(), 520);
    // Closing this window must not count towards Qt's decision to quit once the last window has
    // closed.
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    expectPlainLabels(&window);
}

class SettingsWindowUpdates : public ::testing::TestWithParam<bool>
{};

TEST_P(SettingsWindowUpdates, WritesThroughAndReportsOnlyWhileTelemetryIsOn)
{
    const bool telemetryEnabled = GetParam();
    ViewFixture fixture(ViewFixture::Options{.telemetryEnabled = telemetryEnabled});
    test::FakeUpdaterBackend *backend = nullptr;
    std::unique_ptr<AppUpdater> updater = fakeUpdater(&backend, true);
    SettingsWindow window(fixture.env(), updater.get());
    EXPECT_EQ(groupTitles(&window), (QStringList{"Privacy", "Updates", "App Store", "Thresholds"}));
    QCheckBox *box = checkBox(&window, "Check for updates automatically");
    EXPECT_TRUE(box->isChecked());
    // Drops whatever was sent while the window was being built, so that the events below come from
    // the click.
    fixture.sink->clear();

    box->click();

    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    EXPECT_EQ(backend->flagWrites, QList<bool>{false});
    const QStringList events = fixture.sink->sentLines();
    const QStringList expected{R"(capture setting_changed {"setting":"update_checks","value":"false"})"};
    // The choice reaches the backend in both runs; telemetry decides only whether an event is
    // sent.
    EXPECT_EQ(events, telemetryEnabled ? expected : QStringList{});

    // A change made elsewhere shows, and is not written again.
    updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(box->isChecked());
    // The second entry comes from the direct call above. A check box that wrote its refreshed
    // state back would add a third.
    EXPECT_EQ(backend->flagWrites, (QList<bool>{false, true}));
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsWindowUpdates, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "TelemetryOn" : "TelemetryOff"; });

} // namespace
