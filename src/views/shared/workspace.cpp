/*
 * Opens links through QDesktopServices, behind the Workspace interface.
 */
#include "workspace.h"

#include <QDesktopServices>

namespace brindlecap {

namespace {

class SystemWorkspace final : public Workspace
{
public:
    std::optional<QString> applicationForUrl(const QUrl &) override { return std::nullopt; }

    void openWith(const QString &, const QUrl &url, std::function<void(bool ok)> completion) override
    {
        // The result only says whether the desktop took the request. The callback runs before
        // openWith() returns, and an empty one is skipped.
        const bool ok = QDesktopServices::openUrl(url);
        if (completion)
            completion(ok);
    }

    void open(const QUrl &url) override { QDesktopServices::openUrl(url); }
};

} // namespace

Workspace &systemWorkspace()
{
    static SystemWorkspace workspace;
    return workspace;
}

} // namespace brindlecap
