#pragma once

#include "installed_app.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace brindlecap {

// One app of a simulator's app list (the tool's output converted to JSON).
// Fields are named as their keys. The flags are text ("1", "YES"), as the
// tool's old-style property list has no booleans.
struct SimctlAppRecord {
    // Reads one Info.plist file by path; nullopt when it cannot be read.
    using InfoPlistReader = std::function<std::optional<QByteArray>(const QString &filePath)>;

    std::optional<QString> ApplicationType;
    std::optional<QString> Bundle;
    std::optional<QString> BundleContainer;
    std::optional<QString> CFBundleDisplayName;
    std::optional<QString> CFBundleExecutable;
    std::optional<QString> CFBundleIdentifier;
    std::optional<QString> CFBundleName;
    std::optional<QString> CFBundleShortVersionString;
    std::optional<QString> CFBundleVersion;
    std::optional<QString> DataContainer;
    std::optional<QMap<QString, QString>> GroupContainers;
    std::optional<QString> IsAppClip;
    std::optional<QString> IsDeveloperApp;
    std::optional<QString> IsFirstParty;
    std::optional<QString> IsHidden;
    std::optional<QString> IsRemovable;
    std::optional<QString> Path;
    std::optional<QStringList> SBAppTags;

    bool operator==(const SimctlAppRecord &) const = default;

    // Strict: a value of the wrong JSON type anywhere throws DecodingError.
    static SimctlAppRecord fromJson(const QJsonValue &value, const QStringList &path = {});

    // Every record of the list with its key, in the list's order. Strict, as
    // fromJson: a bad record anywhere throws DecodingError. The text is let go
    // once parsed: a caller that moves it in does not hold it while the
    // records are built.
    static QList<std::pair<QString, SimctlAppRecord>> records(QByteArray json);

    // Every app of the list, unfiltered, by display name. Reads each app's
    // Info.plist, so it belongs off the main thread. Throws DecodingError.
    static QList<InstalledApp> installedApps(const QByteArray &json,
                                             const InfoPlistReader &readInfoPlist = readInfoPlistFile);

    // The app listed under bundleID (the list's key, not CFBundleIdentifier).
    InstalledApp installedApp(const QString &bundleID,
                              const InfoPlistReader &readInfoPlist = readInfoPlistFile) const;

    // Only the app's identity, display name and folders, as installedApp
    // gives them: what measuring it needs, without reading any file.
    InstalledApp locatedApp(const QString &bundleID) const;

    // The located apps listed under the wanted identifiers, by display name.
    // Strict, as records: a bad record anywhere throws DecodingError. The
    // text is scanned for what is wanted (AppListScanner) and decoded whole
    // only where the scan is not sure.
    static QList<InstalledApp> locatedApps(QByteArray json, const QSet<QString> &wanted);
    // The same, always by decoding the text whole.
    static QList<InstalledApp> decodedLocatedApps(QByteArray json, const QSet<QString> &wanted);

    // The reader used unless another is given: regular files of bounded size
    // only, since a FIFO would block the read forever.
    static std::optional<QByteArray> readInfoPlistFile(const QString &filePath);

    // The local path of a file URL, without a trailing "/"; any other text
    // (a bare path, another scheme, no URL at all) comes back unchanged.
    static QString filePath(const QString &text);
};

} // namespace brindlecap
