#pragma once

#include "app_row.h"
#include "workspace.h"

#include <QList>
#include <QUrl>

namespace brindlecap {

// The store pages an app's listing links to, as both the table's row menu
// and the inspector offer them; each names its own text.
struct StoreLink {
    enum class Kind { appStore, developerWebsite, moreBy };

    Kind kind = Kind::appStore;
    QUrl url;

    bool operator==(const StoreLink &) const = default;
};

// The listing's links in the order they are offered: the App Store page, the
// developer's website, the developer's other apps. Links that are not web
// URLs are left out; no listing gives none.
QList<StoreLink> storeLinks(const AppRow &row);

// More-by pages are meant for a web browser, not the store app that may
// claim the link; the others go to whichever application claims them.
void openStoreLink(const StoreLink &link, Workspace &workspace);

} // namespace brindlecap
