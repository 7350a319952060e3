/*
 * Turns JSON values into typed C++ values and throws DecodingError, with the path to the offending
 * value, when one does not fit. The key-level readers look a key up first, then pass the value and
 * the extended path to the matching value-level reader, so both levels apply the same checks.
 * Dates go through the ISO 8601 parser, and URLs are brought to a form that survives another write
 * and read. Nothing is kept between calls; the path is passed down and copied as it grows.
 */
#include "json_read.h"

#include "iso8601.h"

#include <cmath>

namespace brindlecap::json {

namespace {

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a bool");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// The value readers come here once their type check has failed. Null and undefined are reported as
// valueNotFound, anything else as typeMismatch, so callers can tell an absent value from a wrong
// one.
[[noreturn]] void mismatch(const QJsonValue &value, const QStringList &path, const QString &expected)
{
    if (value.isNull() || value.isUndefined())
        throw DecodingError(DecodingError::Kind::valueNotFound, path,
                            QStringLiteral("Expected %1 but found null.").arg(expected));
    throw DecodingError(DecodingError::Kind::typeMismatch, path,
                        QStringLiteral("Expected %1 but found %2.").arg(expected, jsonTypeName(value)));
}

} // namespace

// Returns a longer copy and leaves the caller's path alone, so one path can serve all the members
// of an object in turn.
QStringList appended(const QStringList &path, const QString &key)
{
    QStringList result = path;
    result.append(key);
    return result;
}

// Indices become decimal text in the same list as the keys: element 2 of "items" has the path
// "items", "2".
QStringList appended(const QStringList &path, qsizetype index)
{
    return appended(path, QString::number(index));
}

void throwTypeMismatch(const QStringList &path, const QString &expected)
{
    throw DecodingError(DecodingError::Kind::typeMismatch, path, QStringLiteral("Expected %1.").arg(expected));
}

void throwDataCorrupted(const QStringList &path, const QString &detail)
{
    throw DecodingError(DecodingError::Kind::dataCorrupted, path, detail);
}

QJsonObject asObject(const QJsonValue &value, const QStringList &path)
{
    if (!value.isObject())
        mismatch(value, path, QStringLiteral("an object"));
    return value.toObject();
}

QJsonArray asArray(const QJsonValue &value, const QStringList &path)
{
    if (!value.isArray())
        mismatch(value, path, QStringLiteral("an array"));
    return value.toArray();
}

QString asString(const QJsonValue &value, const QStringList &path)
{
    if (!value.isString())
        mismatch(value, path, QStringLiteral("a string"));
    return value.toString();
}

bool asBool(const QJsonValue &value, const QStringList &path)
{
    if (!value.isBool())
        mismatch(value, path, QStringLiteral("a bool"));
    return value.toBool();
}

qint64 asInt64(const QJsonValue &value, const QStringList &path)
{
    if (!value.isDouble())
        mismatch(value, path, QStringLiteral("an integer"));
    // QJsonValue keeps integers that fit as qlonglong; anything else is a
    // double, and toInteger() would turn 2^63 into 0 without a word.
    const QVariant variant = value.toVariant();
    // The integer is taken straight from the variant, because a detour through double would lose
    // digits above 2^53: 9007199254740993 would come back as 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 is exactly representable as a double and is one past the range.
    constexpr double limit = 9223372036854775808.0;
    // The finite test covers NaN and infinities, and the trunc test covers fractions such as 1.5.
    // The bounds differ on purpose: 2^63 is refused, while -2^63 is the smallest qint64 and is
    // accepted. Without them the cast below would be undefined for numbers out of range.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= limit || number < -limit)
        throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                            QStringLiteral("The number %1 is not a 64-bit integer.").arg(number));
    return static_cast<qint64>(number);
}

QDateTime asDate(const QJsonValue &value, const QStringList &path)
{
    const QString text = asString(value, path);
    // Fractions are refused, so "2026-12-15T02:17:36.5Z" is dataCorrupted and not cut to the
    // second.
    const auto date = Iso8601::parse(text, Iso8601::Fraction::forbidden);
    if (!date)
        throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                            QStringLiteral("Expected date string to be ISO8601-formatted."));
    return *date;
}

namespace {

bool isLowerAlpha(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

bool isAlphaNumeric(char16_t c)
{
    return isLowerAlpha(c) || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// A host QUrl keeps as it is: lower-case ASCII labels, none empty, no port
// or user, not an IPv4 address in any of the forms QUrl rewrites (their last
// part starts with a digit), and no punycode, which QUrl checks and may
// rewrite.
bool isPlainHost(QStringView host)
{
    // The search covers the whole host, not just label starts, so a harmless "axn--b" is turned
    // down too. That only costs the caller the shortcut.
    if (host.isEmpty() || host.contains(u"xn--"))
        return false;
    // True while the current label has no character yet. A dot seen in that state means an empty
    // label, as in ".a" or "a..b".
    bool labelStart = true;
    for (const QChar character : host) {
        const char16_t c = character.unicode();
        if (c == u'.') {
            if (labelStart)
                return false;
            labelStart = true;
            continue;
        }
        // Port and user separators (":" and "@") and upper-case letters fail here as well, since
        // none of them is in the accepted set.
        if (!isLowerAlpha(c) && !(c >= u'0' && c <= u'9') && c != u'-')
            return false;
        labelStart = false;
    }
    // Without a dot lastIndexOf gives -1, so the last label starts at 0.
    const qsizetype lastLabel = host.lastIndexOf(u'.') + 1;
    return !labelStart && isLowerAlpha(host[lastLabel].unicode());
}

// Text QUrl writes back unchanged once it has parsed it: an http(s) address
// with a plain host, and after it only characters that stand for themselves
// everywhere in a URL (no percent sign, no space, nothing beyond ASCII) and
// one "#" at most.
bool isWrittenWebUrl(QStringView text)
{
    QStringView rest;
    if (text.startsWith(u"https://"))
        rest = text.mid(8);
    else if (text.startsWith(u"http://"))
        rest = text.mid(7);
    else
        return false;
    qsizetype hostEnd = 0;
    while (hostEnd < rest.size() && rest[hostEnd] != u'/' && rest[hostEnd] != u'?' && rest[hostEnd] != u'#')
        ++hostEnd;
    // The host ends at the first "/", "?" or "#", or at the end of the text. An empty host is
    // refused by isPlainHost.
    if (!isPlainHost(rest.first(hostEnd)))
        return false;
    bool fragment = false;
    for (const QChar character : rest.sliced(hostEnd)) {
        const char16_t c = character.unicode();
        if (c == u'#') {
            // A second "#" would be written as "%23", so such text is not in its written form.
            if (fragment)
                return false;
            fragment = true;
        } else if (!isAlphaNumeric(c) && !QStringView(u"-._~!$&'()*+,;=:@/?").contains(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<QUrl> urlFromText(const QString &text)
{
    // Strict mode reports malformed text as invalid instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    // Text already in its written form (as every URL this program saved is)
    // would parse to this very URL again; skip the second parse, and where
    // the text shows it without asking QUrl, the check too.
    if (isWrittenWebUrl(text))
        return url;
    // For text the shortcut could not vouch for, QUrl's own output decides. If it differs from the
    // input, the result is parsed from that output, so that it equals what a later read of the
    // saved text gives.
    QString written = url.toString(QUrl::FullyEncoded);
    if (written == text)
        return url;
    return QUrl(written, QUrl::StrictMode);
}

QUrl asUrl(const QJsonValue &value, const QStringList &path)
{
    auto url = urlFromText(asString(value, path));
    if (!url)
        throw DecodingError(DecodingError::Kind::dataCorrupted, path, QStringLiteral("Invalid URL string."));
    return *std::move(url);
}

QUrl writtenForm(const QUrl &url)
{
    return QUrl(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
}

QStringList asStringArray(const QJsonValue &value, const QStringList &path)
{
    const QJsonArray array = asArray(value, path);
    QStringList result;
    result.reserve(array.size());
    // Each element gets its own path, so a number at index 3 is reported at "3" and not at the
    // array. A null element is an error too and is not skipped.
    for (qsizetype i = 0; i < array.size(); ++i)
        result.append(asString(array.at(i), appended(path, i)));
    return result;
}

// Both errors carry the path with the key added, so a missing "name" under "items", "2" is
// reported at "items", "2", "name". The type of the value is left to the reader that receives it.
QJsonValue requiredValue(const QJsonObject &object, const QString &key, const QStringList &path)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        throw DecodingError(DecodingError::Kind::keyNotFound, appended(path, key),
                            QStringLiteral("No value associated with key \"%1\".").arg(key));
    if (found->isNull())
        throw DecodingError(DecodingError::Kind::valueNotFound, appended(path, key),
                            QStringLiteral("Expected a value for key \"%1\" but found null.").arg(key));
    return *found;
}

// Missing and null look the same to the caller; use requiredValue where the difference matters.
std::optional<QJsonValue> optionalValue(const QJsonObject &object, const QString &key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found->isNull())
        return std::nullopt;
    return *found;
}

namespace {

// Couples the lookup with one of the value readers above, which is passed in as a function. Both
// get the path to the same member, so an error names it whichever of them throws.
template <typename Read>
auto required(const QJsonObject &object, const QString &key, const QStringList &path, Read read)
{
    return read(requiredValue(object, key, path), appended(path, key));
}

// Only a missing key or null gives nullopt; a value of the wrong type still throws through the
// reader. The return type is spelled out because nullopt and the reader's result are different
// types, from which auto could deduce none.
template <typename Read>
auto optional(const QJsonObject &object, const QString &key, const QStringList &path, Read read)
    -> std::optional<decltype(read(QJsonValue(), path))>
{
    const auto value = optionalValue(object, key);
    if (!value)
        return std::nullopt;
    return read(*value, appended(path, key));
}

} // namespace

// A new value type needs a reader taking a value and a path; its required and optional forms then
// follow as one line each.
QString requiredString(const QJsonObject &o, const QString &k, const QStringList &p) { return required(o, k, p, asString); }
bool requiredBool(const QJsonObject &o, const QString &k, const QStringList &p) { return required(o, k, p, asBool); }
qint64 requiredInt64(const QJsonObject &o, const QString &k, const QStringList &p) { return required(o, k, p, asInt64); }
QDateTime requiredDate(const QJsonObject &o, const QString &k, const QStringList &p) { return required(o, k, p, asDate); }
QUrl requiredUrl(const QJsonObject &o, const QString &k, const QStringList &p) { return required(o, k, p, asUrl); }
QJsonObject requiredObject(const QJsonObject &o, const QString &k, const QStringList &p) { return required(o, k, p, asObject); }
QJsonArray requiredArray(const QJsonObject &o, const QString &k, const QStringList &p) { return required(o, k, p, asArray); }
QStringList requiredStringArray(const QJsonObject &o, const QString &k, const QStringList &p) { return required(o, k, p, asStringArray); }

// Empty values are not absent ones: "" gives an optional holding an empty string, and [] one
// holding an empty list.
std::optional<QString> optionalString(const QJsonObject &o, const QString &k, const QStringList &p) { return optional(o, k, p, asString); }
std::optional<bool> optionalBool(const QJsonObject &o, const QString &k, const QStringList &p) { return optional(o, k, p, asBool); }
std::optional<qint64> optionalInt64(const QJsonObject &o, const QString &k, const QStringList &p) { return optional(o, k, p, asInt64); }
std::optional<QDateTime> optionalDate(const QJsonObject &o, const QString &k, const QStringList &p) { return optional(o, k, p, asDate); }
std::optional<QUrl> optionalUrl(const QJsonObject &o, const QString &k, const QStringList &p) { return optional(o, k, p, asUrl); }
std::optional<QJsonObject> optionalObject(const QJsonObject &o, const QString &k, const QStringList &p) { return optional(o, k, p, asObject); }
std::optional<QJsonArray> optionalArray(const QJsonObject &o, const QString &k, const QStringList &p) { return optional(o, k, p, asArray); }
std::optional<QStringList> optionalStringArray(const QJsonObject &o, const QString &k, const QStringList &p) { return optional(o, k, p, asStringArray); }

QJsonArray toJsonArray(const QStringList &strings)
{
    return QJsonArray::fromStringList(strings);
}

} // namespace brindlecap::json
