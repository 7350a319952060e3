// The row builder and everything the table derives from a row.
#include "app_row.h"
#include "app_row_values.h"
#include "app_tab.h"
#include "compact_reporter.h"
#include "fixtures.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace brindlecap::bench {
namespace {

// Times the two stages behind the table, building AppRow values from generated inputs and deriving
// keys, labels and tab membership from them, and measures what the rows take on the heap. MakeRows
// and RowKeys check an untimed result first and give an error instead of a figure when it is
// wrong; RowMemory makes no such check. rowKeys counts by position in the list from allTabs, and
// checkTabs relies on that order.
QList<AppRow> makeRows(const RowInputs &in)
{
    return AppRow::makeRows(in.apps, in.statuses, in.history, in.sizes, in.now, in.thresholds);
}

void MakeRows(benchmark::State &state)
{
    const int n = int(state.range(0));
    const RowInputs inputs = rowInputs(n);
    if (const QString problem = checkRows(makeRows(inputs), inputs); !problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    for (auto _ : state) {
        // The list dies at the end of each pass, so freeing the rows is part of the time.
        QList<AppRow> rows = makeRows(inputs);
        benchmark::DoNotOptimize(rows);
    }
    setAppCounters(state, n);
}

qint64 heapInUse()
{
    // Signed, so that a heap that shrank between two readings gives a negative difference and not
    // a huge one.
    return qint64(mallinfo2().uordblks);
}

// What the rows cost in memory: the row itself, the heap each row holds
// beyond the inputs it was built from, and the heap of the inputs per app
// (the apps as the device records give them, statuses and history).
void RowMemory(benchmark::State &state)
{
    const int n = int(state.range(0));
    // Read before the inputs exist, so that the difference two lines down is theirs alone.
    const qint64 beforeInputs = heapInUse();
    const RowInputs inputs = rowInputs(n);
    const qint64 inputsHeap = heapInUse() - beforeInputs;
    qint64 rowsHeap = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        QList<AppRow> rows = makeRows(inputs);
        // Read while the rows are still alive. Each pass overwrites the figure, so the counters
        // show the last one.
        rowsHeap = heapInUse() - before;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["row_bytes"] = double(sizeof(AppRow));
    // An average: 10,000,000 bytes over 5,000 rows would show as 2,000.
    state.counters["row_heap_bytes"] = double(rowsHeap) / n;
    state.counters["input_heap_bytes"] = double(inputsHeap) / n;
    setAppCounters(state, n);
}

const QList<AppTab> &allTabs()
{
    static const QList<AppTab> tabs = [] {
        // checkTabs reads the counts by position: 0 is all, 1 is system, and the status tabs start
        // at 3. A tab added or moved here must be matched there.
        QList<AppTab> result{AppTab::all(), AppTab::system(), AppTab::notOnHomeScreen()};
        for (Staleness staleness : allStaleness())
            result.append(AppTab::status(staleness));
        return result;
    }();
    return tabs;
}

// How many rows each tab holds; the sort keys and texts feed a checksum so
// that none of them is optimised away.
struct KeyTotals {
    QList<qsizetype> perTab;
    qint64 checksum = 0;
};

KeyTotals rowKeys(const QList<AppRow> &rows)
{
    KeyTotals totals;
    // The new elements start at zero, which the additions below need.
    totals.perTab.resize(allTabs().size());
    for (const AppRow &row : rows) {
        qint64 sum = releaseDateSortKey(row).toMSecsSinceEpoch() + latestReleaseSortKey(row).toMSecsSinceEpoch()
            + ownedSinceSortKey(row).toMSecsSinceEpoch() + firstSeenSortKey(row).toMSecsSinceEpoch();
        sum += releaseDate(row).has_value();
        sum += displayName(row).size() + versionSortKey(row).size() + storeVersionSortKey(row).size()
            + developerSortKey(row).size() + storefrontSortKey(row).size() + sourceLabel(row).size();
        sum += updateVersion(row).value_or(QString()).size() + storefrontName(row).value_or(QString()).size();
        sum += statusSortKey(row) + sizeSortKey(row) + appSizeSortKey(row) + dataSizeSortKey(row)
            + installOrderSortKey(row) + locationSortKey(row) + appGroupsSortKey(row) + urlSchemesSortKey(row);
        sum += minimumOSSortKey(row).components.size();
        sum += backgroundLabel(row).size() + pushLabel(row).size() + iCloudLabel(row).size()
            + runsOnLabel(row).size() + permissionsLabel(row).size() + fileSharingLabel(row).size()
            + insecureHTTPLabel(row).size();
        totals.checksum += sum;
        // A row adds 1 to every tab that includes it, so the counts of all tabs together can
        // exceed the number of rows.
        for (qsizetype t = 0; t < allTabs().size(); ++t)
            totals.perTab[t] += allTabs().at(t).includes(row);
    }
    return totals;
}

// Every row is in `system` or in `all`, and `all` splits into the status tabs.
QString checkTabs(const QList<AppRow> &rows, const KeyTotals &totals)
{
    const qsizetype all = totals.perTab.at(0);
    const qsizetype system = totals.perTab.at(1);
    qsizetype byStatus = 0;
    // Tab 2 is left out because it is not part of the split; its rows already count under all or
    // system.
    for (qsizetype t = 3; t < totals.perTab.size(); ++t)
        byStatus += totals.perTab.at(t);
    // With 100 rows, 80 in all and 20 in system pass if the status tabs also add up to 80. The
    // zero tests reject inputs that lack one of the two kinds, where the sums could agree without
    // showing anything.
    if (all + system != rows.size() || byStatus != all || system == 0 || all == 0)
        return QStringLiteral("tabs do not split the rows: all %1, system %2, by status %3 of %4 rows")
            .arg(all)
            .arg(system)
            .arg(byStatus)
            .arg(rows.size());
    return {};
}

void RowKeys(benchmark::State &state)
{
    const int n = int(state.range(0));
    const RowInputs inputs = rowInputs(n);
    const QList<AppRow> rows = makeRows(inputs);
    QString problem = checkRows(rows, inputs);
    // Runs only on rows that passed the first check, so the earlier problem is the one reported.
    // This call also builds the static tab list, which keeps that cost out of the timed loop.
    if (problem.isEmpty())
        problem = checkTabs(rows, rowKeys(rows));
    if (!problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    for (auto _ : state) {
        KeyTotals totals = rowKeys(rows);
        benchmark::DoNotOptimize(totals);
    }
    setAppCounters(state, n);
}

BENCHMARK(MakeRows)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(RowMemory)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RowKeys)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brindlecap::bench
