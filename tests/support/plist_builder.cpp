/*
 * Makes property-list values and binary property lists for tests, the former by wrapping each
 * value in a QVariant of exactly the intended type.
 */
#include "plist_builder.h"

namespace brindlecap::test::pl {

PlistValue integer(qint64 value) { return QVariant::fromValue<qint64>(value); }
PlistValue real(double value) { return QVariant::fromValue<double>(value); }
PlistValue boolean(bool value) { return QVariant::fromValue<bool>(value); }
PlistValue text(const QString &value) { return QVariant::fromValue<QString>(value); }
PlistValue data(const QByteArray &value) { return QVariant::fromValue<QByteArray>(value); }
// Converted to UTC, so that the same instant gives the same value whatever zone it was written in.
PlistValue date(const QDateTime &value) { return QVariant::fromValue<QDateTime>(value.toUTC()); }

PlistValue array(std::initializer_list<PlistValue> items)
{
    return QVariant::fromValue<QVariantList>(QVariantList(items));
}

PlistValue dict(std::initializer_list<std::pair<QString, PlistValue>> entries)
{
    // The map sorts its keys, and a repeated key keeps its last value.
    QVariantMap map;
    for (const auto &[key, value] : entries)
        map.insert(key, value);
    return QVariant::fromValue<QVariantMap>(map);
}

} // namespace brindlecap::test::pl

namespace brindlecap::test {

QByteArray binaryPlist(const QList<QByteArray> &objects)
{
    QByteArray out("bplist00");
    QByteArray table;
    for (const QByteArray &object : objects) {
        // Noted before the object is appended: after the 8-byte header, objects of 2 and 3 bytes
        // start at 8 and 10, and the table at 13. Each offset is a single byte, so the table must
        // start no later than 255.
        table.append(char(out.size()));
        out.append(object);
    }
    const char tableOffset = char(out.size());
    out.append(table);
    out.append(QByteArray(6, '\0')).append(char(1)).append(char(1));  // offset and reference widths
    out.append(QByteArray(7, '\0')).append(char(objects.size()));
    out.append(QByteArray(8, '\0'));  // the root is the first object
    out.append(QByteArray(7, '\0')).append(tableOffset);
    return out;
}

} // namespace brindlecap::test
