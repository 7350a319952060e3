#include "plist_prescan.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace brindlecap {

namespace {

// ---- binary: walk the object graph from the trailer, remembering per object
// how deep and how large its expansion is, in nodes and in bytes.

class BinaryScan
{
public:
    BinaryScan(const QByteArray &bytes, int maxDepth)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(quint64(bytes.size()))
        , m_maxDepth(maxDepth)
        , m_byteLimit(maxExpandedBytes(m_size))
    {
    }

    bool run()
    {
        constexpr quint64 headerSize = 8;
        constexpr quint64 trailerSize = 32;
        if (m_size < headerSize + trailerSize || m_size > std::numeric_limits<quint32>::max() || m_maxDepth > 255)
            return false;
        const quint64 trailer = m_size - trailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        m_objectCount = bigEndian(trailer + 8, 8);
        const quint64 root = bigEndian(trailer + 16, 8);
        m_tableOffset = bigEndian(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_objectCount == 0
            || m_objectCount > m_size || root >= m_objectCount || m_tableOffset >= trailer
            || (trailer - m_tableOffset) / m_offsetSize < m_objectCount)
            return false;
        m_state = QList<Node>(qsizetype(m_objectCount));
        return walk(root);
    }

    // The bytes with every entry whose key is no text taken out of its
    // dictionary. Each such dictionary is rewritten in place, shorter: the
    // offset table still finds it, and the unused bytes after it are never
    // read. Only for a list whose objects share no byte (objectsOverlap).
    QByteArray withoutUnusableEntries(QByteArray bytes) const
    {
        for (const auto &[dictionary, unusable] : m_unusableKeys) {
            const quint64 offset = *offsetOf(dictionary);
            quint64 count = 0;
            quint64 at = 0;
            readCount(offset, count, at);
            QList<quint64> keys;
            QList<quint64> values;
            for (quint64 i = 0; i < count; ++i) {
                if (unusable.contains(i))
                    continue;
                keys.append(bigEndian(at + i * m_refSize, m_refSize));
                values.append(bigEndian(at + (count + i) * m_refSize, m_refSize));
            }
            const quint64 kept = quint64(keys.size());
            // The count keeps its form: in the marker, or in the integer after it.
            if ((m_data[offset] & 0x0F) != 0x0F)
                bytes[qsizetype(offset)] = char(0xD0 | kept);
            else
                putBigEndian(bytes, offset + 2, quint64(1) << (m_data[offset + 1] & 0x0F), kept);
            quint64 write = at;
            for (const QList<quint64> &refs : {keys, values}) {
                for (quint64 ref : refs) {
                    putBigEndian(bytes, write, m_refSize, ref);
                    write += m_refSize;
                }
            }
        }
        return bytes;
    }

    bool hasUnusableEntries() const { return !m_unusableKeys.empty(); }

    // Whether two objects the walk reached share a byte. A writer lays out
    // each object once; only a crafted offset table makes two overlap, and
    // then a rewrite of one would be a rewrite of the other, unchecked.
    bool objectsOverlap() const
    {
        QList<std::pair<quint64, quint64>> spans;
        for (quint64 object = 0; object < m_objectCount; ++object) {
            if (m_state[qsizetype(object)].state != Node::unseen)
                spans.append(span(object));
        }
        std::sort(spans.begin(), spans.end());
        quint64 end = 0;
        for (const auto &[from, to] : std::as_const(spans)) {
            if (from < end)
                return true;
            end = std::max(end, to);
        }
        return false;
    }

private:
    // Kept small: there is one per object, and a file may hold millions.
    struct Node {
        enum : quint8 { unseen, open, done } state = unseen;
        quint8 height = 0;     // at most maxDepth once done
        bool keyChecked = false;
        bool keyIsText = false;
        quint32 expanded = 0;  // at most the file size once done
        quint32 bytes = 0;     // at most m_byteLimit once done
    };

    struct Frame {
        quint64 object;
        quint64 firstRef;   // file offset of the first reference
        quint64 refCount;
        quint64 next = 0;   // index of the next reference to visit
        int height = 0;     // 1 + the tallest child so far, 0 while there is none
        quint64 expanded = 1;
        quint64 bytes = 0;
        quint64 keyCount = 0; // a dictionary's first references are its keys
    };

    quint64 bigEndian(quint64 at, quint64 width) const
    {
        quint64 value = 0;
        for (quint64 i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    static void putBigEndian(QByteArray &bytes, quint64 at, quint64 width, quint64 value)
    {
        for (quint64 i = 0; i < width; ++i)
            bytes[qsizetype(at + width - 1 - i)] = char((value >> (8 * i)) & 0xFF);
    }

    std::optional<quint64> offsetOf(quint64 object) const
    {
        const quint64 offset = bigEndian(m_tableOffset + object * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= m_tableOffset)
            return std::nullopt;
        return offset;
    }

    // The count of the object at `offset` (its marker's low nibble, or the
    // integer object after it) and where its contents start. False when the
    // count is malformed.
    bool readCount(quint64 offset, quint64 &count, quint64 &at) const
    {
        count = m_data[offset] & 0x0F;
        at = offset + 1;
        if (count != 0x0F)
            return true;
        if (at >= m_tableOffset || (m_data[at] >> 4) != 0x1 || (m_data[at] & 0x0F) > 3)
            return false;
        const quint64 width = quint64(1) << (m_data[at] & 0x0F);
        if (at + 1 + width > m_tableOffset)
            return false;
        count = bigEndian(at + 1, width);
        at += 1 + width;
        return true;
    }

    // A string's or data's bytes as stored; nothing for any other object. A
    // count past the offset table (which libplist refuses) counts what is
    // there.
    quint64 payloadBytes(quint64 object) const
    {
        const quint64 offset = *offsetOf(object);
        const int kind = m_data[offset] >> 4;
        if (kind != 0x4 && kind != 0x5 && kind != 0x6)  // data, ASCII, UTF-16
            return 0;
        quint64 count = 0;
        quint64 at = 0;
        if (!readCount(offset, count, at))
            return 0;
        const quint64 unit = kind == 0x6 ? 2 : 1;
        return std::min(count, (m_tableOffset - at) / unit) * unit;
    }

    // The bytes an object reached by the walk takes, from its marker on.
    std::pair<quint64, quint64> span(quint64 object) const
    {
        const quint64 offset = *offsetOf(object);
        const int kind = m_data[offset] >> 4;
        const quint64 low = m_data[offset] & 0x0F;
        quint64 length = 1;
        switch (kind) {
        case 0x1:  // integer
        case 0x2:  // real
            length = 1 + (quint64(1) << low);
            break;
        case 0x3:  // date
            length = 9;
            break;
        case 0x8:  // UID
            length = 2 + low;
            break;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0xA:
        case 0xB:
        case 0xC:
        case 0xD: {
            quint64 count = 0;
            quint64 at = 0;
            if (!readCount(offset, count, at))
                break;
            const quint64 unit = kind == 0x4 || kind == 0x5 ? 1
                : kind == 0x6                               ? 2
                : kind == 0xD                               ? 2 * m_refSize
                                                            : m_refSize;
            length = at - offset + std::min(count, (m_tableOffset - at) / unit) * unit;
            break;
        }
        default:
            break;
        }
        return {offset, std::min(offset + length, m_tableOffset)};
    }

    // The references of a container object, or no frame for a scalar. False
    // when the object is malformed.
    bool openFrame(quint64 object, std::optional<Frame> &frame) const
    {
        frame.reset();
        const auto offset = offsetOf(object);
        if (!offset)
            return false;
        const int kind = m_data[*offset] >> 4;
        if (kind != 0xA && kind != 0xB && kind != 0xC && kind != 0xD)
            return true;
        quint64 count = 0;
        quint64 at = 0;
        if (!readCount(*offset, count, at))
            return false;
        const quint64 keyCount = kind == 0xD ? count : 0;
        count += keyCount;  // a dictionary's keys, then its values
        if (count > (m_tableOffset - at) / m_refSize)
            return false;
        frame = Frame{object, at, count};
        frame->keyCount = keyCount;
        return true;
    }

    enum class KeyCheck { text, notText, refused };

    // libplist asserts, and so aborts the process, when it hands out a
    // dictionary key that holds a NUL: such a key refuses the whole list.
    KeyCheck checkKey(quint64 object) const
    {
        const auto offset = offsetOf(object);
        if (!offset)
            return KeyCheck::refused;
        const int kind = m_data[*offset] >> 4;
        if (kind != 0x5 && kind != 0x6)  // ASCII, UTF-16
            return KeyCheck::notText;
        quint64 count = 0;
        quint64 at = 0;
        if (!readCount(*offset, count, at))
            return KeyCheck::refused;
        const quint64 unit = kind == 0x5 ? 1 : 2;
        if (count > (m_tableOffset - at) / unit)
            return KeyCheck::refused;
        for (quint64 i = 0; i < count; ++i) {
            const quint64 first = at + i * unit;
            if (m_data[first] == 0 && (unit == 1 || m_data[first + 1] == 0))
                return KeyCheck::refused;
        }
        return KeyCheck::text;
    }

    bool walk(quint64 root)
    {
        QList<Frame> stack;
        std::optional<Frame> frame;
        if (!openFrame(root, frame))
            return false;
        if (!frame)
            return true;
        stack.append(*frame);
        m_state[qsizetype(root)].state = Node::open;
        while (!stack.isEmpty()) {
            Frame &top = stack.last();
            if (top.next == top.refCount) {
                Node &node = m_state[qsizetype(top.object)];
                node.state = Node::done;
                node.height = quint8(std::max(top.height, 1));
                node.expanded = quint32(top.expanded);
                node.bytes = quint32(top.bytes);
                stack.removeLast();
                if (!stack.isEmpty()) {
                    Frame &parent = stack.last();
                    parent.height = std::max(parent.height, node.height + 1);
                    parent.expanded += node.expanded;
                    parent.bytes += node.bytes;
                    if (parent.expanded > m_size || parent.bytes > m_byteLimit)
                        return false;
                }
                continue;
            }
            const bool isKey = top.next < top.keyCount;
            const quint64 child = bigEndian(top.firstRef + top.next * m_refSize, m_refSize);
            ++top.next;
            if (child >= m_objectCount)
                return false;
            Node &node = m_state[qsizetype(child)];
            // Once per object, however often it is used as a key.
            if (isKey && !node.keyChecked) {
                const KeyCheck check = checkKey(child);
                if (check == KeyCheck::refused)
                    return false;
                node.keyChecked = true;
                node.keyIsText = check == KeyCheck::text;
            }
            // Its entry is left out of the copy; the key and the value are
            // still checked like any object, so no limit is relaxed.
            if (isKey && !node.keyIsText)
                m_unusableKeys[top.object].insert(top.next - 1);
            if (node.state == Node::open)
                return false;  // a cycle
            if (node.state == Node::unseen) {
                if (!openFrame(child, frame))
                    return false;
                if (frame) {
                    if (stack.size() >= m_maxDepth)
                        return false;
                    node.state = Node::open;
                    stack.append(*frame);
                    continue;
                }
                node.state = Node::done;
                node.expanded = 1;
                node.bytes = quint32(payloadBytes(child));
            } else if (stack.size() + node.height > m_maxDepth) {
                return false;  // a shared container, met again further down
            }
            top.height = std::max(top.height, node.height + 1);
            top.expanded += node.expanded;
            top.bytes += node.bytes;
            if (top.expanded > m_size || top.bytes > m_byteLimit)
                return false;
        }
        return true;
    }

    const uchar *m_data;
    quint64 m_size;
    int m_maxDepth;
    quint64 m_byteLimit;
    quint64 m_offsetSize = 0;
    quint64 m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_tableOffset = 0;
    QList<Node> m_state;
    // Per dictionary object, the indexes of its entries whose key is no text.
    std::map<quint64, QSet<quint64>> m_unusableKeys;
};

// ---- XML: count open <array> and <dict> elements, skipping comments and
// character data where such text may appear unescaped.

bool xmlFitsDepth(const QByteArray &bytes, int maxDepth)
{
    const auto tagNameEnds = [&](qsizetype at) {
        return at >= bytes.size() || bytes[at] == '>' || bytes[at] == '/' || bytes[at] == ' ' || bytes[at] == '\t'
            || bytes[at] == '\n' || bytes[at] == '\r';
    };
    int depth = 0;
    qsizetype at = 0;
    while ((at = bytes.indexOf('<', at)) >= 0) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(at);
        if (rest.startsWith("<!--")) {
            const qsizetype end = bytes.indexOf("-->", at + 4);
            if (end < 0)
                return true;  // unterminated: libplist refuses it
            at = end + 3;
        } else if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = bytes.indexOf("]]>", at + 9);
            if (end < 0)
                return true;
            at = end + 3;
        } else if ((rest.startsWith("</array") && tagNameEnds(at + 7))
                   || (rest.startsWith("</dict") && tagNameEnds(at + 6))) {
            depth = std::max(depth - 1, 0);
            at += 2;
        } else if ((rest.startsWith("<array") && tagNameEnds(at + 6))
                   || (rest.startsWith("<dict") && tagNameEnds(at + 5))) {
            const qsizetype close = bytes.indexOf('>', at);
            if (close < 0)
                return true;
            if (bytes[close - 1] != '/' && ++depth > maxDepth)
                return false;
            at = close + 1;
        } else {
            ++at;
        }
    }
    return true;
}

} // namespace

std::optional<QByteArray> plistWithinLimits(const QByteArray &bytes, int maxDepth)
{
    if (!bytes.startsWith("bplist00"))
        return xmlFitsDepth(bytes, maxDepth) ? std::optional(bytes) : std::nullopt;
    BinaryScan scan(bytes, maxDepth);
    if (!scan.run())
        return std::nullopt;
    if (!scan.hasUnusableEntries())
        return bytes;
    if (scan.objectsOverlap())
        return std::nullopt;
    QByteArray trimmed = scan.withoutUnusableEntries(bytes);
    // The same checks on the bytes libplist will read.
    BinaryScan again(trimmed, maxDepth);
    if (!again.run() || again.hasUnusableEntries())
        return std::nullopt;
    return trimmed;
}

quint64 maxExpandedBytes(quint64 fileSize)
{
    constexpr quint64 allowance = 1024 * 1024;
    constexpr quint64 factor = 4;
    constexpr quint64 ceiling = std::numeric_limits<quint32>::max();
    return std::min(ceiling, std::min(fileSize, ceiling) * factor + allowance);
}

} // namespace brindlecap
