#include "compact_reporter.h"
#include "pin_test_environment.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char **argv)
{
    // Figures compare across machines only with the same time zone and locale.
    brindlecap::test::pinTestEnvironment();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    brindlecap::bench::CompactReporter reporter;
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
