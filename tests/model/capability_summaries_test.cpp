/*
 * Checks the short texts that the summary functions produce from an AppCapabilities object. Each
 * row fills a default object through setUp, passes it to one summary function and compares the
 * answer with a fixed text or with nullopt for no summary. One parameterised test serves all the
 * suites, so functions that need an extra argument or a common return type are first wrapped to
 * fit the row's signature. A separate test covers the label of a single privacy prompt.
 */
#include "capability_summaries.h"
#include "case_name.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brindlecap;
using Purpose = AppCapabilities::PrivacyPurpose;
using Prompt = AppCapabilities::PrivacyPrompt;

namespace {

// The answer expected from the push summary when there are no entitlements to judge by, which
// keeps that state apart from a plain "No".
const QString emDash = QStringLiteral("\u2014");

// A summary's answer, with nullopt shown as a marker that no text can equal.
std::string shown(const std::optional<QString> &text)
{
    return text ? text->toStdString() : std::string("<none>");
}

// One row: how to fill the capabilities, which summary to call and what it must say. Since the
// function is part of the row, suites for different summaries can share one test body.
struct SummaryCase {
    std::string name;
    // Receives a default-constructed object, so a row sets just the fields its summary should
    // react to.
    std::function<void(AppCapabilities &)> setUp;
    std::function<std::optional<QString>(const AppCapabilities &)> summary;
    // nullopt means that the summary gives no text at all, which differs from answers such as
    // "No".
    std::optional<QString> expected;
};

// Lets GoogleTest print the row by its name; it must remain in the namespace of SummaryCase to be
// found.
void PrintTo(const SummaryCase &c, std::ostream *os)
{
    *os << c.name;
}

class Summaries : public testing::TestWithParam<SummaryCase> {};

// Both sides pass through shown() before the comparison, so a failure prints readable text and a
// missing answer is visible as its marker.
TEST_P(Summaries, GiveTheFixedText)
{
    const auto &c = GetParam();
    AppCapabilities capabilities;
    c.setUp(capabilities);
    EXPECT_EQ(shown(c.summary(capabilities)), shown(c.expected));
}

// Turns a row's free-text name and its index into a test name GoogleTest accepts. It is shared by
// the six suites below.
std::string rowName(const testing::TestParamInfo<SummaryCase> &info)
{
    return brindlecap::test::caseName(info.param.name, info.index);
}

// Gives the push summary the optional return type that rows store. Its rows all expect a text,
// never nullopt.
std::optional<QString> push(const AppCapabilities &caps)
{
    return pushSummary(caps);
}

std::optional<QString> transport(const AppCapabilities &caps)
{
    return transportSecuritySummary(caps);
}

// Binds the device argument so that the two-argument summary fits a row. nullopt stands for an
// unknown device. The value is captured by copy because the returned function outlives this call.
std::function<std::optional<QString>(const AppCapabilities &)> families(std::optional<bool> onIPad)
{
    return [onIPad](const AppCapabilities &caps) { return deviceFamiliesSummary(caps, onIPad); };
}

INSTANTIATE_TEST_SUITE_P(
    Push, Summaries,
    testing::Values(
        SummaryCase{"no entitlements whatever the environment",
                    [](auto &c) { c.pushEnvironment = QStringLiteral("production"); }, push, emDash},
        SummaryCase{"entitlements without environment", [](auto &c) { c.hasEntitlements = true; }, push, "No"},
        SummaryCase{"production",
                    [](auto &c) {
                        // Without this the answer would be the em dash, as in the first row, where
                        // a production environment is set but ignored.
                        c.hasEntitlements = true;
                        c.pushEnvironment = QStringLiteral("production");
                    },
                    push, "Yes"},
        SummaryCase{"development",
                    [](auto &c) {
                        c.hasEntitlements = true;
                        c.pushEnvironment = QStringLiteral("development");
                    },
                    push, "Development"},
        SummaryCase{"capitalised environment stays as it is",
                    [](auto &c) {
                        // The environment is compared with its case: "production" turns into
                        // "Yes", whereas "Production" is passed through as it stands.
                        c.hasEntitlements = true;
                        c.pushEnvironment = QStringLiteral("Production");
                    },
                    push, "Production"}),
    rowName);

// Families 1 and 2 decide the text; their order and other numbers do not matter, so {3, 2, 1}
// gives "iPhone & iPad" and {3, 4} gives nothing. The compatibility note needs family 1 without 2
// and a device known to be an iPad; an unknown device counts as no iPad.
INSTANTIATE_TEST_SUITE_P(
    DeviceFamilies, Summaries,
    testing::Values(
        SummaryCase{"iPhone, device unknown", [](auto &c) { c.deviceFamilies = {1}; }, families(std::nullopt),
                    "iPhone only"},
        SummaryCase{"iPhone, not on iPad", [](auto &c) { c.deviceFamilies = {1}; }, families(false), "iPhone only"},
        SummaryCase{"iPhone on iPad", [](auto &c) { c.deviceFamilies = {1}; }, families(true),
                    QStringLiteral("iPhone only \u00B7 compatibility mode")},
        SummaryCase{"iPad on iPad", [](auto &c) { c.deviceFamilies = {2}; }, families(true), "iPad only"},
        SummaryCase{"iPad, device unknown", [](auto &c) { c.deviceFamilies = {2}; }, families(std::nullopt),
                    "iPad only"},
        SummaryCase{"both", [](auto &c) { c.deviceFamilies = {1, 2}; }, families(true), "iPhone & iPad"},
        SummaryCase{"both reversed with others", [](auto &c) { c.deviceFamilies = {3, 2, 1}; }, families(false),
                    "iPhone & iPad"},
        SummaryCase{"only other families", [](auto &c) { c.deviceFamilies = {3, 4}; }, families(true),
                    std::nullopt},
        SummaryCase{"none", [](auto &) {}, families(true), std::nullopt}),
    rowName);

// Up to three schemes are written out and the rest are counted: five give "a, b, c +2 more".
// Exactly three is the boundary row and must carry no suffix.
INSTANTIATE_TEST_SUITE_P(
    UrlSchemes, Summaries,
    testing::Values(SummaryCase{"none", [](auto &) {}, urlSchemesSummary, std::nullopt},
                    SummaryCase{"one", [](auto &c) { c.urlSchemes = {"a"}; }, urlSchemesSummary, "a"},
                    SummaryCase{"exactly three", [](auto &c) { c.urlSchemes = {"a", "b", "c"}; },
                                urlSchemesSummary, "a, b, c"},
                    SummaryCase{"four", [](auto &c) { c.urlSchemes = {"a", "b", "c", "d"}; }, urlSchemesSummary,
                                "a, b, c +1 more"},
                    SummaryCase{"five", [](auto &c) { c.urlSchemes = {"a", "b", "c", "d", "e"}; },
                                urlSchemesSummary, "a, b, c +2 more"}),
    rowName);

INSTANTIATE_TEST_SUITE_P(
    TransportSecurity, Summaries,
    testing::Values(
        SummaryCase{"nothing allowed", [](auto &) {}, transport, "No"},
        SummaryCase{"arbitrary loads beat domains",
                    [](auto &c) {
                        // This flag outranks everything else, so the domain set on the next line
                        // must not show in the answer.
                        c.transportSecurity.allowsArbitraryLoads = true;
                        c.transportSecurity.insecureDomains = {"a.com"};
                    },
                    transport, "Any server"},
        SummaryCase{"one domain", [](auto &c) { c.transportSecurity.insecureDomains = {"a.com"}; }, transport,
                    "a.com"},
        SummaryCase{"two domains beat web content",
                    [](auto &c) {
                        // Domains outrank the web content flag, which is not appended to them. Two
                        // is the most that are written out here, against three for URL schemes, so
                        // three domains give "a.com, b.com +1 more".
                        c.transportSecurity.insecureDomains = {"a.com", "b.com"};
                        c.transportSecurity.allowsArbitraryLoadsInWebContent = true;
                    },
                    transport, "a.com, b.com"},
        SummaryCase{"three domains",
                    [](auto &c) { c.transportSecurity.insecureDomains = {"a.com", "b.com", "c.com"}; }, transport,
                    "a.com, b.com +1 more"},
        SummaryCase{"four domains",
                    [](auto &c) { c.transportSecurity.insecureDomains = {"a", "b", "c", "d"}; }, transport,
                    "a, b +2 more"},
        SummaryCase{"web content and media",
                    [](auto &c) {
                        // With neither arbitrary loads nor domains set, the narrower flags are
                        // joined, web content before media. A bare exception domain count is not
                        // enough and still gives "No".
                        c.transportSecurity.allowsArbitraryLoadsInWebContent = true;
                        c.transportSecurity.allowsArbitraryLoadsForMedia = true;
                    },
                    transport, "Web content, Media"},
        SummaryCase{"media only", [](auto &c) { c.transportSecurity.allowsArbitraryLoadsForMedia = true; },
                    transport, "Media"},
        SummaryCase{"exception domains alone say nothing",
                    [](auto &c) { c.transportSecurity.exceptionDomainCount = 3; }, transport, "No"}),
    rowName);

// Known modes are replaced by their labels, and an unknown one such as custom-mode appears as it
// is. The capitalised "Audio" row has equal input and output, so it would also pass if the lookup
// ignored case. Repeated modes are not merged.
INSTANTIATE_TEST_SUITE_P(
    BackgroundModes, Summaries,
    testing::Values(SummaryCase{"none", [](auto &) {}, backgroundModesSummary, std::nullopt},
                    SummaryCase{"labels and an unknown mode",
                                [](auto &c) { c.backgroundModes = {"audio", "remote-notification", "custom-mode"}; },
                                backgroundModesSummary, "Audio, Silent push, custom-mode"},
                    SummaryCase{"lookup is case-sensitive", [](auto &c) { c.backgroundModes = {"Audio"}; },
                                backgroundModesSummary, "Audio"},
                    SummaryCase{"duplicates stay", [](auto &c) { c.backgroundModes = {"voip", "fetch", "voip"}; },
                                backgroundModesSummary, "VoIP, Fetch, VoIP"}),
    rowName);

INSTANTIATE_TEST_SUITE_P(
    Privacy, Summaries,
    testing::Values(SummaryCase{"none", [](auto &) {}, privacySummary, std::nullopt},
                    SummaryCase{"in list order with details",
                                [](auto &c) {
                                    // Prompts keep their list order, and a detail is added in
                                    // brackets where there is one. The reasons "Scan", "Save" and
                                    // "Map" must not appear in the summary.
                                    c.privacyPrompts = {Prompt{Purpose::camera, "Scan", std::nullopt},
                                                        Prompt{Purpose::photos, "Save", QStringLiteral("add only")},
                                                        Prompt{Purpose::location, "Map", QStringLiteral("always")}};
                                },
                                privacySummary, "Camera, Photos (add only), Location (always)"}),
    rowName);

TEST(PrivacyPromptLabel, PurposeLabelWithOptionalDetail)
{
    // Pairs each purpose used in these tests with its label; a new purpose needs its own entry
    // here to be covered.
    const QList<std::pair<Purpose, QString>> purposes{
        {Purpose::camera, "Camera"},     {Purpose::microphone, "Microphone"}, {Purpose::contacts, "Contacts"},
        {Purpose::photos, "Photos"},     {Purpose::location, "Location"},     {Purpose::tracking, "Tracking"},
    };
    for (const auto &[purpose, text] : purposes)
        EXPECT_EQ(label(Prompt{purpose, "why", std::nullopt}).toStdString(), text.toStdString());
    // The detail is appended in brackets as given, and the reason "why" is left out, just as in
    // the loop above.
    EXPECT_EQ(label(Prompt{Purpose::location, "why", QStringLiteral("while in use")}).toStdString(),
              "Location (while in use)");
}

} // namespace
