#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace brindlecap {

// The desktop's side of opening links: which application opens a URL, and
// the two ways of handing it over. An interface, so that what would be
// opened can be recorded without starting a browser.
class Workspace
{
public:
    virtual ~Workspace() = default;

    virtual std::optional<QString> applicationForUrl(const QUrl &url) = 0;
    // The completion may run on any thread.
    virtual void openWith(const QString &application, const QUrl &url, std::function<void(bool ok)> completion) = 0;
    // The ordinary open: whichever application claims the URL; the result
    // is ignored.
    virtual void open(const QUrl &url) = 0;
};

// The desktop itself. It names no application: on Linux the ordinary open
// of an https URL already goes to the default browser.
Workspace &systemWorkspace();

} // namespace brindlecap
