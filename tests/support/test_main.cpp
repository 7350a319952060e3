#include "leak_check_drain.h"
#include "pin_test_environment.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    brindlecap::test::pinTestEnvironment();
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Let work that a test cancelled but left suspended (a sleep waiting for
    // its queued wake-up, a deleteLater) finish, so that what a leak checker
    // reports at exit was really lost.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    brindlecap::test::drainNetworkThreadsForLeakCheck();
    return status;
}
