#include "default_browser.h"

#include "web_url.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace brindlecap::DefaultBrowser {

QUrl probeUrl()
{
    return QUrl(QStringLiteral("https://example.com/"));
}

void open(const QUrl &url, Workspace &workspace)
{
    if (!isWebUrl(url))
        return;
    const std::optional<QString> browser = workspace.applicationForUrl(probeUrl());
    if (!browser) {
        workspace.open(url);
        return;
    }
    Workspace *target = &workspace;
    workspace.openWith(*browser, url, [target, url](bool ok) {
        if (ok)
            return;
        // The completion may come on any thread; the ordinary open runs on
        // the main thread, like every other call into the workspace.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [target, url] { target->open(url); }, Qt::QueuedConnection);
    });
}

} // namespace brindlecap::DefaultBrowser
