// The command-line mode as a whole process: the test variant of the program,
// with the fake framework (no scenario, so no USB device) and the fake
// simulator tools answering from a generated simulator.
#include "compact_reporter.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char **environ;

namespace brindlecap::bench {
namespace {

const QString simulatorUDID = QStringLiteral("B3NC0000-0000-4000-8000-000000000001");

struct Outcome {
    int status = -1;          // exit status, or -1 when it did not exit normally
    double seconds = 0;       // wall time from spawn to exit
    long peakKiB = 0;         // the child's ru_maxrss
    double ownCPU = 0;        // seconds of CPU the program spent itself
    double childrenCPU = 0;   // ... and the tools it ran (the fakes)
    QByteArray out;
    QByteArray err;
    QString problem;          // set when the child could not be run at all
};

// One booted simulator holding the generated apps, and a home of its own.
class CliFixture
{
public:
    explicit CliFixture(int n)
        : m_simulator(simulatorFixture(n, false))
    {
        const QString data = m_root.filePath(QStringLiteral("simctl"));
        const QString home = m_root.filePath(QStringLiteral("home"));
        for (const QString &folder : {data, home, home + QStringLiteral("/.local/share"), home + QStringLiteral("/.cache")})
            QDir().mkpath(folder);

        const QJsonObject device{{QStringLiteral("udid"), simulatorUDID},
                                 {QStringLiteral("name"), QStringLiteral("Bench iPhone")},
                                 {QStringLiteral("state"), QStringLiteral("Booted")},
                                 {QStringLiteral("isAvailable"), true},
                                 {QStringLiteral("dataPath"), m_root.filePath(QStringLiteral("device-data"))}};
        const QJsonObject devices{{QStringLiteral("devices"),
                                   QJsonObject{{QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-2"),
                                                QJsonArray{device}}}}};
        QByteArray table;
        for (qsizetype i = 0; i < m_simulator.measuredFolders.size(); ++i)
            table += m_simulator.measuredFolders.at(i).toUtf8() + '\t' + QByteArray::number(100 + i) + '\n';
        m_ok = write(data + QStringLiteral("/devices.json"), QJsonDocument(devices).toJson())
            && write(data + QStringLiteral("/apps-") + simulatorUDID + QStringLiteral(".json"), m_simulator.appListJson)
            && write(data + QStringLiteral("/du.table"), table);

        // The child's whole environment: ours without a display or a
        // scenario, its home and data folders in the temporary folder.
        const std::vector<std::string> dropped{"DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_DATA_HOME=",
                                               "XDG_CACHE_HOME=", "XDG_CONFIG_HOME=", "FAKE_SIMCTL_DATA=",
                                               "FAKEMD_SCENARIO="};
        for (char **entry = environ; *entry; ++entry) {
            const std::string text(*entry);
            bool keep = true;
            for (const std::string &prefix : dropped)
                keep = keep && text.rfind(prefix, 0) != 0;
            if (keep)
                m_environment.push_back(text);
        }
        m_environment.push_back("HOME=" + home.toStdString());
        m_environment.push_back("XDG_DATA_HOME=" + (home + QStringLiteral("/.local/share")).toStdString());
        m_environment.push_back("XDG_CACHE_HOME=" + (home + QStringLiteral("/.cache")).toStdString());
        m_environment.push_back("XDG_CONFIG_HOME=" + (home + QStringLiteral("/.config")).toStdString());
        m_environment.push_back("FAKE_SIMCTL_DATA=" + data.toStdString());
    }

    bool ok() const { return m_ok && m_root.isValid() && m_simulator.folder->isValid(); }

    // Runs the program once; stdout and stderr go to files, never the terminal.
    Outcome run(const QStringList &arguments) const
    {
        Outcome outcome;
        const QString outPath = m_root.filePath(QStringLiteral("stdout"));
        const QString errPath = m_root.filePath(QStringLiteral("stderr"));
        std::vector<std::string> args{BRINDLECAP_FAKES_EXECUTABLE};
        for (const QString &argument : arguments)
            args.push_back(argument.toStdString());
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = m_environment;
        std::vector<char *> envp;
        for (std::string &entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, QFile::encodeName(outPath).constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, QFile::encodeName(errPath).constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);

        lowerOwnPeak();
        const auto started = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            outcome.problem = QStringLiteral("cannot start %1: %2").arg(QString::fromLocal8Bit(argv[0]),
                                                                         QString::fromLocal8Bit(strerror(spawned)));
            return outcome;
        }
        // Before reaping, while the kernel still keeps its accounts: the
        // program's own CPU apart from that of the children it waited for
        // (its RUSAGE_CHILDREN), which wait4 would add together.
        siginfo_t exited{};
        while (waitid(P_PID, id_t(pid), &exited, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        readCPU(pid, outcome);
        int status = 0;
        rusage usage{};
        while (wait4(pid, &status, 0, &usage) < 0) {
            if (errno != EINTR) {
                outcome.problem = QStringLiteral("wait4 failed");
                return outcome;
            }
        }
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        outcome.peakKiB = usage.ru_maxrss;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = read(outPath);
        outcome.err = read(errPath);
        return outcome;
    }

private:
    // The child runs in our memory until it execs, and the kernel carries
    // that memory's peak into the child's ru_maxrss; so our own peak (the
    // last run's output checked, the fixture built) would stand in for the
    // program's. Lowered to what we hold now, which is far below any list's.
    static void lowerOwnPeak()
    {
        malloc_trim(0);
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        if (clearRefs.open(QIODevice::WriteOnly))
            clearRefs.write("5");
    }

    // utime, stime, cutime and cstime are fields 14 to 17 of /proc/<pid>/stat,
    // counted from the one after the command name, which may hold spaces.
    static void readCPU(pid_t pid, Outcome &outcome)
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = file.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 15)
            return;
        const double tick = double(sysconf(_SC_CLK_TCK));
        const auto seconds = [&fields, tick](int field) { return fields.at(field - 3).toDouble() / tick; };
        outcome.ownCPU = seconds(14) + seconds(15);
        outcome.childrenCPU = seconds(16) + seconds(17);
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
    SimulatorFixture m_simulator;
    std::vector<std::string> m_environment;
    bool m_ok = false;
};

QString describeFailure(const Outcome &outcome)
{
    if (!outcome.problem.isEmpty())
        return outcome.problem;
    return QStringLiteral("exit status %1: %2").arg(outcome.status).arg(QString::fromUtf8(outcome.err.trimmed()));
}

// The listed apps, each with the sizes du reported for its two folders.
QString checkList(const Outcome &outcome, int n)
{
    if (outcome.status != 0 || !outcome.problem.isEmpty())
        return describeFailure(outcome);
    const QJsonDocument document = QJsonDocument::fromJson(outcome.out);
    if (!document.isArray())
        return QStringLiteral("stdout is not a JSON array");
    const QJsonArray apps = document.array();
    if (apps.size() != n)
        return QStringLiteral("%1 apps listed instead of %2").arg(apps.size()).arg(n);
    for (const QJsonValue &app : apps) {
        const QJsonObject sizes = app.toObject().value(QStringLiteral("sizes")).toObject();
        if (!sizes.contains(QStringLiteral("staticBytes")) || !sizes.contains(QStringLiteral("dynamicBytes")))
            return app.toObject().value(QStringLiteral("bundleID")).toString() + QStringLiteral(": sizes not measured");
    }
    return {};
}

QString checkDump(const Outcome &outcome, int n, const QString &path)
{
    if (outcome.status != 0 || !outcome.problem.isEmpty())
        return describeFailure(outcome);
    const QByteArray expected = QStringLiteral("Wrote %1 apps to %2\n").arg(n).arg(path).toUtf8();
    if (outcome.out != expected)
        return QStringLiteral("stdout is \"%1\"").arg(QString::fromUtf8(outcome.out.trimmed()));
    return {};
}

// A fixed number of whole-process runs, the first checked before timing.
void runCommand(benchmark::State &state, const CliFixture &fixture, const QStringList &arguments,
                const std::function<QString(const Outcome &)> &check)
{
    const int n = int(state.range(0));
    if (!fixture.ok()) {
        state.SkipWithError("the simulator fixture could not be written");
        return;
    }
    if (const QString problem = check(fixture.run(arguments)); !problem.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    long peakKiB = 0;
    double ownCPU = 0;
    double childrenCPU = 0;
    for (auto _ : state) {
        const Outcome outcome = fixture.run(arguments);
        if (outcome.status != 0) {
            state.SkipWithError(qPrintable(describeFailure(outcome)));
            break;
        }
        state.SetIterationTime(outcome.seconds);
        peakKiB = std::max(peakKiB, outcome.peakKiB);
        ownCPU += outcome.ownCPU;
        childrenCPU += outcome.childrenCPU;
    }
    setAppCounters(state, n);
    state.counters["child_peak_KiB"] = benchmark::Counter(double(peakKiB));
    // Microseconds per app and run: the program's own work, and the tools'.
    const double perAppRun = 1e6 / double(n) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["own_CPU_us_per_app"] = benchmark::Counter(ownCPU * perAppRun);
    state.counters["tools_CPU_us_per_app"] = benchmark::Counter(childrenCPU * perAppRun);
}

// One du child per folder, two per app: the real program's cost, with its own
// CPU counted apart from the fake tools'.
void CliList(benchmark::State &state)
{
    const int n = int(state.range(0));
    const CliFixture fixture(n);
    runCommand(state, fixture, {QStringLiteral("--list"), simulatorUDID, QStringLiteral("--system")},
               [n](const Outcome &outcome) { return checkList(outcome, n); });
}

// The same read without the sizes.
void CliDump(benchmark::State &state)
{
    const int n = int(state.range(0));
    const CliFixture fixture(n);
    const QString path = QStringLiteral("/dev/null");
    runCommand(state, fixture, {QStringLiteral("--dump"), simulatorUDID, path},
               [n, path](const Outcome &outcome) { return checkDump(outcome, n, path); });
}

BENCHMARK(CliList)->Arg(20)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// Its ten thousand tool runs take about two minutes on a busy machine, so
// one run, to keep the whole set within minutes.
BENCHMARK(CliList)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CliDump)->Arg(1000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace brindlecap::bench
