#pragma once

#include "app_log.h"
#include "breadcrumb.h"
#include "error_report.h"
#include "log_message.h"
#include "telemetry_event.h"

#include <exception>

namespace brindlecap {

// What the inventory state and the views report through, so that they never
// depend on how reports are sent. Telemetry is the real one. Main thread
// only.
class TelemetrySink
{
public:
    virtual ~TelemetrySink() = default;

    virtual bool enabled() const = 0;
    virtual void capture(const TelemetryEvent &event) = 0;
    virtual void recordError(const std::exception &error, ErrorContext context) = 0;
    virtual void breadcrumb(Breadcrumb breadcrumb) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void log(LogMessage message, AppLog::Level level) = 0;
};

} // namespace brindlecap
