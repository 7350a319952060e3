#pragma once

#include "staleness.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>
#include <QStringList>

class QSettings;

namespace brindlecap {

// The user's settings, stored as compact JSON under one settings key.
struct AppSettings {
    // The territory of `locale`, lower-cased ("us" for en_US), or "us" when
    // the locale has none. Not checked against the known storefronts.
    static QString defaultStorefront(const QLocale &locale);

    QString storefront = defaultStorefront(QLocale());
    bool followDeviceStorefront = true;
    QStringList fallbackStorefronts{QStringLiteral("us"), QStringLiteral("gb")};
    bool checkAppStore = true;
    bool shareUsageData = true;
    StalenessThresholds thresholds;

    bool operator==(const AppSettings &) const = default;

    // A missing or null key takes its field's default; a value of the wrong
    // type fails the whole record; other keys are ignored. Throws DecodingError.
    static AppSettings fromJson(const QJsonValue &value);

    // The stored bytes as a record; never fails. Bytes that do not decode give
    // the defaults, except that usage sharing stays off unless the record
    // itself holds "shareUsageData": true.
    static AppSettings decodeStored(const QByteArray &bytes);

    // No entry gives the defaults; an entry that is not data, or does not
    // decode, gives the record of decodeStored's failure rule.
    static AppSettings load(QSettings &settings);
    // Writes the entry and flushes it at once.
    void save(QSettings &settings) const;

    static const QString settingsKey;
};

// Makes the file behind `settings` readable by its owner only, creating it
// empty (and its missing folders 0700) when absent, before anything is
// written: QSettings keeps an existing file's mode when it replaces it.
// Settings kept elsewhere than in a file are left alone.
void protectSettingsFile(const QSettings &settings);

// All six keys, always.
QJsonObject toJson(const AppSettings &settings);

} // namespace brindlecap
