#include "device_app_records.h"

#include "app_capabilities.h"
#include "app_type.h"
#include "iso8601.h"
#include "itunes_info.h"
#include "plist_readers.h"
#include "text_order.h"

#include <QDateTime>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <QVariantList>

#include <algorithm>

namespace brindlecap::DeviceAppRecords {

namespace {

// Not an app: the device's bookkeeping entry among the records.
const QString &metadataKey()
{
    static const QString key = QStringLiteral("com.apple.mobile_installation.metadata");
    return key;
}

constexpr qsizetype rawTextLimit = 200;
// Lookup values arrive nested at most this deep; a value built elsewhere
// must not run the description off the stack.
constexpr int maxDescriptionDepth = 64;

std::optional<QString> textValue(const QVariantMap &record, const QString &key)
{
    const auto found = record.constFind(key);
    if (found == record.cend() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

bool hasHiddenTag(const PlistValue &tags)
{
    if (tags.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = tags.toList();
    return std::any_of(list.cbegin(), list.cend(), [](const PlistValue &tag) {
        return tag.typeId() == QMetaType::QString && hiddenTags().contains(tag.toString());
    });
}

std::optional<AppSizes> sizesOf(const QVariantMap &record)
{
    AppSizes sizes{plistInt64(record.value(QStringLiteral("StaticDiskUsage"))),
                   plistInt64(record.value(QStringLiteral("DynamicDiskUsage")))};
    if (!sizes.staticBytes && !sizes.dynamicBytes)
        return std::nullopt;
    return sizes;
}

QString iTunesMetadataSummary(const std::optional<QVariantMap> &metadata)
{
    const QStringList keys = metadata ? iTunesMetadataKeys(*metadata) : QStringList();
    if (keys.isEmpty())
        return QStringLiteral("present (unreadable)");
    return QStringLiteral("present (parsed); keys: ") + keys.join(QStringLiteral(", "));
}

QString describe(const PlistValue &value, int depth);

QString scalarText(const PlistValue &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return QLatin1Char('<') + QString::number(value.toByteArray().size()) + QStringLiteral(" bytes>");
    case QMetaType::QDateTime:
        return Iso8601::format(value.toDateTime());
    default:
        return {};
    }
}

// JSON-like and on one line, so that equal values always read the same.
QString describe(const PlistValue &value, int depth)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QByteArray:
        return scalarText(value);
    case QMetaType::QDateTime:
    case QMetaType::QString:
        return QLatin1Char('"') + (value.typeId() == QMetaType::QString ? value.toString() : scalarText(value))
            + QLatin1Char('"');
    case QMetaType::QVariantList: {
        if (depth >= maxDescriptionDepth)
            return QStringLiteral("[…]");
        QStringList items;
        for (const PlistValue &item : value.toList())
            items.append(describe(item, depth + 1));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        if (depth >= maxDescriptionDepth)
            return QStringLiteral("{…}");
        QStringList entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.append(QLatin1Char('"') + it.key() + QStringLiteral("\": ") + describe(it.value(), depth + 1));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default:
        return value.isValid() ? QLatin1Char('<') + QString::fromLatin1(value.typeName()) + QLatin1Char('>')
                               : QStringLiteral("null");
    }
}

// At most `limit` user-perceived characters, so that an emoji or a letter
// with its accents is never split.
QString cutToGraphemes(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype cut = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit)
            cut = finder.position();
        else if (count > limit)
            return text.left(cut) + QChar(0x2026);
    }
    return text;
}

} // namespace

const QStringList &requestedAttributes()
{
    static const QStringList attributes = [] {
        QStringList names{
            QStringLiteral("CFBundleIdentifier"), QStringLiteral("CFBundleDisplayName"),
            QStringLiteral("CFBundleName"),       QStringLiteral("CFBundleShortVersionString"),
            QStringLiteral("CFBundleVersion"),    QStringLiteral("ApplicationType"),
            QStringLiteral("IsAppClip"),          QStringLiteral("IsDemotedApp"),
            QStringLiteral("IsPlaceholder"),      QStringLiteral("IsUpgradeable"),
            QStringLiteral("ProfileValidated"),   QStringLiteral("SBAppTags"),
            QStringLiteral("SequenceNumber"),     QStringLiteral("Path"),
            QStringLiteral("Container"),          QStringLiteral("SignerIdentity"),
            QStringLiteral("TeamIdentifier"),     QStringLiteral("MinimumOSVersion"),
            QStringLiteral("iTunesMetadata"),     QStringLiteral("Entitlements"),
            QStringLiteral("GroupContainers"),
        };
        names.append(AppCapabilities::infoPlistKeys());
        return names;
    }();
    return attributes;
}

const QStringList &hiddenTags()
{
    static const QStringList tags{QStringLiteral("hidden"), QStringLiteral("SBInternalAppTag"),
                                  QStringLiteral("watch-companion")};
    return tags;
}

const QStringList &rawExcludedKeys()
{
    static const QStringList keys{QStringLiteral("Entitlements"), QStringLiteral("EnvironmentVariables"),
                                  QStringLiteral("GroupContainers")};
    return keys;
}

QList<InstalledApp> apps(const QVariantMap &fromLookup)
{
    QList<InstalledApp> result;
    for (auto it = fromLookup.cbegin(); it != fromLookup.cend(); ++it) {
        if (it.key() == metadataKey())
            continue;
        if (const std::optional<QVariantMap> record = plistDictionary(it.value()))
            result.append(app(it.key(), *record));
    }
    sortByDisplayName(result);
    return result;
}

InstalledApp app(const QString &bundleID, const QVariantMap &record)
{
    const auto text = [&record](const char *key) { return textValue(record, QLatin1String(key)); };
    const auto value = [&record](const char *key) { return record.value(QLatin1String(key)); };
    // A record without a type is an ordinary, removable user app.
    const QString applicationType = text("ApplicationType").value_or(QStringLiteral("User"));

    InstalledApp app;
    app.bundleID = bundleID;
    app.displayName = text("CFBundleDisplayName").value_or(text("CFBundleName").value_or(bundleID));
    app.version = text("CFBundleShortVersionString");
    app.build = text("CFBundleVersion");
    app.type = appTypeFromApplicationType(applicationType, AppType::user);
    app.isAppClip = plistBool(value("IsAppClip"));
    app.isRemovable = applicationType == u"User" || plistBool(value("IsDemotedApp"));
    app.isOffloaded = plistBool(value("IsPlaceholder"));
    app.isHidden = applicationType == u"Hidden" || hasHiddenTag(value("SBAppTags"));
    app.path = text("Path");
    app.containerPath = text("Container");
    app.sizes = sizesOf(record);
    app.sequenceNumber = plistInt(value("SequenceNumber"));
    app.signerIdentity = text("SignerIdentity");
    app.teamIdentifier = text("TeamIdentifier");
    app.minimumOS = text("MinimumOSVersion");
    // Parsed once for both the purchase record and its summary below.
    const std::optional<QVariantMap> iTunesMetadata = iTunesMetadataDictionary(value("iTunesMetadata"));
    if (iTunesMetadata)
        app.iTunes = ITunesInfo::fromITunesMetadataDictionary(*iTunesMetadata);
    const std::optional<QVariantMap> groups = plistDictionary(value("GroupContainers"));
    app.capabilities = AppCapabilities::read(record, plistDictionary(value("Entitlements")),
                                             groups ? groups->keys() : QStringList());

    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        if (rawExcludedKeys().contains(it.key()))
            continue;
        app.rawAttributes.insert(it.key(), it.key() == u"iTunesMetadata" ? iTunesMetadataSummary(iTunesMetadata)
                                                                         : rawAttributeText(it.value()));
    }
    return app;
}

QString rawAttributeText(const PlistValue &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (QString scalar = scalarText(value); !scalar.isNull())
        return scalar;
    QString description = describe(value, 0);
    description.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cutToGraphemes(description, rawTextLimit);
}

QHash<QString, AppSizes> sizes(const QVariantMap &fromLookup)
{
    QHash<QString, AppSizes> result;
    for (auto it = fromLookup.cbegin(); it != fromLookup.cend(); ++it) {
        if (it.key() == metadataKey())
            continue;
        const std::optional<QVariantMap> record = plistDictionary(it.value());
        if (!record)
            continue;
        if (const std::optional<AppSizes> measured = sizesOf(*record))
            result.insert(it.key(), *measured);
    }
    return result;
}

void sortByDisplayName(QList<InstalledApp> &apps)
{
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp &a, const InstalledApp &b) {
        return localizedCaseInsensitiveLess(a.displayName, b.displayName);
    });
}

} // namespace brindlecap::DeviceAppRecords
