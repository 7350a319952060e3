#pragma once

#include "app_log.h"

#include <QList>
#include <QString>

#include <memory>

namespace brindlecap::test {

// Keeps every log line with the level it was written at.
class CapturingLogWriter final : public LogWriter
{
public:
    struct Entry {
        AppLog::Level level;
        QString text;
        bool operator==(const Entry &) const = default;
    };

    void write(AppLog::Level level, const QString &text) override { entries.append({level, text}); }

    QList<Entry> entries;
};

// Installs a writer for one scope and puts the previous one back afterwards.
class ScopedLogWriter
{
public:
    explicit ScopedLogWriter(std::shared_ptr<LogWriter> writer)
        : m_previous(AppLog::writer())
    {
        AppLog::setWriter(std::move(writer));
    }
    ~ScopedLogWriter() { AppLog::setWriter(m_previous); }

    ScopedLogWriter(const ScopedLogWriter &) = delete;
    ScopedLogWriter &operator=(const ScopedLogWriter &) = delete;

private:
    std::shared_ptr<LogWriter> m_previous;
};

// The usual case: capture the lines of one test.
class ScopedLogCapture
{
public:
    const QList<CapturingLogWriter::Entry> &entries() const { return m_writer->entries; }

private:
    std::shared_ptr<CapturingLogWriter> m_writer = std::make_shared<CapturingLogWriter>();
    ScopedLogWriter m_scope{m_writer};
};

} // namespace brindlecap::test
