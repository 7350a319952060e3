#pragma once

#include "gate.h"
#include "icon_cache.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <optional>

namespace brindlecap::test {

// Answers artwork requests from a table: the bytes set for a URL, else none
// (as a 404 would). Logs every call; a URL may be held at a gate.
class RecordingIconFetcher : public IconFetcher
{
public:
    void answer(const QUrl &url, std::optional<QByteArray> bytes) { m_answers.insert(url, std::move(bytes)); }
    void hold(const QUrl &url, Gate *gate) { m_gates.insert(url, gate); }
    void release(const QUrl &url) { m_gates.remove(url); }

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override;

    const QList<QUrl> &calls() const { return m_calls; }
    qsizetype callCount(const QUrl &url) const { return m_calls.count(url); }
    // Calls held at a gate right now.
    int waiting() const { return m_waiting; }

private:
    QHash<QUrl, std::optional<QByteArray>> m_answers;
    QHash<QUrl, Gate *> m_gates;
    QList<QUrl> m_calls;
    int m_waiting = 0;
};

// A small PNG of one colour with a lighter inner square, so that a
// screenshot tells icons apart.
QByteArray iconPng(const QColor &color, int size = 60);

} // namespace brindlecap::test
