/*
 * Changes settings of the whole process, so it must run before code that reads the time zone or
 * locale.
 */
#include "pin_test_environment.h"

#include <QLocale>
#include <QStandardPaths>

#include <cstdlib>
#include <ctime>

namespace brindlecap::test {

void pinTestEnvironment()
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QStandardPaths::setTestModeEnabled(true);
}

} // namespace brindlecap::test
