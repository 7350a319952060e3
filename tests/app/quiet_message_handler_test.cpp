/*
 * Checks which Qt messages the quiet handler lets through to the handler installed before it.
 */
#include "quiet_message_handler.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QtGlobal>

using namespace brindlecap;

namespace {

QStringList captured;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured.append(message);
}

TEST(QuietMessageHandler, DropsChatterAndPassesCriticalMessagesOn)
{
    captured.clear();
    // Installed first, since the quiet handler passes messages on to the one it replaces.
    qInstallMessageHandler(capture);
    installQuietMessageHandler();

    qDebug("debug");
    qInfo("info");
    qWarning("warning");
    qCritical("critical");

    qInstallMessageHandler(nullptr);
    EXPECT_EQ(captured, QStringList{"critical"});
}

} // namespace
