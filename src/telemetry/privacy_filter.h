#pragma once

#include "telemetry_event.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace brindlecap {

// The before-send filter: the last line of defence between the program and
// the analytics service. The analytics client may run it on any thread, so it
// reads nothing but its arguments and the constant sets below, which are built
// once in a thread-safe way and never changed.

// Keys that identify the machine, which the analytics client may add on its own.
const QSet<QString> &deniedTelemetryKeys();
// The only key of the program's own that an exception event keeps.
const QSet<QString> &exceptionAllowedKeys();
// Registered once at set-up and carried by every event.
const QSet<QString> &superPropertyKeys();

// The properties to send, or nothing when the event must be dropped.
std::optional<TelemetryProperties> sanitizeTelemetry(const QString &event, const TelemetryProperties &properties);

bool isAllowedTelemetryKey(const QString &key, const QSet<QString> &allowed);

// Scrubs the exception list and the debug images of an "$exception" event.
QVariantMap scrubException(QVariantMap properties);

// Keeps an entry's "value" only when it has the fixed form of an error
// report's description; drops "mechanism.meta"; shortens frame paths.
QVariantMap scrubExceptionEntry(QVariantMap entry, const QRegularExpression &reportDescription);

// Each listed key whose value is a text with a "/" keeps only its last path component.
QVariantMap scrubPaths(QVariantMap map, const QStringList &keys);

} // namespace brindlecap
