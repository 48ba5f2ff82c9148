/*
 * Answers HTTP requests on the loopback interface from a queue of prepared replies and keeps each
 * complete request for the test to inspect. A connection goes from accept() to readFrom(), which
 * gathers bytes until a whole request is there, records it, takes the next reply and passes both
 * to answer(), at once or from a timer. The connection's answering flag ties these steps together:
 * while it is set no further request is parsed, and a disconnect counts as abandoned. All of it
 * runs on signals and timers, so an event loop must be running.
 */
#include "tests/support/ai_server/ai_provider_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace orvanta::testing {

namespace {

// The text after the status number in the reply's first line; a code not listed gets the filler
// "Status".
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray jsonBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A header parameter such as name="file" of a Content-Disposition value.
std::optional<QByteArray> parameterOf(const QByteArray& value, const QByteArray& parameter)
{
    for (const QByteArray& piece : value.split(';')) {
        const QByteArray trimmed = piece.trimmed();
        // Including '=' in the comparison makes the whole name match: looking for "name" passes
        // over the piece filename="a.wav".
        if (!trimmed.startsWith(parameter + '='))
            continue;
        QByteArray v = trimmed.mid(parameter.size() + 1);
        // The size check leaves a value that is one lone quote as it is, since that character
        // would count as both the opening and the closing one.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

// Cuts a form body at its delimiters. The list is empty for another content type or a missing
// boundary, and a last part with no delimiter after it is left out.
QList<CapturedPart> multipartParts(const QByteArray& contentType, const QByteArray& body)
{
    QList<CapturedPart> parts;
    const std::optional<QByteArray> boundary = parameterOf(contentType, "boundary");
    if (!contentType.startsWith("multipart/form-data") || !boundary)
        return parts;
    const QByteArray delimiter = "--" + *boundary;
    qsizetype at = body.indexOf(delimiter);
    // On each pass `at` is the index of a delimiter's first dash.
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        // Two dashes straight after the delimiter mark the end of the form.
        if (body.mid(start, 2) == "--")
            break;
        start += 2; // CRLF after the delimiter
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's body.
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(start, next - start);
        const qsizetype split = raw.indexOf("\r\n\r\n");
        CapturedPart part;
        // A part without a blank line is taken as headers only, with an empty body.
        const QByteArray head = split >= 0 ? raw.left(split) : raw;
        part.body = split >= 0 ? raw.mid(split + 4) : QByteArray();
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = parameterOf(value, "name").value_or(QByteArray());
                // Stays empty when there is no filename parameter, which is how a plain field
                // differs from a file part.
                part.fileName = parameterOf(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        parts << part;
        // Steps over the line break onto the delimiter itself: found at 50, the next pass starts
        // at 52.
        at = next + 2;
    }
    return parts;
}

} // namespace

// When a header is repeated, the first one received wins.
std::optional<QByteArray> CapturedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

std::optional<CapturedPart> CapturedRequest::part(const QByteArray& name) const
{
    for (const CapturedPart& p : parts)
        if (p.name == name)
            return p;
    return std::nullopt;
}

// The content travels as a JSON string, so JSON given as content is escaped and the client has to
// parse it a second time.
ScriptedReply ScriptedReply::chat(const QString& content)
{
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject choice{{"index", 0}, {"message", message}, {"finish_reason", "stop"}};
    return ScriptedReply{200, jsonBytes(QJsonObject{{"id", "chat-1"}, {"choices", QJsonArray{choice}}})};
}

ScriptedReply ScriptedReply::messages(const QString& text)
{
    const QJsonObject item{{"type", "text"}, {"text", text}};
    return ScriptedReply{200, jsonBytes(QJsonObject{{"id", "msg-1"},
                                                    {"type", "message"},
                                                    {"content", QJsonArray{item}},
                                                    {"stop_reason", "end_turn"}})};
}

ScriptedReply ScriptedReply::transcription(const QString& text)
{
    return ScriptedReply{200, jsonBytes(QJsonObject{{"text", text}})};
}

ScriptedReply ScriptedReply::withStatus(int status, const QByteArray& body)
{
    return ScriptedReply{status, body};
}

// Changes a copy, so it can be chained to a factory call, as in chat(text).delayed(200), and the
// reply it is called on keeps its own delay.
ScriptedReply ScriptedReply::delayed(int ms) const
{
    ScriptedReply copy = *this;
    copy.delayMs = ms;
    return copy;
}

// One accepted connection: its bytes not yet parsed, and whether an answer is still owed.
struct AiProviderServer::Connection {
    // Turns null when the socket is deleted; a pending timer can keep this struct alive longer
    // than that.
    QPointer<QTcpSocket> socket;
    // May hold part of a request, or the start of the next one while an answer is pending.
    QByteArray buffer;
    bool answering = false;
};

AiProviderServer::AiProviderServer(Tls tls, QObject* parent) : QObject(parent), tls_(tls)
{
    if (tls == Tls::untrusted) {
        auto server = std::make_unique<QSslServer>();
        QFile certFile(QStringLiteral(ORVANTA_AI_SERVER_DIR "/self_signed_cert.pem"));
        QFile keyFile(QStringLiteral(ORVANTA_AI_SERVER_DIR "/self_signed_key.pem"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            throw std::runtime_error("the test certificate is missing");
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
        server->setSslConfiguration(configuration);
        // Counted at the start of the handshake because a client that rejects the certificate
        // never gets as far as accept().
        connect(server.get(), &QSslServer::startedEncryptionHandshake, this, [this] { ++accepted_; });
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &AiProviderServer::accept);
    // Port 0 lets the system pick a free port, so servers running side by side don't collide;
    // port() tells which one it was.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the local provider server cannot listen");
}

// Defined here because destroying the unique_ptr needs the full QTcpServer type, which the header
// only declares.
AiProviderServer::~AiProviderServer() = default;

quint16 AiProviderServer::port() const
{
    return server_->serverPort();
}

QString AiProviderServer::baseUrl(const QString& path) const
{
    const QString scheme = tls_ == Tls::untrusted ? QStringLiteral("https") : QStringLiteral("http");
    return scheme + QStringLiteral("://127.0.0.1:") + QString::number(port()) + path;
}

void AiProviderServer::enqueue(const ScriptedReply& reply)
{
    script_ << reply;
}

void AiProviderServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (tls_ == Tls::none)
            ++accepted_;
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
            // An answer still owed means the client left first. Clearing the flag makes a delayed
            // answer() return without writing.
            if (connection->answering) {
                connection->answering = false;
                ++abandoned_;
                emit requestAbandoned();
            }
            if (connection->socket)
                connection->socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would otherwise wait until the client
        // sent more.
        if (socket->bytesAvailable() > 0)
            readFrom(connection);
    }
}

// Parses from the start of the buffer on every call and removes nothing until a request is
// complete, so each early return simply waits for more bytes.
void AiProviderServer::readFrom(const std::shared_ptr<Connection>& connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    // An immediate answer clears the flag and the loop goes on to the next buffered request; a
    // delayed one leaves it set and ends the loop.
    while (!connection->answering) {
        QByteArray& buffer = connection->buffer;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        CapturedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        qsizetype consumed = headEnd + 4;
        if (request.header("Transfer-Encoding").value_or(QByteArray()).toLower() == "chunked") {
            QByteArray body;
            qsizetype at = consumed;
            for (;;) {
                const qsizetype lineEnd = buffer.indexOf("\r\n", at);
                if (lineEnd < 0)
                    return;
                bool ok = false;
                // The size is hexadecimal and anything after ';' is ignored: "1a;x=1" gives 26.
                const qsizetype size = buffer.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return;
                // Needs the data and its closing line break. With the size line "5" at 124,
                // lineEnd is 125, the data fills 127 to 131 and the next chunk starts at 134.
                if (buffer.size() < lineEnd + 2 + size + 2)
                    return;
                if (size == 0) {
                    consumed = lineEnd + 4;
                    break;
                }
                body += buffer.mid(lineEnd + 2, size);
                at = lineEnd + 2 + size + 2;
            }
            request.body = body;
        } else {
            // Without a Content-Length the body counts as empty, as for a plain GET.
            const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
            if (buffer.size() < consumed + length)
                return;
            request.body = buffer.mid(consumed, length);
            consumed += length;
        }
        buffer.remove(0, consumed);
        request.parts = multipartParts(request.header("Content-Type").value_or(QByteArray()), request.body);
        requests_ << request;
        // The reply is used up when the request arrives, even if the client leaves before it is
        // sent.
        const ScriptedReply reply =
            script_.isEmpty() ? ScriptedReply::withStatus(500, "{\"error\":\"no scripted reply\"}") : script_.takeFirst();
        // Set before answer() runs, since that returns at once when no answer is owed.
        connection->answering = true;
        emit requestReceived();
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, [this, connection, reply] { answer(connection, reply); });
        else
            answer(connection, reply);
    }
}

void AiProviderServer::answer(const std::shared_ptr<Connection>& connection, const ScriptedReply& reply)
{
    if (!connection->answering || !connection->socket)
        return;
    // Cleared before abort(), which emits disconnected, so that a scripted hang-up is not counted
    // as abandoned.
    connection->answering = false;
    QTcpSocket* socket = connection->socket;
    if (reply.hangUp) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head + reply.body);
    // Bytes read during a delay raise no new readyRead, so a request already waiting in the buffer
    // has to be picked up here.
    if (!connection->buffer.isEmpty())
        readFrom(connection);
}

} // namespace orvanta::testing
