#pragma once

#include "error.h"

#include <QByteArray>
#include <QString>

namespace brindlecap {

// A file that could not be written; the description names the file and the
// file system's reason.
class FileWriteError : public Error
{
public:
    FileWriteError(const QString &path, const QString &reason)
        : Error(QStringLiteral("Could not write \"") + path + QStringLiteral("\": ") + reason)
    {
    }

    QString typeName() const override { return QStringLiteral("FileWriteError"); }
};

// Replaces the file with `bytes` through a temporary file in the same folder,
// so a reader sees either the old content or the new one, never a mix; on
// failure the old file stays as it was. Creates no folders.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace brindlecap
