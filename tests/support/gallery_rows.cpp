/*
 * Builds a device full of apps from one static table on top of the catalogue's own apps. The apps,
 * their store statuses and their artwork are made by separate walks over that table, and they fit
 * together because each walk derives the same bundle ID from an entry and counts entries the same
 * way. Versions, sizes, dates and colours follow from an entry's position, so the result is the
 * same on every run apart from what depends on the time passed in. showGalleryDevice() puts it all
 * into a view fixture.
 */
#include "gallery_rows.h"

#include "recording_icon_fetcher.h"
#include "row_fixtures.h"
#include "view_catalogue.h"
#include "view_fixture.h"

#include <QColor>

namespace brindlecap::test {

namespace {

struct Generated {
    QString name;
    // Used as both seller and artist of the store listing; empty for system apps, which get no
    // listing.
    QString artist;
    // How old the store's current version is; none: not on the App Store.
    std::optional<int> monthsSinceRelease;
    bool system = false;
    // Takes effect only in the store listing, so it needs monthsSinceRelease to be set.
    bool updateAvailable = false;
};

const QList<Generated> &generated()
{
    // The position of an entry feeds its version, sizes, dates and icon colour, so a new entry in
    // the middle changes those of the entries after it. Appending leaves the existing ones as they
    // are.
    static const QList<Generated> list = {
        {QStringLiteral("Budget Book"), QStringLiteral("Ledger Works"), 1},
        {QStringLiteral("Cloud Photos"), QStringLiteral("Nimbus Imaging"), 3, false, true},
        {QStringLiteral("Daily Yoga"), QStringLiteral("Calm Motion"), 15},
        {QStringLiteral("Echo Podcasts"), QStringLiteral("Soundwave"), 2},
        {QStringLiteral("Fit Tracker"), QStringLiteral("Pulse Health"), 40},
        {QStringLiteral("Garden Planner"), QStringLiteral("Green Thumb"), 5, false, true},
        {QStringLiteral("Hiking Maps"), QStringLiteral("Trailhead"), 20},
        {QStringLiteral("Inbox Zero"), QStringLiteral("Tidy Mail"), 1},
        {QStringLiteral("Jigsaw World"), QStringLiteral("Puzzle Box"), std::nullopt},
        {QStringLiteral("Kitchen Timer"), QStringLiteral("Home Helpers"), 28},
        {QStringLiteral("Language Cards"), QStringLiteral("Word Smith"), 4},
        {QStringLiteral("Metro Transit"), QStringLiteral("City Apps"), 7, false, true},
        {QStringLiteral("News Digest"), QStringLiteral("Press Room"), 0},
        {QStringLiteral("Camera"), QString(), std::nullopt, true},
        {QStringLiteral("Calendar"), QString(), std::nullopt, true},
    };
    return list;
}

// Uses only the first word of the name: "Daily Yoga" becomes com.gallery.daily and the system app
// "Camera" com.apple.mobilecamera. First words must therefore stay unique in the table, or two
// apps would share one status and one icon.
QString bundleIDOf(const Generated &app)
{
    const QString word = app.name.section(u' ', 0, 0).toLower();
    return app.system ? QStringLiteral("com.apple.mobile") + word : QStringLiteral("com.gallery.") + word;
}

QUrl artworkUrl(const QString &bundleID, int pixels)
{
    return QUrl(QStringLiteral("https://icons.test/%1-%2.png").arg(bundleID).arg(pixels));
}

InstalledApp generatedApp(const Generated &entry, int index)
{
    // The version is made from the position: index 5 gives 1 + 5 % 4 = 2 and so "2.5".
    // galleryStatuses() repeats this formula, and the two must stay in step.
    InstalledApp app = storeApp(bundleIDOf(entry), entry.name, QStringLiteral("%1.%2").arg(1 + index % 4).arg(index));
    app.build = QString::number(100 + index);
    app.isRemovable = !entry.system;
    // System apps leave early, without the purchase record, home screen place and install date set
    // below.
    if (entry.system) {
        app.type = AppType::system;
        app.signerIdentity.reset();
        app.path = QStringLiteral("/Applications/%1.app").arg(entry.name);
        app.sizes = AppSizes{qint64(30'000'000) + index * 1'000'000, std::nullopt};
        return app;
    }
    // Every fourth app has not been measured yet.
    if (index % 4 != 3)
        app.sizes = AppSizes{qint64(8'000'000) * (index + 2), qint64(750'000) * (index * index + 1)};
    app.sequenceNumber = 200 + index;
    app.minimumOS = QStringLiteral("17.0");
    ITunesInfo purchase;
    // The remainder keeps the month within 1 to 12: index 11 gives December and index 12 starts
    // again at January.
    purchase.purchaseDate = utc(2022, 1 + index % 12, 5);
    purchase.releaseDate = utc(2020, 1 + index % 12, 9);
    purchase.itemID = 2'000'000'000 + index;
    purchase.storefrontCountry = QStringLiteral("us");
    app.iTunes = purchase;
    HomeScreenLocation home;
    home.place = HomeScreenLocation::Place::page;
    // Spreads the apps over pages 2 to 4.
    home.page = 2 + index % 3;
    app.homeScreen = home;
    app.installedOn = utc(2024, 1 + index % 12, 14);
    return app;
}

} // namespace

QList<InstalledApp> galleryApps()
{
    QList<InstalledApp> apps = catalogueApps();
    int index = 0;
    for (const Generated &entry : generated())
        apps.append(generatedApp(entry, index++));
    return apps;
}

QHash<QString, StoreStatus> galleryStatuses(const QDateTime &now)
{
    QHash<QString, StoreStatus> statuses = catalogueStatuses(now);
    int index = 0;
    for (const Generated &entry : generated()) {
        // Counted before any entry is skipped, so that the position matches the one galleryApps()
        // used for the same app.
        const int at = index++;
        if (entry.system)
            continue;
        const QString bundleID = bundleIDOf(entry);
        // Tests for a missing value, not for zero: an app released 0 months ago still gets a
        // listing.
        if (!entry.monthsSinceRelease) {
            statuses.insert(bundleID, StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")}));
            continue;
        }
        StoreListing store;
        store.trackID = 6'500'000'000 + at;
        store.trackName = entry.name;
        store.bundleID = bundleID;
        // Without an update this equals the installed version. With one, the second part is one
        // higher: "Cloud Photos" at position 1 is installed as 2.1 and listed as 2.2.
        store.version = QStringLiteral("%1.%2").arg(1 + at % 4).arg(entry.updateAvailable ? at + 1 : at);
        // Counted back from the given time, so an entry's age in months does not depend on the day
        // the tests run.
        store.currentVersionReleaseDate = now.addMonths(-*entry.monthsSinceRelease);
        store.releaseDate = utc(2018, 1 + at % 12, 1);
        store.artworkURL60 = artworkUrl(bundleID, 60);
        store.artworkURL100 = artworkUrl(bundleID, 100);
        store.trackViewURL = QUrl(QStringLiteral("https://apps.test/us/app/id%1").arg(store.trackID));
        store.sellerName = entry.artist;
        store.artistName = entry.artist;
        store.fileSizeBytes = qint64(30'000'000) + at * 2'000'000;
        store.storefront = QStringLiteral("us");
        statuses.insert(bundleID, StoreStatus::available(store));
    }
    return statuses;
}

QList<AppRow> galleryRows(const QDateTime &now)
{
    return AppRow::makeRows(galleryApps(), galleryStatuses(now), {}, {}, now, StalenessThresholds{});
}

QHash<QUrl, QByteArray> galleryArtwork()
{
    QHash<QUrl, QByteArray> artwork;
    int index = 0;
    for (const Generated &entry : generated()) {
        // The hue moves 71 degrees per entry and wraps at 360: positions 0, 1 and 5 give 20, 91
        // and 15. As 71 and 360 share no factor, no hue repeats within the table.
        const QColor color = QColor::fromHsv((index++ * 71 + 20) % 360, 160, 220);
        if (entry.system)
            continue;
        for (int pixels : {60, 100})
            artwork.insert(artworkUrl(bundleIDOf(entry), pixels), iconPng(color, pixels));
    }
    return artwork;
}

void showGalleryDevice(ViewFixture &fixture)
{
    const QHash<QUrl, QByteArray> artwork = galleryArtwork();
    // The artwork is registered before any rows are set, so an icon request made for them finds
    // its answer.
    for (auto it = artwork.cbegin(); it != artwork.cend(); ++it)
        fixture.fetcher->answer(it.key(), it.value());
    fixture.setExtras(true);
    fixture.device->setApps(galleryApps());
    fixture.showCatalogue();
    internals(fixture.state()).setRows(galleryRows(fixture.now()));
    internals(fixture.state()).setLastRefresh(fixture.now());
    // Selected last, once the rows are in place.
    fixture.state().setSelection({catalogue::updateAvailable});
}

} // namespace brindlecap::test
