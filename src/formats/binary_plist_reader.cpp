/*
 * Reads a binary property list directly from its bytes and answers nullopt for one outside the
 * plain subset it accepts. read checks the trailer, then each object in the offset table with
 * isPlain, and then converts from the root. The order matters: conversion dereferences extents and
 * follows references unchecked, relying on the earlier passes. As conversion follows references,
 * m_nodes and m_bytes grow, and m_outside, once set, unwinds the recursion and discards the
 * partial result. When expandedKeys is given, containers under other dictionary keys come out
 * empty but still count towards the limits.
 */
#include "binary_plist_reader.h"

#include "plist_prescan.h"
#include "sent_text.h"
#include "shared_key.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstring>
#include <map>

namespace brindlecap {

namespace {

// The root container is at depth 1, so 64 nested containers pass and the 65th is refused. The cap
// also bounds the recursion of convert and checkNesting when a container refers back to itself.
constexpr int maxDepth = 64;

// Seconds from the Unix epoch to 2001-01-01 UTC, where property-list dates count from.
constexpr qint64 referenceDateOffset = 978307200;

// libplist hands dates out as 32-bit seconds; past them its answer is its own.
constexpr double dateLimit = 2147483648.0;

// The high nibble of an object's marker.
enum Kind : uchar {
    boolean = 0x0,
    integer = 0x1,
    real = 0x2,
    date = 0x3,
    data = 0x4,
    ascii = 0x5,
    utf16 = 0x6,
    array = 0xA,
    dictionary = 0xD,
};

class PlainReader
{
public:
    // Keeps bare pointers into bytes and to expandedKeys, so both must outlive the reader.
    PlainReader(const QByteArray &bytes, const QSet<QString> *expandedKeys)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(quint64(bytes.size()))
        , m_expandedKeys(expandedKeys)
        , m_byteLimit(maxExpandedBytes(m_size))
    {
    }

    std::optional<PlistValue> read()
    {
        if (!readTrailer())
            return std::nullopt;
        // Every object, reachable or not, so that no object libplist would
        // refuse hides under a key whose value is left unconverted.
        for (quint64 object = 0; object < m_objectCount; ++object) {
            if (!isPlain(object))
                return std::nullopt;
        }
        PlistValue value = convert(m_root, 0);
        // What was built before a limit was hit is incomplete, so it is dropped rather than
        // returned.
        if (m_outside)
            return std::nullopt;
        return value;
    }

private:
    // A string's, data's or container's count of units and where they start.
    struct Extent {
        quint64 count = 0;
        quint64 at = 0;
    };

    // Most significant byte first: the bytes 01 02 give 0x0102, or 258. There is no bounds check
    // here; callers have to make sure that at + width stays inside the file.
    quint64 bigEndian(quint64 at, quint64 width) const
    {
        quint64 value = 0;
        for (quint64 i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    const char *bytesAt(quint64 at) const { return reinterpret_cast<const char *>(m_data + at); }

    bool readTrailer()
    {
        constexpr quint64 headerSize = 8;
        constexpr quint64 trailerSize = 32;
        if (m_size < headerSize + trailerSize || std::memcmp(m_data, "bplist00", headerSize) != 0)
            return false;
        const quint64 trailer = m_size - trailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        m_objectCount = bigEndian(trailer + 8, 8);
        m_root = bigEndian(trailer + 16, 8);
        m_tableOffset = bigEndian(trailer + 24, 8);
        const auto plainWidth = [](quint64 width) { return width == 1 || width == 2 || width == 4 || width == 8; };
        // The order of the tests is needed: the width checks keep the division from dividing by
        // zero, and the table must start before the trailer or the subtraction would wrap.
        // Dividing the room, rather than multiplying the count, avoids overflow. With 2-byte
        // offsets and 20 bytes of table, at most 10 objects fit.
        return plainWidth(m_offsetSize) && plainWidth(m_refSize) && m_objectCount > 0 && m_objectCount <= m_size
            && m_root < m_objectCount && m_tableOffset >= headerSize && m_tableOffset < trailer
            && (trailer - m_tableOffset) / m_offsetSize >= m_objectCount;
    }

    // Valid for object < m_objectCount, which readTrailer has shown to fit the table. The offset
    // it returns is range-checked in isPlain, not here.
    quint64 offsetOf(quint64 object) const { return bigEndian(m_tableOffset + object * m_offsetSize, m_offsetSize); }

    quint64 refAt(quint64 at, quint64 index) const { return bigEndian(at + index * m_refSize, m_refSize); }

    // Units of `unit` bytes each, all before the offset table.
    std::optional<Extent> extent(quint64 offset, quint64 unit) const
    {
        // The low nibble is the count, unless it is 0x0F, when an integer object holding the count
        // follows. For 5F 10 14 the width is 1 and the count 0x14, or 20, and the text starts at
        // offset + 3.
        Extent extent{quint64(m_data[offset] & 0x0F), offset + 1};
        if (extent.count == 0x0F) {
            if (extent.at >= m_tableOffset || (m_data[extent.at] >> 4) != integer || (m_data[extent.at] & 0x0F) > 3)
                return std::nullopt;
            const quint64 width = quint64(1) << (m_data[extent.at] & 0x0F);
            if (width > m_tableOffset - extent.at - 1)
                return std::nullopt;
            extent.count = bigEndian(extent.at + 1, width);
            extent.at += 1 + width;
        }
        // Division keeps a huge count from overflowing count * unit. Later code relies on this
        // bound to read the units without further checks.
        if (extent.count > (m_tableOffset - extent.at) / unit)
            return std::nullopt;
        return extent;
    }

    double realAt(quint64 at, quint64 width) const
    {
        if (width == 4) {
            const quint32 bits = quint32(bigEndian(at, 4));
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return double(value);
        }
        const quint64 bits = bigEndian(at, 8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Not empty (libplist refuses that), no NUL and no lone surrogate (which
    // it converts its own way), and no leading byte order mark (which goes
    // missing on its way through libplist's UTF-8).
    bool isPlainUtf16(const Extent &extent) const
    {
        if (extent.count == 0 || bigEndian(extent.at, 2) == 0xFEFF)
            return false;
        for (quint64 i = 0; i < extent.count; ++i) {
            const char16_t unit = char16_t(bigEndian(extent.at + 2 * i, 2));
            if (unit == 0)
                return false;
            if (QChar::isHighSurrogate(unit)) {
                if (i + 1 == extent.count || !QChar::isLowSurrogate(char16_t(bigEndian(extent.at + 2 * (i + 1), 2))))
                    return false;
                // Steps over the low half of a checked pair, which would otherwise be refused as a
                // lone surrogate.
                ++i;
            } else if (QChar::isLowSurrogate(unit)) {
                return false;
            }
        }
        return true;
    }

    bool refsArePlain(quint64 at, quint64 count, bool asKeys) const
    {
        for (quint64 i = 0; i < count; ++i) {
            const quint64 object = refAt(at, i);
            if (object >= m_objectCount)
                return false;
            if (asKeys) {
                // A key's marker may be read here before isPlain has reached that object, so its
                // offset needs a range check of its own.
                const quint64 offset = offsetOf(object);
                if (offset < 8 || offset >= m_tableOffset)
                    return false;
                const int kind = m_data[offset] >> 4;
                if (kind != ascii && kind != utf16)
                    return false;
            }
        }
        return true;
    }

    bool isPlain(quint64 object) const
    {
        const quint64 offset = offsetOf(object);
        if (offset < 8 || offset >= m_tableOffset)
            return false;
        const uchar marker = m_data[offset];
        const quint64 low = marker & 0x0F;
        const quint64 room = m_tableOffset - offset - 1;
        switch (marker >> 4) {
        case boolean:
            return low == 0x8 || low == 0x9;
        case integer:
            // The low nibble is the power of two of the width: 0 to 3 mean 1, 2, 4 or 8 bytes.
            // Wider integers are refused.
            return low <= 3 && (quint64(1) << low) <= room;
        case real:
            return (low == 2 || low == 3) && (quint64(1) << low) <= room;
        case date: {
            if (low != 3 || room < 8)
                return false;
            const double seconds = realAt(offset + 1, 8);
            // NaN fails both comparisons and is refused too, which keeps the cast to qint64 in
            // dateValue defined.
            return seconds > -dateLimit && seconds < dateLimit;
        }
        case data:
            return extent(offset, 1).has_value();
        case ascii: {
            const auto text = extent(offset, 1);
            return text && !std::memchr(m_data + text->at, 0, text->count);
        }
        case utf16: {
            const auto text = extent(offset, 2);
            return text && isPlainUtf16(*text);
        }
        case array: {
            const auto items = extent(offset, m_refSize);
            return items && refsArePlain(items->at, items->count, false);
        }
        case dictionary: {
            // One entry is a key reference and a value reference, so the unit is both. The keys
            // lie together first and the values after them, count * m_refSize bytes further on.
            const auto entries = extent(offset, 2 * m_refSize);
            return entries && refsArePlain(entries->at, entries->count, true)
                && refsArePlain(entries->at + entries->count * m_refSize, entries->count, false);
        }
        default:
            return false;
        }
    }

    QString text(quint64 offset) const
    {
        if (m_data[offset] >> 4 == ascii) {
            const Extent bytes = *extent(offset, 1);
            return textFromUtf8(QByteArrayView(bytesAt(bytes.at), qsizetype(bytes.count)));
        }
        const Extent units = *extent(offset, 2);
        QString text(qsizetype(units.count), Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        for (quint64 i = 0; i < units.count; ++i)
            out[i] = char16_t(bigEndian(units.at + 2 * i, 2));
        return text;
    }

    QString keyText(quint64 offset) const
    {
        // ASCII keys go to sharedKey straight from the stored bytes; UTF-16 ones are decoded by
        // text.
        if (m_data[offset] >> 4 != ascii)
            return text(offset);
        const Extent bytes = *extent(offset, 1);
        return sharedKey(QByteArrayView(bytesAt(bytes.at), qsizetype(bytes.count)));
    }

    // As libplist gives a date: seconds truncated toward zero, the fraction
    // as a magnitude in microseconds; then as our conversion of its nodes.
    static PlistValue dateValue(double value)
    {
        // For -1.5, seconds is -1 and microseconds 500000, so fraction is -500 and the result is
        // 978307198500 ms since the Unix epoch.
        const auto seconds = qint64(value);
        const auto microseconds = qint64(std::fabs(value - double(seconds)) * 1000000.0);
        const qint64 fraction = (seconds < 0 ? -1 : 1) * (microseconds / 1000);
        return PlistValue(QDateTime::fromMSecsSinceEpoch((seconds + referenceDateOffset) * 1000 + fraction, Qt::UTC));
    }

    // One more node of the tree as references expand it, dictionary keys
    // included; past the file's size in bytes the list is left to the checks
    // that refuse it.
    bool countNode(quint64 nodes = 1)
    {
        // nodes is at most one more than a key count that extent has bounded by the file, so the
        // sum cannot wrap before the test.
        m_nodes += nodes;
        if (m_nodes > m_size)
            m_outside = true;
        return !m_outside;
    }

    // The same for the bytes of strings and data, as stored, at every
    // reference: a string shared a thousand times is copied a thousand times.
    void countBytes(quint64 offset)
    {
        const int kind = m_data[offset] >> 4;
        if (kind != data && kind != ascii && kind != utf16)
            return;
        const quint64 unit = kind == utf16 ? 2 : 1;
        m_bytes += extent(offset, unit)->count * unit;
        if (m_bytes > m_byteLimit)
            m_outside = true;
    }

    PlistValue convert(quint64 object, int depth)
    {
        // Counted before anything is built, so that an array listing one large object many times
        // stops at the limit instead of using up memory.
        if (!countNode())
            return {};
        const quint64 offset = offsetOf(object);
        countBytes(offset);
        if (m_outside)
            return {};
        const quint64 low = m_data[offset] & 0x0F;
        switch (m_data[offset] >> 4) {
        case boolean:
            return PlistValue(low == 0x9);
        case integer:
            // Widths below 8 bytes read as unsigned: a single FF gives 255, while eight FF bytes
            // give -1.
            return PlistValue(qint64(bigEndian(offset + 1, quint64(1) << low)));
        case real:
            return PlistValue(realAt(offset + 1, quint64(1) << low));
        case date:
            return dateValue(realAt(offset + 1, 8));
        case data: {
            const Extent bytes = *extent(offset, 1);
            return PlistValue(QByteArray(bytesAt(bytes.at), qsizetype(bytes.count)));
        }
        case ascii:
        case utf16:
            return PlistValue(text(offset));
        case array:
            return convertArray(*extent(offset, m_refSize), depth + 1);
        case dictionary:
            return convertDictionary(*extent(offset, 2 * m_refSize), depth + 1);
        default:
            m_outside = true;
            return {};
        }
    }

    PlistValue convertArray(const Extent &items, int depth)
    {
        if (depth > maxDepth) {
            m_outside = true;
            return {};
        }
        QVariantList list;
        list.reserve(qsizetype(items.count));
        for (quint64 i = 0; i < items.count && !m_outside; ++i)
            list.append(convert(refAt(items.at, i), depth));
        return PlistValue(std::move(list));
    }

    PlistValue convertDictionary(const Extent &entries, int depth)
    {
        if (depth > maxDepth) {
            m_outside = true;
            return {};
        }
        // Filled as a std::map so that it can be moved into the QVariantMap in one step. The end
        // hint below only saves time when keys arrive sorted; unsorted keys still land in their
        // right place.
        std::map<QString, QVariant> map;
        const quint64 valuesAt = entries.at + entries.count * m_refSize;
        // countNode here counts the key; the value is counted by convert or outline.
        for (quint64 i = 0; i < entries.count && countNode(); ++i) {
            const quint64 keyOffset = offsetOf(refAt(entries.at, i));
            countBytes(keyOffset);
            if (m_outside)
                break;
            QString key = keyText(keyOffset);
            const quint64 object = refAt(valuesAt, i);
            // The filter applies in each dictionary that gets converted, so a container deeper
            // down is expanded only if the key it sits under is in the set as well. A container
            // directly inside a converted array has no key to test and is converted.
            PlistValue value = m_expandedKeys && !m_expandedKeys->contains(key) ? outline(object, depth)
                                                                                : convert(object, depth);
            // A repeated key replaces the earlier value, as libplist's order does.
            map.insert_or_assign(map.end(), std::move(key), std::move(value));
        }
        return PlistValue(QVariantMap(std::move(map)));
    }

    // A container as an empty one of its kind, nested within the same cap
    // as its full conversion; any other value converted.
    PlistValue outline(quint64 object, int depth)
    {
        switch (m_data[offsetOf(object)] >> 4) {
        case array:
            // depth + 1 is the depth convert would have passed on, so leaving a key unexpanded
            // does not make a too deeply nested list acceptable.
            checkNesting(object, depth + 1);
            return PlistValue(QVariantList());
        case dictionary:
            checkNesting(object, depth + 1);
            return PlistValue(QVariantMap());
        default:
            return convert(object, depth);
        }
    }

    // A container left unconverted still counts, its nodes and its nesting.
    void checkNesting(quint64 object, int depth)
    {
        if (depth > maxDepth) {
            m_outside = true;
            return;
        }
        const quint64 offset = offsetOf(object);
        const bool isArray = m_data[offset] >> 4 == array;
        const Extent refs = *extent(offset, isArray ? m_refSize : 2 * m_refSize);
        // Adds the container and, for a dictionary, its keys; the children are added in the loop
        // below. A dictionary of three scalar entries thus counts 1 + 3 + 3 = 7, the same as when
        // it is converted.
        if (!countNode(isArray ? 1 : 1 + refs.count))
            return;
        for (quint64 i = 0; !isArray && i < refs.count && !m_outside; ++i)
            countBytes(offsetOf(refAt(refs.at, i)));
        const quint64 valuesAt = isArray ? refs.at : refs.at + refs.count * m_refSize;
        for (quint64 i = 0; i < refs.count && !m_outside; ++i) {
            const quint64 child = refAt(valuesAt, i);
            const quint64 childOffset = offsetOf(child);
            const int kind = m_data[childOffset] >> 4;
            if (kind == array || kind == dictionary) {
                checkNesting(child, depth + 1);
            } else {
                countBytes(childOffset);
                countNode();
            }
        }
    }

    const uchar *m_data;
    quint64 m_size;
    const QSet<QString> *m_expandedKeys;
    quint64 m_offsetSize = 0;
    quint64 m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_root = 0;
    quint64 m_tableOffset = 0;
    // Must stay declared after m_size, which its initialiser reads.
    quint64 m_byteLimit;
    quint64 m_nodes = 0;
    quint64 m_bytes = 0;
    bool m_outside = false;
};

} // namespace

std::optional<PlistValue> readPlainBinaryPlist(const QByteArray &bytes, const QSet<QString> *expandedKeys)
{
    return PlainReader(bytes, expandedKeys).read();
}

} // namespace brindlecap
