#pragma once

#include "updater_backend.h"

#include <QStringList>

#include <optional>

namespace brindlecap::test {

// Answers with the values a test sets, records every call (and every write
// of the automatic flag), and emits only when the test says so.
class FakeUpdaterBackend : public UpdaterBackend
{
    Q_OBJECT

public:
    void start() override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool canCheckForUpdates() const override;
    void checkForUpdates() override;

    // Sets the value and emits canCheckForUpdatesChanged, as a backend does.
    void changeCanCheck(bool canCheck);

    bool automatic = false;
    bool canCheck = false;
    // Emitted from inside start(), before the adapter can listen.
    std::optional<bool> canCheckOnStart;
    // "start", "automaticallyChecksForUpdates", "setAutomaticallyChecksForUpdates true", …
    // const reads are recorded too, hence mutable.
    mutable QStringList calls;
    QList<bool> flagWrites;
};

} // namespace brindlecap::test
