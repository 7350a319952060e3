/*
 * Screens address text by its syntax alone, without a name lookup; a query passes, left for
 * callers to judge.
 */
#include "service_url.h"

#include <QHostAddress>

namespace brindlecap {

std::optional<QUrl> serviceURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty()
        || url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https"))
        return url;
    // A host name gives a null QHostAddress, which is not loopback, so "localhost" falls through
    // to nullopt.
    if (scheme == QLatin1String("http") && QHostAddress(url.host()).isLoopback())
        return url;
    return std::nullopt;
}

} // namespace brindlecap
