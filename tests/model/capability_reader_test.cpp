/*
 * Runs AppCapabilities::read over a table of property-list inputs and compares each result with an
 * expected object. A row supplies the info dictionary, optional entitlements and group container
 * names, and its callback edits a default-constructed AppCapabilities, so the row states just the
 * differences from the defaults. Inputs come from the pl helpers, with the local map() turning a
 * built dictionary into the QVariantMap that read is given. Smaller tests at the end check
 * plistStringArray directly and pin the ordered list of Info.plist keys and the table of
 * background mode labels.
 */
#include "app_capabilities.h"
#include "case_name.h"
#include "plist_builder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brindlecap;
using namespace brindlecap::test;
using Purpose = AppCapabilities::PrivacyPurpose;
using Prompt = AppCapabilities::PrivacyPrompt;

namespace {

using Entries = std::initializer_list<std::pair<QString, PlistValue>>;

// Used for the outermost dictionary of a row, because ReaderCase stores QVariantMap while pl::dict
// yields a plist value. Dictionaries nested inside a row stay as pl::dict.
QVariantMap map(Entries entries)
{
    // toMap gives an empty map if the value does not hold a map, so a change in what pl::dict
    // returns would show up as rows reading nothing.
    return pl::dict(entries).toMap();
}

// s0 … s29, each repeated in capitals right away and again at the end, so
// that repeats are met both while few schemes are known and after many.
PlistValue manySchemes()
{
    QVariantList schemes;
    // The capital twin follows its scheme at once, so S0 is met with one scheme known, S19 with
    // twenty and S29 with thirty. A reader that changes its way of searching as the list grows is
    // therefore exercised on both sides of the change.
    for (int i = 0; i < 30; ++i) {
        schemes.append(pl::text(QStringLiteral("s%1").arg(i)));
        schemes.append(pl::text(QStringLiteral("S%1").arg(i)));
    }
    // By now all thirty schemes are known, so this pass must add nothing. It also repeats early
    // entries such as S0 late, which checks that schemes seen at the start are still remembered.
    for (int i = 0; i < 30; ++i)
        schemes.append(pl::text(QStringLiteral("S%1").arg(i)));
    return PlistValue(schemes);
}

// The expected outcome of manySchemes(): of its 90 entries 30 survive, in first-seen order and in
// small letters, since the small spelling comes first in each pair. Change the two loops together.
QStringList manySchemesKept()
{
    QStringList kept;
    for (int i = 0; i < 30; ++i)
        kept.append(QStringLiteral("s%1").arg(i));
    return kept;
}

// One row of the reader table: the three arguments of AppCapabilities::read and the result they
// must give.
struct ReaderCase {
    // Free text with spaces and punctuation, which GoogleTest does not accept in a parameter name.
    // It is therefore passed through caseName together with the row's index and printed unchanged
    // by PrintTo.
    std::string name;
    QVariantMap info;
    // nullopt and an empty map are different inputs: an empty map must set hasEntitlements, while
    // nullopt must leave it at its default.
    std::optional<QVariantMap> entitlements;
    // Fallback source for app groups, expected in the result when the entitlements are absent or
    // name no readable group.
    QStringList groupContainers;
    // Changes from a default value; every field not touched must stay default.
    std::function<void(AppCapabilities &)> expect;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ReaderCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ReaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class CapabilityReaderTest : public testing::TestWithParam<ReaderCase> {};

// The expected object starts from the defaults and is changed by the row's callback before read
// runs. A field that read sets unexpectedly therefore fails the row, even though the row never
// mentions that field.
TEST_P(CapabilityReaderTest, ReadsInfoAndEntitlements)
{
    const auto &c = GetParam();
    AppCapabilities expected;
    c.expect(expected);
    const AppCapabilities actual = AppCapabilities::read(c.info, c.entitlements, c.groupContainers);
    // EXPECT_EQ does not stop the test, so the object comparison below still runs after a mismatch
    // here and also covers any difference that the JSON would not show.
    EXPECT_EQ(toJson(actual), toJson(expected)); // readable on failure
    EXPECT_EQ(actual, expected);
}

// For rows whose input must leave every field at its default, such as a text where a list is
// needed.
const auto nothing = [](AppCapabilities &) {};

// Chosen together with the next constant to tell code-point order from UTF-16 order. U+1F600 is
// stored as a surrogate pair starting with 0xD83D, which is below 0xFFFD, so a plain QString
// comparison puts this text first, whereas by code point it comes last.
const QString smile = QStringLiteral("g\U0001F600");
const QString replacement = QStringLiteral("g\uFFFD");

// A value of the wrong type generally reads as absent, and unusable list elements are dropped
// singly while the rest keep their order. UIDeviceFamily [2, "x", "1", {}, 2] thus gives {2, 1,
// 2}, as the text "1" is readable as a number. Privacy prompts differ: a present key holding the
// integer 5 still wins over lower-ranked keys and gives a prompt with an empty reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapabilityReaderTest,
    testing::Values(
        ReaderCase{"empty info, no entitlements, no groups", {}, std::nullopt, {}, nothing},

        // Background modes
        ReaderCase{"background modes keep order, duplicates and empty texts, drop non-texts",
                   map({{"UIBackgroundModes",
                         pl::array({pl::text("fetch"), pl::integer(1), pl::text(""), pl::text("audio"),
                                    pl::text("fetch")})}}),
                   std::nullopt, {},
                   [](auto &c) { c.backgroundModes = {"fetch", "", "audio", "fetch"}; }},
        ReaderCase{"a single background mode text is not a list",
                   map({{"UIBackgroundModes", pl::text("audio")}}), std::nullopt, {}, nothing},

        // Device families
        ReaderCase{"device family as a single number gives none",
                   map({{"UIDeviceFamily", pl::integer(1)}}), std::nullopt, {}, nothing},
        ReaderCase{"device families keep readable numbers in order, duplicates too",
                   map({{"UIDeviceFamily", pl::array({pl::integer(2), pl::text("x"), pl::text("1"),
                                                      pl::dict({}), pl::integer(2)})}}),
                   std::nullopt, {}, [](auto &c) { c.deviceFamilies = {2, 1, 2}; }},

        // Flags
        ReaderCase{"flags read leniently",
                   map({{"UIFileSharingEnabled", pl::text("YES")},
                        {"LSSupportsOpeningDocumentsInPlace", pl::integer(1)}}),
                   std::nullopt, {},
                   [](auto &c) {
                       // The text "YES" counts as true. The next row holds the other side: "no" is
                       // false.
                       c.fileSharing = true;
                       // The integer 1 counts as true, but a list holding a true boolean does not,
                       // as the next row shows: a flag is not looked up inside a container.
                       c.opensDocumentsInPlace = true;
                   }},
        ReaderCase{"flags false for no and for a list",
                   map({{"UIFileSharingEnabled", pl::text("no")},
                        {"LSSupportsOpeningDocumentsInPlace", pl::array({pl::boolean(true)})}}),
                   std::nullopt, {}, nothing},

        // URL schemes
        ReaderCase{"schemes de-duplicated across types by lower case, first spelling wins",
                   map({{"CFBundleURLTypes",
                         pl::array({pl::dict({{"CFBundleURLSchemes", pl::array({pl::text("myapp")})}}),
                                    pl::dict({{"CFBundleURLSchemes",
                                               pl::array({pl::text("MyApp"), pl::text("other")})}})})}}),
                   std::nullopt, {}, [](auto &c) { c.urlSchemes = {"myapp", "other"}; }},
        ReaderCase{"upper-case spelling first is kept",
                   map({{"CFBundleURLTypes",
                         pl::array({pl::dict({{"CFBundleURLSchemes",
                                               pl::array({pl::text("MyApp"), pl::text("myapp")})}})})}}),
                   std::nullopt, {}, [](auto &c) { c.urlSchemes = {"MyApp"}; }},
        ReaderCase{"schemes untrimmed, empty kept once, odd types skipped",
                   map({{"CFBundleURLTypes",
                         pl::array({pl::text("myapp"),
                                    pl::dict({{"CFBundleURLSchemes", pl::text("single")}}),
                                    pl::dict({{"CFBundleURLSchemes",
                                               pl::array({pl::text(" a"), pl::text(""), pl::text("a"),
                                                          pl::text(""), pl::integer(3)})}})})}}),
                   std::nullopt, {}, [](auto &c) { c.urlSchemes = {" a", "", "a"}; }},
        ReaderCase{"many schemes: duplicates caught before and after the first twenty",
                   map({{"CFBundleURLTypes", pl::array({pl::dict({{"CFBundleURLSchemes", manySchemes()}})})}}),
                   std::nullopt, {}, [](auto &c) { c.urlSchemes = manySchemesKept(); }},
        ReaderCase{"URL types as a dictionary give no schemes",
                   map({{"CFBundleURLTypes",
                         pl::dict({{"CFBundleURLSchemes", pl::array({pl::text("myapp")})}})}}),
                   std::nullopt, {}, nothing},

        // Transport security
        ReaderCase{"insecure domains through either key, non-dictionaries still counted",
                   map({{"NSAppTransportSecurity",
                         pl::dict({{"NSAllowsArbitraryLoads", pl::boolean(true)},
                                   {"NSAllowsArbitraryLoadsForMedia", pl::text("1")},
                                   {"NSExceptionDomains",
                                    pl::dict({{"B", pl::dict({{"NSExceptionAllowsInsecureHTTPLoads",
                                                               pl::boolean(true)}})},
                                              {"A", pl::dict({{"NSExceptionAllowsInsecureHTTPLoads",
                                                               pl::boolean(false)},
                                                              {"NSThirdPartyExceptionAllowsInsecureHTTPLoads",
                                                               pl::boolean(true)}})},
                                              {"C", pl::text("NSExceptionAllowsInsecureHTTPLoads")},
                                              {"D", pl::dict({})}})}})}}),
                   std::nullopt, {},
                   [](auto &c) {
                       // Set from a real boolean, while the media flag beside it comes from the
                       // text "1", so both forms have to work for these keys too.
                       c.transportSecurity.allowsArbitraryLoads = true;
                       c.transportSecurity.allowsArbitraryLoadsForMedia = true;
                       // A is listed although its own key is false, because the third-party key is
                       // true and either one is enough. C is a text that merely equals the key's
                       // name and D is an empty dictionary, so neither is insecure.
                       c.transportSecurity.insecureDomains = {"A", "B"};
                       // Counts every entry under NSExceptionDomains, whatever its value: A, B, C
                       // and D make 4, although two of them are insecure.
                       c.transportSecurity.exceptionDomainCount = 4;
                   }},
        ReaderCase{"insecure domains in code-point order",
                   map({{"NSAppTransportSecurity",
                         pl::dict({{"NSExceptionDomains",
                                    pl::dict({{"alpha", pl::dict({{"NSExceptionAllowsInsecureHTTPLoads",
                                                                   pl::boolean(true)}})},
                                              {"Zeta", pl::dict({{"NSExceptionAllowsInsecureHTTPLoads",
                                                                  pl::boolean(true)}})},
                                              {smile, pl::dict({{"NSExceptionAllowsInsecureHTTPLoads",
                                                                 pl::boolean(true)}})},
                                              {replacement, pl::dict({{"NSExceptionAllowsInsecureHTTPLoads",
                                                                       pl::boolean(true)}})}})}})}}),
                   std::nullopt, {},
                   [](auto &c) {
                       // Z (0x5A) precedes a (0x61), which precedes g (0x67), so case is not
                       // folded. The last two differ after the g, where U+FFFD is below U+1F600.
                       // Taking the keys in QVariantMap order would swap them, so read has to sort
                       // by code point itself.
                       c.transportSecurity.insecureDomains = {"Zeta", "alpha", replacement, smile};
                       // The count is independent of the list above; here the two agree because
                       // all four domains allow insecure loads.
                       c.transportSecurity.exceptionDomainCount = 4;
                   }},
        ReaderCase{"web-content flag alone, exception domains not a dictionary",
                   map({{"NSAppTransportSecurity",
                         pl::dict({{"NSAllowsArbitraryLoadsInWebContent", pl::boolean(true)},
                                   {"NSExceptionDomains", pl::array({pl::text("a.example")})}})}}),
                   std::nullopt, {},
                   [](auto &c) { c.transportSecurity.allowsArbitraryLoadsInWebContent = true; }},
        ReaderCase{"transport security that is not a dictionary",
                   map({{"NSAppTransportSecurity", pl::text("NSAllowsArbitraryLoads")}}), std::nullopt, {},
                   nothing},

        // Privacy prompts
        ReaderCase{"always-and-when-in-use beats when-in-use",
                   map({{"NSLocationWhenInUseUsageDescription", pl::text("when in use")},
                        {"NSLocationAlwaysAndWhenInUseUsageDescription", pl::text("always and when")}}),
                   std::nullopt, {},
                   [](auto &c) { c.privacyPrompts = {Prompt{Purpose::location, "always and when", "always"}}; }},
        ReaderCase{"always beats when-in-use and the old key",
                   map({{"NSLocationUsageDescription", pl::text("old")},
                        {"NSLocationWhenInUseUsageDescription", pl::text("when in use")},
                        {"NSLocationAlwaysUsageDescription", pl::text("always")}}),
                   std::nullopt, {},
                   [](auto &c) { c.privacyPrompts = {Prompt{Purpose::location, "always", "always"}}; }},
        ReaderCase{"the old location key alone is while in use",
                   map({{"NSLocationUsageDescription", pl::text("old")}}), std::nullopt, {},
                   [](auto &c) { c.privacyPrompts = {Prompt{Purpose::location, "old", "while in use"}}; }},
        ReaderCase{"photo add key alone is add only",
                   map({{"NSPhotoLibraryAddUsageDescription", pl::text("save")}}), std::nullopt, {},
                   [](auto &c) { c.privacyPrompts = {Prompt{Purpose::photos, "save", "add only"}}; }},
        ReaderCase{"full photo access beats add only and has no detail",
                   map({{"NSPhotoLibraryAddUsageDescription", pl::text("save")},
                        {"NSPhotoLibraryUsageDescription", pl::text("read")}}),
                   std::nullopt, {},
                   [](auto &c) { c.privacyPrompts = {Prompt{Purpose::photos, "read", std::nullopt}}; }},
        ReaderCase{"a present key wins whatever its value",
                   map({{"NSLocationAlwaysAndWhenInUseUsageDescription", pl::integer(5)},
                        {"NSLocationWhenInUseUsageDescription", pl::text("when in use")}}),
                   std::nullopt, {},
                   [](auto &c) { c.privacyPrompts = {Prompt{Purpose::location, "", "always"}}; }},
        ReaderCase{"reasons trimmed, blank still a prompt, prompts in purpose order",
                   map({{"NSUserTrackingUsageDescription", pl::text("  ads\n")},
                        {"NSMicrophoneUsageDescription", pl::text(" \t\n")},
                        {"NSContactsUsageDescription", pl::data("friends")},
                        {"NSCameraUsageDescription", pl::text("\n scan codes \r\n")}}),
                   std::nullopt, {},
                   [](auto &c) {
                       // The order follows the purposes, not the input. "  ads\n" is trimmed to
                       // "ads", and a reason of blanks becomes an empty text without dropping the
                       // prompt. The contacts value is data rather than text, so its reason is
                       // empty too, yet the key's presence still makes a prompt.
                       c.privacyPrompts = {Prompt{Purpose::camera, "scan codes", std::nullopt},
                                           Prompt{Purpose::microphone, "", std::nullopt},
                                           Prompt{Purpose::contacts, "", std::nullopt},
                                           Prompt{Purpose::tracking, "ads", std::nullopt}};
                   }},
        ReaderCase{"usage keys are matched case-sensitively",
                   map({{"nsCameraUsageDescription", pl::text("x")}}), std::nullopt, {}, nothing},

        // Entitlements
        ReaderCase{"an empty entitlements dictionary still counts", {}, QVariantMap{}, {},
                   [](auto &c) { c.hasEntitlements = true; }},
        ReaderCase{"push environment untrimmed",
                   {}, map({{"aps-environment", pl::text(" development")}}), {},
                   [](auto &c) {
                       // Follows from the dictionary being passed at all, not from what it holds:
                       // the next row sets it too although its environment is unreadable.
                       c.hasEntitlements = true;
                       // The leading space must survive, unlike in privacy reasons, which are
                       // trimmed.
                       c.pushEnvironment = " development";
                   }},
        ReaderCase{"push environment that is not a text is absent",
                   {}, map({{"aps-environment", pl::array({pl::text("production")})}}), {},
                   [](auto &c) { c.hasEntitlements = true; }},
        ReaderCase{"entitlement keys in info are ignored",
                   map({{"aps-environment", pl::text("production")},
                        {"com.apple.security.application-groups", pl::array({pl::text("group.a")})}}),
                   std::nullopt, {}, nothing},

        // iCloud services
        ReaderCase{"all three services in fixed order, empty kvstore identifier counts",
                   {},
                   map({{"com.apple.developer.icloud-services",
                         pl::array({pl::text("CloudDocuments"), pl::text("CloudKit")})},
                        {"com.apple.developer.ubiquity-kvstore-identifier", pl::text("")},
                        {"com.apple.developer.icloud-container-identifiers", pl::array({pl::text("iCloud.x")})}}),
                   {},
                   [](auto &c) {
                       // Needed in each row that passes an entitlements map, since the default
                       // object has it unset and the comparison covers the whole object.
                       c.hasEntitlements = true;
                       // The input lists CloudDocuments before CloudKit, but the result order is
                       // fixed, and CloudDocuments is reported as Documents. An empty key-value
                       // store identifier is enough, as it is still a text. The container
                       // identifiers add nothing once another service has been found.
                       c.iCloudServices = {"CloudKit", "Documents", "Key-value store"};
                   }},
        ReaderCase{"kvstore with container identifiers gives no Containers",
                   {},
                   map({{"com.apple.developer.ubiquity-kvstore-identifier", pl::text("TEAM.app")},
                        {"com.apple.developer.icloud-container-identifiers", pl::array({pl::text("iCloud.x")})}}),
                   {},
                   [](auto &c) {
                       c.hasEntitlements = true;
                       // Containers is a last resort: a single other service, here the key-value
                       // store, is enough to suppress it.
                       c.iCloudServices = {"Key-value store"};
                   }},
        ReaderCase{"container identifiers alone give Containers",
                   {}, map({{"com.apple.developer.icloud-container-identifiers", pl::array({pl::text("")})}}), {},
                   [](auto &c) {
                       c.hasEntitlements = true;
                       // With no other service found, a non-empty identifier list gives
                       // Containers, even when its one element is an empty text.
                       c.iCloudServices = {"Containers"};
                   }},
        ReaderCase{"ubiquity containers give Documents; odd services and a numeric kvstore give nothing",
                   {},
                   map({{"com.apple.developer.icloud-services", pl::array({pl::text("cloudkit"), pl::integer(1)})},
                        {"com.apple.developer.ubiquity-container-identifiers", pl::array({pl::text("iCloud.x")})},
                        {"com.apple.developer.ubiquity-kvstore-identifier", pl::integer(7)}}),
                   {},
                   [](auto &c) {
                       c.hasEntitlements = true;
                       // Only the ubiquity containers count here. "cloudkit" fails because service
                       // names are matched with their case, the integer 1 is no text, and a
                       // numeric key-value store identifier is treated as absent.
                       c.iCloudServices = {"Documents"};
                   }},
        ReaderCase{"services given as a single text are not a list",
                   {}, map({{"com.apple.developer.icloud-services", pl::text("CloudKit")}}), {},
                   [](auto &c) { c.hasEntitlements = true; }},

        // App groups
        ReaderCase{"entitlement groups win over containers, sorted",
                   {},
                   map({{"com.apple.security.application-groups",
                         pl::array({pl::text("group.b"), pl::text("group.a")})}}),
                   {"group.c"},
                   [](auto &c) {
                       c.hasEntitlements = true;
                       // The two sources are not merged: group.c from the containers is left out
                       // once the entitlements name a readable group. The input order b, a shows
                       // that the result is sorted.
                       c.appGroups = {"group.a", "group.b"};
                   }},
        ReaderCase{"no entitlement groups: sorted containers",
                   {}, map({{"com.apple.security.application-groups", pl::array({pl::integer(1)})}}),
                   {"group.c", "group.a"},
                   [](auto &c) {
                       // The entitlements exist here, so this stays true even though their group
                       // list is unusable and the groups come from elsewhere.
                       c.hasEntitlements = true;
                       // The entitlement list holds just the integer 1, which leaves no texts, so
                       // the containers are used and sorted: c, a becomes a, c. What decides is
                       // whether a readable group remains, not whether the key is present.
                       c.appGroups = {"group.a", "group.c"};
                   }},
        ReaderCase{"no entitlements at all: sorted containers, duplicates kept, code-point order",
                   {}, std::nullopt, {"alpha", smile, "Zeta", replacement, "alpha"},
                   [](auto &c) { c.appGroups = {"Zeta", "alpha", "alpha", replacement, smile}; }},
        ReaderCase{"duplicate entitlement groups kept",
                   {},
                   map({{"com.apple.security.application-groups",
                         pl::array({pl::text("group.a"), pl::text("group.a")})}}),
                   {},
                   [](auto &c) {
                       c.hasEntitlements = true;
                       // Groups are not de-duplicated, in contrast to URL schemes, so a repeated
                       // entry has to appear twice.
                       c.appGroups = {"group.a", "group.a"};
                   }}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

// One row for plistStringArray: a plist value of any kind and the texts that must come out of it.
struct StringArrayCase {
    std::string name;
    // A default-constructed value stands for a key that is absent, and must give an empty list
    // like any other non-list.
    PlistValue value;
    QStringList expected;
};

// Shows the row's name in failure output in place of the struct's bytes.
void PrintTo(const StringArrayCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlistStringArrayTest : public testing::TestWithParam<StringArrayCase> {};

// Checks the helper by itself, so a fault in list handling can be told apart from one in a
// particular capability.
TEST_P(PlistStringArrayTest, KeepsTextElements)
{
    EXPECT_EQ(plistStringArray(GetParam().value), GetParam().expected);
}

// Values that are not lists give an empty result; a single text is not wrapped into a list. In the
// mixed list, "b", 1, "", ["x"], "a" becomes "b", "", "a": the nested list is skipped rather than
// flattened, the empty text stays and nothing is sorted.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlistStringArrayTest,
    testing::Values(StringArrayCase{"absent", PlistValue(), {}},
                    StringArrayCase{"single text", pl::text("a"), {}},
                    StringArrayCase{"dictionary", pl::dict({{"a", pl::text("b")}}), {}},
                    StringArrayCase{"mixed list",
                                    pl::array({pl::text("b"), pl::integer(1), pl::text(""), pl::array({pl::text("x")}),
                                               pl::text("a")}),
                                    {"b", "", "a"}}),
    [](const auto &info) { return caseName(info.param.name, info.index); });

TEST(CapabilityTables, InfoPlistKeysAreTheCapabilityKeysThenThePrivacyKeys)
{
    // QStringList equality includes order, so moving a key fails this test. Six capability keys
    // come first, then ten privacy keys grouped by purpose in the order prompts are reported.
    // Within photos and location, the order agrees with the precedence the reader rows expect, for
    // example full photo access ahead of add only.
    const QStringList expected{
        "UIBackgroundModes",
        "UIDeviceFamily",
        "UIFileSharingEnabled",
        "LSSupportsOpeningDocumentsInPlace",
        "CFBundleURLTypes",
        "NSAppTransportSecurity",
        "NSCameraUsageDescription",
        "NSMicrophoneUsageDescription",
        "NSContactsUsageDescription",
        "NSPhotoLibraryUsageDescription",
        "NSPhotoLibraryAddUsageDescription",
        "NSLocationAlwaysAndWhenInUseUsageDescription",
        "NSLocationAlwaysUsageDescription",
        "NSLocationWhenInUseUsageDescription",
        "NSLocationUsageDescription",
        "NSUserTrackingUsageDescription",
    };
    EXPECT_EQ(AppCapabilities::infoPlistKeys(), expected);
}

TEST(CapabilityTables, BackgroundModeLabels)
{
    // A hash has no order, so only the set of pairs matters: a missing, extra or renamed label
    // fails the comparison. Keys are exact, case included.
    const QHash<QString, QString> expected{
        {"audio", "Audio"},
        {"location", "Location"},
        {"voip", "VoIP"},
        {"fetch", "Fetch"},
        {"remote-notification", "Silent push"},
        {"processing", "Processing"},
        {"external-accessory", "Accessory"},
        {"bluetooth-central", "Bluetooth"},
        {"bluetooth-peripheral", "Bluetooth peripheral"},
        {"newsstand-content", "Newsstand"},
        {"nearby-interaction", "Nearby interaction"},
        {"push-to-talk", "Push to talk"},
        {"network-authentication", "Network auth"},
    };
    EXPECT_EQ(AppCapabilities::backgroundModeLabels(), expected);
}

} // namespace
