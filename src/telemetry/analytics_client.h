#pragma once

#include "platform_error.h"
#include "telemetry_event.h"

#include <QString>

#include <functional>
#include <optional>

namespace brindlecap {

// The analytics client's configuration. It holds the project token, so it has
// no debug output of any kind: nothing may print it.
struct AnalyticsConfig {
    QString projectToken;
    QString host;
    bool createPersonProfiles = false;
    bool defaultPersonProperties = false;
    bool captureLifecycleEvents = false;
    bool captureScreenViews = false;
    bool preloadFeatureFlags = false;
    bool captureCrashes = false;
    QString logServiceName;
    QString logEnvironment;
    // Called for every event just before it is sent, possibly on another
    // thread; the event is dropped when it answers nothing. Log lines do not
    // pass through it.
    std::function<std::optional<TelemetryProperties>(const QString &, const TelemetryProperties &)> beforeSend;
};

// What the program needs of the analytics client. The application makes the
// process's one client and hands it to Telemetry::configure.
class AnalyticsClient
{
public:
    virtual ~AnalyticsClient() = default;

    virtual void setUp(const AnalyticsConfig &config) = 0;
    virtual void optIn() = 0;
    virtual void optOut() = 0;
    // Merged into the properties of every later event.
    virtual void registerSuperProperties(const TelemetryProperties &properties) = 0;
    virtual void capture(const QString &event, const TelemetryProperties &properties) = 0;
    // One "$exception" event describing the record, plus the given properties.
    virtual void captureException(const PlatformError &error, const TelemetryProperties &properties) = 0;
    // Kept and attached to later exception events.
    virtual void addStep(const QString &step) = 0;
    // One remote log line: severity 3 for a warning, 4 for an error.
    virtual void log(const QString &line, int severity) = 0;
};

} // namespace brindlecap
