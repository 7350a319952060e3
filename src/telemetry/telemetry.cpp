#include "telemetry.h"

#include "analytics_backend.h"

namespace brindlecap {

namespace {

// Allocated once and never deleted: a static unique_ptr would destroy the
// client's network objects after the application object is gone.
Telemetry *sharedInstance = nullptr;

// toString() is not used: it would turn a number into text.
bool isNonEmptyString(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && !value.toString().isEmpty();
}

} // namespace

Telemetry::Telemetry(std::unique_ptr<TelemetryBackend> backend, bool enabled)
    : m_backend(std::move(backend))
    , m_enabled(enabled)
{
    if (m_enabled)
        setUpOnce();
}

std::unique_ptr<Telemetry> Telemetry::fromBundle(bool enabled, const BundleInfo &bundle,
                                                 std::shared_ptr<AnalyticsClient> client)
{
    const QVariant token = bundle.value(BundleKeys::analyticsToken);
    const QVariant host = bundle.value(BundleKeys::analyticsHost);
    if (!isNonEmptyString(token) || !isNonEmptyString(host))
        return nullptr;
    const QVariant channelValue = bundle.value(BundleKeys::telemetryChannel);
    const QString channel =
        channelValue.typeId() == QMetaType::QString ? channelValue.toString() : QStringLiteral("production");
    auto backend = std::make_unique<AnalyticsBackend>(token.toString(), host.toString(), channel, std::move(client));
    return std::make_unique<Telemetry>(std::move(backend), enabled);
}

void Telemetry::configure(bool enabled, const BundleInfo &bundle, std::shared_ptr<AnalyticsClient> client)
{
    if (sharedInstance)
        return;
    sharedInstance = fromBundle(enabled, bundle, std::move(client)).release();
}

Telemetry *Telemetry::shared()
{
    return sharedInstance;
}

void Telemetry::capture(const TelemetryEvent &event)
{
    if (m_enabled)
        m_backend->send(event.name(), event.properties());
}

void Telemetry::recordError(const std::exception &error, ErrorContext context)
{
    if (m_enabled)
        m_backend->sendException(errorReport(error, context), {{QStringLiteral("context"), reportName(context)}});
}

void Telemetry::breadcrumb(Breadcrumb breadcrumb)
{
    if (m_enabled)
        m_backend->addStep(text(breadcrumb));
}

void Telemetry::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled) {
        setUpOnce();
        // Also right after setUp(), which has just opted in: an opt-out from
        // an earlier run may still stand in the client.
        m_backend->optIn();
    } else if (m_isSetUp) {
        m_backend->optOut();
    }
}

void Telemetry::log(LogMessage message, AppLog::Level level)
{
    if (m_enabled)
        m_backend->sendLog(text(message), level == AppLog::Level::error ? 4 : 3);
}

void Telemetry::setUpOnce()
{
    if (m_isSetUp)
        return;
    m_backend->setUp();
    m_isSetUp = true;
}

} // namespace brindlecap
