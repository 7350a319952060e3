#include "state_file_writer.h"

#include "app_log.h"
#include "atomic_file_writer.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <memory>

namespace brindlecap {

namespace {

QThreadPool &writerPool()
{
    // One thread keeps the jobs in order. The end of the process waits for
    // it under a deadline (waitForStateFiles) before the static destructors
    // would wait without one.
    struct Writer {
        Writer() { pool.setMaxThreadCount(1); }
        QThreadPool pool;
    };
    static Writer writer;
    return writer.pool;
}

QFuture<void> &lastJob()
{
    static QFuture<void> last;
    return last;
}

} // namespace

QFuture<void> writeStateFile(std::function<void()> job)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    writerPool().start([promise, job = std::move(job)] {
        try {
            job();
        } catch (const NotARegularFileError &) {
            // Someone put something else where the file was; it is kept,
            // and said once for each save refused.
            if (QCoreApplication *application = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    application,
                    [] { AppLog::report(AppLog::Level::warning, LogMessage::stateFileNotRegular, nullptr); },
                    Qt::QueuedConnection);
            }
        } catch (...) {
            // The caller keeps the values in memory and saves again later.
        }
        promise->finish();
    });
    lastJob() = future;
    return future;
}

QFuture<void> stateFilesWritten()
{
    return lastJob();
}

bool waitForStateFiles(QDeadlineTimer deadline)
{
    return writerPool().waitForDone(int(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max())));
}

} // namespace brindlecap
