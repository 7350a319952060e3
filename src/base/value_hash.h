#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>

#include <optional>
#include <type_traits>

namespace brindlecap {

// Folds the fields of a value into a seed, in the order given, in the forms
// the value types' equality needs: an optional as a presence marker then its
// value, a date as its instant (equal instants in different zones compare
// equal), a list as its count then its elements, a map as its count then its
// entries in key order, an enumeration as its underlying number. Anything
// else goes to its own qHash, found by argument-dependent lookup.
class ValueHasher
{
public:
    explicit ValueHasher(size_t seed) noexcept : m_seed(seed) {}

    size_t result() const noexcept { return m_seed; }

    template <typename T>
    ValueHasher &add(const T &value) noexcept
    {
        if constexpr (std::is_enum_v<T>)
            combine(static_cast<std::underlying_type_t<T>>(value));
        else
            combine(value);
        return *this;
    }

    template <typename T>
    ValueHasher &add(const std::optional<T> &value) noexcept
    {
        combine(value.has_value());
        if (value)
            add(*value);
        return *this;
    }

    // Every invalid date equals every other one, so none of them adds more
    // than its marker.
    ValueHasher &add(const QDateTime &date) noexcept
    {
        const bool valid = date.isValid();
        combine(valid);
        if (valid)
            combine(date.toMSecsSinceEpoch());
        return *this;
    }

    template <typename T>
    ValueHasher &add(const QList<T> &list) noexcept
    {
        combine(list.size());
        for (const T &element : list)
            add(element);
        return *this;
    }

    // A map iterates in key order whatever the order of insertion, as its
    // equality compares, so hashing in iteration order is order-independent.
    template <typename K, typename V>
    ValueHasher &add(const QMap<K, V> &map) noexcept
    {
        combine(map.size());
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            add(it.key());
            add(it.value());
        }
        return *this;
    }

private:
    template <typename T>
    void combine(const T &value) noexcept
    {
        m_seed = QtPrivate::QHashCombine()(m_seed, value);
    }

    size_t m_seed;
};

// The hash of the fields, in order, in the forms of ValueHasher.
template <typename... T>
size_t hashFields(size_t seed, const T &...fields) noexcept
{
    ValueHasher hasher(seed);
    (hasher.add(fields), ...);
    return hasher.result();
}

} // namespace brindlecap
