// The USB record mapping over a generated application lookup.
#include "compact_reporter.h"
#include "device_app_records.h"
#include "fixtures.h"
#include "md_values.h"
#include "plist_readers.h"

#include <benchmark/benchmark.h>

namespace brindlecap::bench {
namespace {

// Times DeviceAppRecords::apps from two starting points: a ready property-list map, and framework
// values that are converted again on each pass. Both benchmarks build their input once and check
// one result before the loop, so a wrong mapping ends in an error instead of a figure. The second
// one also compares the count of live value-layer objects before and after.
void DeviceRecordsFromPlist(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QVariantMap lookup = deviceLookupResult(n);
    if (const QString problem = checkDeviceApps(DeviceAppRecords::apps(lookup), n); !problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    for (auto _ : state) {
        QList<InstalledApp> apps = DeviceAppRecords::apps(lookup);
        benchmark::DoNotOptimize(apps);
    }
    setAppCounters(state, n);
}

// The provider's path minus the framework call: framework values to
// property-list values, then the mapping.
void DeviceRecordsFromValueLayer(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int64_t baseline = bc_live_objects();
    {
        // The inner scope ends the lookup's life before the live count is read again; otherwise
        // its own objects would count as leaked.
        const OwnedValue lookup = deviceLookupResultValue(n);
        const auto read = [&lookup] {
            return DeviceAppRecords::apps(plistDictionary(plistFromValue(lookup.get())).value_or(QVariantMap()));
        };
        if (const QString problem = checkDeviceApps(read(), n); !problem.isEmpty()) {
            state.SkipWithError(qPrintable(problem));
            return;
        }
        for (auto _ : state) {
            QList<InstalledApp> apps = read();
            benchmark::DoNotOptimize(apps);
        }
    }
    // Compared with the starting count, not with zero: 10 before and 12 now is reported as 2.
    if (const int64_t live = bc_live_objects(); live != baseline) {
        state.SkipWithError(qPrintable(QStringLiteral("%1 value-layer objects leaked").arg(live - baseline)));
        return;
    }
    setAppCounters(state, n);
}

BENCHMARK(DeviceRecordsFromPlist)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceRecordsFromValueLayer)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brindlecap::bench
