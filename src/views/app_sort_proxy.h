#pragma once

#include "app_table_columns.h"

#include <QList>
#include <QSortFilterProxyModel>

namespace brindlecap {

class AppTableModel;

// Sorts the table by one column's keys. Rows with equal keys keep their
// visibleRows order in both directions, whatever order they had before.
class AppSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit AppSortProxy(AppTableModel *source, QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    const SortKey &keyAt(int sourceRow, int column) const;

    AppTableModel *m_source;
    // One key per source row for the sort column: the storefront key asks
    // ICU for a region name, too slow to repeat in every comparison.
    mutable QList<SortKey> m_keys;
    mutable int m_keysColumn = -1;
    mutable quint64 m_keysRevision = 0;
};

} // namespace brindlecap
