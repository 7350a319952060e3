#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace brindlecap {

// The address of an outside service we send to: https, or http only to a
// loopback address (127.0.0.0/8, ::1), with a host and no user, password or
// fragment. "localhost" is a name that a resolver may answer differently, so
// it is refused like any other http host.
std::optional<QUrl> serviceURL(const QString &text);

} // namespace brindlecap
