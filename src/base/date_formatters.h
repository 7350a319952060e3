#pragma once

#include "locale_services.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace brindlecap {

// Formats dates in one locale with fixed styles, in the process time zone.
class DateFormatter
{
public:
    DateFormatter(DateStyle dateStyle, TimeStyle timeStyle, QLocale locale, const LocaleServices &services);

    // "" for an invalid date.
    QString string(const QDateTime &date) const;

private:
    DateStyle m_dateStyle;
    TimeStyle m_timeStyle;
    QLocale m_locale;
    const LocaleServices *m_services;
};

// How long ago (or ahead) a moment is, in abbreviated units: "5 min. ago".
class RelativeDateFormatter
{
public:
    RelativeDateFormatter(QLocale locale, const LocaleServices &services);

    QString string(const QDateTime &date, const QDateTime &relativeTo) const;

private:
    QLocale m_locale;
    const LocaleServices *m_services;
};

DateFormatter makeDateFormatter(DateStyle dateStyle, TimeStyle timeStyle, const QLocale &locale = QLocale(),
                                const LocaleServices &services = icuLocaleServices());

// The window's shared formatters. Each takes the current locale at its first
// use and keeps it; main thread only.
const DateFormatter &mediumDateFormatter();     // "Nov 14, 2023"
const DateFormatter &shortTimeFormatter();      // "10:13 PM"
const DateFormatter &mediumDateTimeFormatter(); // "Nov 14, 2023, 10:13 PM"
const RelativeDateFormatter &relativeDateFormatter();

} // namespace brindlecap
