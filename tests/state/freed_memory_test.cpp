#include "freed_memory.h"

#include "build_options.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace brindlecap;

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : -1;
}

} // namespace

// Small blocks freed below one still in use stay resident until trimmed:
// glibc gives back on its own only the free space at the top of its heap.
TEST(FreedMemory, HandsFreedBlocksInsideTheHeapBackToTheSystem)
{
#if !BRINDLECAP_LINUX_FAST_PATHS || !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocator is left alone in this build";
#else
    constexpr size_t blockSize = 1024;
    constexpr size_t blocks = 48 * 1024; // 48 MiB
    std::vector<char *> held;
    held.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i) {
        held.push_back(static_cast<char *>(std::malloc(blockSize)));
        std::memset(held.back(), 1, blockSize);
    }
    // Keeps the freed space below the top of the heap.
    char *pin = static_cast<char *>(std::malloc(blockSize));
    std::memset(pin, 1, blockSize);
    for (char *block : held)
        std::free(block);
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);

    returnFreedMemory();

    const qint64 after = residentBytes();
    std::free(pin);
    EXPECT_LT(after, before - 24 * 1024 * 1024) << "resident before " << before << ", after " << after;
#endif
}

// The trim waits for the quiet after the last burst: one still running, or
// one that begins within the quiet period, holds it off.
TEST(IdleMemoryTrim, ComesOnlyAfterTheLastHoldIsReleased)
{
    IdleMemoryTrim trim(std::chrono::hours(1));
    EXPECT_FALSE(trim.isPending());
    {
        IdleMemoryTrimHold refresh(trim);
        {
            IdleMemoryTrimHold icons(trim);
            EXPECT_EQ(trim.holds(), 2);
        }
        EXPECT_FALSE(trim.isPending()) << "a refresh still runs";
    }
    EXPECT_EQ(trim.holds(), 0);
    EXPECT_TRUE(trim.isPending());

    trim.hold();
    EXPECT_FALSE(trim.isPending()) << "a new burst stops the quiet period";
    trim.release();
    EXPECT_TRUE(trim.isPending());
    trim.release();
    EXPECT_EQ(trim.holds(), 0) << "a release without a hold changes nothing";
}
