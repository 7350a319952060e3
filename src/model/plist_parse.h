#pragma once

#include "plist_value.h"

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace brindlecap {

enum class PlistForms {
    xmlOrBinary,           // what IconState.plist files hold
    anyIncludingOpenStep,  // purchase records may also use the old text form
};

// Parses XML or binary property-list bytes (and, when asked, the OpenStep
// text form). Nesting deeper than 64 counts as unparsable.
std::optional<PlistValue> parsePlist(const QByteArray &bytes, PlistForms forms);

// JSON converted from a property list (the simulator tool's output): null
// becomes absent, integral numbers become qint64.
PlistValue plistFromJson(const QJsonValue &value);

} // namespace brindlecap
