/*
 * Converts an InstalledApp to and from JSON, hashes it and answers two questions about its origin.
 * fromJson reads the fields one by one and lets nested types parse themselves under an extended
 * path, so an error points at the exact key. toJson writes the required fields at once and adds
 * optional ones only when present. A field that should be kept has to appear in both, under the
 * same key.
 */
#include "installed_app.h"

#include "iso8601.h"
#include "json_read.h"
#include "value_hash.h"

namespace brindlecap {

SigningSource InstalledApp::source() const
{
    // Worked out from the signer at every call and not written to JSON, so it cannot disagree with
    // signerIdentity.
    return signingSourceOf(signerIdentity);
}

bool InstalledApp::isStoreCandidate() const
{
    // Comes first, so a system app is ruled out whatever its signer or store data say.
    if (type == AppType::system)
        return false;
    // Outside Apple's own prefix no further evidence is asked for. The final dot matters:
    // com.applesauce.notes does not match and counts as a candidate.
    if (!bundleID.startsWith(u"com.apple."))
        return true;
    // An Apple bundle ID needs a sign of the store: an App Store signature or iTunes data. A user
    // app com.apple.example with neither gives false.
    return source() == SigningSource::appStore || iTunes.has_value();
}

namespace {

// Reads an optional nested object of a type T that has its own fromJson. No value under the key
// gives nullopt; a value that is there must parse, since errors from T::fromJson are not caught
// here.
template <typename T>
std::optional<T> optionalNested(const QJsonObject &object, const QString &key, const QStringList &path)
{
    const auto value = json::optionalValue(object, key);
    if (!value)
        return std::nullopt;
    return T::fromJson(*value, json::appended(path, key));
}

// The object itself is required, even if it has no entries. Each value is read as a string under a
// path that ends in its own key, so one bad attribute can be found among many.
RawAttributes readRawAttributes(const QJsonObject &object, const QStringList &path)
{
    const QString key = QStringLiteral("rawAttributes");
    const QJsonObject attributes = json::requiredObject(object, key, path);
    const QStringList attributesPath = json::appended(path, key);
    RawAttributes result;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        result.insert(it.key(), json::asString(it.value(), json::appended(attributesPath, it.key())));
    return result;
}

} // namespace

InstalledApp InstalledApp::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    InstalledApp app;
    app.bundleID = json::requiredString(object, QStringLiteral("bundleID"), path);
    app.displayName = json::requiredString(object, QStringLiteral("displayName"), path);
    app.version = json::optionalString(object, QStringLiteral("version"), path);
    app.build = json::optionalString(object, QStringLiteral("build"), path);
    const QString type = json::requiredString(object, QStringLiteral("type"), path);
    // An unknown type is an error and is not turned into AppType::other, so a misspelt type cannot
    // slip in as a valid one.
    const auto parsedType = appTypeFromText(type);
    if (!parsedType)
        json::throwDataCorrupted(json::appended(path, QStringLiteral("type")),
                                 QStringLiteral("Unknown app type \"%1\".").arg(type));
    app.type = *parsedType;
    app.isAppClip = json::requiredBool(object, QStringLiteral("isAppClip"), path);
    app.isRemovable = json::requiredBool(object, QStringLiteral("isRemovable"), path);
    app.isOffloaded = json::requiredBool(object, QStringLiteral("isOffloaded"), path);
    app.isHidden = json::requiredBool(object, QStringLiteral("isHidden"), path);
    app.path = json::optionalString(object, QStringLiteral("path"), path);
    app.containerPath = json::optionalString(object, QStringLiteral("containerPath"), path);
    // With path ["apps"], a problem inside the sizes is reported below ["apps", "sizes"].
    app.sizes = optionalNested<AppSizes>(object, QStringLiteral("sizes"), path);
    app.sequenceNumber = json::optionalInt64(object, QStringLiteral("sequenceNumber"), path);
    app.signerIdentity = json::optionalString(object, QStringLiteral("signerIdentity"), path);
    app.teamIdentifier = json::optionalString(object, QStringLiteral("teamIdentifier"), path);
    app.minimumOS = json::optionalString(object, QStringLiteral("minimumOS"), path);
    app.iTunes = optionalNested<ITunesInfo>(object, QStringLiteral("iTunes"), path);
    app.capabilities = optionalNested<AppCapabilities>(object, QStringLiteral("capabilities"), path);
    app.homeScreen = optionalNested<HomeScreenLocation>(object, QStringLiteral("homeScreen"), path);
    app.installedOn = json::optionalDate(object, QStringLiteral("installedOn"), path);
    app.rawAttributes = readRawAttributes(object, path);
    return app;
}

QJsonObject toJson(const InstalledApp &app)
{
    QJsonObject object{
        {QStringLiteral("bundleID"), app.bundleID},
        {QStringLiteral("displayName"), app.displayName},
        {QStringLiteral("type"), appTypeText(app.type)},
        {QStringLiteral("isAppClip"), app.isAppClip},
        {QStringLiteral("isRemovable"), app.isRemovable},
        {QStringLiteral("isOffloaded"), app.isOffloaded},
        {QStringLiteral("isHidden"), app.isHidden},
    };
    // toJson is overloaded and cannot be passed by name to a generic parameter; the lambda leaves
    // the choice of overload to the type of each value.
    const auto nested = [](const auto &value) { return toJson(value); };
    json::insertIfPresent(object, QStringLiteral("version"), app.version);
    json::insertIfPresent(object, QStringLiteral("build"), app.build);
    json::insertIfPresent(object, QStringLiteral("path"), app.path);
    json::insertIfPresent(object, QStringLiteral("containerPath"), app.containerPath);
    json::insertIfPresent(object, QStringLiteral("sizes"), app.sizes, nested);
    json::insertIfPresent(object, QStringLiteral("sequenceNumber"), app.sequenceNumber);
    json::insertIfPresent(object, QStringLiteral("signerIdentity"), app.signerIdentity);
    json::insertIfPresent(object, QStringLiteral("teamIdentifier"), app.teamIdentifier);
    json::insertIfPresent(object, QStringLiteral("minimumOS"), app.minimumOS);
    json::insertIfPresent(object, QStringLiteral("iTunes"), app.iTunes, nested);
    json::insertIfPresent(object, QStringLiteral("capabilities"), app.capabilities, nested);
    json::insertIfPresent(object, QStringLiteral("homeScreen"), app.homeScreen, nested);
    json::insertIfPresent(object, QStringLiteral("installedOn"), app.installedOn, Iso8601::format);

    // Written even when empty, because readRawAttributes requires the key; leaving it out would
    // make the result unreadable for fromJson.
    QJsonObject attributes;
    for (auto it = app.rawAttributes.constBegin(); it != app.rawAttributes.constEnd(); ++it)
        attributes.insert(it.key(), it.value());
    object.insert(QStringLiteral("rawAttributes"), attributes);
    return object;
}

size_t qHash(const InstalledApp &app, size_t seed) noexcept
{
    // A field may be listed here only if it takes part in the equality of InstalledApp. Otherwise
    // two equal apps could hash differently and a QHash lookup would miss.
    return hashFields(seed, app.bundleID, app.displayName, app.version, app.build, app.type, app.isAppClip,
                      app.isRemovable, app.isOffloaded, app.isHidden, app.path, app.containerPath, app.sizes,
                      app.sequenceNumber, app.signerIdentity, app.teamIdentifier, app.minimumOS, app.iTunes,
                      app.capabilities, app.homeScreen, app.installedOn, app.rawAttributes);
}

} // namespace brindlecap
