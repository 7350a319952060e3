#include "background.h"

#include <algorithm>
#include <limits>

namespace brindlecap {

QThreadPool &backgroundPool()
{
    // Never deleted: destroying a pool waits for its jobs without a deadline,
    // and a tool that never exits would then keep the program from ending.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(32);
        return p;
    }();
    return *pool;
}

bool stopBackgroundPool(QDeadlineTimer deadline)
{
    QThreadPool &pool = backgroundPool();
    pool.clear();
    return pool.waitForDone(int(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max())));
}

} // namespace brindlecap
