#pragma once

#include "store_listing.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <variant>

namespace brindlecap {

// The outcome of the App Store check for one installed app.
struct StoreStatus {
    struct Available {
        StoreListing listing;
        bool operator==(const Available &) const = default;
    };
    struct NotFound {
        // The storefronts the lookup tried, in the order it tried them.
        QStringList checkedStorefronts;
        bool operator==(const NotFound &) const = default;
    };
    struct NotChecked {
        bool operator==(const NotChecked &) const = default;
    };

    // The alternatives' order is the case code (0 available, 1 not found,
    // 2 not checked). An app without a lookup answer is not checked.
    std::variant<Available, NotFound, NotChecked> value = NotChecked{};

    static StoreStatus available(StoreListing listing);
    static StoreStatus notFound(QStringList checkedStorefronts);
    static StoreStatus notChecked();

    // Non-null only for an available status.
    const StoreListing *listing() const;

    // "Available", "Not checked" or "Not on App Store (us, gb)".
    QString displayText() const;

    bool operator==(const StoreStatus &) const = default;

    // Exactly one of the keys "available", "notFound", "notChecked" must be
    // present; others are ignored. Throws DecodingError.
    static StoreStatus fromJson(const QJsonValue &value, const QStringList &path = {});
};

// {"available": {"_0": listing}}, {"notFound": {"checkedStorefronts": [...]}}
// or {"notChecked": {}}.
QJsonObject toJson(const StoreStatus &status);

// The case code, then the payload.
size_t qHash(const StoreStatus &status, size_t seed = 0) noexcept;

} // namespace brindlecap
