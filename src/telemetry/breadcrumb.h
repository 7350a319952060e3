#pragma once

#include <QString>

namespace brindlecap {

// The steps kept in the analytics client's trail. A closed set for the same
// reason as LogMessage: steps travel with exception events under a "$" key,
// which the privacy filter lets through unscrubbed.
enum class Breadcrumb { refreshStarted, deviceConnected, deleteStarted };

inline QString text(Breadcrumb breadcrumb)
{
    switch (breadcrumb) {
    case Breadcrumb::refreshStarted: return QStringLiteral("refresh started");
    case Breadcrumb::deviceConnected: return QStringLiteral("device connected");
    case Breadcrumb::deleteStarted: return QStringLiteral("delete started");
    }
    Q_UNREACHABLE();
}

} // namespace brindlecap
