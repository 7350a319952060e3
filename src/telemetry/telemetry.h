#pragma once

#include "analytics_client.h"
#include "bundle_info.h"
#include "telemetry_backend.h"
#include "telemetry_sink.h"

#include <memory>

namespace brindlecap {

// The one gate through which events, error reports, steps and log lines leave
// the program. It starts the analytics client lazily, the first time sharing
// is on, and never stops it again. Main thread only, no locks.
class Telemetry final : public TelemetrySink
{
public:
    // Sets the back-end up at once when enabled.
    Telemetry(std::unique_ptr<TelemetryBackend> backend, bool enabled);

    // Null when the bundle has no usable analytics token or host: then there
    // is no telemetry for the rest of the run.
    static std::unique_ptr<Telemetry> fromBundle(bool enabled, const BundleInfo &bundle,
                                                 std::shared_ptr<AnalyticsClient> client);

    // Makes the shared instance once; later calls do nothing.
    static void configure(bool enabled, const BundleInfo &bundle, std::shared_ptr<AnalyticsClient> client);
    static Telemetry *shared();

    bool enabled() const override { return m_enabled; }
    void capture(const TelemetryEvent &event) override;
    void recordError(const std::exception &error, ErrorContext context) override;
    void breadcrumb(Breadcrumb breadcrumb) override;
    void setEnabled(bool enabled) override;
    void log(LogMessage message, AppLog::Level level) override;

private:
    void setUpOnce();

    std::unique_ptr<TelemetryBackend> m_backend;
    bool m_enabled = false;
    bool m_isSetUp = false;
};

} // namespace brindlecap
