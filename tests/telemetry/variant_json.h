#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace brindlecap::test {

// A property map written as a JSON literal; numbers come back as qlonglong or
// double, as they would from the analytics client.
inline QVariantMap mapFromJson(const char *json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

} // namespace brindlecap::test
