#include "app_sort_proxy.h"

#include "app_table_model.h"
#include "off_main_thread.h"
#include "text_order.h"

#include <QPointer>

namespace brindlecap {

namespace {

// Enough for every column whose texts are few (labels, summaries), little
// memory for those that are not.
constexpr qsizetype maxSharedTexts = 1024;

// The columns whose texts are mostly each row's own: the few labels of the
// other text columns are shared through ColumnKeys::shared.
constexpr std::array prefetchedColumns = {AppColumn::name, AppColumn::version, AppColumn::storeVersion,
                                          AppColumn::developer};

struct PrefetchedColumn {
    QList<QString> texts;
    QList<std::optional<QCollatorSortKey>> keys;
};

} // namespace

AppSortProxy::AppSortProxy(AppTableModel *source, QObject *parent) : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    // After the sort the reset makes, which does not wait for them. Rows
    // updated in place mostly keep their texts, and keyAt keeps their keys
    // then.
    connect(source, &QAbstractItemModel::modelReset, this, &AppSortProxy::prefetchTextKeys);
    prefetchTextKeys();
}

AppSortProxy::ColumnKeys &AppSortProxy::columnKeys(int column) const
{
    ColumnKeys &keys = m_columns[column];
    const qsizetype count = m_source->stateRowCount();
    if (keys.keys.size() != count) {
        // Apps came or went: the others keep their texts, whose keys are
        // looked up instead of made again.
        keys.shared.clear();
        for (qsizetype row = 0; row < keys.keys.size(); ++row) {
            const QString *text = std::get_if<QString>(&keys.keys.at(row));
            if (text && keys.textKeys.at(row))
                keys.shared.insert(*text, *keys.textKeys.at(row));
        }
        keys.keys.clear();
        keys.textKeys.clear();
        keys.stamps.clear();
        keys.keys.resize(count);
        keys.textKeys.resize(count);
        keys.stamps.fill(0, count);
    }
    return keys;
}

const SortKey &AppSortProxy::keyAt(int sourceRow, int column) const
{
    // Kept per row of the state, not per shown row, so that a new search or
    // tab sorts with the keys it has, and only rows that changed since are
    // asked again.
    ColumnKeys &keys = columnKeys(column);
    const int row = m_source->stateRowAt(sourceRow);
    if (const quint64 stamp = m_source->rowStamp(row); keys.stamps.at(row) != stamp) {
        SortKey key = appTableColumns()[column].sortKey(m_source->stateRow(row));
        if (const QString *text = std::get_if<QString>(&key)) {
            const QString *before = std::get_if<QString>(&keys.keys.at(row));
            // A row whose other values changed (a status, a size) keeps its
            // collation key.
            if (keys.stamps.at(row) != 0 && before && *before == *text && keys.textKeys.at(row)) {
            } else if (const auto known = keys.shared.constFind(*text); known != keys.shared.cend()) {
                keys.textKeys[row] = *known;
            } else {
                QCollatorSortKey made = naturalSortKey(*text);
                if (keys.shared.size() < maxSharedTexts)
                    keys.shared.insert(*text, made);
                keys.textKeys[row] = std::move(made);
            }
        } else {
            keys.textKeys[row] = std::nullopt;
        }
        keys.keys[row] = std::move(key);
        keys.stamps[row] = stamp;
    }
    return keys.keys.at(row);
}

void AppSortProxy::prefetchTextKeys()
{
    if (m_prefetching) {
        m_prefetchAgain = true;
        return;
    }
    m_prefetching = true;
    runPrefetch();
}

QCoro::Task<void> AppSortProxy::runPrefetch()
{
    const QPointer<AppSortProxy> self(this);
    do {
        m_prefetchAgain = false;
        const qsizetype count = m_source->stateRowCount();
        QList<quint64> stamps;
        stamps.reserve(count);
        for (qsizetype row = 0; row < count; ++row)
            stamps.append(m_source->rowStamp(int(row)));
        // Collation keys are values: made with the worker's own collator,
        // compared here.
        QCoro::Task<QList<PrefetchedColumn>> making = computeOffMainThread([rows = m_source->stateRows()]() mutable {
            QList<PrefetchedColumn> columns;
            for (const AppColumn column : prefetchedColumns) {
                PrefetchedColumn made;
                made.texts.reserve(rows.size());
                for (const AppRow &row : std::as_const(rows)) {
                    SortKey key = appTableColumns()[int(column)].sortKey(row);
                    const QString *text = std::get_if<QString>(&key);
                    made.texts.append(text ? *text : QString());
                }
                columns.append(std::move(made));
            }
            // Let go of the rows before the long part: while they are shared
            // here, a change of one row on the main thread would copy them all.
            rows = {};
            for (PrefetchedColumn &made : columns) {
                made.keys.reserve(made.texts.size());
                for (const QString &text : std::as_const(made.texts))
                    made.keys.append(naturalSortKey(text));
            }
            return columns;
        });
        const QList<PrefetchedColumn> made = co_await std::move(making);
        if (!self)
            co_return;
        // Only rows unchanged since the keys were asked for take them.
        if (m_source->stateRowCount() == count) {
            for (qsizetype c = 0; c < qsizetype(prefetchedColumns.size()); ++c) {
                ColumnKeys &keys = columnKeys(int(prefetchedColumns[c]));
                const PrefetchedColumn &column = made.at(c);
                for (qsizetype row = 0; row < count; ++row) {
                    const quint64 stamp = stamps.at(row);
                    if (keys.stamps.at(row) == stamp || m_source->rowStamp(int(row)) != stamp)
                        continue;
                    keys.keys[row] = column.texts.at(row);
                    keys.textKeys[row] = column.keys.at(row);
                    keys.stamps[row] = stamp;
                }
            }
        }
    } while (m_prefetchAgain);
    m_prefetching = false;
}

int AppSortProxy::compareAt(int leftRow, int rightRow, int column) const
{
    const SortKey &left = keyAt(leftRow, column);
    const SortKey &right = keyAt(rightRow, column);
    const ColumnKeys &keys = m_columns[column];
    const std::optional<QCollatorSortKey> &leftText = keys.textKeys.at(m_source->stateRowAt(leftRow));
    const std::optional<QCollatorSortKey> &rightText = keys.textKeys.at(m_source->stateRowAt(rightRow));
    if (leftText && rightText)
        return leftText->compare(*rightText);
    return compareKeys(left, right);
}

bool AppSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int order = compareAt(left.row(), right.row(), left.column());
    if (order != 0)
        return order < 0;
    // Qt sorts descending by swapping the arguments, so a plain row test
    // would reverse ties there.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

} // namespace brindlecap
