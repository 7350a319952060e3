/*
 * Filters one analytics event in two stages. First sanitizeTelemetry picks the key set for the
 * event, from TelemetryEvent::allowedProperties or from exceptionAllowedKeys, and copies over the
 * properties whose keys pass isAllowedTelemetryKey. An "$exception" event then goes on to
 * scrubException, which rewrites texts nested inside the exception list and the debug images,
 * because a key test cannot see into them. The steps work on copies of the maps, so the caller's
 * properties stay unchanged.
 */
#include "privacy_filter.h"

#include <algorithm>

namespace brindlecap {

namespace {

const QString exceptionEvent = QStringLiteral("$exception");

bool isString(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// An empty list counts: there is nothing in it of another shape.
bool isListOfDictionaries(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.begin(), list.end(),
                       [](const QVariant &element) { return element.typeId() == QMetaType::QVariantMap; });
}

// Callers test the value with isListOfDictionaries first: toMap() answers an empty map for an
// element of another type, so such an element would lose its content here. Order and number of
// elements are kept.
template <class Transform>
QVariantList mapDictionaries(const QVariant &list, Transform transform)
{
    QVariantList result;
    for (const QVariant &element : list.toList())
        result.append(transform(element.toMap()));
    return result;
}

// Written by hand because QFileInfo::fileName() answers "" for "a/b/", where
// the platform's rule ignores the trailing separator and answers "b".
QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    // Reached for an empty text and for one made of separators alone, such as "///".
    if (end == 0)
        return QStringLiteral("/");
    // For "/a/b/" end is 4, trimmed is "/a/b" and its last separator is at 2, so the answer is
    // "b". Without a separator lastIndexOf gives -1, and the text is taken whole from 0.
    const QStringView trimmed = QStringView(path).left(end);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1).toString();
}

// "update: BrindlecapUpdater 2001" matches; "update: file not found 2" does not, as the domain may
// hold no blank. The four words must stay in step with what reportName returns: the descriptions
// of a context left out here would be replaced in scrubExceptionEntry.
QRegularExpression reportDescriptionPattern()
{
    // anchoredPattern: PCRE's "$" would also match before a final "\n".
    // UseUnicodePropertiesOption: without it "\s" misses U+00A0 and the other
    // Unicode blanks, so a domain holding one would pass as a single "\S+".
    static const QString literal = QStringLiteral(R"(^(device_read|app_store_lookup|delete|update): \S+ -?\d+$)");
    return QRegularExpression(QRegularExpression::anchoredPattern(literal),
                              QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

const QSet<QString> &deniedTelemetryKeys()
{
    static const QSet<QString> keys{
        QStringLiteral("$device_name"),   QStringLiteral("$screen_width"),      QStringLiteral("$screen_height"),
        QStringLiteral("$network_wifi"),  QStringLiteral("$network_cellular"), QStringLiteral("$app_namespace"),
        QStringLiteral("$is_emulator"),
    };
    return keys;
}

const QSet<QString> &exceptionAllowedKeys()
{
    static const QSet<QString> keys{QStringLiteral("context")};
    return keys;
}

const QSet<QString> &superPropertyKeys()
{
    static const QSet<QString> keys{QStringLiteral("channel")};
    return keys;
}

std::optional<TelemetryProperties> sanitizeTelemetry(const QString &event, const TelemetryProperties &properties)
{
    const bool isException = event == exceptionEvent;
    const QSet<QString> *allowed = &exceptionAllowedKeys();
    if (!isException) {
        const auto &table = TelemetryEvent::allowedProperties();
        const auto found = table.constFind(event);
        if (found == table.constEnd())
            return std::nullopt;
        // Points into the static table, so it outlives the iterator it was taken from.
        allowed = &found.value();
    }

    TelemetryProperties kept;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        if (isAllowedTelemetryKey(it.key(), *allowed))
            kept.insert(it.key(), it.value());
    }
    // Scrubbing comes after the key test, so it handles just the properties that will be sent.
    return isException ? scrubException(std::move(kept)) : kept;
}

// "$screen_width" fails at the first test, "$exception_list" passes at the second, "channel"
// passes for each event that gets this far, and "tab" passes only where the event's own set names
// it.
bool isAllowedTelemetryKey(const QString &key, const QSet<QString> &allowed)
{
    // The deny-list comes first: its keys begin with "$" too.
    if (deniedTelemetryKeys().contains(key))
        return false;
    if (key.startsWith(u'$'))
        return true;
    if (superPropertyKeys().contains(key))
        return true;
    return allowed.contains(key);
}

QVariantMap scrubException(QVariantMap properties)
{
    const QString exceptionList = QStringLiteral("$exception_list");
    const QString debugImages = QStringLiteral("$debug_images");

    if (properties.contains(exceptionList) && isListOfDictionaries(properties.value(exceptionList))) {
        // Compiled once for the whole list and lent to each entry.
        const QRegularExpression pattern = reportDescriptionPattern();
        properties.insert(exceptionList, mapDictionaries(properties.value(exceptionList), [&](QVariantMap entry) {
                              return scrubExceptionEntry(std::move(entry), pattern);
                          }));
    }
    if (properties.contains(debugImages) && isListOfDictionaries(properties.value(debugImages))) {
        const QStringList keys{QStringLiteral("code_file"), QStringLiteral("debug_file")};
        properties.insert(debugImages, mapDictionaries(properties.value(debugImages), [&](QVariantMap image) {
                              return scrubPaths(std::move(image), keys);
                          }));
    }
    return properties;
}

QVariantMap scrubExceptionEntry(QVariantMap entry, const QRegularExpression &reportDescription)
{
    const QString typeKey = QStringLiteral("type");
    const QString valueKey = QStringLiteral("value");
    const QString mechanismKey = QStringLiteral("mechanism");
    const QString stacktraceKey = QStringLiteral("stacktrace");
    const QString framesKey = QStringLiteral("frames");

    const QVariant type = entry.value(typeKey);
    // Stands in for a free-form message: an entry of type "std::runtime_error" with the value
    // "cannot open a/b" leaves with the value "std::runtime_error". "Error" serves when the type
    // is absent or not a text.
    const QString replacement = isString(type) ? type.toString() : QStringLiteral("Error");

    const QVariant value = entry.value(valueKey);
    if (isString(value)) {
        // A match that cannot run (the subject is not valid UTF-16) is no match.
        const auto match = reportDescription.match(value.toString());
        if (!match.hasMatch())
            entry.insert(valueKey, replacement);
    }

    const QVariant mechanism = entry.value(mechanismKey);
    if (mechanism.typeId() == QMetaType::QVariantMap) {
        // toMap() returns a copy, so the change takes effect only once the map is inserted again.
        // The same holds for the stack trace below, which is nested one level deeper.
        QVariantMap scrubbed = mechanism.toMap();
        scrubbed.remove(QStringLiteral("meta"));
        entry.insert(mechanismKey, scrubbed);
    }

    const QVariant stacktrace = entry.value(stacktraceKey);
    if (stacktrace.typeId() == QMetaType::QVariantMap && stacktrace.toMap().contains(framesKey)) {
        QVariantMap trace = stacktrace.toMap();
        if (!isListOfDictionaries(trace.value(framesKey)))
            return entry;
        const QStringList keys{QStringLiteral("package"), QStringLiteral("module"), QStringLiteral("filename"),
                               QStringLiteral("abs_path")};
        trace.insert(framesKey, mapDictionaries(trace.value(framesKey), [&](QVariantMap frame) {
                         return scrubPaths(std::move(frame), keys);
                     }));
        entry.insert(stacktraceKey, trace);
    }
    return entry;
}

QVariantMap scrubPaths(QVariantMap map, const QStringList &keys)
{
    for (const QString &key : keys) {
        // Looking the key up instead of using operator[] keeps an absent key absent. The value is
        // then replaced through the iterator, in this function's own copy of the map.
        const auto found = map.find(key);
        if (found == map.end() || !isString(found.value()))
            continue;
        const QString text = found.value().toString();
        if (text.contains(u'/'))
            found.value() = lastPathComponent(text);
    }
    return map;
}

} // namespace brindlecap
