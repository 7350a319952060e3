/*
 * Filters Qt's log by severity: critical and fatal messages go on to the handler saved at
 * installation, or to standard error without one.
 */
#include "quiet_message_handler.h"

#include "standard_streams.h"

#include <QString>
#include <QtGlobal>

namespace brindlecap {

namespace {

QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
    case QtWarningMsg:
        return;
    case QtCriticalMsg:
    case QtFatalMsg:
        break;
    }
    if (previousHandler)
        previousHandler(type, context, message);
    else
        writeStandardError((qFormatLogMessage(type, context, message) + QLatin1Char('\n')).toUtf8());
}

} // namespace

void installQuietMessageHandler()
{
    QtMessageHandler previous = qInstallMessageHandler(quietHandler);
    // A second install gets quietHandler back as the previous one; storing it would make the
    // filter call itself without end.
    if (previous != quietHandler)
        previousHandler = previous;
}

} // namespace brindlecap
