#include "app_services.h"

#include "background.h"
#include "device_queue.h"
#include "icon_cache.h"
#include "settings_file_guard.h"
#include "state_file_writer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdio>
#include <cstdlib>

namespace brindlecap {

AppServices::AppServices(std::chrono::milliseconds deadline, QObject *parent)
    : QObject(parent)
    , m_deadline(deadline)
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &AppServices::shutDown);
}

void AppServices::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    const QDeadlineTimer deadline(m_deadline);
    // Every QSettings on the file shares its pending changes (the table's
    // column layout among them): one sync writes them all. Files refused
    // during the run keep their changes in memory, and a QSettings destructor
    // would write them past the guard: such a run ends without destructors.
    bool ended = syncUserSettingsIfUsable();
    // The saves first: a refresh cut short by the quit may have handed the
    // writer the history and the measured sizes it read.
    ended = waitForStateFiles(deadline) && ended;
    // Later steps still run when one is late, each with what time is left:
    // what ends in time is not left running into the destructors.
    ended = DeviceQueue::stopShared(deadline) && ended;
    ended = stopBackgroundPool(deadline) && ended;
    IconCache::endSharedDownloads();
    m_orderly = ended;
}

int AppServices::finish(int status)
{
    shutDown();
    if (m_orderly)
        return status;
    // A save, a device call or a tool still runs: static destructors would
    // tear down what it uses, and Qt aborts on a thread destroyed while it
    // runs. Or the settings files were refused: destructors would write them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace brindlecap
