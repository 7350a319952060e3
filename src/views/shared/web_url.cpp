/*
 * Keeps links that are not web URLs from being opened: webUrl() and openLink() both rest on
 * isWebUrl(), so a rule changed there applies to both.
 */
#include "web_url.h"

#include "workspace.h"

namespace brindlecap {

bool isWebUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<QUrl> webUrl(const std::optional<QUrl> &url)
{
    return url && isWebUrl(*url) ? url : std::nullopt;
}

void openLink(const QUrl &url, Workspace &workspace)
{
    if (isWebUrl(url))
        workspace.open(url);
}

} // namespace brindlecap
