#pragma once

#include "platform_error.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace brindlecap {

// What AppUpdater needs of the software-update machinery. The backend keeps
// the automatic-check flag itself; the program's settings record does not.
// Signals arrive on the main thread.
class UpdaterBackend : public QObject
{
    Q_OBJECT

public:
    static inline const QString errorDomain = QStringLiteral("BrindlecapUpdater");
    // A check that found nothing newer; not a failure worth reporting.
    static constexpr qint64 noUpdateFound = 1001;
    // A check the user cancelled; not reported either.
    static constexpr qint64 cancelled = 4007;
    static constexpr qint64 feedUnreachable = 2001;
    static constexpr qint64 feedMalformed = 2002;

    using QObject::QObject;

    virtual void start() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool canCheckForUpdates() const = 0;
    // A check on the user's request.
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void updateAborted(const brindlecap::PlatformError &error);
    // Stand for the update machinery's own presentation: the window shows the
    // version with a way to open the page, and "up to date" after a check on
    // the user's request.
    void updateFound(const QString &version, const QUrl &releasePage);
    void upToDate();
    // A check on the user's request that could not be made; the machinery
    // would say so itself. Follows updateAborted. Automatic checks stay
    // silent.
    void checkFailed(const brindlecap::PlatformError &error);
};

} // namespace brindlecap
