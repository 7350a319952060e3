/*
 * Turns a simulator's app list, as JSON text, into InstalledApp values, by two routes. The full
 * route decodes every record, then builds each app with its flags, raw attributes and the
 * capabilities found through its Info.plist. The short route gives only identity, name and folders
 * for the wanted identifiers, trying AppListScanner first and decoding the whole text when that
 * gives no answer. Both build on locatedApp and end with the same sort by display name, so they
 * agree on what they share. Wrong JSON fails the whole list, while a bad Info.plist costs only
 * that app's details.
 */
#include "simctl_app_record.h"

#include "app_capabilities.h"
#include "app_list_scanner.h"
#include "bounded_file_reader.h"
#include "device_app_records.h"
#include "json_read.h"
#include "plist_parse.h"
#include "plist_readers.h"
#include "sent_text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

#include <array>

namespace brindlecap {

namespace {

// A missing flag counts as false; present text is wrapped as a plist value, so that it is read by
// the shared plist rules.
bool flag(const std::optional<QString> &text)
{
    return text && plistBool(PlistValue(*text));
}

using TextField = std::optional<QString> SimctlAppRecord::*;

// Ties a JSON key to the member that holds its text, so that fromJson and installedApp walk one
// table and cannot differ on which keys they cover.
struct TextKey {
    QString key;
    TextField field;
};

// The record's text fields by key, in key order. The keys are built once:
// every app's raw attributes share them instead of holding copies.
const std::array<TextKey, 16> &textKeys()
{
    // The count must match the entries: one too many entries does not compile, but a count raised
    // without an entry leaves a null member pointer, which the loops would then use.
    static const std::array<TextKey, 16> keys{{
        {QStringLiteral("ApplicationType"), &SimctlAppRecord::ApplicationType},
        {QStringLiteral("Bundle"), &SimctlAppRecord::Bundle},
        {QStringLiteral("BundleContainer"), &SimctlAppRecord::BundleContainer},
        {QStringLiteral("CFBundleDisplayName"), &SimctlAppRecord::CFBundleDisplayName},
        {QStringLiteral("CFBundleExecutable"), &SimctlAppRecord::CFBundleExecutable},
        {QStringLiteral("CFBundleIdentifier"), &SimctlAppRecord::CFBundleIdentifier},
        {QStringLiteral("CFBundleName"), &SimctlAppRecord::CFBundleName},
        {QStringLiteral("CFBundleShortVersionString"), &SimctlAppRecord::CFBundleShortVersionString},
        {QStringLiteral("CFBundleVersion"), &SimctlAppRecord::CFBundleVersion},
        {QStringLiteral("DataContainer"), &SimctlAppRecord::DataContainer},
        {QStringLiteral("IsAppClip"), &SimctlAppRecord::IsAppClip},
        {QStringLiteral("IsDeveloperApp"), &SimctlAppRecord::IsDeveloperApp},
        {QStringLiteral("IsFirstParty"), &SimctlAppRecord::IsFirstParty},
        {QStringLiteral("IsHidden"), &SimctlAppRecord::IsHidden},
        {QStringLiteral("IsRemovable"), &SimctlAppRecord::IsRemovable},
        {QStringLiteral("Path"), &SimctlAppRecord::Path},
    }};
    return keys;
}

// Kept out of the table above because its value is a list of strings, not one text.
const QString &tagsKey()
{
    static const QString key = QStringLiteral("SBAppTags");
    return key;
}

// What QDir(bundlePath).filePath("Info.plist") gives, without building a QDir.
QString infoPlistPath(const QString &bundlePath)
{
    const QLatin1String name("Info.plist");
    // Examples: an empty path gives "./Info.plist", "/a/X.app/" gives "/a/X.app/Info.plist", and
    // "/" keeps its slash and gives "/Info.plist". Only a view is shortened; the caller's string
    // stays as it is.
    QStringView folder = bundlePath;
    if (folder.isEmpty())
        folder = u".";
    else if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QString path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!path.endsWith(u'/'))
        path.append(u'/');
    return path.append(name);
}

// An Info.plist that cannot be read or parsed counts as an empty one.
QVariantMap infoDictionary(const std::optional<QString> &bundlePath,
                           const SimctlAppRecord::InfoPlistReader &readInfoPlist)
{
    if (!bundlePath)
        return {};
    const std::optional<QByteArray> bytes = readInfoPlist(infoPlistPath(*bundlePath));
    if (!bytes)
        return {};
    // A plist that parses but whose root is not a dictionary is also treated as empty, so the app
    // is still listed.
    const std::optional<PlistValue> info = parsePlist(*bytes, PlistForms::xmlOrBinary);
    if (!info || info->typeId() != QMetaType::QVariantMap)
        return {};
    return info->toMap();
}

QJsonValue documentRoot(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(withLeadingByteOrderMarksEscaped(json), &error);
    if (error.error != QJsonParseError::NoError)
        json::throwDataCorrupted({}, QStringLiteral("The app list is not valid JSON: ") + error.errorString());
    if (document.isObject())
        return document.object();
    // The array is passed on as it is, since object() would make it an empty object and a wrong
    // root would then read as a list without apps.
    if (document.isArray())
        return document.array();
    return QJsonValue();
}

} // namespace

SimctlAppRecord SimctlAppRecord::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);

    SimctlAppRecord record;
    for (const auto &[key, field] : textKeys()) {
        const auto found = object.constFind(key);
        // A JSON null counts as a missing key: the field stays nullopt, and only other non-string
        // values go to the strict check.
        if (found == object.constEnd() || found->isNull())
            continue;
        // The path is built only for the error it names.
        record.*field = found->isString() ? found->toString() : json::asString(*found, json::appended(path, key));
    }
    // Decoded apart from the table because it is an object; each group's own key goes into the
    // error path, so a bad value can be traced to its group.
    if (const auto groups = json::optionalObject(object, QStringLiteral("GroupContainers"), path)) {
        const QStringList groupsPath = json::appended(path, QStringLiteral("GroupContainers"));
        QMap<QString, QString> map;
        for (auto it = groups->begin(); it != groups->end(); ++it)
            map.insert(it.key(), json::asString(it.value(), json::appended(groupsPath, it.key())));
        record.GroupContainers = std::move(map);
    }
    record.SBAppTags = json::optionalStringArray(object, tagsKey(), path);
    return record;
}

std::optional<QByteArray> SimctlAppRecord::readInfoPlistFile(const QString &filePath)
{
    return readBoundedRegularFile(filePath);
}

QList<std::pair<QString, SimctlAppRecord>> SimctlAppRecord::records(QByteArray json)
{
    // The exchange empties the parameter, and the text it hands over dies at the end of this
    // statement. A plain std::move would not do this, because documentRoot takes a const reference
    // and would leave the bytes in json until the return.
    const QJsonObject top = json::asObject(documentRoot(std::exchange(json, QByteArray())), {});
    QList<std::pair<QString, SimctlAppRecord>> records;
    records.reserve(top.size());
    for (auto it = top.begin(); it != top.end(); ++it) {
        QString bundleID = it.key();
        // Must come before the append, which moves bundleID away; here it is still needed as the
        // start of the error path.
        SimctlAppRecord record = fromJson(it.value(), {bundleID});
        records.append({std::move(bundleID), std::move(record)});
    }
    return records;
}

QList<InstalledApp> SimctlAppRecord::installedApps(const QByteArray &json, const InfoPlistReader &readInfoPlist)
{
    // Decode everything first: a bad record anywhere fails the whole list
    // before any Info.plist is read. The document is let go before the apps
    // are built, so the two are never held at once.
    const QList<std::pair<QString, SimctlAppRecord>> records = SimctlAppRecord::records(json);

    QList<InstalledApp> apps;
    apps.reserve(records.size());
    RawAttributePool pool;
    for (const auto &[bundleID, record] : records) {
        apps.append(record.installedApp(bundleID, readInfoPlist));
        pool.share(apps.last().rawAttributes);
    }
    DeviceAppRecords::sortByDisplayName(apps);
    return apps;
}

InstalledApp SimctlAppRecord::locatedApp(const QString &bundleID) const
{
    InstalledApp app;
    app.bundleID = bundleID;
    // Falls back from display name to bundle name to the list's key. Only a missing field falls
    // through: a name that is present but empty is kept.
    app.displayName = CFBundleDisplayName.value_or(CFBundleName.value_or(bundleID));
    app.path = Path;
    // Path is taken over as it stands, but the data container may be a file URL and is turned into
    // a local path.
    if (DataContainer)
        app.containerPath = filePath(*DataContainer);
    return app;
}

QList<InstalledApp> SimctlAppRecord::locatedApps(QByteArray json, const QSet<QString> &wanted)
{
    // The scanner only views the text, so json stays whole for the fallback and may be moved only
    // after the scan has given up.
    std::optional<QList<InstalledApp>> apps = AppListScanner::locatedApps(json, wanted);
    if (!apps)
        return decodedLocatedApps(std::move(json), wanted);
    // The scan answers in key order; sorting here gives the order that the decoding route gives.
    DeviceAppRecords::sortByDisplayName(*apps);
    return *std::move(apps);
}

QList<InstalledApp> SimctlAppRecord::decodedLocatedApps(QByteArray json, const QSet<QString> &wanted)
{
    QList<InstalledApp> apps;
    // All records are decoded before the first is filtered, so a bad record fails the call even if
    // its app is not wanted. A wanted identifier that is not listed simply yields no app.
    for (const auto &[bundleID, record] : records(std::move(json))) {
        if (wanted.contains(bundleID))
            apps.append(record.locatedApp(bundleID));
    }
    DeviceAppRecords::sortByDisplayName(apps);
    return apps;
}

InstalledApp SimctlAppRecord::installedApp(const QString &bundleID, const InfoPlistReader &readInfoPlist) const
{
    InstalledApp app = locatedApp(bundleID);
    app.version = CFBundleShortVersionString;
    app.build = CFBundleVersion;
    // Unlike device records, a simulator record without a type is not a user app.
    app.type = appTypeFromApplicationType(ApplicationType, AppType::other);
    app.isAppClip = flag(IsAppClip);
    app.isRemovable = flag(IsRemovable);
    app.isOffloaded = false;
    app.isHidden = flag(IsHidden);
    // The tags can only add to the flag: they are looked at when it does not already hide the app,
    // and one hidden tag is enough.
    if (!app.isHidden && SBAppTags) {
        for (const QString &tag : *SBAppTags)
            app.isHidden = app.isHidden || DeviceAppRecords::hiddenTags().contains(tag);
    }
    // The one step here that reads a file. Of the group containers only the identifiers are passed
    // on, not their folders.
    app.capabilities = AppCapabilities::read(infoDictionary(Path, readInfoPlist), std::nullopt,
                                             GroupContainers ? GroupContainers->keys() : QStringList());

    // The text goes in as listed, before any reading as a flag or path: IsHidden "1" stays "1".
    // Absent fields get no entry, so a lookup can tell missing from empty.
    for (const auto &[key, field] : textKeys()) {
        if (const std::optional<QString> &value = this->*field)
            app.rawAttributes.insert(key, *value);
    }
    if (SBAppTags)
        app.rawAttributes.insert(tagsKey(), SBAppTags->join(QStringLiteral(", ")));
    return app;
}

QString SimctlAppRecord::filePath(const QString &text)
{
    // Strict mode makes a malformed URL invalid instead of repairing it, so such text is returned
    // untouched. A bare "/a/b/" has no file scheme and also keeps its trailing slash.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return text;
    QString path = url.toLocalFile();
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace brindlecap
