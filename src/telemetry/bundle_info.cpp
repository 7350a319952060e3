/*
 * Reads a JSON object from disk into a variant map; each failure gives the same empty map, so
 * callers cannot tell a missing file from a malformed one.
 */
#include "bundle_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace brindlecap {

BundleInfo loadBundleInfo(const QString &path)
{
    // Tested before opening, because opening a FIFO for reading can block.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object().toVariantMap();
}

QString defaultBundleInfoPath()
{
    return QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(BRINDLECAP_BUNDLE_INFO)));
}

} // namespace brindlecap
