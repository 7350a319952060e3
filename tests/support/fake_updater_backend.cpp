/*
 * Stands in for an updater by logging calls by name and answering from public fields that a test
 * sets directly.
 */
#include "fake_updater_backend.h"

namespace brindlecap::test {

void FakeUpdaterBackend::start()
{
    calls << QStringLiteral("start");
    // Tests whether a value is set, not the value itself, so a set false is emitted too.
    if (canCheckOnStart)
        changeCanCheck(*canCheckOnStart);
}

bool FakeUpdaterBackend::automaticallyChecksForUpdates() const
{
    calls << QStringLiteral("automaticallyChecksForUpdates");
    return automatic;
}

void FakeUpdaterBackend::setAutomaticallyChecksForUpdates(bool on)
{
    calls << (on ? QStringLiteral("setAutomaticallyChecksForUpdates true")
                 : QStringLiteral("setAutomaticallyChecksForUpdates false"));
    flagWrites << on;
    automatic = on;
}

bool FakeUpdaterBackend::canCheckForUpdates() const
{
    calls << QStringLiteral("canCheckForUpdates");
    return canCheck;
}

void FakeUpdaterBackend::checkForUpdates()
{
    calls << QStringLiteral("checkForUpdates");
}

void FakeUpdaterBackend::changeCanCheck(bool value)
{
    // Stored before the signal, so that a slot asking canCheckForUpdates() already gets the new
    // value.
    canCheck = value;
    emit canCheckForUpdatesChanged(value);
}

} // namespace brindlecap::test
