/*
 * Checks the texts and lists behind the storefront settings: the regions offered in the picker,
 * the sentence explaining which country is used, and the fallback codes on their way from and to a
 * text field. Apart from the last test, which stands alone, each group is a table of named cases
 * run through one parameterised test. Country names come from a fake locale service, so results do
 * not depend on the machine. Codes are mostly stored in lower case and shown in upper case, and
 * many of the expected values turn on that difference.
 */
#include "case_name.h"
#include "fake_locale_services.h"
#include "settings_texts.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brindlecap;
using brindlecap::test::caseName;
using brindlecap::test::FakeLocaleServices;

namespace {

// The names are keyed by upper-case codes while the cases pass "de" or "fr", so the code under
// test has to change the case before it looks up a name.
FakeLocaleServices germanyAndFrance()
{
    FakeLocaleServices services;
    services.names = {{"DE", "Germany"}, {"FR", "France"}};
    return services;
}

DeviceDescriptor device(const QString &id, const QString &name)
{
    // Only the id and the name vary; the other members are the same for both devices used below.
    return DeviceDescriptor{id, name, DeviceKind::usb, QStringLiteral("iOS 18.2"), QStringLiteral("iPhone15,2")};
}

struct PickerCase {
    std::string name;
    QString storefront;
    QStringList expectedItems;
};

void PrintTo(const PickerCase &row, std::ostream *os)
{
    *os << row.name;
}

class PickerRegions : public ::testing::TestWithParam<PickerCase>
{};

TEST_P(PickerRegions, KeepTheStoredStorefrontSelectable)
{
    FakeLocaleServices services = germanyAndFrance();
    // XY gets a name but is left out of the regions below, which separates a storefront that is
    // merely unlisted from one without a name.
    services.names.insert(QStringLiteral("XY"), QStringLiteral("Somewhere"));
    const QList<Storefronts::Region> regions{{"fr", "France"}, {"de", "Germany"}};

    QStringList items;
    // Joins the visible text and the stored code, as in "France (FR)=fr", so that one comparison
    // covers both, along with the order of the items.
    for (const Storefronts::Region &region : pickerRegions(regions, GetParam().storefront, services))
        items.append(pickerItemText(region) + u'=' + region.code);
    EXPECT_EQ(items, GetParam().expectedItems);
}

// A stored storefront that is not listed is appended after the listed ones. With no name to be
// found, the upper-case code serves as the name, giving "XX (XX)".
INSTANTIATE_TEST_SUITE_P(
    Settings, PickerRegions,
    ::testing::Values(PickerCase{"listed", "de", {"France (FR)=fr", "Germany (DE)=de"}},
                      PickerCase{"unlisted, named by the locale", "xy",
                                 {"France (FR)=fr", "Germany (DE)=de", "Somewhere (XY)=xy"}},
                      PickerCase{"unlisted, no name", "xx", {"France (FR)=fr", "Germany (DE)=de", "XX (XX)=xx"}},
                      // The code compares exactly: "DE" is not "de" and is kept as stored.
                      PickerCase{"other case", "DE", {"France (FR)=fr", "Germany (DE)=de", "Germany (DE)=DE"}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

struct ExplanationCase {
    std::string name;
    // An id, which need not belong to a device in the list.
    std::optional<QString> selected;
    // Empty when no country was detected for the device.
    std::optional<QString> deviceStorefront;
    bool follow = true;
    QStringList fallbacks;
    QString expected;
};

void PrintTo(const ExplanationCase &row, std::ostream *os)
{
    *os << row.name;
}

class StorefrontExplanation : public ::testing::TestWithParam<ExplanationCase>
{};

TEST_P(StorefrontExplanation, FollowsTheSelectedDevice)
{
    const ExplanationCase &c = GetParam();
    const FakeLocaleServices services = germanyAndFrance();
    // The second name contains "%2" on purpose. Filling a text by chained arg() calls could
    // replace it with the country, giving "Bo's XX phone"; the expected text keeps the name
    // intact.
    const QList<DeviceDescriptor> devices{device("a", "Ada's iPhone"), device("b", "Bo's %2 phone")};
    AppSettings settings;
    settings.followDeviceStorefront = c.follow;
    settings.fallbackStorefronts = c.fallbacks;

    EXPECT_EQ(storefrontExplanation(devices, c.selected, c.deviceStorefront, settings, services), c.expected);
}

const QString kNoDevice = QStringLiteral(
    "Used once a device is selected. A phone's own App Store country is detected from its purchase metadata.");

// An id that matches no device, such as "gone", reads like no selection, even though a storefront
// is passed along. The fallback sentence follows whichever text comes first, with its codes in
// upper case and in their stored order: "de", "fr" becomes "DE, FR".
INSTANTIATE_TEST_SUITE_P(
    Settings, StorefrontExplanation,
    ::testing::Values(
        ExplanationCase{"nothing selected", {}, {"de"}, true, {}, kNoDevice},
        ExplanationCase{"unlisted selection, follow off", {"gone"}, {"de"}, false, {}, kNoDevice},
        ExplanationCase{"no storefront detected",
                        {"a"},
                        {},
                        true,
                        {},
                        "No App Store country could be detected for Ada's iPhone, so the country above is used."},
        ExplanationCase{"followed", {"a"}, {"de"}, true, {}, "Ada's iPhone buys its apps from the Germany App Store, "
                                                               "so lookups start there."},
        ExplanationCase{"not followed", {"a"}, {"de"}, false, {},
                        "Ada's iPhone buys its apps from the Germany App Store; the country above is used instead."},
        ExplanationCase{"unnamed country, name holding a marker", {"b"}, {"xx"}, true, {},
                        "Bo's %2 phone buys its apps from the XX App Store, so lookups start there."},
        ExplanationCase{"no country, with fallbacks",
                        {"a"},
                        {},
                        true,
                        {"de", "fr"},
                        "No App Store country could be detected for Ada's iPhone, so the country above is used. "
                        "Apps not found there are retried in DE, FR before being called \"Not on App Store\"."},
        ExplanationCase{"nothing selected, with a fallback", {}, {}, false, {"us"},
                        kNoDevice + " Apps not found there are retried in US before being called \"Not on App "
                                    "Store\"."}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

struct FallbackCase {
    std::string name;
    QString text;
    QStringList expected;
};

void PrintTo(const FallbackCase &row, std::ostream *os)
{
    *os << row.name;
}

class CommitFallbacks : public ::testing::TestWithParam<FallbackCase>
{};

TEST_P(CommitFallbacks, KeepsTheTypedCodesInOrder)
{
    EXPECT_EQ(commitFallbacks(GetParam().text), GetParam().expected);
}

// The first text splits at its commas into six pieces. Two hold only blanks and are dropped, the
// rest are trimmed and lower-cased, and the second "de" stays because duplicates are kept. Line
// breaks are not trimmed like other blanks, neither inside a code nor at its end.
INSTANTIATE_TEST_SUITE_P(
    Settings, CommitFallbacks,
    ::testing::Values(FallbackCase{"blanks, capitals, empty pieces", " DE , ,fr,\t, us ,de", {"de", "fr", "us", "de"}},
                      FallbackCase{"empty", "", {}},
                      FallbackCase{"only commas and blanks", " , ,", {}},
                      FallbackCase{"no-break and ideographic spaces", QStringLiteral("x\u00A0,\u3000y"), {"x", "y"}},
                      FallbackCase{"a line break is kept", "a\nb", {"a\nb"}},
                      FallbackCase{"a trailing line break is kept", "a\n", {"a\n"}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(LoadFallbacks, JoinsTheStoredCodesUnchanged)
{
    AppSettings settings;
    settings.fallbackStorefronts = {"us", "GB", " x"};
    // The codes are joined with a comma and a space and are not tidied: " x" keeps its own blank,
    // hence the two spaces before the x, and "GB" keeps its capitals.
    EXPECT_EQ(loadFallbacks(settings), "us, GB,  x");
    settings.fallbackStorefronts = {};
    EXPECT_EQ(loadFallbacks(settings), "");
}

} // namespace
