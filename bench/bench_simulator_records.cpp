// A simulator's app list: JSON decoding, the Info.plist reads, capabilities
// and the sort. After the first iteration the files are in the page cache,
// so these are warm-cache figures. Also what one chunk of the size pass
// reads from the list: the folders of 25 apps.
#include "compact_reporter.h"
#include "error.h"
#include "fixtures.h"
#include "simctl_app_record.h"

#include <QJsonDocument>
#include <QJsonObject>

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

// The 25 wanted apps of one size chunk, spread over the list.
QSet<QString> chunkIDs(const QByteArray &json)
{
    const QStringList keys = QJsonDocument::fromJson(json).object().keys();
    QSet<QString> wanted;
    for (qsizetype i = 0; i < 25 && i < keys.size(); ++i)
        wanted.insert(keys.at(i * keys.size() / 25));
    return wanted;
}

void chunk(benchmark::State &state, QList<InstalledApp> (*locate)(QByteArray, const QSet<QString> &))
{
    const int n = int(state.range(0));
    const SimulatorFixture fixture = simulatorFixture(n);
    const QSet<QString> wanted = chunkIDs(fixture.appListJson);
    try {
        const QList<InstalledApp> apps = locate(fixture.appListJson, wanted);
        if (apps.size() != wanted.size() || apps != SimctlAppRecord::decodedLocatedApps(fixture.appListJson, wanted)) {
            state.SkipWithError("the chunk's apps differ from the decoded list's");
            return;
        }
    } catch (const Error &error) {
        state.SkipWithError(qPrintable(error.description()));
        return;
    }
    for (auto _ : state) {
        QList<InstalledApp> apps = locate(fixture.appListJson, wanted);
        benchmark::DoNotOptimize(apps);
    }
    state.counters["list_MiB"] = double(fixture.appListJson.size()) / (1024 * 1024);
    setAppCounters(state, n);
}

// What a chunk reads as the size pass does it.
void SimulatorSizeChunk(benchmark::State &state)
{
    chunk(state, SimctlAppRecord::locatedApps);
}

// The same by decoding the whole list, as it was done before.
void SimulatorSizeChunkDecoded(benchmark::State &state)
{
    chunk(state, SimctlAppRecord::decodedLocatedApps);
}

BENCHMARK(SimulatorApps)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatorAppsDecodeOnly)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatorSizeChunk)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(SimulatorSizeChunkDecoded)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brindlecap::bench
