#pragma once

#include "workspace.h"

#include <QUrl>

namespace brindlecap {

// Sends a web URL to the user's default web browser rather than to
// whichever application claims the URL. Nothing is logged or shown.
namespace DefaultBrowser {

// Asked which application opens https links; never loaded.
QUrl probeUrl();

// Only web URLs are opened. With a browser, the URL goes to it, and a
// failure falls back once to the ordinary open on the main thread.
void open(const QUrl &url, Workspace &workspace = systemWorkspace());

} // namespace DefaultBrowser

} // namespace brindlecap
