/*
 * Binds styles and a locale to a LocaleServices, which does the actual formatting on every call.
 * The shared formatters are function-local statics, built on first call and handed out by
 * reference.
 */
#include "date_formatters.h"

#include <utility>

namespace brindlecap {

// Keeps only the address of `services`, which must outlive this formatter and its copies.
DateFormatter::DateFormatter(DateStyle dateStyle, TimeStyle timeStyle, QLocale locale,
                             const LocaleServices &services)
    : m_dateStyle(dateStyle)
    , m_timeStyle(timeStyle)
    , m_locale(std::move(locale))
    , m_services(&services)
{
}

QString DateFormatter::string(const QDateTime &date) const
{
    return m_services->formatDate(date, m_dateStyle, m_timeStyle, m_locale);
}

RelativeDateFormatter::RelativeDateFormatter(QLocale locale, const LocaleServices &services)
    : m_locale(std::move(locale))
    , m_services(&services)
{
}

QString RelativeDateFormatter::string(const QDateTime &date, const QDateTime &relativeTo) const
{
    // The order matters: `date` five minutes before `relativeTo` reads as past, five minutes after
    // it as ahead.
    return m_services->formatRelative(date, relativeTo, m_locale);
}

DateFormatter makeDateFormatter(DateStyle dateStyle, TimeStyle timeStyle, const QLocale &locale,
                                const LocaleServices &services)
{
    return DateFormatter(dateStyle, timeStyle, locale, services);
}

const DateFormatter &mediumDateFormatter()
{
    // The omitted locale argument is evaluated here, once, during the static's initialization, so
    // a later change of the default locale does not reach this formatter.
    static const DateFormatter formatter = makeDateFormatter(DateStyle::mediumStyle, TimeStyle::none);
    return formatter;
}

const DateFormatter &shortTimeFormatter()
{
    static const DateFormatter formatter = makeDateFormatter(DateStyle::none, TimeStyle::shortStyle);
    return formatter;
}

const DateFormatter &mediumDateTimeFormatter()
{
    static const DateFormatter formatter = makeDateFormatter(DateStyle::mediumStyle, TimeStyle::shortStyle);
    return formatter;
}

const RelativeDateFormatter &relativeDateFormatter()
{
    static const RelativeDateFormatter formatter(QLocale(), icuLocaleServices());
    return formatter;
}

} // namespace brindlecap
