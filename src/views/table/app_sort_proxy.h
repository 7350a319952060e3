#pragma once

#include "app_table_columns.h"

#include <QCollatorSortKey>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>

#include <array>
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

    // Whether the collation keys of the text columns made on another thread
    // for the rows of the moment have arrived (tests wait for it).
    bool prefetchSettled() const { return !m_prefetching && !m_prefetchAgain; }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    struct ColumnKeys;
    // The column's keys sized for the state's rows, emptied when they are not.
    ColumnKeys &columnKeys(int column) const;
    const SortKey &keyAt(int sourceRow, int column) const;
    // Makes the collation keys of the texts rows have of their own on another
    // thread, so that neither the first click on such a column nor a sort
    // after the rows change has to make thousands of them at once.
    void prefetchTextKeys();
    QCoro::Task<void> runPrefetch();
    // The order of two shown rows by the column's keys.
    int compareAt(int leftRow, int rightRow, int column) const;

    // One column's keys, one per row of the state: the storefront key asks
    // ICU for a region name, too slow to repeat in every comparison.
    struct ColumnKeys {
        // For a text column the text, kept to tell whether a changed row
        // still has the same one, whose collation key then stays.
        QList<SortKey> keys;
        // For text keys, their collation keys: one collation per row instead
        // of two per comparison.
        QList<std::optional<QCollatorSortKey>> textKeys;
        // The source's row stamp each key was made at; 0 for none yet.
        QList<quint64> stamps;
        // Collation keys of texts many rows share (a source, a yes or no),
        // made once each; bounded, as most names are one row's own.
        QHash<QString, QCollatorSortKey> shared;
    };

    AppTableModel *m_source;
    // Kept for every column sorted by so far, so that going back to a
    // column makes no key again until its rows change.
    mutable std::array<ColumnKeys, appColumnCount> m_columns;
    bool m_prefetching = false;
    // Rows changed while keys were being made.
    bool m_prefetchAgain = false;
};

} // namespace brindlecap
