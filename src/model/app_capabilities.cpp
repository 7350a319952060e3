/*
 * Writes app capabilities as JSON, reads them back and hashes them. One table of purpose names
 * serves writing, parsing and listing, so the three agree. The writers and the fromJson functions
 * share their key names as separate literals, and a key renamed on one side must be renamed on the
 * other. While reading, a path grows with each key and array index, so that a problem can be
 * reported at its place in the document.
 */
#include "app_capabilities.h"

#include "json_read.h"
#include "value_hash.h"

#include <QJsonArray>

namespace brindlecap {

using Purpose = AppCapabilities::PrivacyPurpose;

namespace {

struct PurposeName {
    Purpose purpose;
    QString text;
};

// A new purpose needs a row here. Without one its text is empty, and a prompt written with that
// text is refused when read back. Row order matters too, since allPrivacyPurposes() repeats it.
const QList<PurposeName> &purposeNames()
{
    static const QList<PurposeName> names{
        {Purpose::camera, QStringLiteral("camera")},       {Purpose::microphone, QStringLiteral("microphone")},
        {Purpose::contacts, QStringLiteral("contacts")},   {Purpose::photos, QStringLiteral("photos")},
        {Purpose::location, QStringLiteral("location")},   {Purpose::tracking, QStringLiteral("tracking")},
    };
    return names;
}

QJsonArray toJsonArray(const QList<qint64> &numbers)
{
    QJsonArray array;
    for (qint64 number : numbers)
        array.append(number);
    return array;
}

} // namespace

QString privacyPurposeText(Purpose purpose)
{
    for (const auto &name : purposeNames()) {
        if (name.purpose == purpose)
            return name.text;
    }
    // Reached only for a purpose that has no row in the table.
    return {};
}

std::optional<Purpose> privacyPurposeFromText(const QString &text)
{
    for (const auto &name : purposeNames()) {
        if (name.text == text)
            return name.purpose;
    }
    return std::nullopt;
}

const QList<Purpose> &allPrivacyPurposes()
{
    // Built once, on first use, from the name table; callers share the one list by reference.
    static const QList<Purpose> purposes = [] {
        QList<Purpose> result;
        for (const auto &name : purposeNames())
            result.append(name.purpose);
        return result;
    }();
    return purposes;
}

QJsonObject toJson(const AppCapabilities::PrivacyPrompt &prompt)
{
    QJsonObject object{
        {QStringLiteral("purpose"), privacyPurposeText(prompt.purpose)},
        {QStringLiteral("reason"), prompt.reason},
    };
    // An absent detail is kept out of the initializer above, because fromJson reads this key as
    // optional while "purpose" and "reason" are required.
    json::insertIfPresent(object, QStringLiteral("detail"), prompt.detail);
    return object;
}

QJsonObject toJson(const AppCapabilities::TransportSecurity &security)
{
    return QJsonObject{
        {QStringLiteral("allowsArbitraryLoads"), security.allowsArbitraryLoads},
        {QStringLiteral("allowsArbitraryLoadsInWebContent"), security.allowsArbitraryLoadsInWebContent},
        {QStringLiteral("allowsArbitraryLoadsForMedia"), security.allowsArbitraryLoadsForMedia},
        {QStringLiteral("insecureDomains"), json::toJsonArray(security.insecureDomains)},
        {QStringLiteral("exceptionDomainCount"), security.exceptionDomainCount},
    };
}

QJsonObject toJson(const AppCapabilities &capabilities)
{
    // Keeps the order of the list. Order counts in operator==, so sorting here would make a value
    // differ from its own round trip.
    QJsonArray prompts;
    for (const auto &prompt : capabilities.privacyPrompts)
        prompts.append(toJson(prompt));

    QJsonObject object{
        {QStringLiteral("backgroundModes"), json::toJsonArray(capabilities.backgroundModes)},
        {QStringLiteral("iCloudServices"), json::toJsonArray(capabilities.iCloudServices)},
        {QStringLiteral("appGroups"), json::toJsonArray(capabilities.appGroups)},
        {QStringLiteral("hasEntitlements"), capabilities.hasEntitlements},
        {QStringLiteral("privacyPrompts"), prompts},
        {QStringLiteral("deviceFamilies"), toJsonArray(capabilities.deviceFamilies)},
        {QStringLiteral("fileSharing"), capabilities.fileSharing},
        {QStringLiteral("opensDocumentsInPlace"), capabilities.opensDocumentsInPlace},
        {QStringLiteral("urlSchemes"), json::toJsonArray(capabilities.urlSchemes)},
        {QStringLiteral("transportSecurity"), toJson(capabilities.transportSecurity)},
    };
    // The one optional field of this object. The others are written even when empty or false,
    // because fromJson requires them.
    json::insertIfPresent(object, QStringLiteral("pushEnvironment"), capabilities.pushEnvironment);
    return object;
}

AppCapabilities::PrivacyPrompt AppCapabilities::PrivacyPrompt::fromJson(const QJsonValue &value,
                                                                        const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    const QString purposeText = json::requiredString(object, QStringLiteral("purpose"), path);
    const auto purpose = privacyPurposeFromText(purposeText);
    // The dereference of purpose below relies on throwDataCorrupted not returning. The path names
    // the "purpose" key and the message quotes the text that was not recognised; matching is
    // exact, so "Camera" ends here as well.
    if (!purpose)
        json::throwDataCorrupted(json::appended(path, QStringLiteral("purpose")),
                                 QStringLiteral("Unknown privacy purpose \"%1\".").arg(purposeText));
    // Filled by position, so the values must follow the order of the fields in the struct. Braces
    // evaluate left to right, so "reason" is read before "detail".
    return PrivacyPrompt{
        *purpose,
        json::requiredString(object, QStringLiteral("reason"), path),
        json::optionalString(object, QStringLiteral("detail"), path),
    };
}

AppCapabilities::TransportSecurity AppCapabilities::TransportSecurity::fromJson(const QJsonValue &value,
                                                                                const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    // Filled by position as well. The first three fields are all bool, so reordering them in the
    // struct without reordering these lines would still compile and would swap their meanings.
    return TransportSecurity{
        json::requiredBool(object, QStringLiteral("allowsArbitraryLoads"), path),
        json::requiredBool(object, QStringLiteral("allowsArbitraryLoadsInWebContent"), path),
        json::requiredBool(object, QStringLiteral("allowsArbitraryLoadsForMedia"), path),
        json::requiredStringArray(object, QStringLiteral("insecureDomains"), path),
        json::requiredInt64(object, QStringLiteral("exceptionDomainCount"), path),
    };
}

AppCapabilities AppCapabilities::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);

    const QString promptsKey = QStringLiteral("privacyPrompts");
    const QStringList promptsPath = json::appended(path, promptsKey);
    const QJsonArray promptArray = json::requiredArray(object, promptsKey, path);
    QList<PrivacyPrompt> prompts;
    // Each element gets its own path: the third prompt is read with the incoming path plus
    // "privacyPrompts" and index 2, and PrivacyPrompt::fromJson builds on that for its own keys.
    for (qsizetype i = 0; i < promptArray.size(); ++i)
        prompts.append(PrivacyPrompt::fromJson(promptArray.at(i), json::appended(promptsPath, i)));

    const QString familiesKey = QStringLiteral("deviceFamilies");
    const QStringList familiesPath = json::appended(path, familiesKey);
    const QJsonArray familyArray = json::requiredArray(object, familiesKey, path);
    QList<qint64> families;
    // Elements are checked one by one under their own index, in the same way as the prompts.
    for (qsizetype i = 0; i < familyArray.size(); ++i)
        families.append(json::asInt64(familyArray.at(i), json::appended(familiesPath, i)));

    const QString securityKey = QStringLiteral("transportSecurity");

    // Fields are assigned by name here, so their order in the struct does not matter. Both arrays
    // have already been decoded, so a bad prompt or device family is met before a bad field below.
    AppCapabilities result;
    result.backgroundModes = json::requiredStringArray(object, QStringLiteral("backgroundModes"), path);
    result.pushEnvironment = json::optionalString(object, QStringLiteral("pushEnvironment"), path);
    result.iCloudServices = json::requiredStringArray(object, QStringLiteral("iCloudServices"), path);
    result.appGroups = json::requiredStringArray(object, QStringLiteral("appGroups"), path);
    result.hasEntitlements = json::requiredBool(object, QStringLiteral("hasEntitlements"), path);
    result.privacyPrompts = prompts;
    result.deviceFamilies = families;
    result.fileSharing = json::requiredBool(object, QStringLiteral("fileSharing"), path);
    result.opensDocumentsInPlace = json::requiredBool(object, QStringLiteral("opensDocumentsInPlace"), path);
    result.urlSchemes = json::requiredStringArray(object, QStringLiteral("urlSchemes"), path);
    // requiredValue is given the outer path, since a missing key belongs to this object, while the
    // nested reader is given the path extended by the key.
    result.transportSecurity = TransportSecurity::fromJson(json::requiredValue(object, securityKey, path),
                                                           json::appended(path, securityKey));
    return result;
}

// Hashes the same fields that the defaulted operator== compares, so equal prompts get equal
// hashes. A field that equality ignores must not be added here.
size_t qHash(const AppCapabilities::PrivacyPrompt &prompt, size_t seed) noexcept
{
    return hashFields(seed, prompt.purpose, prompt.reason, prompt.detail);
}

size_t qHash(const AppCapabilities::TransportSecurity &security, size_t seed) noexcept
{
    return hashFields(seed, security.allowsArbitraryLoads, security.allowsArbitraryLoadsInWebContent,
                      security.allowsArbitraryLoadsForMedia, security.insecureDomains, security.exceptionDomainCount);
}

// Covers each field of the struct, the nested prompts and transport security included. A field
// added to the struct but not here would keep equal values hashing alike, but values differing
// only in that field would collide.
size_t qHash(const AppCapabilities &capabilities, size_t seed) noexcept
{
    return hashFields(seed, capabilities.backgroundModes, capabilities.pushEnvironment, capabilities.iCloudServices,
                      capabilities.appGroups, capabilities.hasEntitlements, capabilities.privacyPrompts,
                      capabilities.deviceFamilies, capabilities.fileSharing, capabilities.opensDocumentsInPlace,
                      capabilities.urlSchemes, capabilities.transportSecurity);
}

} // namespace brindlecap
