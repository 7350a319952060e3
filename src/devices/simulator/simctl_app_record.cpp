#include "simctl_app_record.h"

#include "app_capabilities.h"
#include "bounded_file_reader.h"
#include "device_app_records.h"
#include "json_read.h"
#include "plist_parse.h"
#include "plist_readers.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace brindlecap {

namespace {

bool flag(const std::optional<QString> &text)
{
    return text && plistBool(PlistValue(*text));
}

// An Info.plist that cannot be read or parsed counts as an empty one.
QVariantMap infoDictionary(const std::optional<QString> &bundlePath,
                           const SimctlAppRecord::InfoPlistReader &readInfoPlist)
{
    if (!bundlePath)
        return {};
    const std::optional<QByteArray> bytes = readInfoPlist(QDir(*bundlePath).filePath(QStringLiteral("Info.plist")));
    if (!bytes)
        return {};
    const std::optional<PlistValue> info = parsePlist(*bytes, PlistForms::xmlOrBinary);
    if (!info || info->typeId() != QMetaType::QVariantMap)
        return {};
    return info->toMap();
}

QJsonValue documentRoot(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        json::throwDataCorrupted({}, QStringLiteral("The app list is not valid JSON: ") + error.errorString());
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue();
}

} // namespace

SimctlAppRecord SimctlAppRecord::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    const auto text = [&](const char *key) { return json::optionalString(object, QLatin1String(key), path); };

    SimctlAppRecord record;
    record.ApplicationType = text("ApplicationType");
    record.Bundle = text("Bundle");
    record.BundleContainer = text("BundleContainer");
    record.CFBundleDisplayName = text("CFBundleDisplayName");
    record.CFBundleExecutable = text("CFBundleExecutable");
    record.CFBundleIdentifier = text("CFBundleIdentifier");
    record.CFBundleName = text("CFBundleName");
    record.CFBundleShortVersionString = text("CFBundleShortVersionString");
    record.CFBundleVersion = text("CFBundleVersion");
    record.DataContainer = text("DataContainer");
    if (const auto groups = json::optionalObject(object, QStringLiteral("GroupContainers"), path)) {
        const QStringList groupsPath = json::appended(path, QStringLiteral("GroupContainers"));
        QMap<QString, QString> map;
        for (auto it = groups->begin(); it != groups->end(); ++it)
            map.insert(it.key(), json::asString(it.value(), json::appended(groupsPath, it.key())));
        record.GroupContainers = std::move(map);
    }
    record.IsAppClip = text("IsAppClip");
    record.IsDeveloperApp = text("IsDeveloperApp");
    record.IsFirstParty = text("IsFirstParty");
    record.IsHidden = text("IsHidden");
    record.IsRemovable = text("IsRemovable");
    record.Path = text("Path");
    record.SBAppTags = json::optionalStringArray(object, QStringLiteral("SBAppTags"), path);
    return record;
}

std::optional<QByteArray> SimctlAppRecord::readInfoPlistFile(const QString &filePath)
{
    return readBoundedRegularFile(filePath);
}

QList<std::pair<QString, SimctlAppRecord>> SimctlAppRecord::records(const QByteArray &json)
{
    const QJsonObject top = json::asObject(documentRoot(json), {});
    QList<std::pair<QString, SimctlAppRecord>> records;
    records.reserve(top.size());
    for (auto it = top.begin(); it != top.end(); ++it)
        records.append({it.key(), fromJson(it.value(), {it.key()})});
    return records;
}

QList<InstalledApp> SimctlAppRecord::installedApps(const QByteArray &json, const InfoPlistReader &readInfoPlist)
{
    // Decode everything first: a bad record anywhere fails the whole list
    // before any Info.plist is read. The parsed document is gone by then.
    const QList<std::pair<QString, SimctlAppRecord>> records = SimctlAppRecord::records(json);

    QList<InstalledApp> apps;
    apps.reserve(records.size());
    for (const auto &[bundleID, record] : records)
        apps.append(record.installedApp(bundleID, readInfoPlist));
    DeviceAppRecords::sortByDisplayName(apps);
    return apps;
}

InstalledApp SimctlAppRecord::locatedApp(const QString &bundleID) const
{
    InstalledApp app;
    app.bundleID = bundleID;
    app.displayName = CFBundleDisplayName.value_or(CFBundleName.value_or(bundleID));
    app.path = Path;
    if (DataContainer)
        app.containerPath = filePath(*DataContainer);
    return app;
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
    if (!app.isHidden && SBAppTags) {
        for (const QString &tag : *SBAppTags)
            app.isHidden = app.isHidden || DeviceAppRecords::hiddenTags().contains(tag);
    }
    app.capabilities = AppCapabilities::read(infoDictionary(Path, readInfoPlist), std::nullopt,
                                             GroupContainers ? GroupContainers->keys() : QStringList());

    const std::pair<const char *, const std::optional<QString> *> texts[] = {
        {"ApplicationType", &ApplicationType},
        {"Bundle", &Bundle},
        {"BundleContainer", &BundleContainer},
        {"CFBundleDisplayName", &CFBundleDisplayName},
        {"CFBundleExecutable", &CFBundleExecutable},
        {"CFBundleIdentifier", &CFBundleIdentifier},
        {"CFBundleName", &CFBundleName},
        {"CFBundleShortVersionString", &CFBundleShortVersionString},
        {"CFBundleVersion", &CFBundleVersion},
        {"DataContainer", &DataContainer},
        {"IsAppClip", &IsAppClip},
        {"IsDeveloperApp", &IsDeveloperApp},
        {"IsFirstParty", &IsFirstParty},
        {"IsHidden", &IsHidden},
        {"IsRemovable", &IsRemovable},
        {"Path", &Path},
    };
    for (const auto &[key, value] : texts) {
        if (*value)
            app.rawAttributes.insert(QLatin1String(key), **value);
    }
    if (SBAppTags)
        app.rawAttributes.insert(QStringLiteral("SBAppTags"), SBAppTags->join(QStringLiteral(", ")));
    return app;
}

QString SimctlAppRecord::filePath(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return text;
    QString path = url.toLocalFile();
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace brindlecap
