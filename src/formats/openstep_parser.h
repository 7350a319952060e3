#pragma once

#include "plist_value.h"

#include <QByteArray>

#include <optional>

namespace brindlecap {

// The old OpenStep text form of property lists ({ key = value; }, ( a, b ),
// <0fa3>), which libplist cannot read. Every scalar comes back as text;
// the lenient readers turn "143441" into a number where one is expected.
// UTF-8, or UTF-16 with a byte-order mark. Nesting deeper than 64 fails.
std::optional<PlistValue> parseOpenStepPlist(const QByteArray &bytes);

} // namespace brindlecap
