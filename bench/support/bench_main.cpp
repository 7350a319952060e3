/*
 * Runs the benchmarks under a QCoreApplication, without any GUI classes.
 */
#include "bench_runner.h"

int main(int argc, char **argv)
{
    return brindlecap::bench::runBenchmarks(
        argc, argv, [](int &count, char **values) { return std::make_unique<QCoreApplication>(count, values); });
}
