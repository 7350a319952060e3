#include "app_services.h"

#include "background.h"
#include "device_queue.h"
#include "mobile_device.h"
#include "settings_file_guard.h"
#include "state_file_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>

namespace brindlecap::test {
namespace {

using namespace std::chrono_literals;

// A deadline no orderly end comes near: these tests assert what ends, never
// how long it takes.
constexpr std::chrono::milliseconds ample = 1h;

// Runs the event loop until the application quits with `status`, as the
// window mode does, and hands back what finish() does.
int quitAndFinish(AppServices &services, int status)
{
    QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
    return services.finish(QCoreApplication::exec());
}

// The status a child ends with when finish() handed the status back instead
// of ending the process itself.
constexpr int returned = 50;

// The death tests' children run the test again from its start, and find the
// folder made here through the environment they inherit.
class EndOfProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (qEnvironmentVariableIsEmpty(variable)) {
            dir.emplace();
            ASSERT_TRUE(dir->isValid());
            qputenv(variable, QFile::encodeName(dir->path()));
        }
        path = QFile::decodeName(qgetenv(variable)) + QStringLiteral("/history.json");
    }

    void TearDown() override
    {
        if (dir)
            qunsetenv(variable);
    }

    static constexpr const char *variable = "BRINDLECAP_END_TEST_DIR";
    std::optional<QTemporaryDir> dir;
    QString path;
};

// A refresh cut short by the quit may have handed the writer a save that
// has not landed yet: the quit waits for it before the process ends.
TEST_F(EndOfProcess, LandsASaveQueuedWhenTheQuitIsAsked)
{
    EXPECT_EXIT(
        {
            QSemaphore held;
            // Connected before the services, so it runs before their end:
            // the save is let go only once the quit has been asked.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&held] { held.release(); });
            AppServices services(ample);
            writeStateFile([&held] { held.acquire(); });
            writeStateFile([path = path] {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write("{}");
            });
            std::_Exit(quitAndFinish(services, 3));
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(QFile::exists(path));
}

// A settings file swapped for a FIFO while the window ran keeps the run's
// changes in memory. A QSettings destructor would write them past the guard,
// and hang in the read of the FIFO: the process ends without destructors.
TEST_F(EndOfProcess, ASettingsFileRefusedDuringTheRunIsNotWrittenByDestructors)
{
    EXPECT_EXIT(
        {
            // A guard against a hang in the child, not a timing assertion.
            ::alarm(60);
            qputenv("HOME", QFile::encodeName(QFileInfo(path).path()));
            QCoreApplication::setOrganizationName(QStringLiteral("durmane"));
            QCoreApplication::setApplicationName(QStringLiteral("Brindlecap"));
            const QString file = userSettingsFiles().first();
            QDir().mkpath(QFileInfo(file).path());
            QFile made(file);
            if (!made.open(QIODevice::WriteOnly) || made.write("[General]\n") < 0)
                std::_Exit(101);
            made.close();
            if (!useSettingsFilesOnlyIfUsable())
                std::_Exit(102);
            SettingsSaveGuard guard;
            AppServices services(ample);
            {
                QSettings settings;
                settings.setValue(QStringLiteral("before"), 1);
                syncSettingsIfUsable(settings);
                if (::unlink(QFile::encodeName(file).constData()) != 0
                    || ::mkfifo(QFile::encodeName(file).constData(), 0600) != 0)
                    std::_Exit(103);
                settings.setValue(QStringLiteral("after"), 2);
                quitAndFinish(services, 5);
            }
            std::_Exit(returned);
        },
        ::testing::ExitedWithCode(5), "");
}

// What still runs past the deadline (a save on a full disk, a device call
// stuck in the framework, a tool that never exits) cannot keep the program
// from ending: it then ends at once with the quit's status.
struct HeldCase {
    const char *name;
    // Starts a job that tells `started` once it runs, then holds at `never`.
    std::function<void(QSemaphore &started, QSemaphore &never)> hold;
    friend void PrintTo(const HeldCase &c, std::ostream *os) { *os << c.name; }
};

class HeldPastTheDeadline : public EndOfProcess, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldPastTheDeadline, StillEndsTheProcessWithTheQuitsStatus)
{
    EXPECT_EXIT(
        {
            QSemaphore started;
            QSemaphore never;
            AppServices services(0ms);
            GetParam().hold(started, never);
            started.acquire();
            quitAndFinish(services, 4);
            std::_Exit(returned);
        },
        ::testing::ExitedWithCode(4), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldPastTheDeadline,
    ::testing::Values(HeldCase{"stateFileWriter",
                               [](QSemaphore &started, QSemaphore &never) {
                                   writeStateFile([&started, &never] {
                                       started.release();
                                       never.acquire();
                                   });
                               }},
                      HeldCase{"deviceQueue",
                               [](QSemaphore &started, QSemaphore &never) {
                                   auto body = [&started, &never] {
                                       started.release();
                                       never.acquire();
                                   };
                                   MobileDevice::queue().run(std::move(body));
                               }},
                      HeldCase{"backgroundPool",
                               [](QSemaphore &started, QSemaphore &never) {
                                   auto job = [&started, &never] {
                                       started.release();
                                       never.acquire();
                                   };
                                   runInBackground(std::move(job));
                               }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace brindlecap::test
