#pragma once

#include "plist_value.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace brindlecap {

// Reads a binary property list straight into values, without libplist's tree
// in between, for bytes that already passed plistWithinLimits. It reads only
// the plain, well-formed shapes, and only where it gives what libplist and our
// conversion of its nodes give. For anything else (an object libplist would
// refuse or read its own way, a UID, a set, a lone surrogate, a NUL in a
// string, a date beyond 32-bit seconds, an odd integer width) it answers
// nothing, and the caller asks libplist. expandedKeys works as for
// parsePlistOutline.
std::optional<PlistValue> readPlainBinaryPlist(const QByteArray &bytes, const QSet<QString> *expandedKeys);

} // namespace brindlecap
