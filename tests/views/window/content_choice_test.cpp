/*
 * Runs two choices through tables of cases: chooseContent, which picks the page that stands in for
 * the table or none, and bannerRow, which picks the strip over the rows. A content case starts
 * from showingRows or noRows, changes a few inputs through with, and has the answer flattened by
 * shown into one comparable value. Several cases set inputs that compete with each other, and so
 * fix which one wins.
 */
#include "case_name.h"
#include "content_choice.h"
#include "view_checks.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brindlecap;
using brindlecap::test::caseName;
using brindlecap::test::emptyStateName;

namespace {

// What the page shows, or "table".
struct Shown {
    QString id;
    QString title;
    QString description;
    QString actionTitle;

    // Compares all four texts, so a case fails on a wrong title or button label as well as on a
    // wrong id.
    bool operator==(const Shown &) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages, so it
// has to stay in the same namespace as Shown.
void PrintTo(const Shown &s, std::ostream *os)
{
    *os << '{' << s.id.toStdString() << " | " << s.title.toStdString() << " | " << s.description.toStdString()
        << " | " << s.actionTitle.toStdString() << '}';
}

Shown shown(const std::optional<EmptyStateContent> &content)
{
    // No content means that the table stays; it becomes the id "table" with empty texts, so both
    // outcomes go through one equality check.
    if (!content)
        return Shown{"table", {}, {}, {}};
    return Shown{emptyStateName(*content), content->title, content->description, content->actionTitle};
}

// A selected device with rows, all visible, and nothing else going on.
ContentInputs showingRows()
{
    ContentInputs inputs;
    // Only these three inputs are set; the others keep the defaults of ContentInputs, and a case
    // adds what it needs.
    inputs.hasSelection = true;
    inputs.rowsEmpty = false;
    inputs.visibleRowsEmpty = false;
    return inputs;
}

ContentInputs noRows()
{
    ContentInputs inputs = showingRows();
    // Both flags go together here, since a device without rows has no visible ones either. The
    // search and tab cases set visibleRowsEmpty alone, which means rows exist but are filtered
    // out.
    inputs.rowsEmpty = true;
    inputs.visibleRowsEmpty = true;
    return inputs;
}

// Takes the inputs by value and returns the changed copy, so a case can be written as one
// expression inside Values.
template <typename Edit>
ContentInputs with(ContentInputs inputs, Edit edit)
{
    edit(inputs);
    return inputs;
}

struct ContentCase {
    std::string name;
    ContentInputs inputs;
    Shown expected;
};

void PrintTo(const ContentCase &row, std::ostream *os)
{
    *os << row.name;
}

class ChooseContent : public ::testing::TestWithParam<ContentCase>
{};

TEST_P(ChooseContent, TakesTheFirstCaseThatApplies)
{
    EXPECT_EQ(shown(chooseContent(GetParam().inputs)), GetParam().expected);
}

// Serves as input and as the expected description, so the error page has to pass the banner on
// unchanged.
const QString kBanner = QStringLiteral("The device was disconnected. Reconnect it and refresh.");

INSTANTIATE_TEST_SUITE_P(
    MainWindow, ChooseContent,
    ::testing::Values(
        ContentCase{"no selection ignores the rows",
                    with(showingRows(),
                         [](ContentInputs &i) {
                             // The rows stay visible and a banner is set, yet the missing
                             // selection wins; the USB reason becomes the page's description.
                             i.hasSelection = false;
                             i.usbUnavailableReason = "MobileDevice could not be loaded";
                             i.banner = kBanner;
                         }),
                    {"noDevice", "No device", "MobileDevice could not be loaded", ""}},
        ContentCase{"trust before loading before error",
                    with(noRows(),
                         [](ContentInputs &i) {
                             // Three inputs compete and the prompt wins. Its own wording does not
                             // reach the page, which shows a fixed text.
                             i.trustPrompt = "Tap Trust on Ada's iPhone";
                             i.isLoading = true;
                             i.banner = kBanner;
                         }),
                    {"waitingForTrust", "Waiting for Trust",
                     "Unlock your iPhone or iPad and tap Trust when it asks whether to trust this computer.", ""}},
        ContentCase{"loading before error", with(noRows(), [](ContentInputs &i) {
                        // The same contest without the prompt: loading hides the banner until
                        // reading ends.
                        i.isLoading = true;
                        i.banner = kBanner;
                    }),
                    {"loading", "", "Reading apps…", ""}},
        ContentCase{"a banner alone", with(noRows(), [](ContentInputs &i) { i.banner = kBanner; }),
                    {"error", "Could not read the device", kBanner, "Try Again"}},
        ContentCase{"no rows", noRows(), {"noApps", "No apps", "This device reports no apps.", ""}},
        ContentCase{"a search of one blank matching nothing", with(showingRows(), [](ContentInputs &i) {
                        // One blank counts as a search: it wins over the Stale tab and appears
                        // untrimmed between the quotes.
                        i.visibleRowsEmpty = true;
                        i.searchText = " ";
                        i.tab = AppTab::status(Staleness::stale);
                    }),
                    {"searchEmpty", "No results", "No app matches “ ”.", ""}},
        ContentCase{"an empty tab", with(showingRows(), [](ContentInputs &i) {
                        // The search text keeps its default here, so the tab explains the empty
                        // list.
                        i.visibleRowsEmpty = true;
                        i.tab = AppTab::notOnHomeScreen();
                    }),
                    {"nothingHere", "Nothing here", "No apps under “Not on Home Screen”.", ""}},
        ContentCase{"rows with a banner and a Trust prompt show the table", with(showingRows(), [](ContentInputs &i) {
                        // With rows to show, none of these three inputs replaces the table.
                        i.trustPrompt = "Tap Trust";
                        i.banner = kBanner;
                        i.isLoading = true;
                    }),
                    {"table", {}, {}, {}}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// An expected value of nullopt means that no strip is shown.
struct BannerCase {
    std::string name;
    bool rowsEmpty;
    std::optional<QString> trustPrompt;
    std::optional<QString> banner;
    std::optional<BannerRowContent> expected;
};

void PrintTo(const BannerCase &row, std::ostream *os)
{
    *os << row.name;
}

class BannerRow : public ::testing::TestWithParam<BannerCase>
{};

TEST_P(BannerRow, ShowsOnlyOverRows)
{
    const BannerCase &c = GetParam();
    EXPECT_EQ(bannerRow(c.rowsEmpty, c.trustPrompt, c.banner), c.expected);
}

using Kind = BannerRowContent::Kind;

// In these rows {} is an optional without a value, while {""} holds an empty text. Only the first
// gives no strip over rows; with rowsEmpty true even two set texts give none.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, BannerRow,
    ::testing::Values(BannerCase{"trust wins", false, {"Trust?"}, {"Failed"}, BannerRowContent{Kind::trustPrompt, "Trust?"}},
                      BannerCase{"banner", false, {}, {"Failed"}, BannerRowContent{Kind::banner, "Failed"}},
                      BannerCase{"an empty banner is still one", false, {}, {""}, BannerRowContent{Kind::banner, ""}},
                      BannerCase{"no rows", true, {"Trust?"}, {"Failed"}, std::nullopt},
                      BannerCase{"nothing to say", false, {}, {}, std::nullopt}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

} // namespace
