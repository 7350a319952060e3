/*
 * Keeps the table's column layout in the user defaults as JSON and turns it into what the table
 * can apply. save stores the bytes from encode, and load passes stored bytes to decode, which
 * checks only their shape: one malformed entry drops the whole layout. Values are judged later, in
 * applyColumnLayout, which starts from the column defaults and overrides them with the saved
 * entries that name a known column.
 */
#include "column_customization_store.h"

#include "app_table_columns.h"
#include "json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace brindlecap {

namespace {

int toInt(qint64 value)
{
    // Saturates instead of wrapping: a stored 3000000000 becomes 2147483647, still a large width,
    // where a plain cast could turn negative.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

ColumnState decodeColumn(const QJsonValue &value, const QStringList &path)
{
    const QJsonObject object = json::asObject(value, path);
    ColumnState column;
    column.id = json::requiredString(object, QStringLiteral("id"), path);
    column.visible = json::requiredBool(object, QStringLiteral("visible"), path);
    column.width = toInt(json::requiredInt64(object, QStringLiteral("width"), path));
    column.position = toInt(json::requiredInt64(object, QStringLiteral("position"), path));
    return column;
}

} // namespace

const QString &ColumnCustomizationStore::key()
{
    static const QString key = QStringLiteral("tableColumns.v2");
    return key;
}

ColumnLayout ColumnCustomizationStore::load(QSettings &defaults)
{
    const QVariant stored = defaults.value(key());
    // Only the type that save writes is accepted; toByteArray would also convert a string or a
    // number.
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    return decode(stored.toByteArray());
}

void ColumnCustomizationStore::save(QSettings &defaults, const ColumnLayout &layout)
{
    defaults.setValue(key(), encode(layout));
}

QByteArray ColumnCustomizationStore::encode(const ColumnLayout &layout)
{
    QJsonArray columns;
    for (const ColumnState &column : layout.columns) {
        // QJsonObject sorts its keys, so equal layouts encode to equal bytes.
        columns.append(QJsonObject{{QStringLiteral("id"), column.id},
                                   {QStringLiteral("position"), column.position},
                                   {QStringLiteral("visible"), column.visible},
                                   {QStringLiteral("width"), column.width}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("columns"), columns}}).toJson(QJsonDocument::Compact);
}

ColumnLayout ColumnCustomizationStore::decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    try {
        const QJsonArray columns = json::requiredArray(document.object(), QStringLiteral("columns"), {});
        ColumnLayout layout;
        for (qsizetype i = 0; i < columns.size(); ++i)
            layout.columns << decodeColumn(columns.at(i), json::appended({QStringLiteral("columns")}, i));
        return layout;
    } catch (const DecodingError &) {
        // Entries decoded before the fault are dropped too, so a layout is restored whole or not
        // at all.
        return {};
    }
}

// With no screen, the largest int makes the upper bound in applyColumnLayout do nothing.
int widestRestoredColumn()
{
    int widest = 0;
    for (const QScreen *screen : QGuiApplication::screens())
        widest = std::max(widest, screen->availableGeometry().width());
    // Without a screen there is nothing to fit; the header's own limit holds.
    return widest > 0 ? widest : std::numeric_limits<int>::max();
}

AppliedColumnLayout applyColumnLayout(const ColumnLayout &layout, int widest)
{
    const auto &columns = appTableColumns();
    AppliedColumnLayout applied;
    // Empty until a saved entry claims the column, which is also how a second entry for the same
    // id is noticed.
    std::array<std::optional<int>, appColumnCount> position;
    for (int i = 0; i < appColumnCount; ++i) {
        applied.visible[i] = columns[i].shownByDefault;
        applied.width[i] = columns[i].idealWidth;
    }
    for (const ColumnState &saved : layout.columns) {
        const int index = columnIndex(saved.id);
        // The first entry for a column wins.
        if (index < 0 || position[index])
            continue;
        applied.visible[index] = saved.visible || !columns[index].hideable;
        // The minimum is applied last so that it wins over `widest`: with a minimum of 80, a saved
        // 5000 gives 1920 on a 1920 wide screen, but 80 if `widest` were 60. std::clamp would be
        // undefined in that last case.
        applied.width[index] = std::max(std::min(saved.width, widest), columns[index].minWidth);
        position[index] = saved.position;
    }
    std::iota(applied.visualOrder.begin(), applied.visualOrder.end(), 0);
    // A column without a saved position sorts by its logical index, and ties keep logical order.
    // If only column 2 of three is saved, at position 0, the keys are 0, 1, 0 and the order is 0,
    // 2, 1. Gaps and repeated positions therefore still give each column exactly one place.
    std::stable_sort(applied.visualOrder.begin(), applied.visualOrder.end(), [&position](int left, int right) {
        return position[left].value_or(left) < position[right].value_or(right);
    });
    return applied;
}

} // namespace brindlecap
