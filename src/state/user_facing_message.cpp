/*
 * Both functions rethrow the stored exception, since an exception_ptr gives no direct access to
 * its object, and let the catch clauses sort it by type. A clause for a derived class has to stand
 * above its base's.
 */
#include "user_facing_message.h"

#include "error.h"
#include "mobile_device_error.h"
#include "telemetry_sink.h"

namespace brindlecap {

QString userFacingMessage(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined, so null is answered before the try.
    if (!error)
        return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const MobileDeviceError &deviceError) {
        return deviceError.userMessage();
    } catch (const Error &ownError) {
        return ownError.description();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void recordError(TelemetrySink *sink, const std::exception_ptr &error, ErrorContext context)
{
    if (!sink || !error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &reported) {
        sink->recordError(reported, context);
    } catch (...) {
    }
}

} // namespace brindlecap
