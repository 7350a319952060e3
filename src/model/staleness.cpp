/*
 * Converts a row's standing to and from its raw number, gives it a name, and reads and writes the
 * two month thresholds as JSON. Reading a standing goes from the JSON number through
 * stalenessFromRaw to the list in allStaleness, so a value left out of that list cannot be read
 * back.
 */
#include "staleness.h"

#include "json_read.h"

#include <cmath>

namespace brindlecap {

std::optional<Staleness> stalenessFromRaw(int raw)
{
    // Searching the list instead of casting keeps gaps out: 3 gives stale, 2 gives nullopt.
    for (Staleness staleness : allStaleness()) {
        if (int(staleness) == raw)
            return staleness;
    }
    return std::nullopt;
}

const QList<Staleness> &allStaleness()
{
    static const QList<Staleness> values{Staleness::ok,        Staleness::updateAvailable, Staleness::stale,
                                         Staleness::abandoned, Staleness::offloaded,       Staleness::notOnStore};
    return values;
}

QString stalenessName(Staleness staleness)
{
    switch (staleness) {
    case Staleness::ok: return QStringLiteral("ok");
    case Staleness::updateAvailable: return QStringLiteral("updateAvailable");
    case Staleness::stale: return QStringLiteral("stale");
    case Staleness::abandoned: return QStringLiteral("abandoned");
    case Staleness::offloaded: return QStringLiteral("offloaded");
    case Staleness::notOnStore: return QStringLiteral("notOnStore");
    }
    // Reached only by a value cast from a number without an enumerator; 2 would give "2".
    return QString::number(int(staleness));
}

QJsonValue toJson(Staleness staleness)
{
    return int(staleness);
}

Staleness stalenessFromJson(const QJsonValue &value, const QStringList &path)
{
    if (!value.isDouble())
        json::throwTypeMismatch(path, QStringLiteral("an integer"));
    // Whole numbers pass however they were spelled, so 3.0 is taken as 3, while 3.5 is a type
    // mismatch.
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        json::throwTypeMismatch(path, QStringLiteral("an integer"));
    // Range first: a large integer must not wrap round onto a valid value.
    if (number >= -1024 && number <= 1024) {
        if (const auto staleness = stalenessFromRaw(int(number)))
            return *staleness;
    }
    // Both 2, which the lookup does not find, and 5000, which skips the lookup, end here. No
    // return follows, so this call has to throw.
    json::throwDataCorrupted(path, QStringLiteral("Cannot initialize Staleness from invalid Int value %1")
                                       .arg(value.toVariant().toString()));
}

StalenessThresholds StalenessThresholds::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    StalenessThresholds thresholds;
    // The member initialisers have already set the defaults, so a key without a value leaves 24
    // here and 12 below. The two are read independently and not compared.
    if (const auto months = json::optionalInt64(object, QStringLiteral("abandonedMonths"), path))
        thresholds.abandonedMonths = *months;
    if (const auto months = json::optionalInt64(object, QStringLiteral("staleMonths"), path))
        thresholds.staleMonths = *months;
    return thresholds;
}

QJsonObject toJson(const StalenessThresholds &thresholds)
{
    return QJsonObject{{QStringLiteral("abandonedMonths"), thresholds.abandonedMonths},
                       {QStringLiteral("staleMonths"), thresholds.staleMonths}};
}

} // namespace brindlecap
