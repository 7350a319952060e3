#pragma once

#include "platform_error.h"
#include "telemetry.h"
#include "updater_backend.h"

#include <QObject>

#include <functional>
#include <memory>

namespace brindlecap {

// Turns an aborted update into a scrubbed error report and the log line
// "An update failed". Runs synchronously inside the backend's callback.
class UpdaterErrorReporter : public QObject
{
    Q_OBJECT

public:
    explicit UpdaterErrorReporter(std::function<Telemetry *()> telemetry = &Telemetry::shared,
                                  QObject *parent = nullptr);

public slots:
    void updaterDidAbort(const brindlecap::PlatformError &error);

private:
    std::function<Telemetry *()> m_telemetry;
};

// The observable adapter over the update backend: it starts the backend,
// mirrors whether a check can start now, and writes the automatic-check
// switch through on every assignment. Main thread only.
class AppUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)

public:
    explicit AppUpdater(std::unique_ptr<UpdaterBackend> backend,
                        std::function<Telemetry *()> telemetry = &Telemetry::shared, QObject *parent = nullptr);
    ~AppUpdater() override;

    // Null until createShared; the command-line mode never makes it.
    static AppUpdater *shared();
    // Makes the shared instance once and never deletes it; later calls return
    // it and discard their argument.
    static AppUpdater &createShared(std::unique_ptr<UpdaterBackend> backend);

    // False until the backend's first value has been delivered through the
    // event loop.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    void setAutomaticallyChecksForUpdates(bool on);

    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool on);
    // The backend's results, passed on for the window to present.
    void updateFound(const QString &version, const QUrl &releasePage);
    void upToDate();
    void checkFailed(const brindlecap::PlatformError &error);

private:
    void setCanCheckForUpdates(bool canCheck);

    std::unique_ptr<UpdaterBackend> m_backend;
    UpdaterErrorReporter *m_reporter;
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
};

} // namespace brindlecap
