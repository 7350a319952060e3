/*
 * Orders the table's rows by cached sort keys, which lessThan fetches through keyAt.
 */
#include "app_sort_proxy.h"

#include "app_table_model.h"

namespace brindlecap {

AppSortProxy::AppSortProxy(AppTableModel *source, QObject *parent) : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
}

const SortKey &AppSortProxy::keyAt(int sourceRow, int column) const
{
    // The keys are rebuilt when the column, the model's revision or the row count differs from the
    // cached state.
    if (m_keysColumn != column || m_keysRevision != m_source->revision() || m_keys.size() != m_source->rowCount()) {
        const auto sortKey = appTableColumns()[column].sortKey;
        m_keys.clear();
        m_keys.reserve(m_source->rowCount());
        for (int row = 0; row < m_source->rowCount(); ++row)
            m_keys.append(sortKey(m_source->rowAt(row)));
        m_keysColumn = column;
        m_keysRevision = m_source->revision();
    }
    return m_keys.at(sourceRow);
}

bool AppSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Both indexes share a column, so the second keyAt call finds the cache fresh and leaves the
    // first reference valid.
    const int order = compareKeys(keyAt(left.row(), left.column()), keyAt(right.row(), right.column()));
    if (order != 0)
        return order < 0;
    // Qt sorts descending by swapping the arguments, so a plain row test
    // would reverse ties there.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

} // namespace brindlecap
