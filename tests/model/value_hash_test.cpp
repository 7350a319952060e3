/*
 * Checks that qHash agrees with operator== for the model's value types, which QHash and QSet need
 * to find their keys. Builder functions make values with most fields filled in, and two lists of
 * pairs are derived from them: values that are equal though written differently, and values that
 * differ in one respect. Each pair hides its type behind two closures, so a single parameterized
 * test can run over versions, apps, listings and statuses alike. The first suite demands equal
 * hashes under several seeds, the second demands different hashes under one fixed seed. The
 * closing tests use the types as real hash keys and set members.
 */
#include "app_capabilities.h"
#include "app_sizes.h"
#include "case_name.h"
#include "home_screen_location.h"
#include "installed_app.h"
#include "itunes_info.h"
#include "store_listing.h"
#include "store_status.h"
#include "value_hash.h"
#include "version_number.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace brindlecap;
using Purpose = AppCapabilities::PrivacyPurpose;
using Place = HomeScreenLocation::Place;

namespace {

// Fixes the zone to UTC so that the dates do not depend on the zone of the machine running the
// tests.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), QTimeZone::utc());
}

// The same instant as `date`, written in a zone two hours east of UTC.
QDateTime inPlusTwo(const QDateTime &date)
{
    // Only the written form moves: 02:17:36 UTC becomes 04:17:36 at +02:00, and QDateTime still
    // compares the two as equal.
    return date.toTimeZone(QTimeZone(2 * 3600));
}

// Dereferences the parse result unchecked, so the text passed in must be a valid version.
VersionNumber version(const char16_t *text)
{
    return *VersionNumber::parse(QStringView(text));
}

// A pair of values of one type, with their hashes taken under one seed.
struct HashPair {
    // Becomes the test name by way of pairName, and is also what GoogleTest prints for a failing
    // row.
    std::string name;
    // The closures own copies of both values, which lets pairs of unrelated types share one
    // vector. Equality is evaluated when the test runs, not when the list is built.
    std::function<bool()> equal;
    std::function<std::pair<size_t, size_t>(size_t seed)> hashes;
};

void PrintTo(const HashPair &c, std::ostream *os)
{
    *os << c.name;
}

// Both arguments must have the same type T, since it is deduced from each of them. The lambdas
// capture by value because the locals passed in by the list builders are gone by the time the
// tests run. Both hashes are taken with the same seed, as hashes from different seeds cannot be
// compared.
template <typename T>
HashPair pairOf(std::string name, T a, T b)
{
    return {std::move(name), [a, b] { return a == b; },
            [a, b](size_t seed) { return std::pair{qHash(a, seed), qHash(b, seed)}; }};
}

// The text names the field in the test name, and the function edits a copy of the base in place.
template <typename T>
using Change = std::pair<std::string, std::function<void(T &)>>;

// The base value against a copy with one field changed, per change.
template <typename T>
std::vector<HashPair> oneFieldChanges(const std::string &type, const T &base, const std::vector<Change<T>> &changes)
{
    // For base AppSizes{100, 200} and the change "staticBytes", this yields a pair named "sizes
    // staticBytes" that holds {100, 200} and {101, 200}.
    std::vector<HashPair> pairs;
    for (const auto &[field, change] : changes) {
        // Starts from a fresh copy on each pass so that changes do not pile up; otherwise a later
        // row would differ in several fields and could pass even if its own field were left out of
        // the hash.
        T changed = base;
        change(changed);
        pairs.push_back(pairOf(type + " " + field, base, changed));
    }
    return pairs;
}

// Takes the second vector by value, so the temporaries passed by the callers can be moved from
// element by element instead of copying the closures and the values they hold.
template <typename T>
void append(std::vector<T> &to, std::vector<T> more)
{
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Gives a value to each field that the iTunes rows change. Several change functions dereference an
// optional, so a field removed here could leave such a row reading an empty one.
ITunesInfo fullITunes()
{
    ITunesInfo info;
    info.purchaseDate = utc(2021, 3, 4, 5, 6, 7, 250);
    info.releaseDate = utc(2020, 12, 31, 23, 59, 59);
    // One above 2 to the power of 53, a number that a double cannot hold exactly.
    info.itemID = 9007199254740993LL;
    info.externalVersionID = 850000123;
    info.storefrontID = 143441;
    info.storefrontCountry = QStringLiteral("us");
    return info;
}

AppCapabilities fullCapabilities()
{
    AppCapabilities capabilities;
    capabilities.backgroundModes = {QStringLiteral("audio"), QStringLiteral("fetch")};
    capabilities.pushEnvironment = QStringLiteral("production");
    capabilities.iCloudServices = {QStringLiteral("CloudKit")};
    capabilities.appGroups = {QStringLiteral("group.a"), QStringLiteral("group.b")};
    capabilities.hasEntitlements = true;
    // One prompt has a detail and one has none, so both states of the optional are hashed. The
    // rows below edit the prompts by index, which ties them to this order.
    capabilities.privacyPrompts = {
        {Purpose::camera, QStringLiteral("Scan documents"), std::nullopt},
        {Purpose::location, QStringLiteral("Nearby notes"), QStringLiteral("always")},
    };
    capabilities.deviceFamilies = {1, 2};
    capabilities.fileSharing = true;
    capabilities.opensDocumentsInPlace = false;
    capabilities.urlSchemes = {QStringLiteral("notes")};
    // The general flag and the web content flag are left at their defaults here, and their rows
    // set them to true. The media flag goes the other way, from true to false.
    capabilities.transportSecurity.allowsArbitraryLoadsForMedia = true;
    capabilities.transportSecurity.insecureDomains = {QStringLiteral("example.org")};
    capabilities.transportSecurity.exceptionDomainCount = 2;
    return capabilities;
}

// The base for the app rows. It nests the iTunes and capabilities values from above, so a change
// deep inside them must also alter the hash of the app. The flags isAppClip, isOffloaded and
// isHidden stay at their defaults, and their rows switch them to true.
InstalledApp fullApp()
{
    InstalledApp app;
    app.bundleID = QStringLiteral("com.example.notes");
    app.displayName = QStringLiteral("Notes");
    app.version = QStringLiteral("2.1");
    app.build = QStringLiteral("210");
    app.type = AppType::user;
    app.isRemovable = true;
    app.path = QStringLiteral("/private/var/containers/Bundle/Application/X/Notes.app");
    app.containerPath = QStringLiteral("/private/var/mobile/Containers/Data/Application/Y");
    app.sizes = AppSizes{123456789012LL, 42};
    app.sequenceNumber = 7;
    app.signerIdentity = QStringLiteral("Apple iPhone OS Application Signing");
    app.teamIdentifier = QStringLiteral("ABCDE12345");
    app.minimumOS = QStringLiteral("16.0");
    app.iTunes = fullITunes();
    app.capabilities = fullCapabilities();
    // Page 2 and folder page 3 are different numbers, so mixing up the two fields cannot go
    // unnoticed.
    app.homeScreen = HomeScreenLocation{Place::page, 2, QStringLiteral("Work"), 3};
    app.installedOn = utc(2026, 12, 15, 2, 17, 36);
    app.rawAttributes.insert(QStringLiteral("ApplicationType"), QStringLiteral("User"));
    app.rawAttributes.insert(QStringLiteral("CFBundleName"), QStringLiteral("Notes"));
    return app;
}

// The base for the listing rows, also used as the payload of the available status. The optional
// dates and URLs must stay set, because some changes call a member through them.
StoreListing fullListing()
{
    StoreListing listing;
    listing.trackID = 284882215;
    listing.trackName = QStringLiteral("Tidepool");
    listing.bundleID = QStringLiteral("com.example.tidepool");
    listing.version = QStringLiteral("4.2.1");
    listing.currentVersionReleaseDate = utc(2026, 12, 15, 2, 17, 36, 250);
    listing.releaseDate = utc(2011, 3, 1, 8, 0, 0);
    listing.artworkURL60 = QUrl(QStringLiteral("https://is1.example.com/art/60x60bb.jpg"));
    listing.artworkURL100 = QUrl(QStringLiteral("https://is1.example.com/art/100x100bb.jpg"));
    listing.trackViewURL = QUrl(QStringLiteral("https://apps.example.com/us/app/tidepool/id284882215"));
    listing.sellerName = QStringLiteral("Tidepool Ltd.");
    listing.sellerURL = QUrl(QStringLiteral("http://tidepool.example.org/"));
    listing.artistID = 17;
    listing.artistName = QStringLiteral("Tidepool");
    listing.artistViewURL = QUrl(QStringLiteral("https://apps.example.com/us/developer/id17"));
    listing.minimumOSVersion = QStringLiteral("15.0");
    listing.fileSizeBytes = 123456789;
    listing.releaseNotes = QStringLiteral("Fixes.");
    listing.storefront = QStringLiteral("us");
    return listing;
}

// Pairs that operator== accepts although they were built or written differently. Any detail that
// equality ignores must stay out of the hash too, or a lookup with an equal key could miss its
// entry.
std::vector<HashPair> equalPairs()
{
    std::vector<HashPair> pairs;

    // Both parse to the components 1 and 2 while their raw texts differ, so the raw text must not
    // reach the hash.
    pairs.push_back(pairOf("version 1.2 and 1.2.0", version(u"1.2"), version(u"1.2.0")));
    pairs.push_back(pairOf("version 1 and 1.0.0", version(u"1"), version(u"1.0.0")));
    // Trailing zeros are dropped down to one component, so both texts leave a single 0.
    pairs.push_back(pairOf("version 0 and 0.0", version(u"0"), version(u"0.0")));

    InstalledApp reordered = fullApp();
    // Clearing and inserting again in the opposite order keeps the content but changes its
    // history. A hash that depended on the order in which entries went in would fail here.
    reordered.rawAttributes.clear();
    reordered.rawAttributes.insert(QStringLiteral("CFBundleName"), QStringLiteral("Notes"));
    reordered.rawAttributes.insert(QStringLiteral("ApplicationType"), QStringLiteral("User"));
    pairs.push_back(pairOf("app raw attributes inserted in another order", fullApp(), reordered));

    InstalledApp otherZone = fullApp();
    // Changes a date on the app itself and one inside its iTunes record, so the nested hash has to
    // work on instants as well.
    otherZone.installedOn = inPlusTwo(*otherZone.installedOn);
    otherZone.iTunes->purchaseDate = inPlusTwo(*otherZone.iTunes->purchaseDate);
    pairs.push_back(pairOf("app dates as the same instants in another zone", fullApp(), otherZone));

    ITunesInfo invalidDate;
    // An optional that holds an invalid date, which is not the same as an empty optional.
    invalidDate.purchaseDate = QDateTime();
    ITunesInfo otherInvalidDate;
    // 30 February does not exist, so this date is invalid even though its time and zone are well
    // formed. It must equal, and hash like, the default-constructed date above.
    otherInvalidDate.purchaseDate = QDateTime(QDate(2021, 2, 30), QTime(1, 0), QTimeZone::utc());
    pairs.push_back(pairOf("iTunes two invalid dates", invalidDate, otherInvalidDate));

    pairs.push_back(pairOf("sizes both absent", AppSizes{}, AppSizes{}));

    // Shows that a default-constructed location equals the app library one.
    pairs.push_back(pairOf("location app library", HomeScreenLocation::appLibrary(), HomeScreenLocation{}));

    StoreListing listingOtherZone = fullListing();
    listingOtherZone.currentVersionReleaseDate = inPlusTwo(*listingOtherZone.currentVersionReleaseDate);
    listingOtherZone.releaseDate = inPlusTwo(*listingOtherZone.releaseDate);
    pairs.push_back(pairOf("listing dates in another zone", fullListing(), listingOtherZone));

    // QUrl compares scheme and host case-insensitively.
    StoreListing listingOtherCase = fullListing();
    // Only the scheme and host change case, since a path would be compared case-sensitively.
    listingOtherCase.sellerURL = QUrl(QStringLiteral("HTTP://Tidepool.Example.org/"));
    pairs.push_back(pairOf("listing URL scheme and host in other case", fullListing(), listingOtherCase));

    // Reuses the listing with shifted dates, so the status has to pass the hashing of its payload
    // on to the listing's own rules.
    pairs.push_back(pairOf("status available with listing dates in another zone", StoreStatus::available(fullListing()),
                           StoreStatus::available(listingOtherZone)));
    pairs.push_back(pairOf("status not found",
                           StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")}),
                           StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")})));
    // A default-constructed status has to count as not checked.
    pairs.push_back(pairOf("status not checked", StoreStatus::notChecked(), StoreStatus{}));

    return pairs;
}

// Each change touches one field only, so a hash that skips the field gives
// both values the same hash. A differing hash is not promised in general;
// these rows show that every field reaches the hash.
std::vector<HashPair> unequalPairs()
{
    std::vector<HashPair> pairs;

    pairs.push_back(pairOf("version 1.2 and 1.3", version(u"1.2"), version(u"1.3")));
    pairs.push_back(pairOf("version 1.2 and 1.2.1", version(u"1.2"), version(u"1.2.1")));
    // The same two numbers in swapped positions, so merely adding up the component hashes would
    // make this pair collide.
    pairs.push_back(pairOf("version 1.2 and 2.1", version(u"1.2"), version(u"2.1")));

    append(pairs, oneFieldChanges<AppSizes>("sizes", AppSizes{100, 200},
                                            {
                                                {"staticBytes", [](auto &s) { s.staticBytes = 101; }},
                                                {"dynamicBytes", [](auto &s) { s.dynamicBytes = 201; }},
                                                {"staticBytes absent", [](auto &s) { s.staticBytes.reset(); }},
                                            }));
    // The same number in the other field: the presence markers keep the
    // fields apart.
    pairs.push_back(pairOf("sizes number in the other field", AppSizes{5, std::nullopt}, AppSizes{std::nullopt, 5}));

    // The smallest step for purchaseDate is one millisecond, from 250 to 251, so a hash that
    // rounds to whole seconds would miss it. The absent row tells an empty optional from a set
    // one.
    append(pairs,
           oneFieldChanges<ITunesInfo>(
               "iTunes", fullITunes(),
               {
                   {"purchaseDate", [](auto &i) { i.purchaseDate = i.purchaseDate->addMSecs(1); }},
                   {"releaseDate", [](auto &i) { i.releaseDate = i.releaseDate->addSecs(60); }},
                   {"releaseDate absent", [](auto &i) { i.releaseDate.reset(); }},
                   {"itemID", [](auto &i) { i.itemID = 1; }},
                   {"externalVersionID", [](auto &i) { i.externalVersionID = 2; }},
                   {"storefrontID", [](auto &i) { i.storefrontID = 143444; }},
                   {"storefrontCountry", [](auto &i) { i.storefrontCountry = QStringLiteral("gb"); }},
               }));

    // The base fills all four fields, so each row alters or empties exactly one of them while the
    // other three stay put.
    append(pairs, oneFieldChanges<HomeScreenLocation>(
                      "location", HomeScreenLocation{Place::page, 2, QStringLiteral("Work"), 3},
                      {
                          {"place", [](auto &l) { l.place = Place::dock; }},
                          {"page", [](auto &l) { l.page = 3; }},
                          {"folder", [](auto &l) { l.folder = QStringLiteral("Play"); }},
                          {"folder absent", [](auto &l) { l.folder.reset(); }},
                          {"folderPage", [](auto &l) { l.folderPage = 2; }},
                      }));
    // The number 2 sits in page on one side and in folderPage on the other, with the folder empty
    // on both, so the hash has to record which field holds it.
    pairs.push_back(pairOf("location page number as folder page", HomeScreenLocation{Place::page, 2, {}, {}},
                           HomeScreenLocation{Place::page, {}, {}, 2}));

    // Lists count with their order: the first row holds the same two background modes the other
    // way round. Text counts with its case, as the scheme "notes" becomes "Notes". The transport
    // security rows reach into the nested struct one member at a time.
    append(pairs,
           oneFieldChanges<AppCapabilities>(
               "capabilities", fullCapabilities(),
               {
                   {"backgroundModes order",
                    [](auto &c) { c.backgroundModes = {QStringLiteral("fetch"), QStringLiteral("audio")}; }},
                   {"pushEnvironment", [](auto &c) { c.pushEnvironment = QStringLiteral("development"); }},
                   {"pushEnvironment absent", [](auto &c) { c.pushEnvironment.reset(); }},
                   {"iCloudServices", [](auto &c) { c.iCloudServices.append(QStringLiteral("Documents")); }},
                   {"appGroups", [](auto &c) { c.appGroups.removeLast(); }},
                   {"hasEntitlements", [](auto &c) { c.hasEntitlements = false; }},
                   {"prompt purpose", [](auto &c) { c.privacyPrompts[0].purpose = Purpose::photos; }},
                   {"prompt reason", [](auto &c) { c.privacyPrompts[0].reason = QStringLiteral("Scan"); }},
                   {"prompt detail", [](auto &c) { c.privacyPrompts[1].detail = QStringLiteral("while in use"); }},
                   {"deviceFamilies", [](auto &c) { c.deviceFamilies = {1}; }},
                   {"fileSharing", [](auto &c) { c.fileSharing = false; }},
                   {"opensDocumentsInPlace", [](auto &c) { c.opensDocumentsInPlace = true; }},
                   {"urlSchemes", [](auto &c) { c.urlSchemes = {QStringLiteral("Notes")}; }},
                   {"allowsArbitraryLoads", [](auto &c) { c.transportSecurity.allowsArbitraryLoads = true; }},
                   {"allowsArbitraryLoadsInWebContent",
                    [](auto &c) { c.transportSecurity.allowsArbitraryLoadsInWebContent = true; }},
                   {"allowsArbitraryLoadsForMedia",
                    [](auto &c) { c.transportSecurity.allowsArbitraryLoadsForMedia = false; }},
                   {"insecureDomains", [](auto &c) { c.transportSecurity.insecureDomains.clear(); }},
                   {"exceptionDomainCount", [](auto &c) { c.transportSecurity.exceptionDomainCount = 3; }},
               }));

    // The version is hashed here as plain text, so "2.1" and "2.1 " with a trailing space must
    // differ, unlike parsed version numbers. The sizes, iTunes and capabilities rows edit a member
    // inside the nested value, which shows that its content, and not only its presence, reaches
    // the app's hash.
    append(pairs,
           oneFieldChanges<InstalledApp>(
               "app", fullApp(),
               {
                   {"bundleID", [](auto &a) { a.bundleID = QStringLiteral("com.example.other"); }},
                   {"displayName", [](auto &a) { a.displayName = QStringLiteral("Notes 2"); }},
                   {"version", [](auto &a) { a.version = QStringLiteral("2.1 "); }},
                   {"version absent", [](auto &a) { a.version.reset(); }},
                   {"build", [](auto &a) { a.build = QStringLiteral("211"); }},
                   {"type", [](auto &a) { a.type = AppType::system; }},
                   {"isAppClip", [](auto &a) { a.isAppClip = true; }},
                   {"isRemovable", [](auto &a) { a.isRemovable = false; }},
                   {"isOffloaded", [](auto &a) { a.isOffloaded = true; }},
                   {"isHidden", [](auto &a) { a.isHidden = true; }},
                   {"path", [](auto &a) { a.path = QStringLiteral("/other.app"); }},
                   {"containerPath", [](auto &a) { a.containerPath.reset(); }},
                   {"sizes", [](auto &a) { a.sizes->dynamicBytes = 43; }},
                   {"sizes absent", [](auto &a) { a.sizes.reset(); }},
                   {"sequenceNumber", [](auto &a) { a.sequenceNumber = 8; }},
                   {"signerIdentity", [](auto &a) { a.signerIdentity = QStringLiteral("TestFlight Beta"); }},
                   {"teamIdentifier", [](auto &a) { a.teamIdentifier = QStringLiteral("ZZZZZ99999"); }},
                   {"minimumOS", [](auto &a) { a.minimumOS = QStringLiteral("17.0"); }},
                   {"iTunes", [](auto &a) { a.iTunes->itemID = 1; }},
                   {"capabilities", [](auto &a) { a.capabilities->fileSharing = false; }},
                   {"homeScreen", [](auto &a) { a.homeScreen = HomeScreenLocation::appLibrary(); }},
                   {"installedOn", [](auto &a) { a.installedOn = a.installedOn->addMSecs(1); }},
                   {"installedOn absent", [](auto &a) { a.installedOn.reset(); }},
                   {"raw attribute value",
                    [](auto &a) { a.rawAttributes[QStringLiteral("CFBundleName")] = QStringLiteral("Notes!"); }},
                   {"raw attribute added",
                    [](auto &a) { a.rawAttributes.insert(QStringLiteral("Path"), QStringLiteral("/x")); }},
               }));
    // Key and value swapped between two entries.
    InstalledApp swapped = fullApp();
    // Both sides hold the keys a and b and the values 1 and 2, and only the pairing differs.
    // Hashing the keys and the values as two separate groups would give equal results, so each key
    // must be mixed with its own value before entries are combined.
    InstalledApp swappedBack = fullApp();
    swapped.rawAttributes = {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}};
    swappedBack.rawAttributes = {{QStringLiteral("a"), QStringLiteral("2")}, {QStringLiteral("b"), QStringLiteral("1")}};
    pairs.push_back(pairOf("app raw attribute values swapped between keys", swapped, swappedBack));

    // The URL rows change one part at a time: a query on trackViewURL, a fragment on artistViewURL
    // and only the scheme on sellerURL, from http to https. A hash limited to host and path would
    // miss all three.
    append(pairs,
           oneFieldChanges<StoreListing>(
               "listing", fullListing(),
               {
                   {"trackID", [](auto &l) { l.trackID = 284882216; }},
                   {"trackName", [](auto &l) { l.trackName = QStringLiteral("Tidepool+"); }},
                   {"bundleID", [](auto &l) { l.bundleID = QStringLiteral("com.example.other"); }},
                   {"version", [](auto &l) { l.version = QStringLiteral("4.2.2"); }},
                   {"currentVersionReleaseDate",
                    [](auto &l) { l.currentVersionReleaseDate = l.currentVersionReleaseDate->addMSecs(1); }},
                   {"releaseDate", [](auto &l) { l.releaseDate.reset(); }},
                   {"artworkURL60", [](auto &l) { l.artworkURL60 = QUrl(QStringLiteral("https://is1.example.com/a")); }},
                   {"artworkURL100", [](auto &l) { l.artworkURL100.reset(); }},
                   {"trackViewURL", [](auto &l) { l.trackViewURL->setQuery(QStringLiteral("uo=4")); }},
                   {"sellerName", [](auto &l) { l.sellerName = QStringLiteral("Other Ltd."); }},
                   {"sellerURL", [](auto &l) { l.sellerURL = QUrl(QStringLiteral("https://tidepool.example.org/")); }},
                   {"artistID", [](auto &l) { l.artistID = 18; }},
                   {"artistName", [](auto &l) { l.artistName.reset(); }},
                   {"artistViewURL", [](auto &l) { l.artistViewURL->setFragment(QStringLiteral("x")); }},
                   {"minimumOSVersion", [](auto &l) { l.minimumOSVersion = QStringLiteral("16.0"); }},
                   {"fileSizeBytes", [](auto &l) { l.fileSizeBytes = 1; }},
                   {"releaseNotes", [](auto &l) { l.releaseNotes = QStringLiteral("Fixes"); }},
                   {"storefront", [](auto &l) { l.storefront = QStringLiteral("gb"); }},
               }));

    pairs.push_back(pairOf("status available listings differ", StoreStatus::available(fullListing()),
                           [] {
                               // The lambda is called on the spot and exists only to build a
                               // listing that differs from the base in its storefront.
                               StoreListing other = fullListing();
                               other.storefront = QStringLiteral("gb");
                               return StoreStatus::available(other);
                           }()));
    // The storefronts were the same but listed in another order, and that order is part of the
    // value.
    pairs.push_back(pairOf("status not found in another order",
                           StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")}),
                           StoreStatus::notFound({QStringLiteral("gb"), QStringLiteral("us")})));
    pairs.push_back(pairOf("status not found one storefront more", StoreStatus::notFound({QStringLiteral("us")}),
                           StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")})));
    // An empty payload leaves the case code alone to tell them apart.
    pairs.push_back(pairOf("status not found nowhere and not checked", StoreStatus::notFound({}),
                           StoreStatus::notChecked()));
    // One side carries a default listing with nothing filled in and the other has no listing at
    // all, so the status case itself must enter the hash.
    pairs.push_back(pairOf("status available and not checked", StoreStatus::available(StoreListing{}),
                           StoreStatus::notChecked()));

    return pairs;
}

// Shared by both suites. The names contain spaces and dots, which GoogleTest does not accept in
// test names, so they go through caseName together with the row's index.
std::string pairName(const testing::TestParamInfo<HashPair> &info)
{
    return brindlecap::test::caseName(info.param.name, info.index);
}

class EqualValuesHashAlike : public testing::TestWithParam<HashPair>
{
};

TEST_P(EqualValuesHashAlike, UnderAnySeed)
{
    const HashPair &pair = GetParam();
    // The rule concerns equal values only, so a pair that turns out unequal ends the test here
    // instead of giving a misleading hash failure.
    ASSERT_TRUE(pair.equal());
    // The seeds are zero, a small number and all bits set. Qt picks a random seed for its hashes
    // in each process, so equality must not depend on a particular one.
    for (size_t seed : {size_t(0), size_t(42), ~size_t(0)}) {
        const auto [a, b] = pair.hashes(seed);
        EXPECT_EQ(a, b) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(ValueHash, EqualValuesHashAlike, testing::ValuesIn(equalPairs()), pairName);

class ValuesDifferingInOneFieldHashApart : public testing::TestWithParam<HashPair>
{
};

// Unequal values may collide under some seed, so only the fixed seed 0 is tried, which keeps the
// outcome the same from run to run.
TEST_P(ValuesDifferingInOneFieldHashApart, WithTheDefaultSeed)
{
    const HashPair &pair = GetParam();
    // Catches a change that has no effect, for example one that sets a field to the value it
    // already had, and an equality operator that overlooks the field.
    ASSERT_FALSE(pair.equal());
    const auto [a, b] = pair.hashes(0);
    EXPECT_NE(a, b);
}

INSTANTIATE_TEST_SUITE_P(ValueHash, ValuesDifferingInOneFieldHashApart, testing::ValuesIn(unequalPairs()), pairName);

TEST(ValueHash, VersionKeysFindTheirEqualsInAHash)
{
    // The second argument of value() below is returned for a missing key, so -1 means that nothing
    // was found.
    QHash<VersionNumber, int> byVersion;
    byVersion.insert(version(u"1.2"), 12);
    byVersion.insert(version(u"2"), 2);

    // The key was stored as "1.2" and is looked up as "1.2.0", which works only if the hash and
    // the equality operator both ignore the trailing zero.
    EXPECT_EQ(byVersion.value(version(u"1.2.0"), -1), 12);
    EXPECT_EQ(byVersion.value(version(u"2.0.0"), -1), 2);
    EXPECT_EQ(byVersion.value(version(u"1.2.1"), -1), -1);
}

TEST(ValueHash, SetsKeepOneOfEqualValues)
{
    QSet<StoreStatus> statuses{StoreStatus::notChecked(), StoreStatus::notFound({QStringLiteral("us")}),
                               StoreStatus::available(fullListing())};
    // Equal to the not-checked status already present, as the next insertion is to the not-found
    // one, so the set stays at three.
    statuses.insert(StoreStatus{});
    statuses.insert(StoreStatus::notFound({QStringLiteral("us")}));
    EXPECT_EQ(statuses.size(), 3);
    EXPECT_TRUE(statuses.contains(StoreStatus::notFound({QStringLiteral("us")})));
    // An empty storefront list is a value of its own and matches neither the "us" entry nor the
    // not-checked one.
    EXPECT_FALSE(statuses.contains(StoreStatus::notFound({})));

    InstalledApp reordered = fullApp();
    reordered.rawAttributes.clear();
    reordered.rawAttributes.insert(QStringLiteral("CFBundleName"), QStringLiteral("Notes"));
    reordered.rawAttributes.insert(QStringLiteral("ApplicationType"), QStringLiteral("User"));
    // The two apps differ only in the order their raw attributes were inserted, so the set must
    // merge them into one.
    const QSet<InstalledApp> apps{fullApp(), reordered};
    EXPECT_EQ(apps.size(), 1);

    // The enums need to work as set members on their own: dock is listed twice among four entries,
    // which leaves three.
    const QSet<Place> places{Place::dock, Place::page, Place::appLibrary, Place::dock};
    EXPECT_EQ(places.size(), 3);
    const QSet<Purpose> purposes{Purpose::camera, Purpose::tracking, Purpose::camera};
    EXPECT_EQ(purposes.size(), 2);
    const QSet<AppCapabilities> capabilities{fullCapabilities(), AppCapabilities{}, fullCapabilities()};
    EXPECT_EQ(capabilities.size(), 2);
}

} // namespace
