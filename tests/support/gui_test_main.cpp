// The main of every GUI test program, listed in its own sources so that it
// replaces the archive main of brindlecap_test_support.
#include "leak_check_drain.h"
#include "pin_test_environment.h"
#include "translations.h"

#include <QApplication>
#include <QFont>

#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    brindlecap::test::pinTestEnvironment();
    // Test discovery and runs by hand come without CTest's environment, and
    // there may be no display at all.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    brindlecap::installTranslations();
    // One style and font everywhere, so that sizes do not depend on the
    // desktop the tests happen to run on.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    brindlecap::test::drainNetworkThreadsForLeakCheck();
    return status;
}
