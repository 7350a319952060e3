/*
 * Turns loosely typed property-list values into bools, integers, dictionaries, dates and country
 * codes. Each reader looks at the exact type id and gives nullopt, or false for a bool, when the
 * type or content does not fit. Strings and doubles on their way to an integer go through helpers
 * that refuse what does not fit in 64 bits, so a number is never wrapped or clamped.
 */
#include "plist_readers.h"

#include "iso8601.h"

#include <QTextBoundaryFinder>

#include <charconv>
#include <cmath>

namespace brindlecap {

namespace {

bool holds(const PlistValue &value, QMetaType::Type type)
{
    return value.typeId() == type;
}

// Only an optional sign and ASCII digits: no spaces, no hexadecimal, no
// exponent, which QString::toLongLong would partly accept.
std::optional<qint64> integerFromText(const QString &text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        start = 1;
    // Covers the empty string and a lone sign, and so makes the later text[0] valid.
    if (start == text.size())
        return std::nullopt;
    // Rejects "+-5" here; once the '+' is stripped, from_chars would read the rest as -5.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    // from_chars takes '-' but not '+'.
    const QByteArray ascii = text.mid(text[0] == u'+' ? 1 : 0).toLatin1();
    qint64 result = 0;
    const char *end = ascii.constData() + ascii.size();
    const auto [ptr, ec] = std::from_chars(ascii.constData(), end, result);
    // Overflow ends here: "9223372036854775807" is read, "9223372036854775808" gives nullopt.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return result;
}

std::optional<qint64> integerFromReal(double value)
{
    // 2^63 is exactly representable; every double below it and at or above
    // -2^63 truncates into range. NaN fails both comparisons.
    constexpr double limit = 9223372036854775808.0;
    if (!(value >= -limit && value < limit))
        return std::nullopt;
    // Rounds toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(std::trunc(value));
}

bool isLetterCodePoint(const QString &grapheme)
{
    if (grapheme.isEmpty())
        return false;
    // Decoding to UCS-4 first keeps a letter stored as a surrogate pair in one piece. Only the
    // first code point is tested, so a letter followed by a combining accent still passes.
    const char32_t first = grapheme.toUcs4().value(0);
    return QChar::isLetter(first);
}

} // namespace

bool plistBool(const PlistValue &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.value<bool>();
    case QMetaType::LongLong:
        return value.value<qlonglong>() != 0;
    case QMetaType::Double:
        return value.value<double>() != 0.0;
    case QMetaType::QString: {
        const QString lower = value.value<QString>().toLower();
        // The text is not trimmed, so "YES" is true but " yes" is false, as are "2" and "on".
        return lower == u"1" || lower == u"true" || lower == u"yes";
    }
    default:
        return false;
    }
}

std::optional<qint64> plistInt64(const PlistValue &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.value<qlonglong>();
    case QMetaType::Double:
        return integerFromReal(value.value<double>());
    case QMetaType::Bool:
        return value.value<bool>() ? 1 : 0;
    case QMetaType::QString:
        return integerFromText(value.value<QString>());
    default:
        return std::nullopt;
    }
}

std::optional<qint64> plistInt(const PlistValue &value)
{
    return plistInt64(value);
}

std::optional<QVariantMap> plistDictionary(const PlistValue &value)
{
    if (!holds(value, QMetaType::QVariantMap))
        return std::nullopt;
    return value.value<QVariantMap>();
}

std::optional<QDateTime> plistDate(const PlistValue &value)
{
    if (holds(value, QMetaType::QDateTime)) {
        const QDateTime date = value.value<QDateTime>();
        if (!date.isValid())
            return std::nullopt;
        return date.toUTC();
    }
    if (holds(value, QMetaType::QString)) {
        const QString text = value.value<QString>();
        // The first parse that succeeds wins; the second, which allows a fraction, runs only after
        // the first has given nothing.
        if (auto date = Iso8601::parse(text, Iso8601::Fraction::forbidden))
            return date;
        return Iso8601::parse(text, Iso8601::Fraction::allowed);
    }
    return std::nullopt;
}

std::optional<QString> plistCountryCode(const PlistValue &value)
{
    if (!holds(value, QMetaType::QString))
        return std::nullopt;
    const QString code = value.value<QString>().trimmed().toLower();

    QStringList graphemes;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, code);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        graphemes.append(code.mid(start, end - start));
        start = end;
        // Stops at the third grapheme, so long text is not split to its end.
        if (graphemes.size() > 2)
            return std::nullopt;
    }
    // " US " arrives here as "us" and passes; "u1" and "usa" do not. Letters outside ASCII pass
    // too.
    if (graphemes.size() != 2 || !isLetterCodePoint(graphemes[0]) || !isLetterCodePoint(graphemes[1]))
        return std::nullopt;
    return code;
}

} // namespace brindlecap
