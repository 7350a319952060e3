#pragma once

#include <QVariant>

namespace brindlecap {

// A loosely typed property-list value. It holds only bool, qint64, double,
// QString, QByteArray, QDateTime (UTC), QVariantList or QVariantMap; an
// invalid QVariant means "absent". Readers switch on typeId() and never use
// QVariant's own conversions, which accept " 17 " as 17.
using PlistValue = QVariant;

} // namespace brindlecap
