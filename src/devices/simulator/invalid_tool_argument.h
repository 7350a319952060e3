#pragma once

#include "error.h"

namespace brindlecap {

// A tool argument taken from outside data that the tool would read as an
// option. Such a command is never run.
class InvalidToolArgument : public Error
{
public:
    explicit InvalidToolArgument(const QString &command)
        : Error(QStringLiteral("Refusing to run ") + command + QStringLiteral(": an argument begins with \"-\""))
    {
    }

    QString typeName() const override { return QStringLiteral("InvalidToolArgument"); }
};

} // namespace brindlecap
