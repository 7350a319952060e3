#pragma once

#include "app_table_columns.h"

#include <QCollatorSortKey>
#include <QList>
#include <QSortFilterProxyModel>

#include <optional>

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
    // The order of two shown rows by the column's keys.
    int compareAt(int leftRow, int rightRow, int column) const;

    AppTableModel *m_source;
    // One key per source row for the sort column: the storefront key asks
    // ICU for a region name, too slow to repeat in every comparison.
    mutable QList<SortKey> m_keys;
    // For text keys, their collation keys: one collation per row instead of
    // two per comparison.
    mutable QList<std::optional<QCollatorSortKey>> m_textKeys;
    // The source's row stamp each key was made at; 0 for none yet.
    mutable QList<quint64> m_keyStamps;
    mutable int m_keysColumn = -1;
};

} // namespace brindlecap
