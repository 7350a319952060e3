#include "background.h"

namespace brindlecap {

QThreadPool &backgroundPool()
{
    // Never deleted: destroying a pool waits for its jobs, and a tool that
    // never exits would then keep the program from ending.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(32);
        return p;
    }();
    return *pool;
}

} // namespace brindlecap
