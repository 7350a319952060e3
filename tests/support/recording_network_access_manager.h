#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace brindlecap::test {

// Records every request as it is made and then lets the base class send it.
// post() and get() create the request synchronously, so "nothing was sent"
// can be checked right after the call that would have sent it.
class RecordingNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    struct Record {
        Operation operation;
        QNetworkRequest request;
        QByteArray body;
    };

    using QNetworkAccessManager::QNetworkAccessManager;

    QList<Record> records;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};

} // namespace brindlecap::test
