#pragma once

#include "platform_error.h"

#include <QString>

#include <exception>

namespace brindlecap {

// The places where failures are reported.
enum class ErrorContext { deviceRead, appStoreLookup, deleteApp, update };

// "device_read", "app_store_lookup", "delete", "update": the first word of a
// report's description and the value of the event's "context" property.
QString reportName(ErrorContext context);

// The scrubbed record of an error: domain = the plain name of the error's
// type (a platform error keeps its own domain), code = its numeric code (1 for
// errors that declare none), description = "<context>: <domain> <code>".
// Nothing else of the error leaves the program. Applied to its own output
// with the same context it returns an equal record.
PlatformError errorReport(const std::exception &error, ErrorContext context);

} // namespace brindlecap
