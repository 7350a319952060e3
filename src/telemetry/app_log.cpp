#include "app_log.h"

#include "telemetry_sink.h"

#include <QLoggingCategory>

namespace brindlecap {

namespace {

// QtInfoMsg keeps info lines on by default. The category is a function-local
// static: made on first use, never released.
Q_LOGGING_CATEGORY(lcApp, "com.durmane.brindlecap.app", QtInfoMsg)

std::shared_ptr<LogWriter> &installedWriter()
{
    static std::shared_ptr<LogWriter> writer;
    return writer;
}

void writeLine(AppLog::Level level, const QString &line)
{
    static CategoryLogWriter defaultWriter;
    // A copy keeps the writer alive even if the write replaces it.
    if (const std::shared_ptr<LogWriter> installed = installedWriter())
        installed->write(level, line);
    else
        defaultWriter.write(level, line);
}

} // namespace

void CategoryLogWriter::write(AppLog::Level level, const QString &text)
{
    // noquote(): QDebug would otherwise wrap the text in quotes.
    if (level == AppLog::Level::info)
        qCInfo(lcApp).noquote() << text;
    else
        qCCritical(lcApp).noquote() << text;
}

namespace AppLog {

void report(Level level, LogMessage message, TelemetrySink *sink)
{
    writeLine(level, text(message));
    if (level != Level::info && sink && sink->enabled())
        sink->log(message, level);
}

void setWriter(std::shared_ptr<LogWriter> writer)
{
    installedWriter() = std::move(writer);
}

std::shared_ptr<LogWriter> writer()
{
    return installedWriter();
}

} // namespace AppLog

} // namespace brindlecap
