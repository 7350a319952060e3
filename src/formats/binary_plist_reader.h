#pragma once

#include "plist_value.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace brindlecap {

// Reads a binary property list straight into values, without libplist's tree
// in between. It reads only the plain, well-formed shapes, and only where it
// gives what plistWithinLimits, libplist and our conversion of libplist's
// nodes give together. For anything else (an object libplist would refuse or
// read its own way, a UID, a set, a lone surrogate, a NUL in a string, a date
// beyond 32-bit seconds, an odd integer width, a key that is no text, and
// whatever breaks the limits of plistWithinLimits) it answers nothing, and
// the caller takes the long way. expandedKeys works as for parsePlistOutline.
std::optional<PlistValue> readPlainBinaryPlist(const QByteArray &bytes, const QSet<QString> *expandedKeys);

} // namespace brindlecap
