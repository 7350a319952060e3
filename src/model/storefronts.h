#pragma once

#include "installed_app.h"
#include "locale_services.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// App Store storefronts: lower-case two-letter country codes everywhere, and
// Apple's numeric storefront IDs only in purchase records.
namespace brindlecap::Storefronts {

// Numeric storefront ID to country code; 177 entries, built once.
const QHash<qint64, QString> &countryByStorefrontID();

// The most common purchase storefront of the apps as a lower-case code; ties
// go to the smallest code, so the order of the apps does not matter.
// nullopt when no app has a usable purchase storefront.
std::optional<QString> detect(const QList<InstalledApp> &apps);

// One country the settings offer; identified by its code.
struct Region {
    QString code; // two lower-case letters
    QString name; // in the locale that built the list

    const QString &id() const { return code; }

    bool operator==(const Region &) const = default;
};

size_t qHash(const Region &region, size_t seed = 0) noexcept;

// Every two-letter ISO region that `locale` can name, named in `locale` but
// sorted by name in the current locale's case-insensitive collation. Safe on
// any thread.
QList<Region> regions(const QLocale &locale, const LocaleServices &services = icuLocaleServices());

} // namespace brindlecap::Storefronts
