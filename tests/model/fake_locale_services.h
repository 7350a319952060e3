#pragma once

#include "locale_services.h"

#include <QHash>

namespace brindlecap::test {

// Region data chosen by the test; names are the same in every locale, and
// the last locale asked is kept. Dates are not formatted.
class FakeLocaleServices : public LocaleServices
{
public:
    QStringList codes;
    QHash<QString, QString> names;
    mutable QLocale lastLocale = QLocale::c();

    QStringList isoRegionCodes() const override { return codes; }

    std::optional<QString> regionName(const QString &upperCode, const QLocale &locale) const override
    {
        lastLocale = locale;
        const auto found = names.constFind(upperCode);
        return found == names.cend() ? std::nullopt : std::optional<QString>(*found);
    }

    QString formatDate(const QDateTime &, DateStyle, TimeStyle, const QLocale &) const override { return {}; }
    QString formatRelative(const QDateTime &, const QDateTime &, const QLocale &) const override { return {}; }
};

} // namespace brindlecap::test
