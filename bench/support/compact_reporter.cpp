/*
 * Prints benchmark results as one aligned table. ReportContext() writes the header and fixes the
 * name column's width, which ReportRuns() reuses for its rows. Times reach formatSeconds() in
 * seconds, whatever unit the benchmark asked for.
 */
#include "compact_reporter.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <ostream>

namespace brindlecap::bench {

std::string formatSeconds(double seconds)
{
    static const struct {
        double scale;
        const char *unit;
    } units[] = {{1, "s"}, {1e-3, "ms"}, {1e-6, "µs"}, {1e-9, "ns"}};
    for (const auto &[scale, unit] : units) {
        // The last unit takes whatever is left, zero included. For 0.0000123, 1 and 1e-3 are too
        // large, 1e-6 fits, and 0.0000123 / 1e-6 prints as "12.3 µs".
        if (std::fabs(seconds) >= scale || scale == 1e-9) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3g %s", seconds / scale, unit);
            return text;
        }
    }
    return {};
}

bool CompactReporter::ReportContext(const Context &context)
{
    m_nameWidth = std::max<size_t>(context.name_field_width, 20);
    std::ostream &out = GetOutputStream();
    out << Context::executable_name << " on " << context.cpu_info.num_cpus << " CPUs\n"
        << std::left << std::setw(int(m_nameWidth)) << "benchmark"
        << " | " << std::right << std::setw(7) << "N"
        << " | " << std::setw(10) << "per app"
        << " | " << std::setw(10) << "total" << '\n';
    return true;
}

void CompactReporter::ReportRuns(const std::vector<Run> &runs)
{
    std::ostream &out = GetOutputStream();
    for (const Run &run : runs) {
        out << std::left << std::setw(int(m_nameWidth)) << run.benchmark_name() << std::right;
        if (run.error_occurred) {
            // Stays set across later calls, so one failed run decides the exit code.
            m_anyErrors = true;
            out << " | ERROR: " << run.error_message << '\n';
            continue;
        }
        const auto counter = [&run](const char *name) {
            const auto found = run.counters.find(name);
            // NaN marks a counter the benchmark did not set, which the row shows as "-".
            return found == run.counters.end() ? std::nan("") : found->second.value;
        };
        const double n = counter("N");
        const double perApp = counter("per_app");
        // The adjusted time is per iteration in the run's own unit; dividing by the multiplier,
        // 1e9 for nanoseconds, gives seconds.
        const double total = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        out << " | " << std::setw(7) << (std::isnan(n) ? std::string("-") : std::to_string(std::llround(n)))
            << " | " << std::setw(10) << (std::isnan(perApp) ? std::string("-") : formatSeconds(perApp))
            << " | " << std::setw(10) << formatSeconds(total);
        for (const auto &[name, value] : run.counters) {
            if (name != "N" && name != "per_app")
                out << " | " << name << '=' << std::llround(value.value);
        }
        out << '\n';
    }
    out.flush();
}

} // namespace brindlecap::bench
