// A simulator's app list: JSON decoding, the Info.plist reads, capabilities
// and the sort. After the first iteration the files are in the page cache,
// so these are warm-cache figures.
#include "compact_reporter.h"
#include "error.h"
#include "fixtures.h"
#include "simctl_app_record.h"

#include <benchmark/benchmark.h>

namespace brindlecap::bench {
namespace {

void run(benchmark::State &state, const SimctlAppRecord::InfoPlistReader &reader, const SimulatorFixture &fixture)
{
    const int n = int(state.range(0));
    try {
        if (const QString problem = checkSimulatorApps(SimctlAppRecord::installedApps(fixture.appListJson, reader), n);
            !problem.isEmpty()) {
            state.SkipWithError(qPrintable(problem));
            return;
        }
    } catch (const Error &error) {
        state.SkipWithError(qPrintable(error.description()));
        return;
    }
    for (auto _ : state) {
        QList<InstalledApp> apps = SimctlAppRecord::installedApps(fixture.appListJson, reader);
        benchmark::DoNotOptimize(apps);
    }
    setAppCounters(state, n);
}

void SimulatorApps(benchmark::State &state)
{
    const SimulatorFixture fixture = simulatorFixture(int(state.range(0)));
    run(state, SimctlAppRecord::readInfoPlistFile, fixture);
}

// The Info.plist bytes come from memory: decoding without the file reads.
void SimulatorAppsDecodeOnly(benchmark::State &state)
{
    const SimulatorFixture fixture = simulatorFixture(int(state.range(0)));
    const QHash<QString, QByteArray> &files = fixture.infoPlists;
    const SimctlAppRecord::InfoPlistReader fromMemory = [&files](const QString &path) -> std::optional<QByteArray> {
        const auto found = files.constFind(path);
        if (found == files.cend())
            return std::nullopt;
        return *found;
    };
    run(state, fromMemory, fixture);
}

BENCHMARK(SimulatorApps)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatorAppsDecodeOnly)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brindlecap::bench
