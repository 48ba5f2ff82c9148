#pragma once
// One client connection of the local cloud server: reads HTTP/1.1 requests one at a time
// (keep-alive), hands each to the server and writes its answer. A web-socket upgrade is handed
// over with its handshake still unread, so the web-socket server can read it itself.
#include "tests/support/cloud_server/http_message.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace orvanta::testing {

class HttpConnection : public QObject {
    Q_OBJECT
public:
    // Takes the socket over (it becomes a child of the connection).
    explicit HttpConnection(QTcpSocket* socket, QObject* parent = nullptr);

    // Writes the answer to the request in hand, then reads the next one.
    void respond(const HttpResponse& response);
    // Writes all of the answer but its last byte and never the rest (the request stays in hand).
    void respondIncompletely(const HttpResponse& response);
    // Writes the status line and headers, then `bytes` filler bytes only as fast as the client
    // takes them, then closes. With `announce` the content-length says how many; without, the
    // answer has no length and ends with the connection. Each batch of filler goes to `written`.
    void respondStreaming(HttpResponse head, qint64 bytes, bool announce, std::function<void(qint64)> written);
    // Writes the answer one byte at a time, `interval` apart.
    void respondDripping(const HttpResponse& response, std::chrono::milliseconds interval);
    // Accepts a web-socket upgrade itself and sends one unmasked text frame whose header announces
    // `bytes`, its payload written only as fast as the client takes it; filler goes to `written`.
    void upgradeWithFrame(const HttpRequest& request, qint64 bytes, std::function<void(qint64)> written);
    // Closes the connection at once, without an answer.
    void drop();
    // Closes the connection once what was written has been sent.
    void close();
    // Answers a refused upgrade and closes: the request is never read again.
    void refuseUpgrade(const HttpResponse& response);
    // For a web-socket upgrade: the socket, with the handshake unread, released from this
    // connection (which then deletes itself).
    QTcpSocket* releaseSocket();
    quint16 peerPort() const;

signals:
    void requestReceived(orvanta::testing::HttpConnection* connection, const orvanta::testing::HttpRequest& request);
    // An upgrade request; the answer is respond() (refusal) or releaseSocket().
    void upgradeRequested(orvanta::testing::HttpConnection* connection, const orvanta::testing::HttpRequest& request);
    void closed(orvanta::testing::HttpConnection* connection);

private:
    void readRequests();
    // Writes filler while the socket has little left to send, until `remaining` is written.
    void streamFiller(std::shared_ptr<qint64> remaining, std::function<void(qint64)> written, bool closeAtEnd);

    QPointer<QTcpSocket> socket_;
    bool busy_ = false;
    bool closing_ = false;
};

} // namespace orvanta::testing
