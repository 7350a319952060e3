#include "app_settings.h"

#include "app_paths.h"
#include "decoding_error.h"
#include "json_encoder.h"
#include "json_read.h"
#include "settings_file_guard.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlecap {

const QString AppSettings::settingsKey = QStringLiteral("Brindlecap.settings");

namespace {

const QString storefrontKey = QStringLiteral("storefront");
const QString followKey = QStringLiteral("followDeviceStorefront");
const QString fallbacksKey = QStringLiteral("fallbackStorefronts");
const QString checkKey = QStringLiteral("checkAppStore");
const QString shareKey = QStringLiteral("shareUsageData");
const QString thresholdsKey = QStringLiteral("thresholds");

// A record that cannot be read must not switch usage sharing back on against
// an opt-out it may have held: sharing stays on only when the record says so.
AppSettings failClosed(const QJsonDocument &document)
{
    AppSettings settings;
    const QJsonValue share = document.isObject() ? document.object().value(shareKey) : QJsonValue();
    settings.shareUsageData = share.isBool() && share.toBool();
    return settings;
}

} // namespace

QString AppSettings::defaultStorefront(const QLocale &locale)
{
    if (locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("us");
    return QLocale::territoryToCode(locale.territory()).toLower();
}

AppSettings AppSettings::fromJson(const QJsonValue &value)
{
    const QStringList path;
    const QJsonObject object = json::asObject(value, path);
    AppSettings settings;
    if (const auto storefront = json::optionalString(object, storefrontKey, path))
        settings.storefront = *storefront;
    if (const auto follow = json::optionalBool(object, followKey, path))
        settings.followDeviceStorefront = *follow;
    if (const auto fallbacks = json::optionalStringArray(object, fallbacksKey, path))
        settings.fallbackStorefronts = *fallbacks;
    if (const auto check = json::optionalBool(object, checkKey, path))
        settings.checkAppStore = *check;
    if (const auto share = json::optionalBool(object, shareKey, path))
        settings.shareUsageData = *share;
    if (const auto thresholds = json::optionalValue(object, thresholdsKey))
        settings.thresholds = StalenessThresholds::fromJson(*thresholds, json::appended(path, thresholdsKey));
    return settings;
}

QJsonObject toJson(const AppSettings &settings)
{
    return QJsonObject{{storefrontKey, settings.storefront},
                       {followKey, settings.followDeviceStorefront},
                       {fallbacksKey, json::toJsonArray(settings.fallbackStorefronts)},
                       {checkKey, settings.checkAppStore},
                       {shareKey, settings.shareUsageData},
                       {thresholdsKey, toJson(settings.thresholds)}};
}

AppSettings AppSettings::decodeStored(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failClosed(document);
    try {
        return fromJson(document.object());
    } catch (const DecodingError &) {
        return failClosed(document);
    }
}

AppSettings AppSettings::load(QSettings &settings)
{
    if (!settings.contains(settingsKey))
        return AppSettings();
    // Only data is read; a text or a number under the key is not converted.
    const QVariant stored = settings.value(settingsKey);
    if (stored.typeId() != QMetaType::QByteArray)
        return failClosed(QJsonDocument());
    return decodeStored(stored.toByteArray());
}

void AppSettings::save(QSettings &settings) const
{
    settings.setValue(settingsKey, compactJson(QJsonDocument(toJson(*this))));
    // A change is meant to last even if the program ends before QSettings'
    // own deferred write; never onto a file swapped for something else.
    syncSettingsIfUsable(settings);
}

void protectSettingsFile(const QSettings &settings)
{
    const QString path = settings.fileName();
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return;
    if (!ensureFolder(QFileInfo(path).path()))
        return;
    // Non-blocking, and changed only when it is a regular file: a FIFO in its
    // place must neither hang the start nor be touched.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace brindlecap
