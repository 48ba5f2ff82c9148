#pragma once
// A local AI provider for tests: an HTTP/1.1 server on 127.0.0.1 that answers the chat, messages
// and transcription endpoints from a script of replies (status, body, content type, delay, or a
// connection dropped without an answer) and captures every request it receives, multipart form
// parts included. With Tls::untrusted it speaks TLS with a self-signed certificate that no client
// trusts.
//
//   AiProviderServer server;
//   server.enqueue(ScriptedReply::chat("{\"title\": \"x\"}"));
//   client built with server.baseUrl("/v1") ... ;
//   server.requests().first().path  == "/v1/chat/completions"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace orvanta::testing {

struct CapturedPart {
    QByteArray name;
    // Present for a file part.
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray body;
};

struct CapturedRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The parts of a multipart/form-data body, in order.
    QList<CapturedPart> parts;

    // The header's value, or none; names compare without case.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // The first part of that name, or none.
    std::optional<CapturedPart> part(const QByteArray& name) const;
};

struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // Wait this long before answering.
    int delayMs = 0;
    // Close the connection instead of answering.
    bool hangUp = false;
    // Extra response headers ("Location" of a redirect).
    QList<QPair<QByteArray, QByteArray>> headers;

    // An OpenAI-compatible chat answer whose message content is `content`.
    static ScriptedReply chat(const QString& content);
    // An Anthropic messages answer with one text item.
    static ScriptedReply messages(const QString& text);
    // A transcription answer.
    static ScriptedReply transcription(const QString& text);
    static ScriptedReply withStatus(int status, const QByteArray& body = "{}");
    ScriptedReply delayed(int ms) const;
};

class AiProviderServer : public QObject {
    Q_OBJECT
public:
    enum class Tls { none, untrusted };

    explicit AiProviderServer(Tls tls = Tls::none, QObject* parent = nullptr);
    ~AiProviderServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" (https with TLS) followed by the path.
    QString baseUrl(const QString& path = QStringLiteral("/v1")) const;

    // Replies are used in order, one per request; without one the server answers 500.
    void enqueue(const ScriptedReply& reply);
    int pendingReplies() const { return script_.size(); }
    // Drops the replies not used yet.
    void clearScript() { script_.clear(); }

    // Every complete request received, in order.
    const QList<CapturedRequest>& requests() const { return requests_; }
    // Connections that were accepted (TLS: before the handshake).
    int connectionsAccepted() const { return accepted_; }
    // Requests whose connection the client closed before the answer was sent.
    int abandoned() const { return abandoned_; }

signals:
    void requestReceived();
    void requestAbandoned();

private:
    struct Connection;
    void accept();
    void readFrom(const std::shared_ptr<Connection>& connection);
    void answer(const std::shared_ptr<Connection>& connection, const ScriptedReply& reply);

    std::unique_ptr<QTcpServer> server_;
    Tls tls_;
    QList<ScriptedReply> script_;
    QList<CapturedRequest> requests_;
    int accepted_ = 0;
    int abandoned_ = 0;
};

} // namespace orvanta::testing
