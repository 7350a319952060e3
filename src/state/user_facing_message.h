#pragma once

#include "error_report.h"

#include <QString>

#include <exception>

namespace brindlecap {

class TelemetrySink;

// The text the user sees for a failure: a device error's friendly message,
// else the error's own description.
QString userFacingMessage(const std::exception_ptr &error);

// Hands the error to the sink; nothing happens without a sink or for a
// value that is no std::exception, which has nothing to report.
void recordError(TelemetrySink *sink, const std::exception_ptr &error, ErrorContext context);

} // namespace brindlecap
