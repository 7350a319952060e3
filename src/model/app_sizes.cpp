/*
 * Converts a pair of optional byte counts from and to JSON and hashes it for use as a key; reading
 * and writing spell the same two key names separately, so a rename must be made in both.
 */
#include "app_sizes.h"

#include "json_read.h"
#include "value_hash.h"

namespace brindlecap {

AppSizes AppSizes::fromJson(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    return AppSizes{json::optionalInt64(object, QStringLiteral("staticBytes"), path),
                    json::optionalInt64(object, QStringLiteral("dynamicBytes"), path)};
}

QJsonObject toJson(const AppSizes &sizes)
{
    QJsonObject object;
    json::insertIfPresent(object, QStringLiteral("staticBytes"), sizes.staticBytes);
    json::insertIfPresent(object, QStringLiteral("dynamicBytes"), sizes.dynamicBytes);
    return object;
}

size_t qHash(const AppSizes &sizes, size_t seed) noexcept
{
    return hashFields(seed, sizes.staticBytes, sizes.dynamicBytes);
}

} // namespace brindlecap
