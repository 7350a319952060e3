#pragma once

#include <QObject>

#include <chrono>

namespace brindlecap {

// The end of the window's process, in one place. What the program shares for
// its whole run (the device thread, the background pool, the state-file
// writer, the icon downloads) is ended here, in order, under one deadline,
// once the application is about to quit: the settings still pending are
// synced, the saves handed to the writer land (the history, the measured
// sizes, the lookup cache), the device thread and the background jobs are
// joined, the downloads end. Whatever new the program saves or runs on a
// thread of its own gets its step here, and nowhere else. Main thread.
class AppServices : public QObject
{
    Q_OBJECT

public:
    // Ample for any save; a tool or a device call stuck past it is not
    // waited for.
    static constexpr std::chrono::milliseconds defaultDeadline{5000};

    // Ends everything on QCoreApplication::aboutToQuit, which must exist.
    explicit AppServices(std::chrono::milliseconds deadline = defaultDeadline, QObject *parent = nullptr);

    // The status the process ends with, `status` after an orderly end (the
    // caller then returns it, and the destructors run). When the end ran past
    // its deadline, something still runs that static destructors must not
    // meet, and when the settings files were refused, their destructors must
    // not write: the process then ends here, at once, with `status`. Ends
    // everything first if the application never announced its quit.
    int finish(int status);

private:
    void shutDown();

    std::chrono::milliseconds m_deadline;
    bool m_shutDown = false;
    bool m_orderly = false;
};

} // namespace brindlecap
