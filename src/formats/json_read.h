#pragma once

#include "decoding_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUrl>

#include <optional>

// Strict readers for the JSON this program writes and reads back. A value of
// the wrong JSON type is an error, never converted: 1 is not a bool, "1" is
// not a number. Unknown keys are ignored by every reader.
//
// Value-level readers take the value and the coding path that leads to it.
// Key-level readers take the enclosing object's path and the key; for the
// optional ones, a missing key or null gives std::nullopt; for the required
// ones, a missing key is keyNotFound and null is valueNotFound.
namespace brindlecap::json {

QStringList appended(const QStringList &path, const QString &key);
QStringList appended(const QStringList &path, qsizetype index);

[[noreturn]] void throwTypeMismatch(const QStringList &path, const QString &expected);
[[noreturn]] void throwDataCorrupted(const QStringList &path, const QString &detail);

QJsonObject asObject(const QJsonValue &value, const QStringList &path);
QJsonArray asArray(const QJsonValue &value, const QStringList &path);
QString asString(const QJsonValue &value, const QStringList &path);
bool asBool(const QJsonValue &value, const QStringList &path);
qint64 asInt64(const QJsonValue &value, const QStringList &path);
QDateTime asDate(const QJsonValue &value, const QStringList &path);
QUrl asUrl(const QJsonValue &value, const QStringList &path);
// What asUrl reads from the text: its written form (see below), or nullopt
// for empty or invalid text.
std::optional<QUrl> urlFromText(const QString &text);
// The URL as it reads back once written to JSON. A "#" inside the fragment is
// written as "%23", which QUrl keeps apart from "#"; a URL held in this form
// from the start equals what is read back.
QUrl writtenForm(const QUrl &url);
QStringList asStringArray(const QJsonValue &value, const QStringList &path);

// The value under `key`; throws keyNotFound or valueNotFound.
QJsonValue requiredValue(const QJsonObject &object, const QString &key, const QStringList &path);
// The value under `key`, or nullopt when it is missing or null.
std::optional<QJsonValue> optionalValue(const QJsonObject &object, const QString &key);

QString requiredString(const QJsonObject &object, const QString &key, const QStringList &path);
bool requiredBool(const QJsonObject &object, const QString &key, const QStringList &path);
qint64 requiredInt64(const QJsonObject &object, const QString &key, const QStringList &path);
QDateTime requiredDate(const QJsonObject &object, const QString &key, const QStringList &path);
QUrl requiredUrl(const QJsonObject &object, const QString &key, const QStringList &path);
QJsonObject requiredObject(const QJsonObject &object, const QString &key, const QStringList &path);
QJsonArray requiredArray(const QJsonObject &object, const QString &key, const QStringList &path);
QStringList requiredStringArray(const QJsonObject &object, const QString &key, const QStringList &path);

std::optional<QString> optionalString(const QJsonObject &object, const QString &key, const QStringList &path);
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key, const QStringList &path);
std::optional<qint64> optionalInt64(const QJsonObject &object, const QString &key, const QStringList &path);
std::optional<QDateTime> optionalDate(const QJsonObject &object, const QString &key, const QStringList &path);
std::optional<QUrl> optionalUrl(const QJsonObject &object, const QString &key, const QStringList &path);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key, const QStringList &path);
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key, const QStringList &path);
std::optional<QStringList> optionalStringArray(const QJsonObject &object, const QString &key,
                                               const QStringList &path);

// Writers that leave absent optionals out instead of writing null.
template <typename T, typename Convert>
void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<T> &value, Convert convert)
{
    if (value)
        object.insert(key, convert(*value));
}

template <typename T>
void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

QJsonArray toJsonArray(const QStringList &strings);

} // namespace brindlecap::json
