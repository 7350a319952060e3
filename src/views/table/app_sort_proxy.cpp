#include "app_sort_proxy.h"

#include "app_table_model.h"
#include "text_order.h"

namespace brindlecap {

namespace {

// Enough for every column whose texts are few (labels, summaries), little
// memory for those that are not.
constexpr qsizetype maxSharedTexts = 1024;

} // namespace

AppSortProxy::AppSortProxy(AppTableModel *source, QObject *parent) : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
}

const SortKey &AppSortProxy::keyAt(int sourceRow, int column) const
{
    // Kept per row of the state, not per shown row, so that a new search or
    // tab sorts with the keys it has, and only rows that changed since are
    // asked again.
    ColumnKeys &keys = m_columns[column];
    const qsizetype count = m_source->stateRowCount();
    if (keys.keys.size() != count) {
        keys.keys.clear();
        keys.textKeys.clear();
        keys.stamps.clear();
        keys.shared.clear();
        keys.keys.resize(count);
        keys.textKeys.resize(count);
        keys.stamps.fill(0, count);
    }
    const int row = m_source->stateRowAt(sourceRow);
    if (const quint64 stamp = m_source->rowStamp(row); keys.stamps.at(row) != stamp) {
        SortKey key = appTableColumns()[column].sortKey(m_source->stateRow(row));
        if (const QString *text = std::get_if<QString>(&key)) {
            if (const auto known = keys.shared.constFind(*text); known != keys.shared.cend()) {
                keys.textKeys[row] = *known;
            } else {
                QCollatorSortKey made = naturalSortKey(*text);
                if (keys.shared.size() < maxSharedTexts)
                    keys.shared.insert(*text, made);
                keys.textKeys[row] = std::move(made);
            }
            // The text itself is not compared again.
            key = QString();
        } else {
            keys.textKeys[row] = std::nullopt;
        }
        keys.keys[row] = std::move(key);
        keys.stamps[row] = stamp;
    }
    return keys.keys.at(row);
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
