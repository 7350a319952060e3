#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap {

// A row's standing, ordered by raw value: a row takes the highest that
// applies. There is no raw value 2.
enum class Staleness : int { ok = 0, updateAvailable = 1, stale = 3, abandoned = 4, offloaded = 5, notOnStore = 6 };

std::optional<Staleness> stalenessFromRaw(int raw);
// Every value, lowest first.
const QList<Staleness> &allStaleness();
// The case name, e.g. "updateAvailable"; telemetry reports tabs by it.
QString stalenessName(Staleness staleness);

// The greater of the two; the only way a row's standing changes.
inline Staleness raiseTo(Staleness current, Staleness atLeast)
{
    return current < atLeast ? atLeast : current;
}

inline size_t qHash(Staleness staleness, size_t seed = 0) noexcept
{
    return ::qHash(int(staleness), seed);
}

// The bare raw value.
QJsonValue toJson(Staleness staleness);
// Throws DecodingError: typeMismatch for anything but an integral number,
// dataCorrupted for an integer that is no raw value.
Staleness stalenessFromJson(const QJsonValue &value, const QStringList &path = {});

// Months without a new store version after which a listed app is stale or
// abandoned. Any values are kept, zero, negative or out of order alike.
struct StalenessThresholds {
    qint64 abandonedMonths = 24;
    qint64 staleMonths = 12;

    bool operator==(const StalenessThresholds &) const = default;

    // A missing or null key takes its default. Throws DecodingError.
    static StalenessThresholds fromJson(const QJsonValue &value, const QStringList &path = {});
};

QJsonObject toJson(const StalenessThresholds &thresholds);

} // namespace brindlecap
