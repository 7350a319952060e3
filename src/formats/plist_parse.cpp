#include "plist_parse.h"

#include "binary_plist_reader.h"
#include "openstep_parser.h"
#include "plist_prescan.h"
#include "sent_text.h"
#include "shared_key.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

namespace brindlecap {

namespace {

constexpr int maxDepth = 64;

// Seconds from the Unix epoch to 2001-01-01 UTC, where property-list dates count from.
constexpr qint64 referenceDateOffset = 978307200;

struct PlistFree
{
    void operator()(void *node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

// A kind we do not carry (UID, a stray key node) yields an invalid value;
// a container nested too deeply makes the whole document unreadable.
class Converter
{
public:
    bool tooDeep = false;
    // When set, a dictionary's container value is converted only under one of
    // these keys; under any other it is left empty, of its kind.
    const QSet<QString> *expandedKeys = nullptr;

    PlistValue convert(plist_t node, int depth)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PlistValue(value != 0);
        }
        case PLIST_UINT: {
            // 2.2 stores every integer unsigned; the bits of a negative
            // integer come back intact as two's complement.
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return PlistValue(static_cast<qint64>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return PlistValue(value);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char *text = plist_get_string_ptr(node, &length);
            return PlistValue(textFromUtf8(QByteArrayView(text, qsizetype(length))));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char *bytes = plist_get_data_ptr(node, &length);
            return PlistValue(QByteArray(bytes, qsizetype(length)));
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            // 2.2 truncates the seconds toward zero and hands out the fraction
            // as a magnitude, so before 2001 it counts backwards. (Within the
            // last second of 2000 the sign is lost; nothing we read is there.)
            const qint64 fraction = (seconds < 0 ? -1 : 1) * qint64(microseconds / 1000);
            const qint64 msecs = (qint64(seconds) + referenceDateOffset) * 1000 + fraction;
            return PlistValue(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
        }
        case PLIST_ARRAY:
            return convertArray(node, depth + 1);
        case PLIST_DICT:
            return convertDictionary(node, depth + 1);
        default:
            return PlistValue();
        }
    }

private:
    PlistValue convertArray(plist_t node, int depth)
    {
        if (depth > maxDepth) {
            tooDeep = true;
            return PlistValue();
        }
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count && !tooDeep; ++i)
            list.append(convert(plist_array_get_item(node, i), depth));
        return PlistValue(std::move(list));
    }

    PlistValue convertDictionary(plist_t node, int depth)
    {
        if (depth > maxDepth) {
            tooDeep = true;
            return PlistValue();
        }
        // Built as a std::map so that keys and values move in.
        std::map<QString, QVariant> map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        while (iter && !tooDeep) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!key)
                break;
            QString name = sharedKey(QByteArrayView(key, qsizetype(std::strlen(key))));
            std::free(key);
            PlistValue converted = expandedKeys && !expandedKeys->contains(name) ? outline(value, depth)
                                                                                 : convert(value, depth);
            // Writers mostly store keys sorted, so the end is the usual place;
            // a wrong hint costs one comparison, and a repeated key still
            // replaces the earlier value.
            if (converted.isValid())
                map.insert_or_assign(map.end(), std::move(name), std::move(converted));
        }
        std::free(iter);
        return PlistValue(QVariantMap(std::move(map)));
    }

    // A container as an empty one of its kind, nested within the same limit
    // as its full conversion; any other value converted.
    PlistValue outline(plist_t node, int depth)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_ARRAY:
            checkDepth(node, depth + 1);
            return PlistValue(QVariantList());
        case PLIST_DICT:
            checkDepth(node, depth + 1);
            return PlistValue(QVariantMap());
        default:
            return convert(node, depth);
        }
    }

    void checkDepth(plist_t node, int depth)
    {
        if (depth > maxDepth) {
            tooDeep = true;
            return;
        }
        if (plist_get_node_type(node) == PLIST_ARRAY) {
            const uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count && !tooDeep; ++i)
                checkChild(plist_array_get_item(node, i), depth);
            return;
        }
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        while (iter && !tooDeep) {
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, nullptr, &value);
            if (!value)
                break;
            checkChild(value, depth);
        }
        std::free(iter);
    }

    void checkChild(plist_t node, int depth)
    {
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_ARRAY || type == PLIST_DICT)
            checkDepth(node, depth + 1);
    }
};

enum class Reader { plainBinaryFirst, libplistOnly };

std::optional<PlistValue> parseWithLibplist(const QByteArray &bytes, const QSet<QString> *expandedKeys,
                                            Reader reader = Reader::plainBinaryFirst)
{
    if (bytes.isEmpty() || bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return std::nullopt;
    // libplist builds a tree of its own first, and then frees it: most of
    // the time a purchase record takes.
    if (reader == Reader::plainBinaryFirst) {
        if (auto value = readPlainBinaryPlist(bytes, expandedKeys))
            return value;
    }
    const std::optional<QByteArray> readable = plistWithinLimits(bytes, maxDepth);
    if (!readable)
        return std::nullopt;
    // Without its entries whose key is no text, a list may be plain.
    if (reader == Reader::plainBinaryFirst && readable->constData() != bytes.constData()) {
        if (auto value = readPlainBinaryPlist(*readable, expandedKeys))
            return value;
    }
    plist_t raw = nullptr;
    plist_from_memory(readable->constData(), uint32_t(readable->size()), &raw);
    if (!raw)
        return std::nullopt;
    const PlistHandle root(raw);
    Converter converter;
    converter.expandedKeys = expandedKeys;
    PlistValue value = converter.convert(root.get(), 0);
    if (converter.tooDeep || !value.isValid())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<PlistValue> parsePlist(const QByteArray &bytes, PlistForms forms)
{
    if (auto value = parseWithLibplist(bytes, nullptr))
        return value;
    if (forms == PlistForms::anyIncludingOpenStep)
        return parseOpenStepPlist(bytes);
    return std::nullopt;
}

std::optional<PlistValue> parsePlistOutline(const QByteArray &bytes, PlistForms forms,
                                            const QSet<QString> &expandedKeys)
{
    if (auto value = parseWithLibplist(bytes, &expandedKeys))
        return value;
    if (forms == PlistForms::anyIncludingOpenStep)
        return parseOpenStepPlist(bytes);
    return std::nullopt;
}

std::optional<PlistValue> parsePlistThroughLibplist(const QByteArray &bytes, const QSet<QString> *expandedKeys)
{
    return parseWithLibplist(bytes, expandedKeys, Reader::libplistOnly);
}

PlistValue plistFromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return PlistValue(value.toBool());
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return PlistValue(number.value<qlonglong>());
        const double real = value.toDouble();
        constexpr double limit = 9223372036854775808.0;
        if (std::trunc(real) == real && real >= -limit && real < limit)
            return PlistValue(static_cast<qint64>(real));
        return PlistValue(real);
    }
    case QJsonValue::String:
        return PlistValue(value.toString());
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(plistFromJson(item));
        return PlistValue(list);
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            PlistValue item = plistFromJson(it.value());
            if (item.isValid())
                map.insert(it.key(), item);
        }
        return PlistValue(map);
    }
    default:
        return PlistValue();
    }
}

} // namespace brindlecap
