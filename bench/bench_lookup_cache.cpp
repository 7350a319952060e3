// The lookup cache's file: writing it and the synchronous load on
// construction. Both are plain main-thread calls, timed without an event loop.
#include "compact_reporter.h"
#include "error.h"
#include "fixtures.h"
#include "lookup_cache.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace brindlecap::bench {
namespace {

constexpr int entryCount = 10'000;

// Fills the cache with the generated entries, saves it and checks that a fresh
// load reads them all back; on any failure the run is marked as an error.
bool writeCheckedCache(benchmark::State &state, LookupCache &cache, const QString &path)
{
    const QList<GeneratedLookup> entries = lookupCacheEntries(entryCount);
    for (const GeneratedLookup &entry : entries)
        cache.store(entry.lookup, entry.storefront, entry.bundleID);
    try {
        cache.save();
    } catch (const Error &error) {
        state.SkipWithError(qPrintable(error.description()));
        return false;
    }
    if (const QString problem = checkLookupCache(LookupCache(path), entries); !problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return false;
    }
    return true;
}

void setFileCounters(benchmark::State &state, const QString &path)
{
    setAppCounters(state, entryCount);
    state.counters["file_bytes"] = benchmark::Counter(double(QFileInfo(path).size()));
}

void LookupCacheSave(benchmark::State &state)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lookup.json"));
    LookupCache cache(path);
    if (!writeCheckedCache(state, cache, path))
        return;
    for (auto _ : state)
        cache.save();
    setFileCounters(state, path);
}

void LookupCacheLoad(benchmark::State &state)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lookup.json"));
    {
        LookupCache cache(path);
        if (!writeCheckedCache(state, cache, path))
            return;
    }
    for (auto _ : state) {
        LookupCache cache(path);
        benchmark::DoNotOptimize(cache.entries().size());
    }
    setFileCounters(state, path);
}

BENCHMARK(LookupCacheSave)->Unit(benchmark::kMillisecond);
BENCHMARK(LookupCacheLoad)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brindlecap::bench
