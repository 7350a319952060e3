/*
 * Turns an app row into what the table needs for each column: a sort key, a cell text, a tooltip
 * and, for Version, the pieces of an update. Everything hangs on one static table whose order
 * follows AppColumn, so a logical column number selects both the table entry and the case in
 * cellText() and cellTooltip(). Sorting goes through the entry's sortKey pointer and
 * compareKeys(), apart from the displayed text, so dates and sizes order by value and not by
 * spelling. Absent values end in the shared placeholder text. Nothing here keeps state about a row
 * between calls.
 */
#include "app_table_columns.h"

#include "app_row_values.h"
#include "capability_summaries.h"
#include "cell_text.h"
#include "date_formatters.h"
#include "text_order.h"

#include <QCoreApplication>

namespace brindlecap {

namespace {

// Filled once during static initialisation, so a later change in what placeholderText() returns
// would not reach the cells that use this copy.
const QString placeholder = placeholderText();

// Supplies tr() with the context "AppTable". It must stay the same as the context in the
// QT_TRANSLATE_NOOP entries below, or their translations are not found.
struct AppTableText {
    Q_DECLARE_TR_FUNCTIONS(AppTable)
};

// Makes a plain function pointer out of any key function: Key is fixed at compile time, so each
// instance fits ColumnDef::sortKey without captures. The return type of Key decides which SortKey
// alternative the column holds, so changing that type changes how compareKeys() orders the column.
template <auto Key>
SortKey keyOf(const AppRow &row)
{
    return SortKey(Key(row));
}

// The store's region names come from ICU; the default argument cannot go
// through a function pointer.
SortKey boughtFromKey(const AppRow &row)
{
    return storefrontSortKey(row);
}

// The explicit qint64 settles which alternative the variant holds, whatever type statusSortKey()
// returns.
SortKey statusKey(const AppRow &row)
{
    return qint64(statusSortKey(row));
}

// Null when the row has no capabilities. The pointer looks into the row, so it must not outlive
// it.
const AppCapabilities *capabilities(const AppRow &row)
{
    return row.app.capabilities ? &*row.app.capabilities : nullptr;
}

// A negative size key stands for an unknown size: -1 becomes no value and so the placeholder,
// while 0 stays a real size of 0 bytes.
std::optional<qint64> nonNegative(qint64 key)
{
    return key < 0 ? std::nullopt : std::optional<qint64>(key);
}

// Replaces the default alignment of ColumnDef as a whole, so the vertical centring has to be
// repeated here.
constexpr auto trailing = Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);

// Needs both the iTunes record and a date in it; a record without a date gets the second text too.
QString purchaseTooltip(const AppRow &row)
{
    if (row.app.iTunes && row.app.iTunes->purchaseDate)
        return QStringLiteral("First purchased with this Apple ID on ")
            + mediumDateTimeFormatter().string(*row.app.iTunes->purchaseDate)
            + QStringLiteral(", on any device \u2014 not when it was installed on this phone.");
    return QStringLiteral("No purchase record: not from the App Store, or a simulator.");
}

// One line per declared prompt, its label followed by the app's reason. Absent capabilities and an
// empty list leave early with the same sentence, which also keeps the null pointer away from the
// loop.
QString permissionsTooltip(const AppRow &row)
{
    const AppCapabilities *caps = capabilities(row);
    if (!caps || caps->privacyPrompts.isEmpty())
        return QStringLiteral("No permission prompts declared");
    QStringList lines;
    for (const AppCapabilities::PrivacyPrompt &prompt : caps->privacyPrompts)
        lines << label(prompt) + QStringLiteral(": ") + prompt.reason;
    return lines.join(QLatin1Char('\n'));
}

// Beside an update an unknown version reads "?", not the dash.
QString installedVersionText(const AppRow &row, bool hasUpdate)
{
    return hasUpdate ? row.app.version.value_or(QStringLiteral("?")) : orPlaceholder(row.app.version);
}

// The summary is called only when there are capabilities to read; without them, or when it finds
// nothing to say, the cell shows the placeholder.
QString capabilityText(const AppRow &row, std::optional<QString> (*summary)(const AppCapabilities &))
{
    const AppCapabilities *caps = capabilities(row);
    return caps ? orPlaceholder(summary(*caps)) : placeholder;
}

} // namespace

// Entries must stand in the order of AppColumn, because the enum value is used as the index:
// storeVersion is 2 and so is the third entry. A new column needs its enumerator, a higher
// appColumnCount and its entry at the same place; an entry left out at the end would be a
// ColumnDef with a null title and sortKey. After the title come the minimum width, the starting
// width, shown by default and hideable; Name alone cannot be hidden. Built on the first call, and
// the reference stays good from then on.
const std::array<ColumnDef, appColumnCount> &appTableColumns()
{
    static const std::array<ColumnDef, appColumnCount> columns = {{
        {QStringLiteral("name"), QT_TRANSLATE_NOOP("AppTable", "Name"), 220, 280, true, false, keyOf<displayName>},
        {QStringLiteral("version"), QT_TRANSLATE_NOOP("AppTable", "Version"), 90, 120, true, true,
         keyOf<versionSortKey>},
        {QStringLiteral("storeVersion"), QT_TRANSLATE_NOOP("AppTable", "Store version"), 80, 100, false, true,
         keyOf<storeVersionSortKey>},
        {QStringLiteral("size"), QT_TRANSLATE_NOOP("AppTable", "Size"), 70, 80, true, true, keyOf<sizeSortKey>,
         trailing},
        {QStringLiteral("appSize"), QT_TRANSLATE_NOOP("AppTable", "App size"), 70, 80, false, true,
         keyOf<appSizeSortKey>, trailing},
        {QStringLiteral("dataSize"), QT_TRANSLATE_NOOP("AppTable", "Data size"), 70, 80, false, true,
         keyOf<dataSizeSortKey>, trailing},
        {QStringLiteral("latestRelease"), QT_TRANSLATE_NOOP("AppTable", "Latest release"), 100, 110, true, true,
         keyOf<latestReleaseSortKey>},
        {QStringLiteral("firstReleased"), QT_TRANSLATE_NOOP("AppTable", "First released"), 100, 110, false, true,
         keyOf<releaseDateSortKey>},
        {QStringLiteral("ownedSince"), QT_TRANSLATE_NOOP("AppTable", "Owned since"), 90, 100, true, true,
         keyOf<ownedSinceSortKey>},
        {QStringLiteral("boughtFrom"), QT_TRANSLATE_NOOP("AppTable", "Bought from"), 100, 130, false, true,
         boughtFromKey},
        {QStringLiteral("developer"), QT_TRANSLATE_NOOP("AppTable", "Developer"), 120, 160, false, true,
         keyOf<developerSortKey>},
        {QStringLiteral("source"), QT_TRANSLATE_NOOP("AppTable", "Source"), 80, 90, false, true, keyOf<sourceLabel>},
        {QStringLiteral("minimumOS"), QT_TRANSLATE_NOOP("AppTable", "Minimum iOS"), 80, 90, false, true,
         keyOf<minimumOSSortKey>},
        {QStringLiteral("installOrder"), QT_TRANSLATE_NOOP("AppTable", "Install order"), 80, 90, false, true,
         keyOf<installOrderSortKey>, trailing},
        {QStringLiteral("firstSeen"), QT_TRANSLATE_NOOP("AppTable", "First seen"), 100, 110, false, true,
         keyOf<firstSeenSortKey>},
        {QStringLiteral("location"), QT_TRANSLATE_NOOP("AppTable", "Location"), 90, 150, false, true,
         keyOf<locationSortKey>},
        {QStringLiteral("background"), QT_TRANSLATE_NOOP("AppTable", "Background"), 90, 130, false, true,
         keyOf<backgroundLabel>},
        {QStringLiteral("push"), QT_TRANSLATE_NOOP("AppTable", "Push"), 60, 80, false, true, keyOf<pushLabel>},
        {QStringLiteral("icloud"), QT_TRANSLATE_NOOP("AppTable", "iCloud"), 80, 120, false, true, keyOf<iCloudLabel>},
        {QStringLiteral("appGroups"), QT_TRANSLATE_NOOP("AppTable", "App groups"), 70, 80, false, true,
         keyOf<appGroupsSortKey>},
        {QStringLiteral("deviceFamily"), QT_TRANSLATE_NOOP("AppTable", "Runs on"), 90, 130, false, true,
         keyOf<runsOnLabel>},
        {QStringLiteral("permissions"), QT_TRANSLATE_NOOP("AppTable", "Permissions"), 120, 180, false, true,
         keyOf<permissionsLabel>},
        {QStringLiteral("fileSharing"), QT_TRANSLATE_NOOP("AppTable", "File sharing"), 70, 90, false, true,
         keyOf<fileSharingLabel>},
        {QStringLiteral("urlSchemes"), QT_TRANSLATE_NOOP("AppTable", "URL schemes"), 100, 140, false, true,
         keyOf<urlSchemesSortKey>},
        {QStringLiteral("insecureHTTP"), QT_TRANSLATE_NOOP("AppTable", "Insecure HTTP"), 90, 120, false, true,
         keyOf<insecureHTTPLabel>},
        {QStringLiteral("status"), QT_TRANSLATE_NOOP("AppTable", "Status"), 120, 140, true, true, statusKey},
    }};
    return columns;
}

// Compares the whole id with case: "storeVersion" gives 2, "storeversion" gives -1. Callers must
// check for -1 before using the result as an index.
int columnIndex(QStringView id)
{
    const auto &columns = appTableColumns();
    for (int i = 0; i < appColumnCount; ++i) {
        if (columns[i].id == id)
            return i;
    }
    return -1;
}

// Translated on each call and not stored in the table, so a translator installed after the table
// was built still takes effect.
QString columnTitle(const ColumnDef &column)
{
    return AppTableText::tr(column.title);
}

// The type held on the left picks the comparison, and the right key is then read as that same
// type. Keys from two different columns stop at the assertion in a debug build; without it
// std::get throws.
int compareKeys(const SortKey &left, const SortKey &right)
{
    Q_ASSERT(left.index() == right.index());
    return std::visit(
        [&right](const auto &l) -> int {
            using T = std::decay_t<decltype(l)>;
            const T &r = std::get<T>(right);
            if constexpr (std::is_same_v<T, QString>) {
                return naturalCompare(l, r);
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                // Needs only operator< from QDateTime: neither date before the other means equal.
                return l < r ? -1 : r < l ? 1 : 0;
            } else {
                // Covers qint64 and VersionNumber. An ordering does not convert to int, so it is
                // mapped by hand: 3 against 7 is less and gives -1.
                const auto order = l <=> r;
                return order < 0 ? -1 : order > 0 ? 1 : 0;
            }
        },
        left);
}

// With 2.1 installed and 2.3 in the store this gives "2.1", "2.3" and the tooltip "Installed 2.1;
// the App Store has 2.3". Without an update the last two stay empty.
VersionCellContent versionCellContent(const AppRow &row)
{
    if (std::optional<QString> update = updateVersion(row)) {
        const QString version = installedVersionText(row, true);
        // One arg() call: chained calls would also replace a "%2" inside the
        // version text.
        return {version, update, AppTableText::tr("Installed %1; the App Store has %2").arg(version, *update)};
    }
    return {installedVersionText(row, false), std::nullopt, {}};
}

QString cellText(int column, const AppRow &row, std::optional<bool> onIPad)
{
    const StoreListing *listing = row.store.listing();
    const AppCapabilities *caps = capabilities(row);
    // There is no default case, so a compiler can warn when a new enumerator has no text. The
    // return after the switch serves a number outside the enum.
    switch (AppColumn(column)) {
    case AppColumn::name:
        return displayName(row);
    case AppColumn::version:
        // The same rule as in versionCellContent(), so the plain text and the painted cell agree
        // on the installed version.
        return installedVersionText(row, updateVersion(row).has_value());
    case AppColumn::storeVersion:
        return orPlaceholder(listing ? listing->version : std::nullopt);
    case AppColumn::size:
        // The three size columns reuse their sort keys as the shown value, so text and order
        // cannot drift apart.
        return bytesOrPlaceholder(nonNegative(sizeSortKey(row)));
    case AppColumn::appSize:
        return bytesOrPlaceholder(nonNegative(appSizeSortKey(row)));
    case AppColumn::dataSize:
        return bytesOrPlaceholder(nonNegative(dataSizeSortKey(row)));
    case AppColumn::latestRelease:
        return dateOrPlaceholder(listing ? listing->currentVersionReleaseDate : std::nullopt);
    case AppColumn::firstReleased:
        return dateOrPlaceholder(releaseDate(row));
    case AppColumn::ownedSince:
        return dateOrPlaceholder(row.app.iTunes ? row.app.iTunes->purchaseDate : std::nullopt);
    case AppColumn::boughtFrom:
        return orPlaceholder(storefrontName(row));
    case AppColumn::developer:
        return orPlaceholder(listing ? listing->sellerName : std::nullopt);
    case AppColumn::source:
        return sourceLabel(row);
    case AppColumn::minimumOS:
        return orPlaceholder(row.app.minimumOS);
    case AppColumn::installOrder: {
        const std::optional<qint64> order = row.app.sequenceNumber;
        // Tests for presence, not for zero: a sequence number of 0 shows as "0".
        return order ? QString::number(*order) : placeholder;
    }
    case AppColumn::firstSeen:
        return dateOrPlaceholder(row.history ? std::optional(row.history->firstSeen) : std::nullopt);
    case AppColumn::location:
        return row.app.homeScreen ? row.app.homeScreen->label() : placeholder;
    case AppColumn::background:
        return capabilityText(row, backgroundModesSummary);
    case AppColumn::push:
        return orPlaceholder(pushLabel(row));
    case AppColumn::icloud:
        return orPlaceholder(iCloudLabel(row));
    case AppColumn::appGroups:
        // Shows how many there are, three groups as "3", and leaves the names to the tooltip. An
        // empty list gives the placeholder, not "0".
        return caps && !caps->appGroups.isEmpty() ? QString::number(caps->appGroups.size()) : placeholder;
    case AppColumn::deviceFamily:
        return caps ? orPlaceholder(deviceFamiliesSummary(*caps, onIPad)) : placeholder;
    case AppColumn::permissions:
        return capabilityText(row, privacySummary);
    case AppColumn::fileSharing:
        return orPlaceholder(fileSharingLabel(row));
    case AppColumn::urlSchemes:
        return capabilityText(row, urlSchemesSummary);
    case AppColumn::insecureHTTP:
        return orPlaceholder(insecureHTTPLabel(row));
    case AppColumn::status:
        // The badge is painted; its text has no other use here.
        return QString();
    }
    return QString();
}

// Returns plain text, with line breaks between list items; AppTableModel passes it through
// escapeTooltip() before a view sees it.
QString cellTooltip(int column, const AppRow &row)
{
    const AppCapabilities *caps = capabilities(row);
    switch (AppColumn(column)) {
    case AppColumn::version:
        return versionCellContent(row).tooltip;
    case AppColumn::size: {
        const std::optional<AppSizes> &sizes = row.app.sizes;
        // Each half falls back to the placeholder by itself, so one known size still shows beside
        // an unknown one.
        const QString bundle = bytesOrPlaceholder(sizes ? sizes->staticBytes : std::nullopt);
        const QString data = bytesOrPlaceholder(sizes ? sizes->dynamicBytes : std::nullopt);
        return AppTableText::tr("App %1 + data %2").arg(bundle, data);
    }
    case AppColumn::latestRelease:
        return row.store.displayText();
    case AppColumn::ownedSince:
        return purchaseTooltip(row);
    case AppColumn::firstSeen:
        return AppTableText::tr("When Brindlecap first saw this app on this device");
    case AppColumn::location:
        return homeScreenTooltip(row.app.homeScreen);
    case AppColumn::background:
        return AppTableText::tr("Background modes the app declares");
    case AppColumn::appGroups:
        // An empty list joins to an empty string, which means no tooltip, just as absent
        // capabilities do.
        return caps ? caps->appGroups.join(QLatin1Char('\n')) : QString();
    case AppColumn::permissions:
        return permissionsTooltip(row);
    case AppColumn::urlSchemes:
        return caps ? caps->urlSchemes.join(QLatin1Char('\n')) : QString();
    case AppColumn::insecureHTTP:
        return caps ? insecureHTTPTooltip(caps->transportSecurity, DomainLayout::lines) : QString();
    default:
        return QString();
    }
}

} // namespace brindlecap
