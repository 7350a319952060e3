#include "freed_memory.h"

#include "build_options.h"

// Any C library header defines __GLIBC__; tested before one is included, the
// guard below is always false and the trim compiles to nothing.
#include <cstdlib>

// Tuning glibc's allocator is one of the Linux fast paths; the portable build
// leaves the allocator alone.
#if BRINDLECAP_LINUX_FAST_PATHS && defined(__GLIBC__) && __has_include(<malloc.h>)
#include <malloc.h>
#define BRINDLECAP_HAS_MALLOC_TRIM 1
#endif

namespace brindlecap {

void returnFreedMemory()
{
#ifdef BRINDLECAP_HAS_MALLOC_TRIM
    // Trims every arena, not only the main one.
    malloc_trim(0);
#endif
}

IdleMemoryTrim::IdleMemoryTrim(std::chrono::milliseconds delay)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, &returnFreedMemory);
}

IdleMemoryTrim &IdleMemoryTrim::shared()
{
    static IdleMemoryTrim *trim = new IdleMemoryTrim;
    return *trim;
}

void IdleMemoryTrim::hold()
{
    ++m_holds;
    m_timer.stop();
}

void IdleMemoryTrim::release()
{
    if (m_holds == 0)
        return;
    if (--m_holds == 0)
        m_timer.start();
}

} // namespace brindlecap
