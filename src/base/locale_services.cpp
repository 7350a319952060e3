#include "locale_services.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QHash>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace brindlecap {

namespace {

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Built from the parts rather than QLocale::name(), which drops the script:
// "sr_Latn_RS" would become "sr_RS", which ICU reads as Cyrillic.
std::string icuLocaleID(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return "en_US_POSIX";
    QString id = QLocale::languageToCode(locale.language());
    if (locale.script() != QLocale::AnyScript)
        id += u'_' + QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        id += u'_' + QLocale::territoryToCode(locale.territory());
    return id.toStdString();
}

// ICU parses locale IDs leniently ("_", "@" and "=" start new parts), so a
// region code from a device record must be plain before it goes in.
bool isPlainRegionCode(const QString &code)
{
    if (code.isEmpty() || code.size() > 3)
        return false;
    for (QChar c : code) {
        if (!(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

// Codes come from device records; a device cannot make the kept names grow
// without bound.
constexpr qsizetype maxKeptRegionNames = 1024;

std::optional<QString> icuRegionName(const QString &upperCode, const QLocale &locale)
{
    const icu::Locale region("", upperCode.toLatin1().constData());
    icu::UnicodeString name;
    region.getDisplayCountry(icu::Locale(icuLocaleID(locale).c_str()), name);
    // ICU answers with the code itself when it has no name.
    const QString text = toQString(name);
    if (text.isEmpty() || text == upperCode)
        return std::nullopt;
    return text;
}

icu::DateFormat::EStyle icuStyle(DateStyle style)
{
    switch (style) {
    case DateStyle::none: return icu::DateFormat::kNone;
    case DateStyle::shortStyle: return icu::DateFormat::kShort;
    case DateStyle::mediumStyle: return icu::DateFormat::kMedium;
    }
    Q_UNREACHABLE();
}

icu::DateFormat::EStyle icuStyle(TimeStyle style)
{
    switch (style) {
    case TimeStyle::none: return icu::DateFormat::kNone;
    case TimeStyle::shortStyle: return icu::DateFormat::kShort;
    case TimeStyle::mediumStyle: return icu::DateFormat::kMedium;
    }
    Q_UNREACHABLE();
}

// Table cells format dates on every repaint and making an ICU formatter is
// costly, so formatters are kept. ICU formatters must not be shared between
// threads; each thread keeps its own.
const icu::DateFormat *dateFormat(const std::string &localeID, DateStyle dateStyle, TimeStyle timeStyle)
{
    using Key = std::tuple<std::string, DateStyle, TimeStyle>;
    thread_local std::map<Key, std::unique_ptr<icu::DateFormat>> formats;
    Key key{localeID, dateStyle, timeStyle};
    auto it = formats.find(key);
    if (it == formats.end()) {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
            icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale(localeID.c_str())));
        it = formats.emplace(std::move(key), std::move(format)).first;
    }
    return it->second.get();
}

const icu::RelativeDateTimeFormatter *relativeFormat(const std::string &localeID)
{
    thread_local std::map<std::string, std::unique_ptr<icu::RelativeDateTimeFormatter>> formats;
    auto it = formats.find(localeID);
    if (it == formats.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale(localeID.c_str()), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status))
            format.reset();
        it = formats.emplace(localeID, std::move(format)).first;
    }
    return it->second.get();
}

// Gregorian in ICU's default zone, which is the process's (TZ).
icu::Calendar *localCalendar()
{
    thread_local std::unique_ptr<icu::Calendar> calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::GregorianCalendar>(status);
        return U_SUCCESS(status) ? std::unique_ptr<icu::Calendar>(std::move(made)) : nullptr;
    }();
    return calendar.get();
}

class IcuLocaleServices final : public LocaleServices
{
public:
    QStringList isoRegionCodes() const override
    {
        QStringList codes;
        for (const char *const *code = icu::Locale::getISOCountries(); *code; ++code)
            codes.append(QString::fromLatin1(*code));
        return codes;
    }

    std::optional<QString> regionName(const QString &upperCode, const QLocale &locale) const override
    {
        // Asked once per row with a handful of distinct codes, and ICU's
        // lookup is slow. Names are kept per thread for the last locale asked
        // about (by the parts the ICU locale is made of); another locale, as
        // when the user changes theirs, starts afresh.
        if (!isPlainRegionCode(upperCode))
            return std::nullopt;
        struct Names {
            std::tuple<QLocale::Language, QLocale::Script, QLocale::Territory> locale{};
            QHash<QString, std::optional<QString>> byCode;
        };
        thread_local Names names;
        const auto parts = std::make_tuple(locale.language(), locale.script(), locale.territory());
        if (names.locale != parts || names.byCode.size() >= maxKeptRegionNames) {
            names.locale = parts;
            names.byCode.clear();
        }
        if (const auto known = names.byCode.constFind(upperCode); known != names.byCode.cend())
            return *known;
        std::optional<QString> name = icuRegionName(upperCode, locale);
        names.byCode.insert(upperCode, name);
        return name;
    }

    QString formatDate(const QDateTime &date, DateStyle dateStyle, TimeStyle timeStyle,
                       const QLocale &locale) const override
    {
        if (!date.isValid())
            return {};
        const icu::DateFormat *format = dateFormat(icuLocaleID(locale), dateStyle, timeStyle);
        if (!format)
            return {};
        icu::UnicodeString text;
        format->format(UDate(date.toMSecsSinceEpoch()), text);
        return toQString(text);
    }

    QString formatRelative(const QDateTime &date, const QDateTime &now, const QLocale &locale) const override
    {
        if (!date.isValid() || !now.isValid())
            return {};
        const icu::RelativeDateTimeFormatter *format = relativeFormat(icuLocaleID(locale));
        icu::Calendar *calendar = localCalendar();
        if (!format || !calendar)
            return {};

        static constexpr std::pair<UCalendarDateFields, URelativeDateTimeUnit> units[] = {
            {UCAL_YEAR, UDAT_REL_UNIT_YEAR},        {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
            {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
            {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
            {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
        };
        const UDate from = UDate(date.toMSecsSinceEpoch());
        const UDate to = UDate(now.toMSecsSinceEpoch());
        // A moment that is now reads as just past ("0 sec. ago"), not "in 0 sec.".
        double offset = date <= now ? -0.0 : 0.0;
        URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
        for (const auto &[field, fieldUnit] : units) {
            UErrorCode status = U_ZERO_ERROR;
            calendar->setTime(from, status);
            const int32_t difference = calendar->fieldDifference(to, field, status);
            if (U_FAILURE(status))
                return {};
            if (difference != 0) {
                offset = -double(difference);
                unit = fieldUnit;
                break;
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text;
        format->formatNumeric(offset, unit, text, status);
        return U_SUCCESS(status) ? toQString(text) : QString();
    }
};

} // namespace

const LocaleServices &icuLocaleServices()
{
    static const IcuLocaleServices services;
    return services;
}

} // namespace brindlecap
