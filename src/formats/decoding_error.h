#pragma once

#include "error.h"

#include <QStringList>

namespace brindlecap {

// A JSON value that does not have the shape a type expects. The coding path
// names the keys and indices from the document root to the offending value.
class DecodingError : public Error
{
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, QStringList codingPath, const QString &detail)
        : Error(detail)
        , kind(kind)
        , codingPath(std::move(codingPath))
    {
    }

    QString typeName() const override { return QStringLiteral("DecodingError"); }

    Kind kind;
    QStringList codingPath;
};

} // namespace brindlecap
