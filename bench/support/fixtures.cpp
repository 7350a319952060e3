/*
 * Generates the input data for the benchmarks and checks that what was read back from it is
 * complete. Records derive from an index through modulo rules and a fixed seed and clock, so the
 * same count gives the same mix of cases. The same helpers for names, bundle IDs, versions and
 * capability keys feed the device records, the simulator folders and the cached lookups. The check
 * functions return an empty string on success and otherwise the first problem found, and they rely
 * on the exact counts the generators write, so the two sides have to change together.
 */
#include "fixtures.h"

#include "app_capabilities.h"
#include "device_app_records.h"
#include "iso8601.h"
#include "plist_builder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <plist/plist.h>

#include <memory>
#include <random>

namespace brindlecap::bench {

namespace pl = test::pl;

namespace {

// Seconds from the Unix epoch to 2001-01-01 UTC, where property-list dates count from.
constexpr qint64 referenceDateOffset = 978307200;

// ---- Property-list bytes through libplist ----------------------------------

struct PlistFree {
    // Freeing a node frees the whole tree below it, so only a root belongs in a PlistHandle.
    void operator()(void *node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

plist_t toNode(const PlistValue &value)
{
    // Type tags without a case, QMetaType::Int among them, end up as an empty string, so integers
    // must be stored as qint64.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::LongLong:
        // Integers are written as unsigned, so fixture values have to stay non-negative.
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime:
        // For 2021-03-04T05:06:07Z this is 1614834367 - 978307200 = 636527167. The result must fit
        // in 32 bits.
        return plist_new_date(int32_t(value.toDateTime().toSecsSinceEpoch() - referenceDateOffset), 0);
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        // The array takes ownership of each appended node, so the children are not freed here.
        for (const PlistValue &item : value.toList())
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        // As with arrays, the dictionary owns the nodes put into it. The walk follows the map's
        // sorted keys, which keeps the output the same from run to run.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value()));
        return dict;
    }
    default:
        return plist_new_string("");
    }
}

QByteArray binaryPlist(const PlistValue &value)
{
    const PlistHandle root(toNode(value));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    // The constructor copies the bytes, so libplist's buffer can be released right after it.
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return result;
}

QByteArray xmlPlist(const PlistValue &value)
{
    // The same steps as binaryPlist(), ending in the XML writer and its matching free function.
    const PlistHandle root(toNode(value));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_xml_free(bytes);
    return result;
}

// The old text form, which libplist cannot write: every scalar as quoted text.
QByteArray openStepText(const PlistValue &value)
{
    const auto quoted = [](QString text) {
        // Backslashes are doubled first; the other way round, the backslash put before a quote
        // would be doubled as well. The text a"b becomes "a\"b".
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "\"1\"" : "\"0\"";
    case QMetaType::LongLong:
        // Integers are the exception to the quoting: they are written bare.
        return QByteArray::number(value.toLongLong());
    case QMetaType::QString:
        return quoted(value.toString()).toUtf8();
    case QMetaType::QDateTime:
        return quoted(Iso8601::format(value.toDateTime())).toUtf8();
    case QMetaType::QByteArray:
        // Data is written as hexadecimal digits between angle brackets, so the bytes 01 ff become
        // <01ff>.
        return '<' + value.toByteArray().toHex() + '>';
    case QMetaType::QVariantList: {
        QByteArrayList items;
        for (const PlistValue &item : value.toList())
            items.append(openStepText(item));
        return "(" + items.join(", ") + ")";
    }
    case QMetaType::QVariantMap: {
        // Each dictionary, nested ones included, opens with a comment, so whatever reads this text
        // has to skip comments.
        QByteArray text = "{\n    /* converted from the binary form */\n";
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += "    " + quoted(it.key()).toUtf8() + " = " + openStepText(it.value()) + ";\n";
        return text + "}";
    }
    // Doubles have no case of their own and come out as empty text here, unlike in toNode().
    default:
        return "\"\"";
    }
}

// ---- Shared pieces of generated apps ---------------------------------------

QString uuidFor(int index, int kind)
{
    // kind keeps the app, data and group containers of one index apart. Index 10 with kind 2 gives
    // 0000000A-0002-4000-8000-000000013556, as 10 * 7919 is 0x13556. The product is an int, so
    // index must not exceed 271181.
    return QString::asprintf("%08X-%04X-4000-8000-%012X", index, kind, index * 7919);
}

// Names with mixed case, accents and spaces, so the localized sort has work.
QStringList appNames(int n)
{
    static const char16_t *const syllables[] = {u"ka", u"Lo", u"mé", u"Sun", u"ri", u"Zø", u"pa", u"The ",
                                               u"ön", u"Bu", u"x", u"Äp", u"tel", u"ga", u"Nova ", u"é"};
    // The fixed seed repeats the same names on each call, and a shorter list is the beginning of a
    // longer one. The distributions may differ between standard libraries, so the exact names can
    // too.
    std::mt19937 random(20240117);
    std::uniform_int_distribution<int> syllable(0, int(std::size(syllables)) - 1);
    std::uniform_int_distribution<int> length(2, 4);
    QStringList names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) {
        QString name;
        for (int k = length(random); k > 0; --k)
            name += QString::fromUtf16(syllables[syllable(random)]);
        // Two syllables end in a space, which is wanted inside a name but not at its end. Names
        // can repeat; only the bundle ID identifies an app.
        names.append(name.trimmed());
    }
    return names;
}

// One index in five, starting with 0, is a system app.
bool isSystemIndex(int i)
{
    return i % 5 == 0;
}

// The index itself is part of the ID, so IDs are unique even though vendors repeat: 5 gives
// com.apple.system5, and 47 gives com.vendor7.app47.
QString bundleIDFor(int i)
{
    return isSystemIndex(i) ? QStringLiteral("com.apple.system%1").arg(i)
                            : QStringLiteral("com.vendor%1.app%2").arg(i % 40).arg(i);
}

// Index 23 gives 6.10.3. Neighbouring indexes differ at least in the last part, and the sequence
// repeats after 468 indexes.
QString versionFor(int i)
{
    return QStringLiteral("%1.%2.%3").arg(1 + i % 9).arg(i % 13).arg(i % 4);
}

// The capability keys of an Info.plist, with three or four of the ten
// usage descriptions; every key shows up across a few records.
void addCapabilityKeys(QVariantMap &record, int i)
{
    // The number of modes here, like the two device families, two URL schemes and three exception
    // domains below, is what checkCapabilities() compares against.
    record.insert(QStringLiteral("UIBackgroundModes"),
                  pl::array({pl::text(QStringLiteral("audio")), pl::text(QStringLiteral("fetch")),
                             pl::text(QStringLiteral("remote-notification"))}));
    record.insert(QStringLiteral("UIDeviceFamily"), pl::array({pl::integer(1), pl::integer(2)}));
    record.insert(QStringLiteral("UIFileSharingEnabled"), pl::boolean(i % 3 == 0));
    record.insert(QStringLiteral("LSSupportsOpeningDocumentsInPlace"), pl::boolean(i % 4 == 0));
    record.insert(QStringLiteral("CFBundleURLTypes"),
                  pl::array({pl::dict({{QStringLiteral("CFBundleURLName"), pl::text(QStringLiteral("main"))},
                                       {QStringLiteral("CFBundleURLSchemes"),
                                        pl::array({pl::text(QStringLiteral("app%1").arg(i)),
                                                   pl::text(QStringLiteral("fb%1").arg(i))})}})}));
    // Two of the three exception domains allow plain HTTP and one does not, so a reader meets both
    // kinds.
    const auto insecure = pl::dict({{QStringLiteral("NSExceptionAllowsInsecureHTTPLoads"), pl::boolean(true)},
                                    {QStringLiteral("NSIncludesSubdomains"), pl::boolean(true)}});
    const auto secure = pl::dict({{QStringLiteral("NSIncludesSubdomains"), pl::boolean(true)}});
    record.insert(QStringLiteral("NSAppTransportSecurity"),
                  pl::dict({{QStringLiteral("NSAllowsArbitraryLoads"), pl::boolean(i % 11 == 0)},
                            {QStringLiteral("NSExceptionDomains"),
                             pl::dict({{QStringLiteral("example.com"), insecure},
                                       {QStringLiteral("cdn.example.net"), secure},
                                       {QStringLiteral("api.example.org"), insecure}})}}));
    const QList<AppCapabilities::PrivacyKey> &privacy = AppCapabilities::privacyKeyTable();
    const int count = 3 + i % 2;
    for (int k = 0; k < count; ++k) {
        // The window of descriptions moves along the table with the index and wraps at its end.
        // With ten entries, index 9 takes four of them: 9, 0, 1 and 2.
        const auto &key = privacy.at((i + k) % privacy.size()).key;
        record.insert(key, pl::text(QStringLiteral("Needed so the app can do its work (%1).").arg(k)));
    }
}

// An Info.plist-derived value that only a full read produces.
QString checkCapabilities(const InstalledApp &app, bool withEntitlements)
{
    // An empty return means that the app passed.
    if (!app.capabilities)
        return QStringLiteral("no capabilities");
    const AppCapabilities &caps = *app.capabilities;
    // These counts mirror addCapabilityKeys(). Privacy prompts are only required to exist, because
    // their number changes with the index.
    if (caps.privacyPrompts.isEmpty() || caps.urlSchemes.size() != 2 || caps.backgroundModes.size() != 3
        || caps.transportSecurity.exceptionDomainCount != 3 || caps.deviceFamilies.size() != 2)
        return QStringLiteral("Info.plist keys not read");
    // Only the device records carry entitlements; the simulator's Info.plist files have none, so
    // its check passes false.
    if (withEntitlements && (!caps.hasEntitlements || !caps.pushEnvironment || caps.iCloudServices.isEmpty()))
        return QStringLiteral("entitlements not read");
    // Required on both paths, since the simulator's app list also names a group container for each
    // app.
    if (caps.appGroups.isEmpty())
        return QStringLiteral("app groups not read");
    return {};
}

// Puts the bundle ID in front, so that a failed check points to the record that caused it.
QString failure(const InstalledApp &app, const QString &what)
{
    return app.bundleID + QStringLiteral(": ") + what;
}

// ---- Device records ---------------------------------------------------------

QVariantMap iTunesMetadataDictionary()
{
    // The 120 identifiers, from 850000000 to 850120547, give a reader a long array to get through
    // even when it wants only a few of the other keys.
    QVariantList identifiers;
    for (int k = 0; k < 120; ++k)
        identifiers.append(pl::integer(850000000 + k * 1013));
    QVariantList subgenres;
    for (int k = 0; k < 4; ++k)
        subgenres.append(pl::dict({{QStringLiteral("genre"), pl::text(QStringLiteral("Subgenre %1").arg(k))},
                                   {QStringLiteral("genreId"), pl::integer(7000 + k)}}));
    // The same instant is stored twice: as a date value at the top level and as ISO text inside
    // the download information.
    const QDateTime purchased = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    return {
        {QStringLiteral("itemId"), pl::integer(1234567890)},
        {QStringLiteral("itemName"), pl::text(QStringLiteral("A Generated App"))},
        {QStringLiteral("artistId"), pl::integer(987654321)},
        {QStringLiteral("artistName"), pl::text(QStringLiteral("Generated Developer Ltd."))},
        {QStringLiteral("playlistName"), pl::text(QStringLiteral("Generated Developer Ltd."))},
        {QStringLiteral("bundleDisplayName"), pl::text(QStringLiteral("Generated"))},
        {QStringLiteral("bundleShortVersionString"), pl::text(QStringLiteral("4.2.1"))},
        {QStringLiteral("bundleVersion"), pl::text(QStringLiteral("421"))},
        {QStringLiteral("softwareVersionBundleId"), pl::text(QStringLiteral("com.vendor.generated"))},
        {QStringLiteral("softwareVersionExternalIdentifier"), pl::integer(850012345)},
        {QStringLiteral("softwareVersionExternalIdentifiers"), PlistValue(identifiers)},
        {QStringLiteral("s"), pl::integer(143443)},
        {QStringLiteral("purchaseDate"), pl::date(purchased)},
        {QStringLiteral("releaseDate"), pl::text(QStringLiteral("2019-11-20T08:00:00Z"))},
        {QStringLiteral("genre"), pl::text(QStringLiteral("Utilities"))},
        {QStringLiteral("genreId"), pl::integer(6002)},
        {QStringLiteral("subgenres"), PlistValue(subgenres)},
        {QStringLiteral("kind"), pl::text(QStringLiteral("software"))},
        {QStringLiteral("copyright"), pl::text(QStringLiteral("© 2019 Generated Developer Ltd."))},
        {QStringLiteral("is-purchased-redownload"), pl::boolean(true)},
        {QStringLiteral("gameCenterEnabled"), pl::boolean(false)},
        {QStringLiteral("rating"), pl::dict({{QStringLiteral("content"), pl::text(QString())},
                                             {QStringLiteral("label"), pl::text(QStringLiteral("4+"))},
                                             {QStringLiteral("rank"), pl::integer(100)},
                                             {QStringLiteral("system"), pl::text(QStringLiteral("itunes-games"))}})},
        {QStringLiteral("com.apple.iTunesStore.downloadInfo"),
         pl::dict({{QStringLiteral("accountInfo"),
                    pl::dict({{QStringLiteral("AppleID"), pl::text(QStringLiteral("someone@example.com"))},
                              {QStringLiteral("DSPersonID"), pl::integer(12345678)},
                              {QStringLiteral("FirstName"), pl::text(QStringLiteral("Some"))},
                              {QStringLiteral("LastName"), pl::text(QStringLiteral("One"))},
                              {QStringLiteral("PurchaserID"), pl::integer(12345678)}})},
                   {QStringLiteral("purchaseDate"), pl::text(QStringLiteral("2021-03-04T05:06:07Z"))}})},
    };
}

// The same dictionary in two encodings, so a reader should get equal values from either one.
struct MetadataBlobs {
    QByteArray binary;
    QByteArray openStep;
};

const MetadataBlobs &metadataBlobs()
{
    // Encoded once, on first use, and shared by all records after that. Building many records
    // therefore does not repeat the conversion, and each record of one form holds identical
    // metadata.
    static const MetadataBlobs blobs = [] {
        const PlistValue metadata(iTunesMetadataDictionary());
        return MetadataBlobs{binaryPlist(metadata), openStepText(metadata)};
    }();
    return blobs;
}

// Builds one app's record as the device lookup would list it. The whole record follows from the
// index, apart from the display name, which the caller takes from appNames().
QVariantMap deviceRecord(int i, const QString &name)
{
    const QString bundleID = bundleIDFor(i);
    const bool system = isSystemIndex(i);
    // The flags use different moduli so that they fall on different, overlapping sets of apps: app
    // clips at 7, 57 and so on, placeholders at 11, 41, hidden apps at 3, 10, 17. Indexes ending
    // in 9 carry their iTunes metadata as old-style text and the others as a binary property list,
    // so a reader has to handle both within one run. TeamIdentifier pads the vendor number to six
    // digits, as in TEAM000007.
    QVariantMap record{
        {QStringLiteral("CFBundleIdentifier"), pl::text(bundleID)},
        {QStringLiteral("CFBundleDisplayName"), pl::text(name)},
        {QStringLiteral("CFBundleName"), pl::text(QString(name).remove(QLatin1Char(' ')))},
        {QStringLiteral("CFBundleShortVersionString"), pl::text(versionFor(i))},
        {QStringLiteral("CFBundleVersion"), pl::text(QString::number(1000 + i))},
        {QStringLiteral("ApplicationType"), pl::text(system ? QStringLiteral("System") : QStringLiteral("User"))},
        {QStringLiteral("IsAppClip"), pl::boolean(i % 50 == 7)},
        {QStringLiteral("IsDemotedApp"), pl::boolean(false)},
        {QStringLiteral("IsPlaceholder"), pl::boolean(i % 30 == 11)},
        {QStringLiteral("IsUpgradeable"), pl::boolean(true)},
        {QStringLiteral("ProfileValidated"), pl::boolean(i % 9 == 1)},
        {QStringLiteral("SBAppTags"), i % 7 == 3 ? pl::array({pl::text(QStringLiteral("hidden"))})
                                                 : pl::array({pl::text(QStringLiteral("some-tag"))})},
        {QStringLiteral("SequenceNumber"), pl::integer(i + 1)},
        {QStringLiteral("Path"), pl::text(QStringLiteral("/private/var/containers/Bundle/Application/%1/App%2.app")
                                              .arg(uuidFor(i, 1))
                                              .arg(i))},
        {QStringLiteral("Container"),
         pl::text(QStringLiteral("/private/var/mobile/Containers/Data/Application/%1").arg(uuidFor(i, 2)))},
        {QStringLiteral("SignerIdentity"), pl::text(QStringLiteral("Apple iPhone OS Application Signing"))},
        {QStringLiteral("TeamIdentifier"), pl::text(QStringLiteral("TEAM%1").arg(i % 40, 6, 10, QLatin1Char('0')))},
        {QStringLiteral("MinimumOSVersion"), pl::text(QStringLiteral("15.%1").arg(i % 5))},
        {QStringLiteral("iTunesMetadata"),
         pl::data(i % 10 == 9 ? metadataBlobs().openStep : metadataBlobs().binary)},
        {QStringLiteral("Entitlements"),
         pl::dict({{QStringLiteral("application-identifier"), pl::text(QStringLiteral("TEAM.") + bundleID)},
                   {QStringLiteral("aps-environment"), pl::text(QStringLiteral("production"))},
                   {QStringLiteral("com.apple.developer.icloud-services"),
                    pl::array({pl::text(QStringLiteral("CloudKit")), pl::text(QStringLiteral("CloudDocuments"))})},
                   {QStringLiteral("com.apple.developer.icloud-container-identifiers"),
                    pl::array({pl::text(QStringLiteral("iCloud.") + bundleID)})},
                   {QStringLiteral("com.apple.security.application-groups"),
                    pl::array({pl::text(QStringLiteral("group.") + bundleID),
                               pl::text(QStringLiteral("group.shared%1").arg(i % 40))})}})},
        {QStringLiteral("GroupContainers"),
         pl::dict({{QStringLiteral("group.") + bundleID,
                    pl::text(QStringLiteral("/private/var/mobile/Containers/Shared/AppGroup/%1").arg(uuidFor(i, 3)))}})},
        {QStringLiteral("StaticDiskUsage"), pl::integer(1'000'000 + qint64(i) * 4096)},
        {QStringLiteral("DynamicDiskUsage"), pl::integer(50'000 + qint64(i) * 512)},
    };
    // A device record holds these Info.plist keys at its top level, next to the installation keys.
    addCapabilityKeys(record, i);
    return record;
}

// ---- Store answers ----------------------------------------------------------

StoreListing listingFor(const QString &bundleID, const QString &name, int k, const QString &version,
                        const QString &storefront)
{
    // Dates are counted back from the fixed clock, so a listing does not depend on the day of the
    // run.
    const QDateTime now = fixedNow();
    StoreListing listing;
    listing.trackID = 100000 + k;
    listing.trackName = name;
    listing.bundleID = bundleID;
    listing.version = version;
    // Spread over five years before now.
    listing.currentVersionReleaseDate = now.addDays(-qint64((k * 37) % (5 * 365)));
    // At least 1825 days back, while the current version is at most 1824 days old, so an app is
    // never updated before its release. For k = 50 the update lies 1850 % 1825 = 25 days back and
    // the release 1875.
    listing.releaseDate = now.addDays(-qint64(5 * 365 + k % 400));
    listing.artworkURL60 = QUrl(QStringLiteral("https://is1.example.com/image/%1/60x60bb.jpg").arg(k));
    listing.artworkURL100 = QUrl(QStringLiteral("https://is1.example.com/image/%1/100x100bb.jpg").arg(k));
    listing.trackViewURL = QUrl(QStringLiteral("https://apps.example.com/%1/app/id%2?uo=4").arg(storefront).arg(k));
    listing.sellerName = QStringLiteral("Seller %1").arg(k % 40);
    listing.sellerURL = QUrl(QStringLiteral("https://seller%1.example.com/").arg(k % 40));
    // Sellers and artists repeat every 40 listings, so many apps share one developer.
    listing.artistID = 500000 + k % 40;
    listing.artistName = QStringLiteral("Artist %1").arg(k % 40);
    listing.artistViewURL = QUrl(QStringLiteral("https://apps.example.com/%1/developer/id%2").arg(storefront).arg(k % 40));
    listing.minimumOSVersion = QStringLiteral("14.0");
    listing.fileSizeBytes = 10'000'000 + qint64(k) * 1000;
    QString notes = QStringLiteral("Version %1 — ").arg(version);
    // The loop may overshoot 400 characters; the cut after it makes all notes exactly that long,
    // whatever the version's length.
    while (notes.size() < 400)
        notes += QStringLiteral("Bug fixes and performance improvements. ");
    listing.releaseNotes = notes.left(400);
    listing.storefront = storefront;
    return listing;
}

// ---- Simulator -------------------------------------------------------------

QVariantMap simulatorInfoPlist(int i, const QString &name)
{
    // Identifier, name, executable and versions repeat what simulatorFixture() writes into the app
    // list for the same index, so both sources describe the same app.
    QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), pl::text(bundleIDFor(i))},
        {QStringLiteral("CFBundleDisplayName"), pl::text(name)},
        {QStringLiteral("CFBundleExecutable"), pl::text(QStringLiteral("App%1").arg(i))},
        {QStringLiteral("CFBundleShortVersionString"), pl::text(versionFor(i))},
        {QStringLiteral("CFBundleVersion"), pl::text(QString::number(1000 + i))},
        {QStringLiteral("MinimumOSVersion"), pl::text(QStringLiteral("15.0"))},
    };
    addCapabilityKeys(info, i);
    return info;
}

QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString() + QLatin1Char('/');
}

// A short write counts as a failure just as a file that does not open.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Stands in for the current time throughout the fixtures, in UTC so that the machine's zone plays
// no part.
QDateTime fixedNow()
{
    return QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
}

QVariantMap deviceLookupResult(int n)
{
    const QStringList names = appNames(n);
    QVariantMap result;
    // The map sorts by bundle ID, so walking it does not follow the index: the com.apple entries
    // come before the com.vendor ones, and system10 before system5.
    for (int i = 0; i < n; ++i)
        result.insert(bundleIDFor(i), PlistValue(deviceRecord(i, names.at(i))));
    // This entry is not an app. The result has n + 1 keys, and a reader has to leave this one out
    // to arrive at n apps.
    result.insert(QStringLiteral("com.apple.mobile_installation.metadata"),
                  pl::dict({{QStringLiteral("BuildVersion"), pl::text(QStringLiteral("21F90"))},
                            {QStringLiteral("ProductVersion"), pl::text(QStringLiteral("17.5.1"))}}));
    return result;
}

// The same records as deviceLookupResult(), passed through valueFromPlist() for readers that start
// from an OwnedValue.
OwnedValue deviceLookupResultValue(int n)
{
    return OwnedValue(valueFromPlist(PlistValue(deviceLookupResult(n))));
}

QString checkDeviceApps(const QList<InstalledApp> &apps, int n)
{
    // Catches a dropped record as well as the extra metadata entry being taken for an app. App
    // clips, placeholders and hidden apps count too.
    if (apps.size() != n)
        return QStringLiteral("%1 apps came out of %2 records").arg(apps.size()).arg(n);
    for (const InstalledApp &app : apps) {
        if (const QString problem = checkCapabilities(app, true); !problem.isEmpty())
            return failure(app, problem);
        // Since some records hold their metadata as text, this fails if either encoding goes
        // unread.
        if (!app.iTunes || !app.iTunes->itemID || !app.iTunes->storefrontID || !app.iTunes->purchaseDate)
            return failure(app, QStringLiteral("purchase record not read"));
        // Both sizes are needed; the records give each app a static and a dynamic one.
        if (!app.sizes || !app.sizes->staticBytes || !app.sizes->dynamicBytes)
            return failure(app, QStringLiteral("sizes not read"));
    }
    return {};
}

RowInputs rowInputs(int n)
{
    RowInputs inputs;
    inputs.apps = DeviceAppRecords::apps(deviceLookupResult(n));
    inputs.now = fixedNow();
    // Here k is the position in the list that DeviceAppRecords returned, not the index a record
    // was generated from.
    for (qsizetype k = 0; k < inputs.apps.size(); ++k) {
        const InstalledApp &app = inputs.apps.at(k);
        const int bucket = int(k % 10);
        // Of each ten apps, the first six are available, the next two were not found, and the last
        // two get no status at all, which checkRows() expects to see as not checked.
        if (bucket < 6) {
            const QString installed = app.version.value_or(QStringLiteral("1.0"));
            // Even positions match the installed version. Odd ones get one such as 99.3, above any
            // generated version, whose first part is at most 9, so both outcomes of a version
            // comparison occur.
            const QString store = k % 2 == 0 ? installed : QStringLiteral("99.%1").arg(k % 7);
            inputs.statuses.insert(app.bundleID, StoreStatus::available(
                                                     listingFor(app.bundleID, app.displayName, int(k), store, QStringLiteral("us"))));
        } else if (bucket < 8) {
            inputs.statuses.insert(app.bundleID, StoreStatus::notFound({QStringLiteral("us"), QStringLiteral("gb")}));
        }
        // Every fifth app has no history entry, so rows without one are covered too.
        if (k % 5 != 4) {
            HistoryEntry entry;
            // Between 1 and 900 days back, never on the day itself.
            entry.firstSeen = inputs.now.addDays(-qint64(k % 900) - 1);
            entry.lastSeen = inputs.now;
            entry.firstSeenVersion = app.version;
            entry.lastKnownVersion = app.version;
            // Because 900 is a multiple of 90, k % 90 is never larger than k % 900, so the change
            // falls at least a day after the first sighting. For k = 93 that is 3 days back
            // against 94.
            if (k % 3 == 0)
                entry.lastVersionChange = inputs.now.addDays(-qint64(k % 90));
            inputs.history.insert(app.bundleID, entry);
        }
        // Every tenth app has no measured size and so only has those from its own record.
        if (k % 10 != 9)
            inputs.sizes.insert(app.bundleID, AppSizes{2'000'000 + qint64(k) * 100, 300'000 + qint64(k) * 10});
    }
    return inputs;
}

QString checkRows(const QList<AppRow> &rows, const RowInputs &inputs)
{
    // With equal counts established, the loop can look up each row's inputs by its ID, and the
    // order of the rows does not matter.
    if (rows.size() != inputs.apps.size())
        return QStringLiteral("%1 rows for %2 apps").arg(rows.size()).arg(inputs.apps.size());
    qsizetype available = 0;
    for (const AppRow &row : rows) {
        const auto status = inputs.statuses.constFind(row.id());
        // An app missing from the statuses must show as not checked; a row that merely lacks a
        // listing would not be enough.
        if (row.store != (status == inputs.statuses.cend() ? StoreStatus::notChecked() : *status))
            return failure(row.app, QStringLiteral("store status not carried"));
        // Checks both directions: an entry must arrive unchanged, and an app without one must have
        // no history.
        if (row.history != (inputs.history.contains(row.id()) ? std::optional(inputs.history.value(row.id()))
                                                               : std::nullopt))
            return failure(row.app, QStringLiteral("history not carried"));
        // A measured size must replace the one from the device record. Apps without a measurement
        // are not compared.
        if (const auto measured = inputs.sizes.constFind(row.id());
            measured != inputs.sizes.cend() && row.app.sizes != *measured)
            return failure(row.app, QStringLiteral("measured sizes not applied"));
        if (row.store.listing())
            ++available;
    }
    // Guards against timing rows that are mostly empty. rowInputs() makes at least six in ten
    // available: with 10 rows, 6 * 10 is not below 10 * 5, so the check passes. No rows at all
    // pass as well.
    if (available * 10 < rows.size() * 5)
        return QStringLiteral("only %1 of %2 rows are available on the store").arg(available).arg(rows.size());
    return {};
}

SimulatorFixture simulatorFixture(int n, bool withHiddenApps)
{
    SimulatorFixture fixture;
    // The fixture owns the temporary folder, which is deleted with it, so the paths handed out
    // below hold only while the fixture lives.
    fixture.folder = std::make_unique<QTemporaryDir>();
    const QString root = fixture.folder->path();
    const QStringList names = appNames(n);
    QJsonObject list;
    for (int i = 0; i < n; ++i) {
        const QString bundleID = bundleIDFor(i);
        const QString appFolder = QStringLiteral("%1/apps/%2.app").arg(root).arg(i);
        // Short names: the fake du scans its table byte by byte for every folder.
        const QString bundleContainer = QStringLiteral("%1/bundles/%2").arg(root).arg(i);
        const QString dataContainer = QStringLiteral("%1/data/%2").arg(root).arg(i);
        // du measures only folders that exist.
        for (const QString &folder : {appFolder, bundleContainer, dataContainer})
            QDir().mkpath(folder);
        const PlistValue info(simulatorInfoPlist(i, names.at(i)));
        // Even indexes get XML and odd ones binary, so a reader of these files has to deal with
        // both forms.
        const QByteArray bytes = i % 2 == 0 ? xmlPlist(info) : binaryPlist(info);
        const QString infoPath = appFolder + QStringLiteral("/Info.plist");
        // Stops the process, as a benchmark over an incomplete set of files would give a
        // misleading figure.
        if (!writeFile(infoPath, bytes))
            qFatal("cannot write %s", qPrintable(infoPath));
        // Holds the exact bytes under the same path, so the contents are also at hand without
        // reading the disk.
        fixture.infoPlists.insert(infoPath, bytes);
        // Two folders per app are listed for measuring. The bundle container is created as well
        // but left out of this list.
        fixture.measuredFolders << appFolder << dataContainer;

        const QString group = QStringLiteral("group.") + bundleID;
        // Flags in this list are the texts "1" and "0", not JSON booleans.
        const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        // Bundle and the containers are given as file URLs with a trailing slash, while Path is a
        // plain path to the same app folder. With withHiddenApps set, indexes 3, 10, 17 and so on
        // are tagged hidden; otherwise the tag list is empty for all apps.
        list.insert(bundleID,
                    QJsonObject{
                        {QStringLiteral("ApplicationType"), isSystemIndex(i) ? QStringLiteral("System") : QStringLiteral("User")},
                        {QStringLiteral("Bundle"), fileUrl(appFolder)},
                        {QStringLiteral("BundleContainer"), fileUrl(bundleContainer)},
                        {QStringLiteral("CFBundleDisplayName"), names.at(i)},
                        {QStringLiteral("CFBundleExecutable"), QStringLiteral("App%1").arg(i)},
                        {QStringLiteral("CFBundleIdentifier"), bundleID},
                        {QStringLiteral("CFBundleName"), QString(names.at(i)).remove(QLatin1Char(' '))},
                        {QStringLiteral("CFBundleShortVersionString"), versionFor(i)},
                        {QStringLiteral("CFBundleVersion"), QString::number(1000 + i)},
                        {QStringLiteral("DataContainer"), fileUrl(dataContainer)},
                        {QStringLiteral("GroupContainers"),
                         QJsonObject{{group, fileUrl(QStringLiteral("%1/groups/%2").arg(root, uuidFor(i, 3)))}}},
                        {QStringLiteral("IsAppClip"), flag(false)},
                        {QStringLiteral("IsDeveloperApp"), flag(!isSystemIndex(i))},
                        {QStringLiteral("IsFirstParty"), flag(isSystemIndex(i))},
                        {QStringLiteral("IsHidden"), flag(false)},
                        {QStringLiteral("IsRemovable"), flag(!isSystemIndex(i))},
                        {QStringLiteral("Path"), appFolder},
                        {QStringLiteral("SBAppTags"),
                         withHiddenApps && i % 7 == 3 ? QJsonArray{QStringLiteral("hidden")} : QJsonArray{}},
                    });
    }
    fixture.appListJson = QJsonDocument(list).toJson(QJsonDocument::Indented);
    return fixture;
}

QString checkSimulatorApps(const QList<InstalledApp> &apps, int n)
{
    // Hidden apps count as well, so the number must be n whether or not the fixture tagged any.
    if (apps.size() != n)
        return QStringLiteral("%1 apps came out of %2 records").arg(apps.size()).arg(n);
    for (const InstalledApp &app : apps) {
        // Passes false because the simulator fixture has no entitlements to read.
        if (const QString problem = checkCapabilities(app, false); !problem.isEmpty())
            return failure(app, problem);
        if (!app.containerPath || !app.path)
            return failure(app, QStringLiteral("folders not read"));
    }
    return {};
}

QList<GeneratedLookup> lookupCacheEntries(int n)
{
    static const QString storefronts[] = {QStringLiteral("us"), QStringLiteral("gb"), QStringLiteral("de")};
    const QStringList names = appNames(n);
    QList<GeneratedLookup> entries;
    entries.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Storefronts take turns, so index 4 belongs to gb. A bundle ID occurs once in the list,
        // which keeps each pair of storefront and ID unique.
        GeneratedLookup entry{storefronts[i % 3], bundleIDFor(i), {}};
        // Entries lie 17 seconds apart, so each has its own time: index 100 was fetched 1700
        // seconds before the fixed clock.
        entry.lookup.fetchedAt = fixedNow().addSecs(-qint64(i) * 17);
        // Indexes ending in 7, 8 or 9 keep a fetch time without a listing, so a cache has to
        // preserve that state too. The version comes from the next index and therefore differs
        // from the one the device record shows.
        if (i % 10 < 7)
            entry.lookup.listing = listingFor(entry.bundleID, names.at(i), i, versionFor(i + 1), entry.storefront);
        entries.append(entry);
    }
    return entries;
}

QString checkLookupCache(const LookupCache &cache, const QList<GeneratedLookup> &expected)
{
    // Comparing the sizes first catches surplus entries, which the loop would miss because it only
    // looks up expected ones.
    if (cache.entries().size() != expected.size())
        return QStringLiteral("%1 entries instead of %2").arg(cache.entries().size()).arg(expected.size());
    for (const GeneratedLookup &entry : expected) {
        // Compares the whole lookup, fetch time included, so a lost field shows up even when the
        // entry itself was found.
        if (cache.entry(entry.storefront, entry.bundleID) != entry.lookup)
            return entry.storefront + QLatin1Char('|') + entry.bundleID + QStringLiteral(" differs");
    }
    return {};
}

} // namespace brindlecap::bench
