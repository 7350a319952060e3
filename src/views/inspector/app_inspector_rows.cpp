#include "app_inspector_rows.h"

#include "app_inspector.h"
#include "app_row_values.h"
#include "capability_summaries.h"
#include "cell_text.h"
#include "text_order.h"
#include "translations.h"

#include <algorithm>

namespace brindlecap {

InspectorRow InspectorRow::section(const QString &title, bool first)
{
    return InspectorRow{Kind::section, title, {}, {}, first};
}

InspectorRow InspectorRow::plain(const QString &label, const QString &value)
{
    return InspectorRow{Kind::plain, label, value, {}, false};
}

InspectorRow InspectorRow::withTooltip(const QString &label, const QString &value, const QString &tooltip)
{
    return InspectorRow{Kind::tooltip, label, value, tooltip, false};
}

namespace {

const QString dash = placeholderText();

QString numberOrDash(std::optional<qint64> number)
{
    return number ? QString::number(*number) : dash;
}

QList<InspectorRow> appStoreSection(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    const auto fromListing = [listing](auto member) {
        return listing ? listing->*member : std::nullopt;
    };
    return {
        InspectorRow::section(AppInspector::tr("App Store"), true),
        InspectorRow::plain(AppInspector::tr("Status"), row.store.displayText()),
        InspectorRow::plain(AppInspector::tr("Version"), orPlaceholder(fromListing(&StoreListing::version))),
        InspectorRow::plain(AppInspector::tr("Latest release"),
                            dateOrPlaceholder(fromListing(&StoreListing::currentVersionReleaseDate))),
        InspectorRow::plain(AppInspector::tr("First released"), dateOrPlaceholder(releaseDate(row))),
        InspectorRow::plain(AppInspector::tr("Developer"), orPlaceholder(fromListing(&StoreListing::sellerName))),
        InspectorRow::plain(AppInspector::tr("Download size"),
                            bytesOrPlaceholder(fromListing(&StoreListing::fileSizeBytes))),
    };
}

QList<InspectorRow> deviceSection(const AppRow &row, const std::optional<DeviceDescriptor> &device)
{
    const InstalledApp &app = row.app;
    const std::optional<AppSizes> &sizes = app.sizes;
    return {
        InspectorRow::section(AppInspector::deviceSectionTitle(device)),
        InspectorRow::plain(AppInspector::tr("Version"), orPlaceholder(app.version)),
        InspectorRow::plain(AppInspector::tr("App size"),
                            bytesOrPlaceholder(sizes ? sizes->staticBytes : std::nullopt)),
        InspectorRow::plain(AppInspector::tr("Data size"),
                            bytesOrPlaceholder(sizes ? sizes->dynamicBytes : std::nullopt)),
        InspectorRow::plain(AppInspector::tr("Source"), sourceLabel(row)),
        InspectorRow::plain(AppInspector::tr("Minimum iOS"), orPlaceholder(app.minimumOS)),
        InspectorRow::plain(AppInspector::tr("Install order"), numberOrDash(app.sequenceNumber)),
        InspectorRow::plain(AppInspector::tr("Offloaded"),
                            app.isOffloaded ? AppInspector::tr("Yes") : AppInspector::tr("No")),
        InspectorRow::withTooltip(AppInspector::tr("Location"), app.homeScreen ? app.homeScreen->label() : dash,
                                  homeScreenTooltip(app.homeScreen)),
        InspectorRow::plain(AppInspector::tr("First seen by Brindlecap"),
                            dateOrPlaceholder(row.history ? std::optional(row.history->firstSeen) : std::nullopt)),
    };
}

QList<InspectorRow> purchaseSection(const AppRow &row)
{
    const std::optional<ITunesInfo> &record = row.app.iTunes;
    const std::optional<QString> storefront = storefrontName(row);
    return {
        InspectorRow::section(AppInspector::tr("Purchase")),
        InspectorRow::plain(AppInspector::tr("First purchased"),
                            dateOrPlaceholder(record ? record->purchaseDate : std::nullopt)),
        InspectorRow::plain(AppInspector::tr("Bought from"),
                            storefront ? AppInspector::tr("%1 App Store").arg(*storefront) : dash),
    };
}

InspectorRow fileSharingRow(const AppCapabilities &caps)
{
    const QString tooltip =
        !caps.fileSharing             ? AppInspector::tr("Its Documents folder is not shared")
        : caps.opensDocumentsInPlace ? AppInspector::tr("Its Documents folder shows in the Files app and in Finder")
                                     : AppInspector::tr("Its Documents folder shows in Finder, not in the Files app");
    return InspectorRow::withTooltip(AppInspector::tr("File sharing"), fileSharingSummary(caps), tooltip);
}

QList<InspectorRow> promptRows(const AppCapabilities &caps)
{
    if (caps.privacyPrompts.isEmpty())
        return {InspectorRow::plain(AppInspector::tr("Prompts"), AppInspector::tr("None declared"))};
    QList<InspectorRow> rows;
    for (const auto &prompt : caps.privacyPrompts)
        rows.append(InspectorRow::withTooltip(label(prompt), prompt.reason.isEmpty() ? dash : prompt.reason,
                                              prompt.reason));
    return rows;
}

} // namespace

QString AppInspector::deviceSectionTitle(const std::optional<DeviceDescriptor> &device)
{
    if (device && device->kind == DeviceKind::simulator)
        return tr("In this simulator");
    if (device && isIPad(*device))
        return tr("On this iPad");
    return tr("On this iPhone");
}

QList<InspectorRow> AppInspector::detailRows(const AppRow &row, const std::optional<DeviceDescriptor> &device,
                                             std::optional<bool> onIPad)
{
    QList<InspectorRow> rows = appStoreSection(row);
    rows += deviceSection(row, device);
    rows += purchaseSection(row);
    if (row.app.capabilities)
        rows += capabilitySections(*row.app.capabilities, onIPad);
    return rows;
}

QList<InspectorRow> AppInspector::capabilitySections(const AppCapabilities &caps, std::optional<bool> onIPad)
{
    QList<InspectorRow> rows = {
        InspectorRow::section(tr("Capabilities")),
        InspectorRow::withTooltip(tr("Background"), backgroundModesSummary(caps).value_or(tr("None")),
                                  tr("Background modes the app declares")),
        InspectorRow::plain(tr("Push notifications"), pushSummary(caps)),
        InspectorRow::plain(tr("iCloud"), iCloudSummary(caps)),
        InspectorRow::plain(tr("App groups"),
                            caps.appGroups.isEmpty() ? tr("None") : caps.appGroups.join(u'\n')),
        InspectorRow::plain(tr("Runs on"), orPlaceholder(deviceFamiliesSummary(caps, onIPad))),
        fileSharingRow(caps),
        InspectorRow::withTooltip(tr("URL schemes"), urlSchemesSummary(caps).value_or(tr("None")),
                                  caps.urlSchemes.join(QStringLiteral(", "))),
        InspectorRow::withTooltip(tr("Insecure HTTP"), transportSecuritySummary(caps),
                                  insecureHTTPTooltip(caps.transportSecurity, DomainLayout::commas)),
        InspectorRow::section(tr("Can ask for")),
    };
    rows += promptRows(caps);
    return rows;
}

QList<InspectorLink> AppInspector::links(const AppRow &row)
{
    QList<InspectorLink> result;
    for (const StoreLink &link : storeLinks(row)) {
        const QUrl &url = link.url;
        switch (link.kind) {
        case StoreLink::Kind::appStore:
            result.append({link.kind, tr("Open in App Store"), {}, url, url.toString(QUrl::FullyEncoded),
                           Symbol::storefront});
            break;
        case StoreLink::Kind::developerWebsite:
            result.append({link.kind, tr("Developer website "), url.host(), url, url.toString(QUrl::FullyEncoded),
                           Symbol::globe});
            break;
        case StoreLink::Kind::moreBy: {
            const QString artist = row.store.listing()->artistName.value_or(QString()).trimmed();
            const QString text = artist.isEmpty() ? tr("More by this developer") : tr("More by %1").arg(artist);
            result.append({link.kind, text, {}, url, tr("Every iPhone app this developer sells, in your web browser"),
                           Symbol::squareGrid2x2});
            break;
        }
        }
    }
    return result;
}

QList<std::pair<QString, QString>> AppInspector::attributeRows(const RawAttributes &attributes)
{
    QList<std::pair<QString, QString>> rows;
    rows.reserve(attributes.size());
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        rows.append({it.key(), it.value()});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return codePointLess(a.first, b.first); });
    return rows;
}

QString AppInspector::attributesTitle(qsizetype count)
{
    return tr("All attributes (%1)").arg(count);
}

QString AppInspector::selectionNote(qint64 count)
{
    return tr("%n app(s) selected; showing the first", nullptr, numerusCount(count));
}

} // namespace brindlecap
