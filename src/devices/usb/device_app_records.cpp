/*
 * Turns the property-list answer of an application lookup into app records, or into bare disk
 * sizes for a size-only lookup. apps() and sizes() walk the same map from bundle identifier to
 * record and skip the metadata entry and whatever is not a dictionary. apps() passes each
 * remaining record to app(), which reads the fields through small typed readers and then renders
 * the raw attributes as text, and it sorts the list at the end. Nothing is carried from one call
 * to the next except constant lists and strings built on first use.
 */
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

// Counted in user-perceived characters, and applied to container descriptions, not to plain
// strings. The ellipsis comes on top, so a cut description holds 201 characters.
constexpr qsizetype rawTextLimit = 200;
// Lookup values arrive nested at most this deep; a value built elsewhere
// must not run the description off the stack.
constexpr int maxDescriptionDepth = 64;

// Strict about the kind: a number under "CFBundleVersion" gives nothing, where
// QVariant::toString() alone would turn it into text. An empty string still counts as present, so
// the value_or() fallbacks in app() do not pass over it.
std::optional<QString> textValue(const QVariantMap &record, const QString &key)
{
    const auto found = record.constFind(key);
    if (found == record.cend() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

// A lone string in place of the list counts as no tags, and list entries that are not strings are
// passed over. The match is exact, including case.
bool hasHiddenTag(const PlistValue &tags)
{
    if (tags.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = tags.toList();
    return std::any_of(list.cbegin(), list.cend(), [](const PlistValue &tag) {
        return tag.typeId() == QMetaType::QString && hiddenTags().contains(tag.toString());
    });
}

// One missing figure stays absent beside the other: a record with just "StaticDiskUsage" still
// gives a pair. Nothing is returned when both are missing, which lets sizes() leave the app out.
std::optional<AppSizes> sizesOf(const QVariantMap &record)
{
    AppSizes sizes{plistInt64(record.value(QStringLiteral("StaticDiskUsage"))),
                   plistInt64(record.value(QStringLiteral("DynamicDiskUsage")))};
    if (!sizes.staticBytes && !sizes.dynamicBytes)
        return std::nullopt;
    return sizes;
}

// Lists the key names and leaves the values out. app() calls this for a record that has the key,
// hence "present" even when no dictionary could be read from it or the dictionary yields no keys.
QString iTunesMetadataSummary(const std::optional<QVariantMap> &metadata)
{
    const QStringList keys = metadata ? iTunesMetadataKeys(*metadata) : QStringList();
    if (keys.isEmpty())
        return QStringLiteral("present (unreadable)");
    return QStringLiteral("present (parsed); keys: ") + keys.join(QStringLiteral(", "));
}

// A null string means "not a scalar", and rawAttributeText() depends on that to move on to
// describe(). A new case here must therefore return a non-null string. Booleans read 1 or 0 here
// but true or false inside a container, where describe() writes them itself.
QString scalarText(const PlistValue &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Integers are expected as qint64, the type plistFromValue() produces. A plain int would miss
    // this case and end up as its type name, "<int>".
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        // The fewest digits that read back as the same double, so 0.1 stays "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Just the length is shown: three bytes read "<3 bytes>".
    case QMetaType::QByteArray:
        return QLatin1Char('<') + QString::number(value.toByteArray().size()) + QStringLiteral(" bytes>");
    case QMetaType::QDateTime:
        return Iso8601::format(value.toDateTime());
    default:
        return {};
    }
}

// JSON-like and on one line, so that equal values always read the same.
// Written into one text rather than joined from parts.
void describe(const PlistValue &value, int depth, QString &out)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        out += value.toBool() ? u"true" : u"false";
        return;
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QByteArray:
        out += scalarText(value);
        return;
    case QMetaType::QDateTime:
        out += QLatin1Char('"') + scalarText(value) + QLatin1Char('"');
        return;
    case QMetaType::QString:
        out += QLatin1Char('"');
        // The case label has settled the type, so the stored string can be read in place without a
        // copy. The list and map cases below do the same.
        out += *static_cast<const QString *>(value.constData());
        out += QLatin1Char('"');
        return;
    case QMetaType::QVariantList: {
        // The outermost value has depth 0, so containers at depths 0 to 63 are written out and one
        // at depth 64 shrinks to this mark. Scalars at depth 64 are still written.
        if (depth >= maxDescriptionDepth) {
            out += u"[…]";
            return;
        }
        out += QLatin1Char('[');
        bool first = true;
        for (const PlistValue &item : *static_cast<const QVariantList *>(value.constData())) {
            if (!first)
                out += u", ";
            first = false;
            describe(item, depth + 1, out);
        }
        out += QLatin1Char(']');
        return;
    }
    case QMetaType::QVariantMap: {
        if (depth >= maxDescriptionDepth) {
            out += u"{…}";
            return;
        }
        out += QLatin1Char('{');
        const QVariantMap &map = *static_cast<const QVariantMap *>(value.constData());
        // QVariantMap iterates in ascending key order, which is what makes equal maps read the
        // same.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                out += u", ";
            out += QLatin1Char('"');
            out += it.key();
            out += u"\": ";
            describe(it.value(), depth + 1, out);
        }
        out += QLatin1Char('}');
        return;
    }
    default:
        // A valid value of a kind not handled above shows its type name, and an invalid one reads
        // null.
        if (value.isValid())
            out += QLatin1Char('<') + QString::fromLatin1(value.typeName()) + QLatin1Char('>');
        else
            out += u"null";
        return;
    }
}

// At most `limit` user-perceived characters, so that an emoji or a letter
// with its accents is never split.
QString cutToGraphemes(const QString &text, qsizetype limit)
{
    // size() counts UTF-16 units and a character takes at least one, so a text this short cannot
    // exceed the limit.
    if (text.size() <= limit)
        return text;
    // Where the first limit + 1 units are ASCII other than LF (which a CR
    // before it would hold), each is a character of its own.
    const auto standsAlone = [](QChar unit) { return unit.unicode() < 0x80 && unit != u'\n'; };
    // Unit number limit + 1 exists because the size check above has passed. It is tested too since
    // it may belong to the last kept character: after 200 plain letters, a combining accent at
    // index 200 sends the text to the full scan below.
    if (std::all_of(text.cbegin(), text.cbegin() + limit + 1, standsAlone))
        return text.left(limit) + QChar(0x2026);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype cut = 0;
    // The position after the character that reaches the limit is remembered, but the cut happens
    // once one more character is found. With a limit of 200, 150 emoji of two units each pass the
    // size check with 300 units, yet the loop ends at count 150 and the text comes back whole.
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
        // AppCapabilities::read() gets the same record in app(), so the keys it looks for have to
        // be requested along with the others.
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
    // Hidden from the raw attributes alone: app() still reads "Entitlements" and "GroupContainers"
    // for the capabilities.
    static const QStringList keys{QStringLiteral("Entitlements"), QStringLiteral("EnvironmentVariables"),
                                  QStringLiteral("GroupContainers")};
    return keys;
}

QList<InstalledApp> apps(const QVariantMap &fromLookup)
{
    QList<InstalledApp> result;
    result.reserve(fromLookup.size());
    // One pool serves the whole lookup, so it has to live outside the loop.
    RawAttributePool pool;
    for (auto it = fromLookup.cbegin(); it != fromLookup.cend(); ++it) {
        if (it.key() == metadataKey())
            continue;
        if (const std::optional<QVariantMap> record = plistDictionary(it.value())) {
            result.append(app(it.key(), *record));
            // Works on the record already stored in the list, so it must follow the append.
            pool.share(result.last().rawAttributes);
        }
    }
    // The map was walked in bundle identifier order and the sort is stable, so apps with equal
    // display names stay in identifier order.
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
    // The first name present wins: without "CFBundleDisplayName" the "CFBundleName" is used, and
    // without both the bundle identifier, so there is a name for the sort.
    app.displayName = text("CFBundleDisplayName").value_or(text("CFBundleName").value_or(bundleID));
    app.version = text("CFBundleShortVersionString");
    app.build = text("CFBundleVersion");
    app.type = appTypeFromApplicationType(applicationType, AppType::user);
    app.isAppClip = plistBool(value("IsAppClip"));
    // Compares the type text itself, so a missing type, read as "User" above, makes the app
    // removable. Another type, such as "System", needs a true "IsDemotedApp".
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
    // Just the group names are passed on. A value that is not a dictionary counts as no groups.
    const std::optional<QVariantMap> groups = plistDictionary(value("GroupContainers"));
    app.capabilities = AppCapabilities::read(record, plistDictionary(value("Entitlements")),
                                             groups ? groups->keys() : QStringList());

    // Walks what the record holds rather than what was requested, so an extra key sent by the
    // device shows up as well.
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
    // Tests for null, not for empty, because null is how scalarText() says that the value is not a
    // scalar.
    if (QString scalar = scalarText(value); !scalar.isNull())
        return scalar;
    QString description;
    describe(value, 0, description);
    // Line feeds can come in through strings and keys inside a container. Replacing them before
    // the cut also lets plain ASCII text take the short path in cutToGraphemes(), which a line
    // feed would rule out.
    description.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cutToGraphemes(description, rawTextLimit);
}

// An identifier absent from the result means that its sizes are unknown, not that they are zero.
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
