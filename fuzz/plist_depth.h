#pragma once

#include "plist_value.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace brindlecap::fuzz {

// Containers on the longest path: a scalar is 0, an empty list 1. Stops
// counting past `limit`, so a tree that is too deep cannot run this off the
// stack either.
inline int plistDepth(const PlistValue &value, int limit = 65)
{
    if (limit <= 0)
        return 1;
    int deepest = 0;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const PlistValue &item : value.toList())
            deepest = std::max(deepest, plistDepth(item, limit - 1));
        return deepest + 1;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            deepest = std::max(deepest, plistDepth(it.value(), limit - 1));
        return deepest + 1;
    }
    return 0;
}

} // namespace brindlecap::fuzz
