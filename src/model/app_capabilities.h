#pragma once

#include "decoding_error.h"
#include "plist_value.h"

#include <QHash>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace brindlecap {

// What an app declares about itself in its Info.plist and entitlements.
struct AppCapabilities {
    // Cases in the purpose order: prompts are listed in it.
    enum class PrivacyPurpose { camera, microphone, contacts, photos, location, tracking };

    struct PrivacyPrompt {
        PrivacyPurpose purpose = PrivacyPurpose::camera;
        QString reason;
        std::optional<QString> detail;

        bool operator==(const PrivacyPrompt &) const = default;

        static PrivacyPrompt fromJson(const QJsonValue &value, const QStringList &path = {});
    };

    struct TransportSecurity {
        bool allowsArbitraryLoads = false;
        bool allowsArbitraryLoadsInWebContent = false;
        bool allowsArbitraryLoadsForMedia = false;
        QStringList insecureDomains;
        qint64 exceptionDomainCount = 0;

        bool operator==(const TransportSecurity &) const = default;

        static TransportSecurity fromJson(const QJsonValue &value, const QStringList &path = {});
    };

    // One usage-description key of the Info.plist and what it asks for.
    struct PrivacyKey {
        QString key;
        PrivacyPurpose purpose;
        std::optional<QString> detail;
    };

    QStringList backgroundModes;
    std::optional<QString> pushEnvironment;
    QStringList iCloudServices;
    QStringList appGroups;
    bool hasEntitlements = false;
    QList<PrivacyPrompt> privacyPrompts;
    QList<qint64> deviceFamilies;
    bool fileSharing = false;
    bool opensDocumentsInPlace = false;
    QStringList urlSchemes;
    TransportSecurity transportSecurity;

    bool operator==(const AppCapabilities &) const = default;

    static AppCapabilities fromJson(const QJsonValue &value, const QStringList &path = {});

    // Builds the value from an Info.plist (or a device record carrying its
    // keys), the entitlements when the caller has them, and the app-group
    // containers found beside them. Never fails.
    static AppCapabilities read(const QVariantMap &info, const std::optional<QVariantMap> &entitlements,
                                const QStringList &groupContainers);

    // The Info.plist keys read() looks at; the USB lookup asks the device for them.
    static const QStringList &infoPlistKeys();
    // Usage-description keys, earlier rows winning within a purpose.
    static const QList<PrivacyKey> &privacyKeyTable();
    // Display labels of the "UIBackgroundModes" identifiers.
    static const QHash<QString, QString> &backgroundModeLabels();
};

QString privacyPurposeText(AppCapabilities::PrivacyPurpose purpose);
// Exact, case-sensitive: "Camera" gives nullopt.
std::optional<AppCapabilities::PrivacyPurpose> privacyPurposeFromText(const QString &text);
const QList<AppCapabilities::PrivacyPurpose> &allPrivacyPurposes();

inline size_t qHash(AppCapabilities::PrivacyPurpose purpose, size_t seed = 0) noexcept
{
    return ::qHash(int(purpose), seed);
}
size_t qHash(const AppCapabilities::PrivacyPrompt &prompt, size_t seed = 0) noexcept;
size_t qHash(const AppCapabilities::TransportSecurity &security, size_t seed = 0) noexcept;
size_t qHash(const AppCapabilities &capabilities, size_t seed = 0) noexcept;

QJsonObject toJson(const AppCapabilities::PrivacyPrompt &prompt);
QJsonObject toJson(const AppCapabilities::TransportSecurity &security);
QJsonObject toJson(const AppCapabilities &capabilities);

// The text elements of a list, in order; anything but a list gives [].
QStringList plistStringArray(const PlistValue &value);

} // namespace brindlecap
