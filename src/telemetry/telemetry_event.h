#pragma once

#include "device_kind.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <variant>

namespace brindlecap {

// Property values are only bool, qint64, QString, QVariantList and
// QVariantMap: the analytics wire format knows no other kinds, and a bool
// must stay a bool (never 1) for the service to count it as one.
using TelemetryProperties = QVariantMap;

// What the device-connected event tells about a device: its kind, model and
// OS version and how many rows each tab shows. Never its name or identifier.
struct DeviceSummary {
    DeviceKind kind = DeviceKind::usb;
    QString model;
    QString osVersion;
    qint64 apps = 0;
    qint64 abandoned = 0;
    qint64 stale = 0;
    qint64 gone = 0;
    qint64 updateAvailable = 0;
    qint64 offloaded = 0;

    bool operator==(const DeviceSummary &) const = default;
};

// The closed vocabulary of usage events.
struct TelemetryEvent {
    struct AppLaunched {
        bool firstLaunch = false;
        bool appStoreCheckOn = false;
        bool updateChecksOn = false;
        bool operator==(const AppLaunched &) const = default;
    };
    struct DeviceConnected {
        DeviceSummary summary;
        bool operator==(const DeviceConnected &) const = default;
    };
    struct TabViewed {
        QString tab;
        bool operator==(const TabViewed &) const = default;
    };
    struct AppsDeleted {
        qint64 requested = 0;
        qint64 succeeded = 0;
        qint64 failed = 0;
        bool operator==(const AppsDeleted &) const = default;
    };
    struct SettingChanged {
        QString setting;
        QString value;
        bool operator==(const SettingChanged &) const = default;
    };

    using Payload = std::variant<AppLaunched, DeviceConnected, TabViewed, AppsDeleted, SettingChanged>;

    static TelemetryEvent appLaunched(bool firstLaunch, bool appStoreCheckOn, bool updateChecksOn);
    static TelemetryEvent deviceConnected(DeviceSummary summary);
    static TelemetryEvent tabViewed(QString tab);
    static TelemetryEvent appsDeleted(qint64 requested, qint64 succeeded, qint64 failed);
    static TelemetryEvent settingChanged(QString setting, QString value);

    QString name() const;
    TelemetryProperties properties() const;

    // Event name to the property keys that event may carry. Built once, in a
    // thread-safe way, and never changed: the privacy filter reads it from
    // whatever thread the analytics client sends on.
    static const QHash<QString, QSet<QString>> &allowedProperties();

    bool operator==(const TelemetryEvent &) const = default;

    Payload payload;
};

} // namespace brindlecap
