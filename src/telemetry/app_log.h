#pragma once

#include "log_message.h"

#include <QString>

#include <memory>

namespace brindlecap {

class TelemetrySink;

namespace AppLog {

enum class Level { info, warning, error };

} // namespace AppLog

// Where log lines go. The default writes to the category
// "com.durmane.brindlecap.app"; another writer can take the lines instead,
// so that what the program logs can be read back.
class LogWriter
{
public:
    virtual ~LogWriter() = default;
    virtual void write(AppLog::Level level, const QString &text) = 0;
};

// info lines as QtInfoMsg, warning and error lines as QtCriticalMsg; Qt's
// message handler decides where they end up.
class CategoryLogWriter final : public LogWriter
{
public:
    void write(AppLog::Level level, const QString &text) override;
};

namespace AppLog {

// Writes the line, and forwards warning and error lines to the sink's remote
// log while the sink is enabled. Main thread only.
void report(Level level, LogMessage message, TelemetrySink *sink);

// Null restores the default writer.
void setWriter(std::shared_ptr<LogWriter> writer);
// The writer set with setWriter, or null while the default is in use.
std::shared_ptr<LogWriter> writer();

} // namespace AppLog

} // namespace brindlecap
