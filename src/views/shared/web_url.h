#pragma once

#include <QUrl>

#include <optional>

namespace brindlecap {

class Workspace;

// The one guard for every URL the program opens or fetches: valid, http or
// https, with a host. URLs from a store answer are never trusted to name a
// local file or another program.
bool isWebUrl(const QUrl &url);

// The URL when it is a web URL; a store link that is not counts as absent.
std::optional<QUrl> webUrl(const std::optional<QUrl> &url);

// Hands a web URL to whichever application claims it; anything else opens
// nothing.
void openLink(const QUrl &url, Workspace &workspace);

} // namespace brindlecap
