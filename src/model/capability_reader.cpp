/*
 * Derives an app's capabilities from its Info.plist, its entitlements if known, and its group
 * containers. AppCapabilities::read drives the work and hands each raw value to a small reader
 * that checks the type itself, so a missing or mistyped entry yields an empty or default result
 * instead of an error. The privacy table serves both the prompt reader and the list of wanted
 * Info.plist keys. The shared tables are built on first use and not changed afterwards.
 */
#include "app_capabilities.h"

#include "plist_readers.h"
#include "text_order.h"

#include <QSet>

#include <algorithm>

namespace brindlecap {

using Purpose = AppCapabilities::PrivacyPurpose;

namespace {

// Constant-initialised, so the tables below may be built from any thread
// or static initialiser.
constexpr QLatin1String backgroundModesKey("UIBackgroundModes");
constexpr QLatin1String deviceFamilyKey("UIDeviceFamily");
constexpr QLatin1String fileSharingKey("UIFileSharingEnabled");
constexpr QLatin1String documentsInPlaceKey("LSSupportsOpeningDocumentsInPlace");
constexpr QLatin1String urlTypesKey("CFBundleURLTypes");
constexpr QLatin1String transportSecurityKey("NSAppTransportSecurity");

// The sort is stable and removes nothing, so duplicates survive side by side.
QStringList sortedByCodePoint(QStringList texts)
{
    std::stable_sort(texts.begin(), texts.end(), codePointLess);
    return texts;
}

QList<qint64> readDeviceFamilies(const PlistValue &value)
{
    // A lone number is not read as a one-element list.
    QList<qint64> families;
    if (value.typeId() != QMetaType::QVariantList)
        return families;
    for (const PlistValue &element : value.toList()) {
        // An element that plistInt64 gives no number for is skipped and the rest are kept, in the
        // plist's order and with duplicates.
        if (const auto family = plistInt64(element))
            families.append(*family);
    }
    return families;
}

// Texts met so far. Apps declare a handful of schemes, and a short list is
// searched faster than a hash is built; a long one moves into a set.
class FirstSeen
{
public:
    // Whether text was not met before.
    bool insert(const QString &text)
    {
        // An empty set means the list is still in charge. The 17th distinct text pushes the list
        // past its limit of 16 and copies all 17 into the set; from then on the set is never
        // empty, so the list is neither searched nor extended again.
        if (m_set.isEmpty()) {
            if (m_list.contains(text))
                return false;
            m_list.append(text);
            if (m_list.size() > maxListed)
                m_set = QSet<QString>(m_list.cbegin(), m_list.cend());
            return true;
        }
        if (m_set.contains(text))
            return false;
        m_set.insert(text);
        return true;
    }

private:
    static constexpr qsizetype maxListed = 16;
    QStringList m_list;
    QSet<QString> m_set;
};

// Flattens the schemes of all URL types into one list in the order they are declared. A type that
// is not a dictionary is passed over without losing the others.
QStringList readUrlSchemes(const PlistValue &value)
{
    QStringList schemes;
    if (value.typeId() != QMetaType::QVariantList)
        return schemes;
    // "MyApp" and "myapp" open the same links; the first spelling is kept.
    FirstSeen seen;
    for (const PlistValue &type : value.toList()) {
        const auto typeDictionary = plistDictionary(type);
        if (!typeDictionary)
            continue;
        for (const QString &scheme : plistStringArray(typeDictionary->value(QStringLiteral("CFBundleURLSchemes")))) {
            // Lower case serves the comparison only: "MyApp", "myapp", "other" gives "MyApp",
            // "other", even when the first two come from different URL types.
            if (seen.insert(scheme.toLower()))
                schemes.append(scheme);
        }
    }
    return schemes;
}

// Either of the two keys is enough. A domain whose value is not a dictionary counts as not
// allowing insecure loads.
bool allowsInsecureHttp(const PlistValue &domain)
{
    const auto settings = plistDictionary(domain);
    return settings
        && (plistBool(settings->value(QStringLiteral("NSExceptionAllowsInsecureHTTPLoads")))
            || plistBool(settings->value(QStringLiteral("NSThirdPartyExceptionAllowsInsecureHTTPLoads"))));
}

AppCapabilities::TransportSecurity readTransportSecurity(const PlistValue &value)
{
    AppCapabilities::TransportSecurity security;
    const auto settings = plistDictionary(value);
    if (!settings)
        return security;
    security.allowsArbitraryLoads = plistBool(settings->value(QStringLiteral("NSAllowsArbitraryLoads")));
    security.allowsArbitraryLoadsInWebContent =
        plistBool(settings->value(QStringLiteral("NSAllowsArbitraryLoadsInWebContent")));
    security.allowsArbitraryLoadsForMedia =
        plistBool(settings->value(QStringLiteral("NSAllowsArbitraryLoadsForMedia")));

    // Without a usable dictionary of domains this is an empty map, which leaves the count at 0 and
    // the insecure list empty.
    const QVariantMap domains =
        plistDictionary(settings->value(QStringLiteral("NSExceptionDomains"))).value_or(QVariantMap{});
    // Counts every exception domain, not just the insecure ones: three domains of which one allows
    // plain HTTP give a count of 3 and one entry in insecureDomains.
    security.exceptionDomainCount = domains.size();
    QStringList insecure;
    for (auto it = domains.cbegin(); it != domains.cend(); ++it) {
        if (allowsInsecureHttp(it.value()))
            insecure.append(it.key());
    }
    // The map hands out its keys in QString order, which compares UTF-16 units and can differ from
    // code point order for characters outside the basic plane, hence the second sort.
    security.insecureDomains = sortedByCodePoint(insecure);
    return security;
}

// Gives at most one prompt per purpose, in the order of allPrivacyPurposes(). Within a purpose the
// first table row whose key is present wins: an app with both the "while in use" and the "always"
// location keys is reported as "always", because those rows come earlier.
QList<AppCapabilities::PrivacyPrompt> readPrivacyPrompts(const QVariantMap &info)
{
    QList<AppCapabilities::PrivacyPrompt> prompts;
    for (Purpose purpose : allPrivacyPurposes()) {
        for (const auto &row : AppCapabilities::privacyKeyTable()) {
            if (row.purpose != purpose)
                continue;
            const auto found = info.constFind(row.key);
            if (found == info.cend())
                continue;
            // A present key wins even when its value is unusable: the app
            // still asks for the permission.
            const QString reason =
                found->typeId() == QMetaType::QString ? found->toString().trimmed() : QString();
            prompts.append({purpose, reason, row.detail});
            break;
        }
    }
    return prompts;
}

// Builds the labels in a fixed order, whatever order the entitlement lists its services in:
// "CloudDocuments", "CloudKit" gives "CloudKit", "Documents".
QStringList readICloudServices(const QVariantMap &entitlements)
{
    const QStringList services =
        plistStringArray(entitlements.value(QStringLiteral("com.apple.developer.icloud-services")));
    QStringList result;
    if (services.contains(QStringLiteral("CloudKit")))
        result.append(QStringLiteral("CloudKit"));
    // Two independent signs lead to the same label, joined in one condition so that an app with
    // both does not get "Documents" twice.
    if (services.contains(QStringLiteral("CloudDocuments"))
        || !plistStringArray(entitlements.value(QStringLiteral("com.apple.developer.ubiquity-container-identifiers")))
                .isEmpty())
        result.append(QStringLiteral("Documents"));
    // Only the presence of a text matters here; its content is not looked at.
    if (entitlements.value(QStringLiteral("com.apple.developer.ubiquity-kvstore-identifier")).typeId()
        == QMetaType::QString)
        result.append(QStringLiteral("Key-value store"));
    // Container identifiers alone say only that iCloud containers exist;
    // with any service above they add nothing.
    if (result.isEmpty()
        && !plistStringArray(entitlements.value(QStringLiteral("com.apple.developer.icloud-container-identifiers")))
                .isEmpty())
        result.append(QStringLiteral("Containers"));
    return result;
}

} // namespace

// Keeps the texts of a list in order and drops elements of other types. A lone text is not taken
// as a one-element list, and a missing key arrives as an invalid value and gives an empty list, so
// callers need not test for the key first.
QStringList plistStringArray(const PlistValue &value)
{
    QStringList texts;
    if (value.typeId() != QMetaType::QVariantList)
        return texts;
    for (const PlistValue &element : value.toList()) {
        if (element.typeId() == QMetaType::QString)
            texts.append(element.toString());
    }
    return texts;
}

// Row order carries meaning: among rows of one purpose, the earlier one takes precedence in
// readPrivacyPrompts. Full photo access therefore stands before "add only", and "always" before
// "while in use".
const QList<AppCapabilities::PrivacyKey> &AppCapabilities::privacyKeyTable()
{
    static const QList<PrivacyKey> table{
        {QStringLiteral("NSCameraUsageDescription"), Purpose::camera, std::nullopt},
        {QStringLiteral("NSMicrophoneUsageDescription"), Purpose::microphone, std::nullopt},
        {QStringLiteral("NSContactsUsageDescription"), Purpose::contacts, std::nullopt},
        {QStringLiteral("NSPhotoLibraryUsageDescription"), Purpose::photos, std::nullopt},
        {QStringLiteral("NSPhotoLibraryAddUsageDescription"), Purpose::photos, QStringLiteral("add only")},
        {QStringLiteral("NSLocationAlwaysAndWhenInUseUsageDescription"), Purpose::location,
         QStringLiteral("always")},
        {QStringLiteral("NSLocationAlwaysUsageDescription"), Purpose::location, QStringLiteral("always")},
        {QStringLiteral("NSLocationWhenInUseUsageDescription"), Purpose::location, QStringLiteral("while in use")},
        {QStringLiteral("NSLocationUsageDescription"), Purpose::location, QStringLiteral("while in use")},
        {QStringLiteral("NSUserTrackingUsageDescription"), Purpose::tracking, std::nullopt},
    };
    return table;
}

// Privacy keys are taken from the table, so a new row there is listed without a change here. A new
// key that read() looks up by its own constant has to be added to the list by hand.
const QStringList &AppCapabilities::infoPlistKeys()
{
    static const QStringList keys = [] {
        QStringList result{backgroundModesKey, deviceFamilyKey,  fileSharingKey,
                           documentsInPlaceKey, urlTypesKey,     transportSecurityKey};
        for (const auto &row : privacyKeyTable())
            result.append(row.key);
        return result;
    }();
    return keys;
}

// read() does not consult these labels: backgroundModes keeps the plist's own identifiers,
// including those with no entry here.
const QHash<QString, QString> &AppCapabilities::backgroundModeLabels()
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("audio"), QStringLiteral("Audio")},
        {QStringLiteral("location"), QStringLiteral("Location")},
        {QStringLiteral("voip"), QStringLiteral("VoIP")},
        {QStringLiteral("fetch"), QStringLiteral("Fetch")},
        {QStringLiteral("remote-notification"), QStringLiteral("Silent push")},
        {QStringLiteral("processing"), QStringLiteral("Processing")},
        {QStringLiteral("external-accessory"), QStringLiteral("Accessory")},
        {QStringLiteral("bluetooth-central"), QStringLiteral("Bluetooth")},
        {QStringLiteral("bluetooth-peripheral"), QStringLiteral("Bluetooth peripheral")},
        {QStringLiteral("newsstand-content"), QStringLiteral("Newsstand")},
        {QStringLiteral("nearby-interaction"), QStringLiteral("Nearby interaction")},
        {QStringLiteral("push-to-talk"), QStringLiteral("Push to talk")},
        {QStringLiteral("network-authentication"), QStringLiteral("Network auth")},
    };
    return labels;
}

AppCapabilities AppCapabilities::read(const QVariantMap &info, const std::optional<QVariantMap> &entitlements,
                                      const QStringList &groupContainers)
{
    AppCapabilities result;
    result.backgroundModes = plistStringArray(info.value(backgroundModesKey));
    result.deviceFamilies = readDeviceFamilies(info.value(deviceFamilyKey));
    result.fileSharing = plistBool(info.value(fileSharingKey));
    result.opensDocumentsInPlace = plistBool(info.value(documentsInPlaceKey));
    result.urlSchemes = readUrlSchemes(info.value(urlTypesKey));
    result.transportSecurity = readTransportSecurity(info.value(transportSecurityKey));
    result.privacyPrompts = readPrivacyPrompts(info);

    // Stays empty when entitlements are absent, but also when their group entry is missing or
    // holds no text; in each case the group containers are used below.
    QStringList entitlementGroups;
    if (entitlements) {
        // Tells unknown entitlements from empty ones: an empty map still sets this, while nullopt
        // leaves push and iCloud at their defaults without saying that the app lacks them.
        result.hasEntitlements = true;
        const PlistValue push = entitlements->value(QStringLiteral("aps-environment"));
        if (push.typeId() == QMetaType::QString)
            result.pushEnvironment = push.toString();
        result.iCloudServices = readICloudServices(*entitlements);
        entitlementGroups =
            plistStringArray(entitlements->value(QStringLiteral("com.apple.security.application-groups")));
    }
    // The two sources describe the same groups; one is enough, and a
    // duplicate is kept as the app declared it.
    result.appGroups = sortedByCodePoint(entitlementGroups.isEmpty() ? groupContainers : entitlementGroups);
    return result;
}

} // namespace brindlecap
