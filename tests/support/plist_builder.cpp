#include "plist_builder.h"

namespace brindlecap::test::pl {

PlistValue integer(qint64 value) { return QVariant::fromValue<qint64>(value); }
PlistValue real(double value) { return QVariant::fromValue<double>(value); }
PlistValue boolean(bool value) { return QVariant::fromValue<bool>(value); }
PlistValue text(const QString &value) { return QVariant::fromValue<QString>(value); }
PlistValue data(const QByteArray &value) { return QVariant::fromValue<QByteArray>(value); }
PlistValue date(const QDateTime &value) { return QVariant::fromValue<QDateTime>(value.toUTC()); }

PlistValue array(std::initializer_list<PlistValue> items)
{
    return QVariant::fromValue<QVariantList>(QVariantList(items));
}

PlistValue dict(std::initializer_list<std::pair<QString, PlistValue>> entries)
{
    QVariantMap map;
    for (const auto &[key, value] : entries)
        map.insert(key, value);
    return QVariant::fromValue<QVariantMap>(map);
}

} // namespace brindlecap::test::pl
