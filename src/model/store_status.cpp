/*
 * Converts the result of an App Store check to and from JSON, and derives its display text and
 * hash. Each function picks its branch by the alternative the variant holds, and both JSON
 * directions share the key constants so that what toJson() writes is what fromJson() looks for.
 * Reading goes from the outer object to the single case key and then into its payload, with the
 * path extended at each step so that an error carries the place it came from.
 */
#include "store_status.h"

#include "json_read.h"
#include "value_hash.h"

namespace brindlecap {

namespace {

const QString availableKey = QStringLiteral("available");
const QString notFoundKey = QStringLiteral("notFound");
const QString notCheckedKey = QStringLiteral("notChecked");
const QString listingKey = QStringLiteral("_0");
const QString checkedStorefrontsKey = QStringLiteral("checkedStorefronts");

} // namespace

StoreStatus StoreStatus::available(StoreListing listing)
{
    return StoreStatus{Available{std::move(listing)}};
}

StoreStatus StoreStatus::notFound(QStringList checkedStorefronts)
{
    return StoreStatus{NotFound{std::move(checkedStorefronts)}};
}

StoreStatus StoreStatus::notChecked()
{
    return StoreStatus{NotChecked{}};
}

// The pointer leads into this status's own variant, so it is valid only until the value is
// reassigned or the status is destroyed.
const StoreListing *StoreStatus::listing() const
{
    const auto *available = std::get_if<Available>(&value);
    return available ? &available->listing : nullptr;
}

QString StoreStatus::displayText() const
{
    if (std::holds_alternative<Available>(value))
        return QStringLiteral("Available");
    // An empty list still takes this branch and gives "Not on App Store ()".
    if (const auto *notFound = std::get_if<NotFound>(&value))
        return QStringLiteral("Not on App Store (") + notFound->checkedStorefronts.join(QStringLiteral(", "))
            + u')';
    return QStringLiteral("Not checked");
}

StoreStatus StoreStatus::fromJson(const QJsonValue &jsonValue, const QStringList &path)
{
    const QJsonObject object = json::asObject(jsonValue, path);
    // Only the three known keys are counted: {} gives 0 and an object with both "available" and
    // "notChecked" gives 2, both refused, while "notFound" beside an unknown key gives 1 and
    // passes.
    const int caseKeys = int(object.contains(availableKey)) + int(object.contains(notFoundKey))
        + int(object.contains(notCheckedKey));
    if (caseKeys != 1)
        throw DecodingError(DecodingError::Kind::typeMismatch, path,
                            QStringLiteral("Invalid number of keys found, expected one."));

    if (object.contains(availableKey)) {
        const QStringList casePath = json::appended(path, availableKey);
        const QJsonObject payload = json::asObject(object.value(availableKey), casePath);
        return available(StoreListing::fromJson(json::requiredValue(payload, listingKey, casePath),
                                                json::appended(casePath, listingKey)));
    }
    if (object.contains(notFoundKey)) {
        const QStringList casePath = json::appended(path, notFoundKey);
        const QJsonObject payload = json::asObject(object.value(notFoundKey), casePath);
        return notFound(json::requiredStringArray(payload, checkedStorefrontsKey, casePath));
    }
    // The payload carries nothing to read, so the result is dropped; the call is made for its
    // check that the value is an object.
    json::asObject(object.value(notCheckedKey), json::appended(path, notCheckedKey));
    return notChecked();
}

QJsonObject toJson(const StoreStatus &status)
{
    QJsonObject object;
    if (const auto *available = std::get_if<StoreStatus::Available>(&status.value)) {
        object.insert(availableKey, QJsonObject{{listingKey, toJson(available->listing)}});
    } else if (const auto *notFound = std::get_if<StoreStatus::NotFound>(&status.value)) {
        object.insert(notFoundKey,
                      QJsonObject{{checkedStorefrontsKey, json::toJsonArray(notFound->checkedStorefronts)}});
    } else {
        // An empty object and not null, because fromJson() passes this value through asObject() as
        // well.
        object.insert(notCheckedKey, QJsonObject{});
    }
    return object;
}

size_t qHash(const StoreStatus &status, size_t seed) noexcept
{
    ValueHasher hasher(seed);
    // The index keeps equal payloads of different cases apart; for a status that is not checked it
    // is the only input.
    hasher.add(status.value.index());
    if (const auto *available = std::get_if<StoreStatus::Available>(&status.value))
        hasher.add(available->listing);
    else if (const auto *notFound = std::get_if<StoreStatus::NotFound>(&status.value))
        hasher.add(notFound->checkedStorefronts);
    return hasher.result();
}

} // namespace brindlecap
