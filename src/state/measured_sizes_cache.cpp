/*
 * Turns one device's measured app sizes into a JSON file and back. Saving passes through toJson to
 * an atomic write, while reading hands the file's bytes to decode and on to fromJson, which throws
 * at a value that does not fit. decode turns that exception into nullopt, so a caller of read
 * cannot tell a damaged file from a missing one.
 */
#include "measured_sizes_cache.h"

#include "app_paths.h"
#include "atomic_file_writer.h"
#include "bounded_file_reader.h"
#include "decoding_error.h"
#include "iso8601.h"
#include "json_encoder.h"
#include "json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace brindlecap {

namespace {

const QString measuredAtKey = QStringLiteral("measuredAt");
const QString sizesKey = QStringLiteral("sizes");

QString filePath(const QString &folder, const QString &deviceID)
{
    return folder + u'/' + deviceFileName(u"sizes-", deviceID);
}

} // namespace

MeasuredSizesCache MeasuredSizesCache::fromJson(const QJsonValue &value)
{
    const QStringList path;
    const QJsonObject object = json::asObject(value, path);
    MeasuredSizesCache cache;
    cache.measuredAt = json::requiredDate(object, measuredAtKey, path);
    const QJsonObject sizes = json::requiredObject(object, sizesKey, path);
    const QStringList sizesPath = json::appended(path, sizesKey);
    cache.sizes.reserve(sizes.size());
    // One entry that does not decode ends the loop by throwing, so the whole record is dropped,
    // never returned with an app missing.
    for (auto it = sizes.constBegin(); it != sizes.constEnd(); ++it)
        cache.sizes.insert(it.key(), AppSizes::fromJson(it.value(), json::appended(sizesPath, it.key())));
    return cache;
}

QJsonObject toJson(const MeasuredSizesCache &cache)
{
    QJsonObject sizes;
    // QHash has no fixed order, but QJsonObject sorts its keys, so the order of insertion does not
    // show in the file.
    for (auto it = cache.sizes.constBegin(); it != cache.sizes.constEnd(); ++it)
        sizes.insert(it.key(), toJson(it.value()));
    return QJsonObject{{measuredAtKey, Iso8601::format(cache.measuredAt)}, {sizesKey, sizes}};
}

void MeasuredSizesCache::save(const QString &folder, const QString &deviceID) const
{
    // Built before the folder is made, because the error below needs it too.
    const QString path = filePath(folder, deviceID);
    if (!ensureFolder(folder))
        throw FileWriteError(path, QStringLiteral("the folder \"%1\" could not be created").arg(folder));
    writeFileAtomically(path, compactJson(QJsonDocument(toJson(*this))));
}

std::optional<MeasuredSizesCache> MeasuredSizesCache::read(const QString &folder, const QString &deviceID)
{
    const auto bytes = readBoundedRegularFile(filePath(folder, deviceID));
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}

std::optional<MeasuredSizesCache> MeasuredSizesCache::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Empty bytes are a parse error; [] parses but is not an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return fromJson(document.object());
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

} // namespace brindlecap
