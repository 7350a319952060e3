#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlecap {

enum class DateStyle { none, shortStyle, mediumStyle };
enum class TimeStyle { none, shortStyle, mediumStyle };

// What the model needs of the platform's locale data and Qt cannot give:
// region names in an arbitrary locale, the list of assigned ISO regions, the
// medium date style and relative dates. Everything that reads the user's
// locale data goes through this interface, so that results never depend on
// the machine's own locale data unless asked.
class LocaleServices
{
public:
    virtual ~LocaleServices() = default;

    // Upper-case two-letter codes of the assigned ISO regions, in the locale
    // data's own order.
    virtual QStringList isoRegionCodes() const = 0;

    // The region's name in `locale`; nullopt when the locale data has none.
    virtual std::optional<QString> regionName(const QString &upperCode, const QLocale &locale) const = 0;

    // In the process time zone. An invalid date gives "".
    virtual QString formatDate(const QDateTime &date, DateStyle dateStyle, TimeStyle timeStyle,
                               const QLocale &locale) const = 0;

    // "5 min. ago", "in 2 days": the largest calendar unit in which the two
    // moments differ, abbreviated. An invalid date gives "".
    virtual QString formatRelative(const QDateTime &date, const QDateTime &now, const QLocale &locale) const = 0;
};

// The implementation over the ICU locale data, one per process. Its region
// calls are safe on any thread; formatters are kept per thread.
const LocaleServices &icuLocaleServices();

} // namespace brindlecap
