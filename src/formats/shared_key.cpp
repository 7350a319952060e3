/*
 * Converts short UTF-8 keys through a per-thread, direct-mapped cache: the hash picks one slot,
 * and a different key there is overwritten.
 */
#include "shared_key.h"

#include "sent_text.h"

#include <QByteArray>
#include <QHashFunctions>

#include <array>

namespace brindlecap {

QString sharedKey(QByteArrayView utf8)
{
    // Bounded: at most slotCount × longest bytes (and their text) per thread.
    constexpr qsizetype longest = 64;
    constexpr size_t slotCount = 512;
    if (utf8.isEmpty() || utf8.size() > longest)
        return textFromUtf8(utf8);
    struct Entry {
        QByteArray utf8;
        QString text;
    };
    thread_local std::array<Entry, slotCount> recent;
    Entry &entry = recent[qHash(utf8) % slotCount];
    // A new slot holds empty bytes, which cannot match because empty keys returned earlier.
    if (QByteArrayView(entry.utf8) != utf8) {
        entry.utf8 = utf8.toByteArray();
        entry.text = textFromUtf8(utf8);
    }
    return entry.text;
}

} // namespace brindlecap
