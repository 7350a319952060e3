#pragma once

#include "error.h"

#include <QString>

namespace brindlecap::test {

// Stand-ins with the type names of the device layer's errors: what matters to
// error reports is the name and that neither declares a code of its own.
class MobileDeviceError : public Error
{
public:
    explicit MobileDeviceError(qint64 status)
        : Error(QStringLiteral("kAMDReceivedError (0x%1): Bob's iPhone at /private/var").arg(status, 0, 16))
        , status(status)
    {
    }
    QString typeName() const override { return QStringLiteral("MobileDeviceError"); }
    qint64 status;
};

struct ProcessRunner {
    class Failure : public Error
    {
    public:
        Failure()
            : Error(QStringLiteral("/usr/bin/xcrun simctl uninstall failed (2): no such app com.example.secret"))
        {
        }
        QString typeName() const override { return QStringLiteral("Failure"); }
    };
};

} // namespace brindlecap::test
