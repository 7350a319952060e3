#pragma once

#include "corevalues.h"
#include "plist_value.h"

#include <memory>

// The one place where framework values and property-list values meet.
namespace brindlecap {

struct ValueReleaser {
    void operator()(bc_ref value) const { bc_release(value); }
};

// Holds one owned reference and releases it on every path out.
using OwnedValue = std::unique_ptr<bc_object, ValueReleaser>;

// Each kind becomes its own QVariant type (a bool stays a bool, never the
// integer 1); dates become UTC QDateTime values with millisecond precision.
// NULL, opaque values, dates outside QDateTime's range and containers nested
// deeper than 64 levels read as absent (an invalid QVariant), and absent
// members are left out of their containers.
PlistValue plistFromValue(bc_ref borrowed);

// The reverse, +1. QVariant ints and string lists are accepted too, since Qt
// code makes them without asking; other types and invalid values give NULL
// (and are left out of containers).
bc_ref valueFromPlist(const PlistValue &value);

} // namespace brindlecap
