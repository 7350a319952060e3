#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace brindlecap::bench {

// Seconds per app, as a rate over the whole run: time / (N × iterations).
inline void setAppCounters(benchmark::State &state, double n)
{
    state.counters["N"] = benchmark::Counter(n);
    state.counters["per_app"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One line per run: benchmark | N | per app | total, with any further
// counters after them. Remembers whether any run failed, since Google
// Benchmark 1.7 still exits 0 after SkipWithError.
class CompactReporter : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;

    bool anyErrors() const { return m_anyErrors; }

private:
    size_t m_nameWidth = 20;
    bool m_anyErrors = false;
};

// "12.3 µs": three significant digits in the largest fitting unit.
std::string formatSeconds(double seconds);

} // namespace brindlecap::bench
