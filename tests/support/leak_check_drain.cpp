/*
 * Keeps handling events for about 100 milliseconds, but only where the compiler defines
 * __SANITIZE_ADDRESS__.
 */
#include "leak_check_drain.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace brindlecap::test {

void drainNetworkThreadsForLeakCheck()
{
#if defined(__SANITIZE_ADDRESS__)
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
#endif
}

} // namespace brindlecap::test
