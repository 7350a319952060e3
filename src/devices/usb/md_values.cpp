/*
 * Converts between the framework's values and PlistValue in both directions. plistFromValue()
 * borrows its argument and builds a tree of Qt values that no longer depends on it;
 * valueFromPlist() returns a new value that the caller owns. Both recurse through lists and
 * dictionaries, and both leave out members that have no counterpart on the other side instead of
 * failing.
 */
#include "md_values.h"

#include "sent_text.h"
#include "shared_key.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <map>

namespace brindlecap {

namespace {

// Containers at depths 0 to 63 are converted. One at depth 64 becomes an invalid value, which its
// parent then drops.
constexpr int maxDepth = 64;
// 2001-01-01T00:00:00Z, where the framework's dates count from.
constexpr qint64 referenceMSecs = 978307200000LL;
// Far inside both qint64 milliseconds and QDateTime's range.
constexpr double maxDateSeconds = 1.0e14;

PlistValue dateFromSeconds(double seconds)
{
    // Must come before the rounding, since std::llround has no defined result for NaN or for
    // values beyond its range. The largest accepted value, 1.0e14 seconds, gives 1.0e17
    // milliseconds, which qint64 holds easily.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxDateSeconds)
        return {};
    // For example, 0.5 becomes 500 + 978307200000 = 978307200500, half a second into 2001.
    const qint64 msecs = std::llround(seconds * 1000.0) + referenceMSecs;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString stringFrom(bc_ref value)
{
    size_t length = 0;
    const char *utf8 = bc_string_utf8(value, &length);
    return textFromUtf8(QByteArrayView(utf8, qsizetype(length)));
}

// The same keys come back in every record.
QString keyFrom(bc_ref key)
{
    size_t length = 0;
    const char *utf8 = bc_string_utf8(key, &length);
    return sharedKey(QByteArrayView(utf8, qsizetype(length)));
}

// An invalid result means "no property-list form", and the list and dictionary cases test for it.
PlistValue convert(bc_ref value, int depth)
{
    switch (bc_kind(value)) {
    case BC_BOOL:
        // The casts here and below fix the type stored in the variant. Code that switches on
        // typeId(), as scalarText() does, relies on integers being LongLong.
        return bool(bc_bool_value(value));
    case BC_INT:
        return qint64(bc_int_value(value));
    case BC_REAL:
        return bc_real_value(value);
    case BC_STRING:
        return stringFrom(value);
    case BC_DATA: {
        size_t length = 0;
        const uint8_t *bytes = bc_data_bytes(value, &length);
        // This constructor copies the bytes, so the result outlives the framework's value.
        return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length));
    }
    case BC_DATE:
        return dateFromSeconds(bc_date_value(value));
    case BC_ARRAY: {
        if (depth >= maxDepth)
            return {};
        QVariantList list;
        const size_t count = bc_array_count(value);
        list.reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i) {
            PlistValue item = convert(bc_array_at(value, i), depth + 1);
            // Dropping closes the gap: an opaque value between 1 and 3 leaves the list [1, 3], so
            // positions may differ from the framework's array.
            if (item.isValid())
                list.append(std::move(item));
        }
        return list;
    }
    case BC_DICT: {
        if (depth >= maxDepth)
            return {};
        // Built as a std::map so that keys and values move in; the end is
        // the hint, right whenever the keys come sorted.
        std::map<QString, QVariant> map;
        const size_t count = bc_dict_count(value);
        for (size_t i = 0; i < count; ++i) {
            // The framework's dictionaries may have keys of any kind; only
            // text keys have a property-list form, so the others are dropped.
            const bc_ref key = bc_dict_key_at(value, i);
            if (bc_kind(key) != BC_STRING)
                continue;
            PlistValue item = convert(bc_dict_value_at(value, i), depth + 1);
            // Should two keys read as the same text, the later entry wins.
            if (item.isValid())
                map.insert_or_assign(map.end(), keyFrom(key), std::move(item));
        }
        return QVariantMap(std::move(map));
    }
    case BC_OPAQUE:
        break;
    }
    return {};
}

bc_ref stringValue(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return bc_string_new(utf8.constData(), size_t(utf8.size()));
}

bc_ref arrayFrom(const auto &items)
{
    bc_ref array = bc_array_new();
    for (const auto &item : items) {
        // The new item is released at the end of each round, so the array has to hold a reference
        // of its own.
        const OwnedValue converted(valueFromPlist(QVariant(item)));
        if (converted)
            bc_array_append(array, converted.get());
    }
    return array;
}

} // namespace

PlistValue plistFromValue(bc_ref borrowed)
{
    return convert(borrowed, 0);
}

// Null means that the value has no counterpart. Otherwise the caller must release the result,
// which the calls in this file leave to OwnedValue.
bc_ref valueFromPlist(const PlistValue &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return bc_bool_new(value.toBool());
    case QMetaType::LongLong:
        return bc_int_new(value.toLongLong());
    // Accepted so that plain int values can be sent too; they read back as LongLong.
    case QMetaType::Int:
        return bc_int_new(value.toInt());
    case QMetaType::Double:
        return bc_real_new(value.toDouble());
    case QMetaType::QString:
        return stringValue(value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return bc_data_new(bytes.constData(), size_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return nullptr;
        // The inverse of dateFromSeconds(): 978307200500 gives 500 / 1000.0 = 0.5. Dividing as
        // double keeps the milliseconds.
        return bc_date_new(double(date.toMSecsSinceEpoch() - referenceMSecs) / 1000.0);
    }
    case QMetaType::QVariantList:
        return arrayFrom(value.toList());
    case QMetaType::QStringList:
        return arrayFrom(value.toStringList());
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        bc_ref dict = bc_dict_new();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const OwnedValue key(stringValue(it.key()));
            const OwnedValue converted(valueFromPlist(it.value()));
            // An entry whose value has no counterpart, such as an invalid date, is left out
            // together with its key.
            if (converted)
                bc_dict_set(dict, key.get(), converted.get());
        }
        return dict;
    }
    default:
        return nullptr;
    }
}

} // namespace brindlecap
