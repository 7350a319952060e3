#include "recording_network_access_manager.h"

#include <QIODevice>

namespace brindlecap::test {

QNetworkReply *RecordingNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                            QIODevice *outgoingData)
{
    // peek leaves the bytes for the base class to send.
    const QByteArray body = outgoingData ? outgoingData->peek(outgoingData->size()) : QByteArray();
    records.append({operation, request, body});
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

} // namespace brindlecap::test
