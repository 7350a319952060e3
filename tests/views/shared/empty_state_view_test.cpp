/*
 * Checks the empty state at two levels. A table compares the content values returned by the
 * builder functions with values written out by hand, without creating a widget. The later tests
 * build an EmptyStateView from such content and look up its children by object name, to see which
 * parts exist and what they show. Both levels go through the same builders, so a changed wording
 * can fail a table row and a widget test together.
 */
#include "empty_state_view.h"

#include "case_name.h"
#include "qt_print.h"
#include "view_checks.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

namespace brindlecap::test {
namespace {

// The description expected when no reason is given. Adjacent literals join into one string, so the
// space that ends a piece belongs to the text.
const QString kFallback = QStringLiteral(
    "Connect an iPhone or iPad with a USB cable, unlock it, and tap Trust when it asks. On Apple silicon Macs also "
    "allow the accessory when macOS asks. Booted iOS Simulators appear automatically. The window title lists every "
    "device and switches between them.");

// One row pairs what a builder returned with the content it should equal; the name serves both the
// test name and failure messages.
struct ContentCase {
    std::string name;
    EmptyStateContent content;
    EmptyStateContent expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. A failure then prints the row's name instead of its raw bytes.
void PrintTo(const ContentCase &row, std::ostream *os)
{
    *os << row.name;
}

class EmptyStateContents : public ::testing::TestWithParam<ContentCase>
{
};

TEST_P(EmptyStateContents, MatchTheTable)
{
    EXPECT_EQ(GetParam().content, GetParam().expected);
}

using View = EmptyStateView;
using Kind = EmptyStateContent::Kind;

// The second builder argument leads to a "Try Again" label only for an error: the rows for no
// device, trust and loading can pass true as well and still expect an empty label. Loading is the
// one row with the flag set and without a symbol or title. The search row puts %1, %2 and tags
// into the query, because inserting it and then running another arg() over the result would
// replace the placeholders.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyStateContents,
    ::testing::Values(
        ContentCase{"no device without a reason", emptyStateContent(View::NoDevice{}, true),
                    {Kind::noDevice, Symbol::iphoneSlash, false, "No device", kFallback, ""}},
        ContentCase{"no device with a reason",
                    emptyStateContent(View::NoDevice{QStringLiteral("MobileDevice.framework is missing")}, false),
                    {Kind::noDevice, Symbol::iphoneSlash, false, "No device", "MobileDevice.framework is missing", ""}},
        ContentCase{"error with retry", emptyStateContent(View::Error{QStringLiteral("The device was locked.")}, true),
                    {Kind::error, Symbol::exclamationmarkTriangle, false, "Could not read the device",
                     "The device was locked.", "Try Again"}},
        ContentCase{"error without retry",
                    emptyStateContent(View::Error{QStringLiteral("The device was locked.")}, false),
                    {Kind::error, Symbol::exclamationmarkTriangle, false, "Could not read the device",
                     "The device was locked.", ""}},
        ContentCase{"waiting for trust", emptyStateContent(View::WaitingForTrust{}, true),
                    {Kind::waitingForTrust, Symbol::handRaised, false, "Waiting for Trust",
                     "Unlock your iPhone or iPad and tap Trust when it asks whether to trust this computer.", ""}},
        ContentCase{"loading", emptyStateContent(View::Loading{}, true),
                    {Kind::loading, std::nullopt, true, "", "Reading apps\u2026", ""}},
        ContentCase{"no apps", noAppsContent(),
                    {Kind::noApps, Symbol::appDashed, false, "No apps", "This device reports no apps.", ""}},
        ContentCase{"nothing under not on home screen", nothingHereContent(AppTab::notOnHomeScreen()),
                    {Kind::nothingHere, Symbol::tray, false, "Nothing here",
                     "No apps under \u201CNot on Home Screen\u201D.", ""}},
        ContentCase{"nothing under all", nothingHereContent(AppTab::all()),
                    {Kind::nothingHere, Symbol::tray, false, "Nothing here", "No apps under \u201C" "All\u201D.", ""}},
        ContentCase{"search text taken literally", searchEmptyContent(QStringLiteral("%1 <b>x</b> %2")),
                    {Kind::searchEmpty, Symbol::magnifyingglass, false, "No results",
                     "No app matches \u201C%1 <b>x</b> %2\u201D.", ""}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(EmptyStateView, EachClickRunsTheActionOnce)
{
    // Declared before the view, so the counter that the action captures by reference outlives the
    // button's owner.
    int runs = 0;
    EmptyStateView view(emptyStateContent(View::Error{QStringLiteral("Lost.")}, true), [&runs] { ++runs; });
    auto *button = view.findChild<QPushButton *>(QStringLiteral("emptyStateAction"));
    // A fatal check, because the pointer is dereferenced right after it.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Try Again"));
    button->click();
    EXPECT_EQ(runs, 1);
    // The second click shows that the action stays connected and callable; a double connection
    // would already have given 2 after the first.
    button->click();
    EXPECT_EQ(runs, 2);
}

TEST(EmptyStateView, ShowsWhatItsContentSays)
{
    EmptyStateView error(emptyStateContent(View::Error{QStringLiteral("Lost.")}, false));
    // findChild also finds hidden widgets, so a null result means that no button was created, not
    // that one was merely hidden.
    EXPECT_EQ(error.findChild<QPushButton *>(), nullptr);
    EXPECT_EQ(error.findChild<QProgressBar *>(), nullptr);
    auto *symbol = error.findChild<QLabel *>(QStringLiteral("emptyStateSymbol"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->property("symbol").toString(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(error.findChild<QLabel *>(QStringLiteral("emptyStateTitle"))->text(),
              QStringLiteral("Could not read the device"));

    // Loading content has neither symbol nor title, and the view must leave those labels out
    // rather than create empty ones.
    EmptyStateView loading(emptyStateContent(View::Loading{}, false));
    auto *spinner = loading.findChild<QProgressBar *>(QStringLiteral("emptyStateSpinner"));
    ASSERT_NE(spinner, nullptr);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // share done.
    EXPECT_EQ(spinner->maximum(), 0) << "indeterminate";
    EXPECT_EQ(loading.findChild<QLabel *>(QStringLiteral("emptyStateSymbol")), nullptr);
    EXPECT_EQ(loading.findChild<QLabel *>(QStringLiteral("emptyStateTitle")), nullptr);
    EXPECT_EQ(loading.findChild<QLabel *>(QStringLiteral("emptyStateDescription"))->text(),
              QStringLiteral("Reading apps\u2026"));
}

TEST(EmptyStateView, ShowsAReasonAsPlainText)
{
    const QString reason = QStringLiteral("<b>MobileDevice</b> & friends");
    EmptyStateView view(emptyStateContent(View::NoDevice{reason}, false));
    // text() returns the string as it was set, whatever the label's format, so the comparison
    // below cannot tell plain text from rendered markup. This check covers that part.
    expectPlainLabels(&view);
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("emptyStateDescription"))->text(), reason);
    EXPECT_EQ(view.content().description, reason);
}

} // namespace
} // namespace brindlecap::test
