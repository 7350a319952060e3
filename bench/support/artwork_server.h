#pragma once

#include <QByteArray>
#include <QThread>
#include <QUrl>

#include <atomic>

namespace brindlecap::bench {

// A loopback HTTP/1.1 server that answers every GET with the same small
// JPEG, keeping connections open as a content network does. It runs on a
// thread of its own, so that none of its work counts as the window's.
class ArtworkServer : public QThread
{
public:
    // Listens before it returns.
    explicit ArtworkServer(QByteArray jpeg);
    ~ArtworkServer() override;

    // http://127.0.0.1:<port>
    QUrl base() const;
    int requests() const { return m_requests.load(); }

protected:
    void run() override;

private:
    QByteArray m_response;
    std::atomic<int> m_port{0};
    std::atomic<int> m_requests{0};
};

// A 60×60 picture as JPEG, as the store serves its small artwork.
QByteArray smallArtworkJpeg();

} // namespace brindlecap::bench
