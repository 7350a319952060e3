#include "window_mode.h"

#include "state_file_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace brindlecap::test {
namespace {

// A refresh cut short by the quit may have handed the writer a save that
// has not landed yet: the process waits for it before it ends.
TEST(EndWindowProcess, LandsTheStateFilesStillQueued)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start, and finds the folder
    // made here through the environment it inherits.
    const char *variable = "BRINDLECAP_END_TEST_DIR";
    std::optional<QTemporaryDir> dir;
    if (qEnvironmentVariableIsEmpty(variable)) {
        dir.emplace();
        ASSERT_TRUE(dir->isValid());
        qputenv(variable, QFile::encodeName(dir->path()));
    }
    const QString path = QFile::decodeName(qgetenv(variable)) + QStringLiteral("/history.json");

    EXPECT_EXIT(
        {
            writeStateFile([path] {
                // Slow enough that an end without waiting comes first.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write("{}");
            });
            endWindowProcess(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(QFile::exists(path));
    qunsetenv(variable);
}

} // namespace
} // namespace brindlecap::test
