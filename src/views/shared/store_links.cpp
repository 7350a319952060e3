/*
 * Collects the web links of a row's store listing and opens a chosen one, with the link's kind
 * deciding how.
 */
#include "store_links.h"

#include "default_browser.h"
#include "web_url.h"

namespace brindlecap {

QList<StoreLink> storeLinks(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    if (!listing)
        return {};
    QList<StoreLink> links;
    // Each link is tested on its own, so a missing or unusable one drops out without disturbing
    // the order of the rest.
    if (const auto url = webUrl(listing->trackViewURL))
        links.append({StoreLink::Kind::appStore, *url});
    if (const auto url = webUrl(listing->sellerURL))
        links.append({StoreLink::Kind::developerWebsite, *url});
    if (const auto url = webUrl(listing->artistViewURL))
        links.append({StoreLink::Kind::moreBy, *url});
    return links;
}

void openStoreLink(const StoreLink &link, Workspace &workspace)
{
    if (link.kind == StoreLink::Kind::moreBy)
        DefaultBrowser::open(link.url, workspace);
    else
        openLink(link.url, workspace);
}

} // namespace brindlecap
