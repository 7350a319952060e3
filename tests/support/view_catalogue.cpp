/*
 * Builds a fixed catalogue of sample apps with matching store answers, rows and artwork. One table
 * drives it all: an entry's position is the index from which sizes, dates, IDs and colours are
 * derived, and its bundle ID selects the special cases. Functions that walk the table count every
 * entry, even those they skip, so that one app has the same index everywhere. Only the store's
 * current release dates depend on the caller's clock; the other dates are fixed.
 */
#include "view_catalogue.h"

#include "recording_icon_fetcher.h"
#include "row_fixtures.h"

#include <QColor>

namespace brindlecap::test {

namespace {

// An empty version means that the app has none. The artist is used only in store listings, and is
// empty just for the entries that get no listing.
struct Entry {
    QString bundleID;
    QString name;
    QString version;
    QString artist;
};

const QList<Entry> &entries()
{
    // The order matters: an entry inserted in the middle changes the derived numbers of all that
    // follow, while one added at the end leaves the others as they were.
    static const QList<Entry> list = {
        {catalogue::upToDate, QStringLiteral("Weather Now"), QStringLiteral("5.2"), QStringLiteral("Skyline Labs")},
        {catalogue::updateAvailable, QStringLiteral("Notes Plus"), QStringLiteral("3.1"),
         QStringLiteral("Paper Cut Software")},
        {catalogue::stale, QStringLiteral("Chess Club"), QStringLiteral("2.0.4"), QStringLiteral("Knight Moves")},
        {catalogue::abandoned, QStringLiteral("Flashlight Pro"), QStringLiteral("1.9"),
         QStringLiteral("Bright Ideas")},
        {catalogue::offloaded, QStringLiteral("Trip Planner"), QStringLiteral("7.0"), QStringLiteral("Wayfarer")},
        {catalogue::notOnStore, QStringLiteral("Gone Game"), QStringLiteral("1.0"), QString()},
        {catalogue::system, QStringLiteral("Safari"), QStringLiteral("18.2"), QString()},
        {catalogue::notRemovable, QStringLiteral("Company Portal"), QStringLiteral("4.4"),
         QStringLiteral("Workplace Tools")},
        {catalogue::app2, QStringLiteral("app 2"), QStringLiteral("1.2"), QStringLiteral("Numbered Apps")},
        {catalogue::app10, QStringLiteral("App 10"), QStringLiteral("1.0"), QStringLiteral("Numbered Apps")},
        {catalogue::appLibraryOnly, QStringLiteral("Hidden Gem"), QStringLiteral("2.3"),
         QStringLiteral("Quiet Corner")},
        {catalogue::bare, QStringLiteral("Bare Bones"), QString(), QString()},
        {catalogue::iPhoneOnly, QStringLiteral("Pocket Scanner"), QStringLiteral("6.1"),
         QStringLiteral("Scan & Go")},
        {catalogue::markup, QStringLiteral("<b>X</b> & Co"), QStringLiteral("1.0"), QStringLiteral("A & B Games")},
        {catalogue::fileLink, QStringLiteral("Local Link"), QStringLiteral("2.0"), QStringLiteral("Linkers")},
    };
    return list;
}

// The clock of the fixture, for install and purchase dates that need none.
QDateTime fixedDay(int year, int month, int day)
{
    return utc(year, month, day);
}

InstalledApp fullApp(const Entry &entry, int index)
{
    InstalledApp app = storeApp(entry.bundleID, entry.name,
                                entry.version.isEmpty() ? std::nullopt : std::optional<QString>(entry.version));
    // Version "5.2" gives build "5.2.1"; an entry without a version gets no build either.
    app.build = entry.version.isEmpty() ? std::nullopt : std::optional<QString>(entry.version + QStringLiteral(".1"));
    app.isRemovable = true;
    // The index is padded to four digits, so index 3 gives "0003" and each app has its own path.
    app.path = QStringLiteral("/private/var/containers/Bundle/Application/%1/App.app").arg(index, 4, 10, QLatin1Char('0'));
    app.containerPath = QStringLiteral("/private/var/mobile/Containers/Data/Application/%1").arg(index, 4, 10, QLatin1Char('0'));
    // Both sizes grow with the index, so no two entries share them unless a special case overrides
    // them: index 1 gives 23,456,789 and 3,000,000 bytes.
    app.sizes = AppSizes{qint64(20'000'000) + index * 3'456'789, qint64(1'500'000) * (index + 1)};
    app.sequenceNumber = 100 + index;
    app.teamIdentifier = QStringLiteral("TEAM%1").arg(index, 6, 10, QLatin1Char('0'));
    app.minimumOS = QStringLiteral("16.0");
    ITunesInfo purchase;
    // The remainder keeps the month within 1 to 12 once the index passes 11: index 14 gives March.
    purchase.purchaseDate = fixedDay(2023, 1 + index % 12, 10);
    purchase.releaseDate = fixedDay(2021, 1 + index % 12, 3);
    purchase.itemID = 1'000'000'000 + index;
    purchase.storefrontCountry = QStringLiteral("us");
    app.iTunes = purchase;
    AppCapabilities capabilities;
    capabilities.backgroundModes = {QStringLiteral("fetch"), QStringLiteral("remote-notification")};
    capabilities.pushEnvironment = QStringLiteral("production");
    capabilities.deviceFamilies = {1, 2};
    capabilities.privacyPrompts = {AppCapabilities::PrivacyPrompt{AppCapabilities::PrivacyPurpose::camera,
                                                                  QStringLiteral("Scan documents."), std::nullopt}};
    app.capabilities = capabilities;
    HomeScreenLocation home;
    home.place = HomeScreenLocation::Place::page;
    // Cycles through pages 1 to 3, so index 3 is on page 1 again.
    home.page = 1 + index % 3;
    app.homeScreen = home;
    app.installedOn = fixedDay(2024, 1 + index % 12, 20);
    return app;
}

StoreListing listingFor(const Entry &entry, int index, const QDateTime &released)
{
    StoreListing result;
    // Too large for 32 bits, so the sum and the field must stay 64 bits wide.
    result.trackID = 6'400'000'000 + index;
    result.trackName = entry.name;
    result.bundleID = entry.bundleID;
    result.version = entry.version;
    result.currentVersionReleaseDate = released;
    result.releaseDate = fixedDay(2019, 1 + index % 12, 1);
    // The same function makes the keys of catalogueArtwork(), so the two must not build these URLs
    // separately.
    result.artworkURL60 = catalogueArtworkUrl(entry.bundleID, 60);
    result.artworkURL100 = catalogueArtworkUrl(entry.bundleID, 100);
    result.trackViewURL = QUrl(QStringLiteral("https://apps.test/us/app/id%1").arg(result.trackID));
    result.sellerName = entry.artist;
    result.artistID = 500'000 + index;
    result.artistName = entry.artist;
    // artistID is optional; the dereference relies on the assignment above.
    result.artistViewURL = QUrl(QStringLiteral("https://apps.test/us/developer/id%1").arg(*result.artistID));
    result.minimumOSVersion = QStringLiteral("16.0");
    result.fileSizeBytes = qint64(25'000'000) + index * 1'000'000;
    result.releaseNotes = QStringLiteral("Bug fixes and performance improvements.");
    result.storefront = QStringLiteral("us");
    return result;
}

} // namespace

QList<InstalledApp> catalogueApps()
{
    QList<InstalledApp> apps;
    int index = 0;
    for (const Entry &entry : entries()) {
        // Every app starts complete, and the branches below then remove or replace what makes it
        // special. The index advances for each entry, special or not.
        InstalledApp app = fullApp(entry, index++);
        if (entry.bundleID == catalogue::offloaded) {
            app.isOffloaded = true;
            app.sizes = AppSizes{0, 2'400'000};
        } else if (entry.bundleID == catalogue::system) {
            app.type = AppType::system;
            app.isRemovable = false;
            app.signerIdentity.reset();
            app.iTunes.reset();
            app.path = QStringLiteral("/Applications/MobileSafari.app");
        } else if (entry.bundleID == catalogue::notRemovable) {
            app.isRemovable = false;
        } else if (entry.bundleID == catalogue::appLibraryOnly) {
            app.homeScreen = HomeScreenLocation::appLibrary();
        } else if (entry.bundleID == catalogue::bare) {
            app.capabilities.reset();
            app.sizes.reset();
            app.iTunes.reset();
        } else if (entry.bundleID == catalogue::iPhoneOnly) {
            // fullApp has set the capabilities, so the dereference holds; the default families are
            // 1 and 2.
            app.capabilities->deviceFamilies = {1};
        } else if (entry.bundleID == catalogue::markup) {
            app.rawAttributes.insert(QStringLiteral("CFBundleGetInfoString"), QStringLiteral("<i>x</i>"));
        }
        apps.append(app);
    }
    return apps;
}

QHash<QString, StoreStatus> catalogueStatuses(const QDateTime &now)
{
    QHash<QString, StoreStatus> statuses;
    int index = 0;
    for (const Entry &entry : entries()) {
        // Taken before any skip, to agree with catalogueApps(): "app 2" is at index 8 and gets
        // track ID 6,400,000,008, although two entries before it have no listing.
        const int at = index++;
        // These two get no status at all, which differs from the explicit notFound answer below.
        if (entry.bundleID == catalogue::system || entry.bundleID == catalogue::bare)
            continue;
        if (entry.bundleID == catalogue::notOnStore) {
            statuses.insert(entry.bundleID, StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")}));
            continue;
        }
        // Ages are relative to now, so they hold for any clock. With now at 15 June 2024, the
        // usual release is 15 April 2024, the stale one 15 May 2023 and the abandoned one 15
        // December 2021.
        QDateTime released = now.addMonths(-2);
        if (entry.bundleID == catalogue::stale)
            released = now.addMonths(-13);
        else if (entry.bundleID == catalogue::abandoned)
            released = now.addMonths(-30);
        StoreListing store = listingFor(entry, at, released);
        // The table has 3.1 installed, so 3.2 is newer; the other listings repeat the installed
        // version.
        if (entry.bundleID == catalogue::updateAvailable)
            store.version = QStringLiteral("3.2");
        else if (entry.bundleID == catalogue::fileLink)
            store.trackViewURL = QUrl(QStringLiteral("file:///etc/passwd"));
        statuses.insert(entry.bundleID, StoreStatus::available(store));
    }
    return statuses;
}

QList<AppRow> catalogueRows(const QDateTime &now)
{
    // The same now goes to the statuses and the rows; with two different clocks the release ages
    // would drift from those intended.
    return AppRow::makeRows(catalogueApps(), catalogueStatuses(now), {}, {}, now, StalenessThresholds{});
}

QUrl catalogueArtworkUrl(const QString &bundleID, int pixels)
{
    // This URL has no entry in catalogueArtwork(), so a fetcher filled from that table finds no
    // image for the app.
    if (bundleID == catalogue::fileLink)
        return QUrl(QStringLiteral("https://icons.test/missing-%1.png").arg(pixels));
    return QUrl(QStringLiteral("https://icons.test/%1-%2.png").arg(bundleID).arg(pixels));
}

QHash<QUrl, QByteArray> catalogueArtwork()
{
    QHash<QUrl, QByteArray> artwork;
    int index = 0;
    for (const Entry &entry : entries()) {
        // Steps of 47 degrees around the hue circle do not repeat within 360 entries: index 8
        // gives 376, which wraps to 16. Both sizes of an icon share the colour.
        const QColor color = QColor::fromHsv((index++ * 47) % 360, 150, 210);
        if (entry.bundleID == catalogue::fileLink)
            continue;
        for (int pixels : {60, 100})
            artwork.insert(catalogueArtworkUrl(entry.bundleID, pixels), iconPng(color, pixels));
    }
    return artwork;
}

} // namespace brindlecap::test
