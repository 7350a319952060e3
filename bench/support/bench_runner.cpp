#include "bench_runner.h"

#include "compact_reporter.h"
#include "pin_test_environment.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

namespace brindlecap::bench {

int runBenchmarks(int argc, char **argv,
                  const std::function<std::unique_ptr<QCoreApplication>(int &, char **)> &makeApplication)
{
    // Figures compare across machines only with the same time zone and locale.
    brindlecap::test::pinTestEnvironment();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);

    CompactReporter reporter;
    const size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A filter that matches nothing would otherwise pass a smoke run silently.
    if (matched == 0) {
        std::fprintf(stderr, "no benchmark matches the filter\n");
        return 1;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    return reporter.anyErrors() ? 1 : 0;
}

} // namespace brindlecap::bench
