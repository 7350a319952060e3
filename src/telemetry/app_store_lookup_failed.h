#pragma once

#include "error.h"

namespace brindlecap {

// App Store lookups of one refresh that ended without an answer. Its count is
// the code an error report carries.
class AppStoreLookupFailed : public Error
{
public:
    explicit AppStoreLookupFailed(qint64 count)
        : Error(QStringLiteral("%1 App Store lookups failed").arg(count))
        , count(count)
    {
    }

    QString typeName() const override { return QStringLiteral("AppStoreLookupFailed"); }

    qint64 count;
};

} // namespace brindlecap
