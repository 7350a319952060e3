#include "atomic_file_writer.h"

#include <QSaveFile>

namespace brindlecap {

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // No direct-write fallback: in a folder where no temporary file can be
    // made, failing is better than overwriting in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteError(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileWriteError(path, reason);
    }
    if (!file.commit())
        throw FileWriteError(path, file.errorString());
}

} // namespace brindlecap
