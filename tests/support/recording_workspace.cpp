/*
 * Logs what a caller asks the desktop to open, along with the calling thread for the two open
 * calls. One mutex guards the lists and the kept completion, and the getters return copies made
 * under it.
 */
#include "recording_workspace.h"

#include <QMutexLocker>

namespace brindlecap::test {

std::optional<QString> RecordingWorkspace::applicationForUrl(const QUrl &url)
{
    QMutexLocker lock(&m_mutex);
    m_probes.append(url);
    return browser;
}

void RecordingWorkspace::openWith(const QString &application, const QUrl &url,
                                  std::function<void(bool ok)> completion)
{
    {
        QMutexLocker lock(&m_mutex);
        m_openWiths.append(Opened{application, url, QThread::currentThread()});
        if (!completeAtOnce) {
            // Only one completion is kept; a second openWith replaces it.
            m_completion = std::move(completion);
            return;
        }
    }
    // Called after the lock is released, since QMutex is not recursive and a completion may call
    // back into this object.
    if (completion)
        completion(completionResult);
}

void RecordingWorkspace::open(const QUrl &url)
{
    QMutexLocker lock(&m_mutex);
    m_opens.append(Opened{QString(), url, QThread::currentThread()});
}

QList<RecordingWorkspace::Opened> RecordingWorkspace::opens() const
{
    QMutexLocker lock(&m_mutex);
    return m_opens;
}

QList<RecordingWorkspace::Opened> RecordingWorkspace::openWiths() const
{
    QMutexLocker lock(&m_mutex);
    return m_openWiths;
}

QList<QUrl> RecordingWorkspace::probes() const
{
    QMutexLocker lock(&m_mutex);
    return m_probes;
}

std::function<void(bool ok)> RecordingWorkspace::takeCompletion()
{
    QMutexLocker lock(&m_mutex);
    // Leaves the member empty, so a second take returns an empty function.
    return std::exchange(m_completion, {});
}

} // namespace brindlecap::test
