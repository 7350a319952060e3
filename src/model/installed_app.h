#pragma once

#include "app_capabilities.h"
#include "app_sizes.h"
#include "app_type.h"
#include "home_screen_location.h"
#include "itunes_info.h"
#include "raw_attributes.h"
#include "signing_source.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap {

// One app installed on one device, as the device back-ends build it. Later
// steps (Home Screen place, install date, measured sizes) make modified
// copies; nothing is shared between copies.
struct InstalledApp {
    QString bundleID;
    QString displayName;
    std::optional<QString> version; // untrimmed, as the device reports it
    std::optional<QString> build;
    AppType type = AppType::user;
    bool isAppClip = false;
    bool isRemovable = false;
    bool isOffloaded = false;
    bool isHidden = false;
    std::optional<QString> path;
    std::optional<QString> containerPath;
    std::optional<AppSizes> sizes;
    std::optional<qint64> sequenceNumber;
    std::optional<QString> signerIdentity;
    std::optional<QString> teamIdentifier;
    std::optional<QString> minimumOS;
    std::optional<ITunesInfo> iTunes;
    std::optional<AppCapabilities> capabilities;
    std::optional<HomeScreenLocation> homeScreen;
    std::optional<QDateTime> installedOn;
    // Kept in name order, so that equality and the JSON written do not
    // depend on the order in which the attributes were added.
    RawAttributes rawAttributes;

    bool operator==(const InstalledApp &) const = default;

    const QString &id() const { return bundleID; }

    SigningSource source() const;
    // Whether the App Store is asked about this app: every non-system app of
    // another vendor, and Apple's own only when store-signed or purchased.
    bool isStoreCandidate() const;

    static InstalledApp fromJson(const QJsonValue &value, const QStringList &path = {});
};

// Neither the signing source nor the candidacy is written: both are derived.
QJsonObject toJson(const InstalledApp &app);

// Covers every field; the raw attributes regardless of insertion order.
size_t qHash(const InstalledApp &app, size_t seed = 0) noexcept;

} // namespace brindlecap
