#pragma once

#include "workspace.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <functional>
#include <optional>

namespace brindlecap::test {

// A desktop that records what it was asked to open. openWith keeps its
// completion, so a test decides when and on which thread it runs; or,
// with `completeAtOnce`, it answers `completionResult` right away.
class RecordingWorkspace : public Workspace
{
public:
    struct Opened {
        // Empty for the ordinary open.
        QString application;
        QUrl url;
        QThread *thread = nullptr;

        bool operator==(const Opened &other) const
        {
            return application == other.application && url == other.url;
        }
    };

    std::optional<QString> browser;
    bool completeAtOnce = true;
    bool completionResult = true;

    std::optional<QString> applicationForUrl(const QUrl &url) override;
    void openWith(const QString &application, const QUrl &url, std::function<void(bool ok)> completion) override;
    void open(const QUrl &url) override;

    QList<Opened> opens() const;
    QList<Opened> openWiths() const;
    QList<QUrl> probes() const;
    // The completion of the last openWith that was not answered at once.
    std::function<void(bool ok)> takeCompletion();

private:
    mutable QMutex m_mutex;
    QList<Opened> m_opens;
    QList<Opened> m_openWiths;
    QList<QUrl> m_probes;
    std::function<void(bool ok)> m_completion;
};

} // namespace brindlecap::test
