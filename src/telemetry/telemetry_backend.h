#pragma once

#include "platform_error.h"
#include "telemetry_event.h"

#include <QString>

namespace brindlecap {

// How Telemetry reaches the analytics client. Sending is fire-and-forget:
// nothing reports success or failure back.
class TelemetryBackend
{
public:
    virtual ~TelemetryBackend() = default;

    virtual void setUp() = 0;
    virtual void optIn() = 0;
    virtual void optOut() = 0;
    virtual void send(const QString &event, const TelemetryProperties &properties) = 0;
    virtual void sendException(const PlatformError &error, const TelemetryProperties &properties) = 0;
    virtual void addStep(const QString &step) = 0;
    virtual void sendLog(const QString &line, int severity) = 0;
};

} // namespace brindlecap
