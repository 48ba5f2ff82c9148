#pragma once
// A stand-in for the Veradyne cloud service on 127.0.0.1: HTTP/1.1 with keep-alive, the
// realtime web socket on the same port, optional TLS, state in memory (CloudService), fault
// injection per path and capture of every request. README.md in this folder states the contract.
#include "tests/support/cloud_server/cloud_service.h"
#include "tests/support/cloud_server/oauth_stand_in.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace orvanta::testing {

class HttpConnection;

// Holds the answers of the requests given to it (CloudFault::hold) until the test releases them:
// a request caught mid-flight for as long as the test needs, whatever the machine's speed.
class AnswerHold : public QObject {
    Q_OBJECT
public:
    // Requests that reached the server and wait for the release.
    int held() const { return held_; }
    bool released() const { return released_; }
    // Answers every held request now (the endpoint runs at this moment, as with `delay`), and
    // later ones at once.
    void release();

signals:
    void releasing();

private:
    friend class LocalCloudServer;
    int held_ = 0;
    bool released_ = false;
};

// What the server does instead of (or on top of) its normal answer to matching requests.
struct CloudFault {
    QString method; // empty: any method
    QString path;   // the exact path, without the query
    int times = 1;  // matching requests it applies to; -1: all of them

    // Answer with this status and body instead of the endpoint's answer (0: the normal answer).
    int status = 0;
    QByteArray body;
    QByteArray contentType = "application/json";
    HttpHeaders headers; // extra answer headers ("retry-after", "location", ...)
    // Wait this long before answering (the normal answer or the one above).
    std::chrono::milliseconds delay{0};
    // Never answer; the connection stays open until the client closes it.
    bool hang = false;
    // Answer (the normal answer or the one above) only once this is released.
    std::shared_ptr<AnswerHold> hold;
    // Close the connection without an answer once the request is read (`delay` later when set).
    bool drop = false;
    // Send the status line, the headers and all of the body but its last byte, then nothing more.
    bool stallBody = false;
    // The normal answer, with "max_schema_version" replaced (push, pull, snapshot and the hello).
    std::optional<int> maxSchemaVersion;
    // For the web-socket path: accept the upgrade, then close before the hello.
    bool closeBeforeHello = false;
    // Instead of `body`: this many filler bytes, written only as fast as the client takes them, so
    // an answer of gigabytes costs the server nothing. With `announceLength` the content-length
    // says so; without, the answer has no length and would end with the connection.
    qint64 streamBytes = 0;
    bool announceLength = true;
    // Send the answer (the normal one or the one above) one byte at a time, this long apart.
    std::chrono::milliseconds drip{0};
    // For the web-socket path: accept the upgrade and send, in place of the hello, one text frame
    // whose header announces this many bytes, its payload written as fast as the client takes it.
    qint64 frameBytes = 0;

    // A 200 answer of `bytes` filler bytes (see streamBytes).
    static CloudFault streamed(QString method, QString path, qint64 bytes, bool announceLength);
    // Any status and raw body.
    static CloudFault answer(QString method, QString path, int status, QByteArray body,
                             QByteArray contentType = "application/json");
    // {"error": error, "message": message} plus `extra`'s entries.
    static CloudFault apiError(QString method, QString path, int status, const char* error, const char* message,
                               const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());
    static CloudFault hangUp(QString method, QString path);
    static CloudFault dropConnection(QString method, QString path);
    // The next matching request is answered once `hold` is released.
    static CloudFault held(QString method, QString path, std::shared_ptr<AnswerHold> hold);
    CloudFault& heldBy(std::shared_ptr<AnswerHold> until);
    // A push refused: 400 "hlc_in_future" with the server's time; 409; 413 naming a change.
    static CloudFault hlcInFuture(QString scope, qint64 serverTimeMs);
    static CloudFault conflict(QString scope);
    static CloudFault payloadTooLarge(QString scope, int index);
    CloudFault& withHeader(QByteArray name, QByteArray value);
    CloudFault& withTimes(int count);
};

// One request as the server read it.
struct CapturedRequest {
    HttpRequest request;
    bool webSocket = false; // an upgrade request (accepted or refused)
    bool plainText = false; // came without TLS to a server that serves both (plainToo)
};

struct LocalCloudServerOptions {
    // 0: any free port.
    quint16 port = 0;
    // TLS with this certificate and key (see test_certificate.h); plain HTTP when absent.
    std::optional<std::pair<QSslCertificate, QSslKey>> tls;
    // With TLS: serve plain HTTP on the same port too, to a connection that does not open with a
    // TLS handshake (what a client that drops to http:// on the same host and port would reach).
    bool plainToo = false;
};

class LocalCloudServer : public QObject {
    Q_OBJECT
public:
    explicit LocalCloudServer(QObject* parent = nullptr);
    ~LocalCloudServer() override;

    // Listens on 127.0.0.1; false (with the reason in errorString()) when it cannot.
    bool start(const LocalCloudServerOptions& options = {});
    QString errorString() const { return error_; }
    quint16 port() const;
    // "http://127.0.0.1:<port>" (https with TLS): the base URL for the client.
    QUrl baseUrl() const;

    CloudService& service() { return service_; }
    // The provider's authorisation page and token endpoint of the browser sign-in (over TLS, the
    // token endpoint is what an app's sign-in may be pointed at).
    OAuthStandIn& oauth() { return oauth_; }
    CloudClock& clock() { return service_.clock(); }

    void addFault(const CloudFault& fault);
    void clearFaults();
    // A silent server, as one whose process is stopped: connections are still accepted and
    // requests read, but nothing is answered, not even a realtime "ping" (until it speaks again).
    void setSilent(bool silent) { silent_ = silent; }
    // Filler bytes written so far by streamed answers and frames.
    qint64 streamedBytes() const { return streamedBytes_; }
    // The most that streamed bytes can exceed what a reader took once it stops reading: the
    // kernel's largest send and receive buffers of a loopback connection (the receive buffer grows
    // up to its maximum while the reader keeps up), and what Qt and this server buffer on top.
    static qint64 bytesInFlightBound();

    QList<CapturedRequest> requests() const { return requests_; }
    // The captured requests to one path.
    QList<CapturedRequest> requestsTo(const QString& path) const;
    void clearRequests() { requests_.clear(); }

    // HTTP connections open now (web sockets not counted).
    int openConnectionCount() const { return int(connections_.size()); }
    // Open realtime sockets of an account (all accounts when empty).
    int openSocketCount(const QString& userId = {}) const;
    // Sends a text frame to every realtime socket of the account.
    void sendToSockets(const QString& userId, const QString& text);
    // Sends a binary frame to every realtime socket of the account.
    void sendBinaryToSockets(const QString& userId, const QByteArray& data);
    // Closes every realtime socket of the account.
    void closeSockets(const QString& userId);

signals:
    void requestCaptured(const orvanta::testing::CapturedRequest& request);
    void connectionClosed();
    // A text frame a realtime socket received (the "ping"s).
    void socketMessage(const QString& userId, const QString& text);

private:
    void acceptConnection();
    void serve(QTcpSocket* socket, bool plainText);
    void onRequest(HttpConnection* connection, const HttpRequest& request);
    void onUpgrade(HttpConnection* connection, const HttpRequest& request);
    void onSocketReady();
    void broadcastChanged(const QString& userId, const QString& scope, qint64 seq);
    std::optional<CloudFault> takeFault(const HttpRequest& request);
    void answer(HttpConnection* connection, const HttpRequest& request, const std::optional<CloudFault>& fault);

    struct RealtimeSocket {
        QWebSocket* socket;
        QString userId;
        QString scope;
    };
    struct PendingUpgrade {
        QString userId;
        QString scope;
        bool closeBeforeHello = false;
        std::optional<int> maxSchemaVersion;
    };

    CloudService service_;
    OAuthStandIn oauth_;
    QTcpServer* server_ = nullptr;
    QWebSocketServer* webSockets_ = nullptr;
    bool tls_ = false;
    bool silent_ = false;
    qint64 streamedBytes_ = 0;
    QString error_;
    QList<CloudFault> faults_;
    QList<CapturedRequest> requests_;
    QList<HttpConnection*> connections_;
    QSet<HttpConnection*> plainConnections_;
    std::map<quint16, PendingUpgrade> pendingUpgrades_; // by the client's port
    QList<RealtimeSocket> sockets_;
};

} // namespace orvanta::testing
