#pragma once

#include "app_row.h"
#include "version_number.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <variant>

// The 26 columns of the app table: what each is called, how wide it starts,
// how its rows sort and what each of its cells says. Pure functions of a row,
// so the table's widgets only arrange what is computed here.
namespace brindlecap {

// One column's key for one row. Both keys of a comparison always come from
// the same column and so hold the same alternative.
using SortKey = std::variant<QString, qint64, QDateTime, VersionNumber>;

struct ColumnDef {
    // Saved layouts name columns by it, so it never changes.
    QString id;
    // Untranslated; columnTitle() gives the header text.
    const char *title;
    int minWidth;
    int idealWidth;
    bool shownByDefault;
    bool hideable;
    SortKey (*sortKey)(const AppRow &);
    // Of every cell of the column: sizes and counts line up on the right.
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Logical column numbers, in the order of appTableColumns().
enum class AppColumn {
    name,
    version,
    storeVersion,
    size,
    appSize,
    dataSize,
    latestRelease,
    firstReleased,
    ownedSince,
    boughtFrom,
    developer,
    source,
    minimumOS,
    installOrder,
    firstSeen,
    location,
    background,
    push,
    icloud,
    appGroups,
    deviceFamily,
    permissions,
    fileSharing,
    urlSchemes,
    insecureHTTP,
    status,
};

inline constexpr int appColumnCount = 26;

const std::array<ColumnDef, appColumnCount> &appTableColumns();
// The logical index of the column with this id; -1 for an unknown id.
int columnIndex(QStringView id);
QString columnTitle(const ColumnDef &column);

// Negative, zero or positive. Text in file-name order, numbers and dates by
// value, versions component by component with missing components as 0.
int compareKeys(const SortKey &left, const SortKey &right);

// What a plain cell shows, one function per item role, so that a view asking
// for one role pays for that one only. onIPad: whether the selected device is
// an iPad, none when no listed device is selected; only Runs on looks at it.
QString cellText(int column, const AppRow &row, std::optional<bool> onIPad);
// "" means none.
QString cellTooltip(int column, const AppRow &row);

// The Version cell, which shows an available update beside the version.
struct VersionCellContent {
    QString version;
    std::optional<QString> update;
    QString tooltip;

    bool operator==(const VersionCellContent &) const = default;
};

VersionCellContent versionCellContent(const AppRow &row);

} // namespace brindlecap
