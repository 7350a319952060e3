#include "app_sort_proxy.h"

#include "app_table_model.h"
#include "text_order.h"

namespace brindlecap {

AppSortProxy::AppSortProxy(AppTableModel *source, QObject *parent) : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
}

const SortKey &AppSortProxy::keyAt(int sourceRow, int column) const
{
    // Kept per row of the state, not per shown row, so that a new search or
    // tab sorts with the keys it has, and only rows that changed since are
    // asked again.
    const qsizetype count = m_source->stateRowCount();
    if (m_keysColumn != column || m_keys.size() != count) {
        m_keys.clear();
        m_textKeys.clear();
        m_keyStamps.clear();
        m_keys.resize(count);
        m_textKeys.resize(count);
        m_keyStamps.fill(0, count);
        m_keysColumn = column;
    }
    const int row = m_source->stateRowAt(sourceRow);
    if (const quint64 stamp = m_source->rowStamp(row); m_keyStamps.at(row) != stamp) {
        m_keys[row] = appTableColumns()[column].sortKey(m_source->stateRow(row));
        const QString *text = std::get_if<QString>(&m_keys.at(row));
        m_textKeys[row] = text ? std::optional(naturalSortKey(*text)) : std::nullopt;
        m_keyStamps[row] = stamp;
    }
    return m_keys.at(row);
}

int AppSortProxy::compareAt(int leftRow, int rightRow, int column) const
{
    const SortKey &left = keyAt(leftRow, column);
    const SortKey &right = keyAt(rightRow, column);
    const std::optional<QCollatorSortKey> &leftText = m_textKeys.at(m_source->stateRowAt(leftRow));
    const std::optional<QCollatorSortKey> &rightText = m_textKeys.at(m_source->stateRowAt(rightRow));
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
