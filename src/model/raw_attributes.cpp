/*
 * Keeps text attributes as two parallel lists: the names in sorted order, and each text at the
 * index of its name. Lookups and insertions share one binary search over the names, so a change of
 * size has to touch both lists at the same index. The pool swaps lists of names and single texts
 * for equal ones it has met before, which changes storage but not the attributes' values.
 */
#include "raw_attributes.h"

#include "value_hash.h"

#include <algorithm>

namespace brindlecap {

RawAttributes::RawAttributes(std::initializer_list<std::pair<QString, QString>> attributes)
{
    // Going through insert lets the names come in any order; for a repeated name the last text
    // wins.
    for (const auto &[key, value] : attributes)
        insert(key, value);
}

RawAttributes::RawAttributes(const QMap<QString, QString> &attributes)
{
    // A QMap iterates in ascending key order without duplicates, so plain appending already yields
    // the sorted list that lowerBound relies on.
    m_keys.reserve(attributes.size());
    m_values.reserve(attributes.size());
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        m_keys.append(it.key());
        m_values.append(it.value());
    }
}

qsizetype RawAttributes::lowerBound(const QString &key) const
{
    return std::lower_bound(m_keys.cbegin(), m_keys.cend(), key) - m_keys.cbegin();
}

qsizetype RawAttributes::indexOf(const QString &key) const
{
    const qsizetype at = lowerBound(key);
    return at < m_keys.size() && m_keys.at(at) == key ? at : -1;
}

QString RawAttributes::value(const QString &key, const QString &defaultValue) const
{
    const qsizetype at = indexOf(key);
    return at < 0 ? defaultValue : m_values.at(at);
}

RawAttributes::const_iterator RawAttributes::constFind(const QString &key) const
{
    const qsizetype at = indexOf(key);
    return at < 0 ? cend() : const_iterator(this, at);
}

void RawAttributes::insert(const QString &key, const QString &value)
{
    (*this)[key] = value;
}

QString &RawAttributes::operator[](const QString &key)
{
    const qsizetype at = lowerBound(key);
    // The search may stop at the end or at the next greater name. With "a" and "c" stored, "b"
    // gives 1, and inserting there in both lists keeps them sorted and aligned.
    if (at == m_keys.size() || m_keys.at(at) != key) {
        m_keys.insert(at, key);
        m_values.insert(at, QString());
    }
    return m_values[at];
}

void RawAttributes::clear()
{
    m_keys.clear();
    m_values.clear();
}

QMap<QString, QString> RawAttributes::toMap() const
{
    QMap<QString, QString> map;
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        map.insert(m_keys.at(i), m_values.at(i));
    return map;
}

size_t qHash(const RawAttributes &attributes, size_t seed) noexcept
{
    ValueHasher hasher(seed);
    hasher.add(attributes.size());
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        hasher.add(it.key()).add(it.value());
    return hasher.result();
}

void RawAttributePool::share(RawAttributes &attributes)
{
    attributes.m_keys.squeeze();
    attributes.m_values.squeeze();
    if (const auto known = m_keyLists.constFind(attributes.m_keys); known != m_keyLists.cend())
        attributes.m_keys = *known;
    else
        m_keyLists.insert(attributes.m_keys);
    // Leaves the list itself alone when nothing changes, and detaches it
    // once at most.
    for (qsizetype i = 0; i < attributes.m_values.size(); ++i) {
        const QString &text = attributes.m_values.at(i);
        // An empty text costs nothing, and a null one must stay null.
        if (text.isEmpty())
            continue;
        // With the texts "1", "x", "1", the first two enter an empty pool and the third takes over
        // the pooled "1".
        const auto known = m_texts.constFind(text);
        if (known == m_texts.cend())
            m_texts.insert(text);
        else if (!known->isSharedWith(text))
            attributes.m_values[i] = *known;
    }
}

} // namespace brindlecap
