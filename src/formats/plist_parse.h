#pragma once

#include "plist_value.h"

#include <QByteArray>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <optional>

namespace brindlecap {

enum class PlistForms {
    xmlOrBinary,           // what IconState.plist files hold
    anyIncludingOpenStep,  // purchase records may also use the old text form
};

// Parses XML or binary property-list bytes (and, when asked, the OpenStep
// text form). Nesting deeper than 64 counts as unparsable.
std::optional<PlistValue> parsePlist(const QByteArray &bytes, PlistForms forms);

// The same, for a reader that looks into only some nested containers: within
// any dictionary, a container is converted only under one of expandedKeys and
// is otherwise an empty container of its kind. Which documents parse, and
// which keys every dictionary holds, are as with parsePlist. (The OpenStep
// form is always converted whole.)
std::optional<PlistValue> parsePlistOutline(const QByteArray &bytes, PlistForms forms,
                                            const QSet<QString> &expandedKeys);

// The XML and binary reading of parsePlist (or, given expandedKeys, of
// parsePlistOutline) with libplist alone: what its own binary reader is held
// to wherever that one answers.
std::optional<PlistValue> parsePlistThroughLibplist(const QByteArray &bytes, const QSet<QString> *expandedKeys);

// JSON converted from a property list (the simulator tool's output): null
// becomes absent, integral numbers become qint64.
PlistValue plistFromJson(const QJsonValue &value);

} // namespace brindlecap
