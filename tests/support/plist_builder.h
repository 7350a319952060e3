#pragma once

#include "plist_value.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

namespace brindlecap::test {

// Property-list values for fixtures. QVariant(5) holds an int, which no
// reader accepts as a property-list integer, so fixtures build through here.
namespace pl {

PlistValue integer(qint64 value);
PlistValue real(double value);
PlistValue boolean(bool value);
PlistValue text(const QString &value);
PlistValue data(const QByteArray &value);
PlistValue date(const QDateTime &value);
PlistValue array(std::initializer_list<PlistValue> items);
PlistValue dict(std::initializer_list<std::pair<QString, PlistValue>> entries);

} // namespace pl

// A binary property list put together byte by byte, for shapes libplist does
// not write: each object's encoding in order, the first one the root, with
// references and offsets one byte wide (so at most 255 objects).
QByteArray binaryPlist(const QList<QByteArray> &objects);

} // namespace brindlecap::test
