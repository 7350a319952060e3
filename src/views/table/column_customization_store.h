#pragma once

#include "app_table_columns.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

class QSettings;

namespace brindlecap {

// One column as the user left it. position is the visual index among all
// columns, hidden ones included.
struct ColumnState {
    QString id;
    bool visible = true;
    int width = 0;
    int position = 0;

    bool operator==(const ColumnState &) const = default;
};

// Empty means every column at its default.
struct ColumnLayout {
    QList<ColumnState> columns;

    bool operator==(const ColumnLayout &) const = default;
};

// The column layout as the table applies it: per logical column whether it
// is shown and its width, and the logical columns in visual order.
struct AppliedColumnLayout {
    std::array<bool, appColumnCount> visible{};
    std::array<int, appColumnCount> width{};
    std::array<int, appColumnCount> visualOrder{};

    bool operator==(const AppliedColumnLayout &) const = default;
};

// The table's column layout in the user defaults.
class ColumnCustomizationStore
{
public:
    static const QString &key(); // "tableColumns.v2"

    // The stored layout, or the default one when there is none or it is not
    // ours. Never writes: a bad value stays until the next save.
    static ColumnLayout load(QSettings &defaults);
    static void save(QSettings &defaults, const ColumnLayout &layout);

    // Compact JSON: {"columns":[{"id":…,"position":…,"visible":…,"width":…}]}.
    static QByteArray encode(const ColumnLayout &layout);
    // Any fault (not JSON, a missing key, a wrong type) gives the default.
    static ColumnLayout decode(const QByteArray &data);
};

// Unknown ids are ignored and the first entry of an id wins; "name" is always
// shown; a width never goes below the column's minimum nor above `widest`
// (unless the minimum is wider); columns the layout does not name keep their
// defaults and their default place.
AppliedColumnLayout applyColumnLayout(const ColumnLayout &layout, int widest);

// The widest a restored column may be: the widest screen's available width.
// A column wider than any screen hides the columns after it.
int widestRestoredColumn();

} // namespace brindlecap
