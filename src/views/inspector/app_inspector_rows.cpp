/*
 * Works out what the inspector shows as plain rows, links and strings, without creating a widget.
 * detailRows strings the store, device and purchase sections together and adds the capability
 * sections when the app has them; AppInspector's build methods then turn the results into labels
 * and buttons. The functions keep no state between calls. A missing value is mostly replaced by a
 * dash or a word such as None, so its row keeps its place in the grid.
 */
#include "app_inspector_rows.h"

#include "app_inspector.h"
#include "app_row_values.h"
#include "capability_summaries.h"
#include "cell_text.h"
#include "text_order.h"
#include "translations.h"

#include <algorithm>

namespace brindlecap {

// The braces here and in the two functions below follow the order of InspectorRow's fields: kind,
// label, value, tooltip, first. Three of them are strings, so swapping those fields in the struct
// would still compile and put texts in the wrong place.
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

// Tests for presence, not for zero: a number of 0 prints as 0.
QString numberOrDash(std::optional<qint64> number)
{
    return number ? QString::number(*number) : dash;
}

QList<InspectorRow> appStoreSection(const AppRow &row)
{
    const StoreListing *listing = row.store.listing();
    // Reads one field through a pointer to member. The field must itself be a std::optional, since
    // nullopt takes its place when there is no listing.
    const auto fromListing = [listing](auto member) {
        return listing ? listing->*member : std::nullopt;
    };
    return {
        InspectorRow::section(QStringLiteral("App Store"), true),
        InspectorRow::plain(QStringLiteral("Status"), row.store.displayText()),
        InspectorRow::plain(QStringLiteral("Version"), orPlaceholder(fromListing(&StoreListing::version))),
        InspectorRow::plain(QStringLiteral("Latest release"),
                            dateOrPlaceholder(fromListing(&StoreListing::currentVersionReleaseDate))),
        InspectorRow::plain(QStringLiteral("First released"), dateOrPlaceholder(releaseDate(row))),
        InspectorRow::plain(QStringLiteral("Developer"), orPlaceholder(fromListing(&StoreListing::sellerName))),
        InspectorRow::plain(QStringLiteral("Download size"), bytesOrPlaceholder(fromListing(&StoreListing::fileSizeBytes))),
    };
}

// The device only decides the title. Sizes can be missing as a whole or one at a time: with
// staticBytes known and dynamicBytes not, App size shows a figure and Data size the placeholder.
QList<InspectorRow> deviceSection(const AppRow &row, const std::optional<DeviceDescriptor> &device)
{
    const InstalledApp &app = row.app;
    const std::optional<AppSizes> &sizes = app.sizes;
    return {
        InspectorRow::section(AppInspector::deviceSectionTitle(device)),
        InspectorRow::plain(QStringLiteral("Version"), orPlaceholder(app.version)),
        InspectorRow::plain(QStringLiteral("App size"), bytesOrPlaceholder(sizes ? sizes->staticBytes : std::nullopt)),
        InspectorRow::plain(QStringLiteral("Data size"), bytesOrPlaceholder(sizes ? sizes->dynamicBytes : std::nullopt)),
        InspectorRow::plain(QStringLiteral("Source"), sourceLabel(row)),
        InspectorRow::plain(QStringLiteral("Minimum iOS"), orPlaceholder(app.minimumOS)),
        InspectorRow::plain(QStringLiteral("Install order"), numberOrDash(app.sequenceNumber)),
        InspectorRow::plain(QStringLiteral("Offloaded"), app.isOffloaded ? QStringLiteral("Yes") : QStringLiteral("No")),
        InspectorRow::withTooltip(QStringLiteral("Location"), app.homeScreen ? app.homeScreen->label() : dash,
                                  homeScreenTooltip(app.homeScreen)),
        InspectorRow::plain(QStringLiteral("First seen by Brindlecap"),
                            dateOrPlaceholder(row.history ? std::optional(row.history->firstSeen) : std::nullopt)),
    };
}

QList<InspectorRow> purchaseSection(const AppRow &row)
{
    const std::optional<ITunesInfo> &record = row.app.iTunes;
    // A storefront name of "Germany" becomes "Germany App Store" below; without a name the row
    // shows the dash alone, not a dash with the suffix.
    const std::optional<QString> storefront = storefrontName(row);
    return {
        InspectorRow::section(QStringLiteral("Purchase")),
        InspectorRow::plain(QStringLiteral("First purchased"), dateOrPlaceholder(record ? record->purchaseDate : std::nullopt)),
        InspectorRow::plain(QStringLiteral("Bought from"),
                            storefront ? *storefront + QStringLiteral(" App Store") : dash),
    };
}

InspectorRow fileSharingRow(const AppCapabilities &caps)
{
    // fileSharing is tested first, so opensDocumentsInPlace counts only for an app that shares its
    // folder; set on its own it still gives the "not shared" text.
    const QString tooltip = !caps.fileSharing ? QStringLiteral("Its Documents folder is not shared")
        : caps.opensDocumentsInPlace          ? QStringLiteral("Its Documents folder shows in the Files app and in Finder")
                                              : QStringLiteral("Its Documents folder shows in Finder, not in the Files app");
    return InspectorRow::withTooltip(QStringLiteral("File sharing"), fileSharingSummary(caps), tooltip);
}

QList<InspectorRow> promptRows(const AppCapabilities &caps)
{
    // One row stands in for an empty list, so the "Can ask for" title is not left with nothing
    // under it.
    if (caps.privacyPrompts.isEmpty())
        return {InspectorRow::plain(QStringLiteral("Prompts"), QStringLiteral("None declared"))};
    QList<InspectorRow> rows;
    // The tooltip repeats the whole reason because the grid cuts the value to three lines. A
    // prompt without a reason shows the dash and has an empty tooltip.
    for (const auto &prompt : caps.privacyPrompts)
        rows.append(InspectorRow::withTooltip(label(prompt), prompt.reason.isEmpty() ? dash : prompt.reason,
                                              prompt.reason));
    return rows;
}

} // namespace

// The simulator is tested before the model, so a simulated iPad is titled "In this simulator".
// With no device selected the title falls back to the iPhone.
QString AppInspector::deviceSectionTitle(const std::optional<DeviceDescriptor> &device)
{
    if (device && device->kind == DeviceKind::simulator)
        return QStringLiteral("In this simulator");
    if (device && isIPad(*device))
        return QStringLiteral("On this iPad");
    return QStringLiteral("On this iPhone");
}

QList<InspectorRow> AppInspector::detailRows(const AppRow &row, const std::optional<DeviceDescriptor> &device,
                                             std::optional<bool> onIPad)
{
    QList<InspectorRow> rows = appStoreSection(row);
    rows += deviceSection(row, device);
    rows += purchaseSection(row);
    // Without capabilities both of their sections are left out, titles included, rather than
    // filled with "None", which would claim something about the app.
    if (row.app.capabilities)
        rows += capabilitySections(*row.app.capabilities, onIPad);
    return rows;
}

// App groups are put one to a line in a plain row, which the grid does not cut; URL schemes show a
// summary, with the full list in the tooltip. onIPad affects just the "Runs on" row.
QList<InspectorRow> AppInspector::capabilitySections(const AppCapabilities &caps, std::optional<bool> onIPad)
{
    QList<InspectorRow> rows = {
        InspectorRow::section(QStringLiteral("Capabilities")),
        InspectorRow::withTooltip(QStringLiteral("Background"), backgroundModesSummary(caps).value_or(QStringLiteral("None")),
                                  QStringLiteral("Background modes the app declares")),
        InspectorRow::plain(QStringLiteral("Push notifications"), pushSummary(caps)),
        InspectorRow::plain(QStringLiteral("iCloud"), iCloudSummary(caps)),
        InspectorRow::plain(QStringLiteral("App groups"),
                            caps.appGroups.isEmpty() ? QStringLiteral("None") : caps.appGroups.join(u'\n')),
        InspectorRow::plain(QStringLiteral("Runs on"), orPlaceholder(deviceFamiliesSummary(caps, onIPad))),
        fileSharingRow(caps),
        InspectorRow::withTooltip(QStringLiteral("URL schemes"), urlSchemesSummary(caps).value_or(QStringLiteral("None")),
                                  caps.urlSchemes.join(QStringLiteral(", "))),
        InspectorRow::withTooltip(QStringLiteral("Insecure HTTP"), transportSecuritySummary(caps),
                                  insecureHTTPTooltip(caps.transportSecurity, DomainLayout::commas)),
        InspectorRow::section(QStringLiteral("Can ask for")),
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
            // Trimmed before the test, so a name of only blanks counts as missing and gives "More
            // by this developer" instead of "More by" with nothing after it.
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
    // Sorts afresh instead of relying on the container's own order. By code point capitals come
    // before small letters: "Zeta" precedes "alpha", as Z is 90 and a is 97.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return codePointLess(a.first, b.first); });
    return rows;
}

QString AppInspector::attributesTitle(qsizetype count)
{
    return tr("All attributes (%1)").arg(count);
}

// tr puts the count in place of %n and also uses it to pick a translation's plural form. It takes
// an int there, hence the conversion of the 64-bit count.
QString AppInspector::selectionNote(qint64 count)
{
    return tr("%n app(s) selected; showing the first", nullptr, numerusCount(count));
}

} // namespace brindlecap
