#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <iterator>
#include <utility>

namespace brindlecap {

// An app's record attributes as text, by name, in name order (QString's
// order, as a QMap keeps it). Thousands of apps carry some thirty of them
// each, nearly always under the same names: the names sit in one list the
// apps can share, the texts in a list beside it, instead of a tree node per
// attribute.
class RawAttributes
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = const QString *;
        using reference = const QString &;

        const_iterator() = default;

        const QString &key() const { return m_owner->m_keys.at(m_index); }
        const QString &value() const { return m_owner->m_values.at(m_index); }
        const QString &operator*() const { return value(); }
        const QString *operator->() const { return &value(); }

        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        const_iterator &operator--()
        {
            --m_index;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --m_index;
            return before;
        }
        bool operator==(const const_iterator &other) const = default;

    private:
        friend class RawAttributes;
        const_iterator(const RawAttributes *owner, qsizetype index) : m_owner(owner), m_index(index) {}

        const RawAttributes *m_owner = nullptr;
        qsizetype m_index = 0;
    };

    RawAttributes() = default;
    RawAttributes(std::initializer_list<std::pair<QString, QString>> attributes);
    // Implicit, so that a map reads as the attributes it holds.
    RawAttributes(const QMap<QString, QString> &attributes);

    qsizetype size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    QString value(const QString &key, const QString &defaultValue = QString()) const;
    const_iterator constFind(const QString &key) const;

    // Adds the attribute, or replaces the text of one of that name.
    void insert(const QString &key, const QString &value);
    QString &operator[](const QString &key);
    void clear();

    const_iterator cbegin() const { return const_iterator(this, 0); }
    const_iterator cend() const { return const_iterator(this, size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }

    QMap<QString, QString> toMap() const;

    friend bool operator==(const RawAttributes &a, const RawAttributes &b)
    {
        return a.m_keys == b.m_keys && a.m_values == b.m_values;
    }

private:
    friend class RawAttributePool;

    // Where the key is, or -1.
    qsizetype indexOf(const QString &key) const;
    // Where the key is or would go.
    qsizetype lowerBound(const QString &key) const;

    QStringList m_keys;
    QStringList m_values;
};

// Entries in name order after the count, as a map of the same attributes
// hashes.
size_t qHash(const RawAttributes &attributes, size_t seed = 0) noexcept;

// Lets the attributes of the apps read from one listing share storage: the
// list of names wherever it is the same, and every text that another app
// (or another attribute) already has. Apps of one device repeat most of
// their texts ("1", the signer, the summary of the purchase record).
class RawAttributePool
{
public:
    void share(RawAttributes &attributes);

private:
    QSet<QStringList> m_keyLists;
    QSet<QString> m_texts;
};

} // namespace brindlecap
