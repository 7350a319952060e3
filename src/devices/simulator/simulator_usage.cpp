#include "simulator_usage.h"

#include "plist_readers.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace brindlecap::SimulatorUsage {

namespace {

// The first piece of du's output, a count of 1024-byte blocks.
std::optional<qint64> bytesFromDuOutput(const QString &output)
{
    // Only blanks and tabs separate: "2048\n" is one piece and not a number.
    qsizetype start = 0;
    while (start < output.size() && (output.at(start) == QLatin1Char(' ') || output.at(start) == QLatin1Char('\t')))
        ++start;
    qsizetype end = start;
    while (end < output.size() && output.at(end) != QLatin1Char(' ') && output.at(end) != QLatin1Char('\t'))
        ++end;
    if (start == end)
        return std::nullopt;
    const std::optional<qint64> blocks = plistInt64(PlistValue(output.mid(start, end - start)));
    qint64 bytes = 0;
    if (!blocks || __builtin_mul_overflow(*blocks, qint64(1024), &bytes))
        return std::nullopt;
    return bytes;
}

} // namespace

bool isMeasurable(const std::optional<QString> &path, const SimulatorTools &tools)
{
    return path && QDir::isAbsolutePath(*path) && tools.exists(*path);
}

QCoro::Task<std::optional<qint64>> measurableDiskUsage(QString path, SimulatorTools tools)
{
    // du would read a leading "-" as an option.
    if (!QDir::isAbsolutePath(path))
        co_return std::nullopt;
    // A named local (docs/named-tasks-before-co_await.md).
    const QStringList arguments{QStringLiteral("-sk"), path};
    ProcessRunner::Result result;
    try {
        result = co_await tools.run(tools.du, arguments, std::nullopt);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    co_return bytesFromDuOutput(result.stdoutText());
}

std::optional<QDateTime> installDate(const std::optional<QString> &bundleContainer)
{
    if (!bundleContainer)
        return std::nullopt;
    const QUrl url(*bundleContainer, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QDateTime born = QFileInfo(url.toLocalFile()).birthTime();
    if (!born.isValid())
        return std::nullopt;
    return born.toUTC();
}

} // namespace brindlecap::SimulatorUsage
