/*
 * Writes a date as UTC text in whole seconds, and reads such text back without accepting looser
 * spellings. Parsing looks at fixed positions first, the digit groups and then their separators,
 * and checks the calendar and clock ranges. A cursor then walks the optional fraction and the
 * required zone, and must stop exactly at the end of the text. Anything unexpected gives nullopt.
 */
#include "iso8601.h"



namespace brindlecap::Iso8601 {

QString format(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    // Taking the milliseconds off cuts back to the start of the second instead of rounding:
    // 02:17:36.900 is written as 02:17:36.
    const QDateTime whole = utc.addMSecs(-utc.time().msec());
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

namespace {

// Reads `count` ASCII digits at `pos`; no sign, no space.
std::optional<int> digits(QStringView text, qsizetype pos, int count)
{
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype pos, char16_t expected)
{
    return pos < text.size() && text[pos].unicode() == expected;
}

} // namespace

std::optional<QDateTime> parse(QStringView text, Fraction fraction)
{
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    if (!charAt(text, 4, u'-') || !charAt(text, 7, u'-') || !charAt(text, 10, u'T')
        || !charAt(text, 13, u':') || !charAt(text, 16, u':'))
        return std::nullopt;

    // QDate applies month lengths and leap years, so 2026-02-30 fails here although its digits are
    // fine.
    const QDate date(*year, *month, *day);
    if (!date.isValid() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    qsizetype pos = 19;
    int millis = 0;
    if (charAt(text, pos, u'.')) {
        if (fraction != Fraction::allowed)
            return std::nullopt;
        ++pos;
        const qsizetype start = pos;
        int scale = 100;
        while (pos < text.size() && text[pos].unicode() >= u'0' && text[pos].unicode() <= u'9') {
            // The scale runs 100, 10, 1 and then stays 0, so digits past the third are consumed
            // but add nothing: ".1239" gives 123.
            millis += (text[pos].unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return std::nullopt;
    }

    int offsetSeconds = 0;
    if (charAt(text, pos, u'Z')) {
        ++pos;
    } else if (charAt(text, pos, u'+') || charAt(text, pos, u'-')) {
        const int sign = text[pos].unicode() == u'-' ? -1 : 1;
        const auto offsetHours = digits(text, pos + 1, 2);
        const auto offsetMinutes = digits(text, pos + 4, 2);
        if (!offsetHours || !offsetMinutes || !charAt(text, pos + 3, u':') || *offsetHours > 23
            || *offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (*offsetHours * 3600 + *offsetMinutes * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    const QDateTime local(date, QTime(*hour, *minute, *second, millis), Qt::UTC);
    // The clock time was built as if it were UTC, so the offset is taken off again: 12:00+02:00
    // becomes 10:00Z.
    return local.addSecs(-offsetSeconds);
}

} // namespace brindlecap::Iso8601
