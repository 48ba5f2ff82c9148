/*
 * Turns the bytes of one socket into requests and writes their answers. readRequests() peeks until
 * a whole head is there, then either consumes head and body and emits requestReceived, or leaves
 * the bytes unread and emits upgradeRequested. busy_ is set before either signal and cleared by
 * respond() alone, so a pipelined request waits in the socket until the one before it is answered.
 * The other ways to answer leave busy_ set, and nothing more is read after them. Once closing_ is
 * set or the socket is gone, the answer methods return without writing.
 */
#include "tests/support/cloud_server/http_connection.h"

#include <QCryptographicHash>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace orvanta::testing {

namespace {

// Checked only while the blank line that ends a head is still missing.
constexpr qsizetype maxHeaderBytes = 64 * 1024;
constexpr qsizetype maxBodyBytes = 16 * 1024 * 1024;
// Streamed filler goes out in pieces of this size while less than lowWater waits to be sent.
constexpr qint64 chunk = 64 * 1024;
constexpr qint64 lowWater = 256 * 1024;

// Qt's HTTP client writes a request's head and its body separately with Nagle's algorithm on, so
// the body waits for the head's acknowledgement; a delayed acknowledgement here would add 40 ms to
// every request with a body. Acknowledging at once (re-armed after every read, as the kernel
// wants) keeps the server from adding a delay no test asked for.
void acknowledgeAtOnce(QTcpSocket* socket)
{
#if defined(__linux__) && defined(TCP_QUICKACK)
    const int on = 1;
    ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(socket);
#endif
}

struct ParsedHead {
    HttpRequest request;
    qsizetype headLength = 0;
    qsizetype bodyLength = 0;
    bool valid = false;
};

// `end` is the index of the blank line's "\r\n\r\n", so the body starts four bytes later. "GET /a
// HTTP/1.1\r\nHost: x\r\n\r\n" has end 24 and headLength 28. An early return leaves valid false,
// which the caller answers with 400.
ParsedHead parseHead(const QByteArray& bytes, qsizetype end)
{
    ParsedHead parsed;
    parsed.headLength = end + 4;
    // Splitting at '\n' leaves a '\r' on the lines; the trimmed() calls below remove it.
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    if (lines.isEmpty())
        return parsed;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return parsed;
    HttpRequest& request = parsed.request;
    request.method = QString::fromLatin1(requestLine[0]);
    const QByteArray target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    // The query is cut off before decoding, so an encoded "%3F" stays part of the path.
    // "/a%20b?x=1" gives the path "/a b" and the raw query "x=1".
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    if (question >= 0) {
        request.rawQuery = target.mid(question + 1);
        const QUrlQuery query(QString::fromLatin1(request.rawQuery));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            request.query.emplace_back(key, value);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // HttpRequest::header() lower-cases only the name it looks for, so names must be stored in
        // lower case.
        request.headers.append(qMakePair(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()));
    }
    bool ok = true;
    // A missing length counts as no body. "abc" clears ok and "-1" fails the range check, so both
    // make the head invalid.
    const QByteArray length = request.header("content-length").value_or("0");
    parsed.bodyLength = length.toLongLong(&ok);
    parsed.valid = ok && parsed.bodyLength >= 0;
    return parsed;
}

bool isUpgrade(const HttpRequest& request)
{
    return request.header("upgrade").value_or(QByteArray()).toLower() == "websocket";
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, QObject* parent) : QObject(parent), socket_(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (closing_)
            return;
        // Set before the signal, so a slot that calls back into this connection does nothing.
        // Deletion is deferred because the socket, a child of this object, is still emitting.
        closing_ = true;
        emit closed(this);
        deleteLater();
    });
    // Data that arrived with the connection (a TLS handshake may have buffered some).
    QTimer::singleShot(0, this, &HttpConnection::readRequests);
}

quint16 HttpConnection::peerPort() const
{
    return socket_ ? socket_->peerPort() : 0;
}

void HttpConnection::readRequests()
{
    if (busy_ || closing_ || !socket_)
        return;
    acknowledgeAtOnce(socket_);
    // Peek rather than read: an upgrade's handshake must stay in the socket.
    const QByteArray available = socket_->peek(socket_->bytesAvailable());
    const qsizetype end = available.indexOf("\r\n\r\n");
    // Nothing has been consumed, so the next readyRead looks at the same bytes again together with
    // the new ones.
    if (end < 0) {
        if (available.size() > maxHeaderBytes)
            drop();
        return;
    }
    ParsedHead head = parseHead(available, end);
    if (!head.valid) {
        socket_->write(HttpResponse::apiError(400, "bad_request", "malformed_request").serialize());
        close();
        return;
    }
    if (isUpgrade(head.request)) {
        busy_ = true;
        emit upgradeRequested(this, head.request);
        return;
    }
    // Judged from the announced length, before any waiting for the body.
    if (head.bodyLength > maxBodyBytes) {
        socket_->write(HttpResponse::apiError(413, "payload_too_large", "request_too_large").serialize());
        close();
        return;
    }
    if (socket_->bytesAvailable() < head.headLength + head.bodyLength)
        return;
    socket_->skip(head.headLength);
    head.request.body = socket_->read(head.bodyLength);
    // Must come before the signal: a slot may call respond() at once, and setting the flag
    // afterwards would undo its reset and stop all further reading.
    busy_ = true;
    emit requestReceived(this, head.request);
}

void HttpConnection::respond(const HttpResponse& response)
{
    if (!socket_ || closing_)
        return;
    socket_->write(response.serialize());
    busy_ = false;
    // A request already buffered may raise no new readyRead, so reading is started here. Going
    // through the event loop keeps it from nesting inside the signal that delivered the last
    // request.
    QTimer::singleShot(0, this, &HttpConnection::readRequests);
}

void HttpConnection::respondIncompletely(const HttpResponse& response)
{
    if (!socket_ || closing_)
        return;
    // The content-length still counts the whole body, so a client expecting a body waits for its
    // last byte.
    socket_->write(response.serialize().chopped(1));
}

void HttpConnection::respondStreaming(HttpResponse head, qint64 bytes, bool announce,
                                      std::function<void(qint64)> written)
{
    if (!socket_ || closing_)
        return;
    // The body of `head` is not sent; the filler takes its place.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(head.status) + " OK\r\n";
    for (const auto& [name, value] : std::as_const(head.headers))
        out += name + ": " + value + "\r\n";
    out += announce ? "content-length: " + QByteArray::number(bytes) + "\r\n" : QByteArray("connection: close\r\n");
    out += "\r\n";
    socket_->write(out);
    streamFiller(std::make_shared<qint64>(bytes), std::move(written), true);
}

void HttpConnection::streamFiller(std::shared_ptr<qint64> remaining, std::function<void(qint64)> written, bool closeAtEnd)
{
    // Copies of this lambda are connected to up to two signals, so the count is shared through a
    // pointer; separate counts would send the filler more than once.
    auto pump = [this, remaining, written, closeAtEnd] {
        if (!socket_ || closing_)
            return;
        static const QByteArray filler(chunk, 'x');
        // Over TLS what waits to be sent sits encrypted below the socket's own buffer.
        const auto* secure = qobject_cast<QSslSocket*>(socket_.data());
        const auto waiting = [this, secure] {
            return socket_->bytesToWrite() + (secure ? secure->encryptedBytesToWrite() : 0);
        };
        // Stops once lowWater is reached and goes on when a write signal calls pump again. For
        // 150000 bytes the pieces are 65536, 65536 and 18928.
        while (*remaining > 0 && waiting() < lowWater) {
            const qint64 n = std::min(chunk, *remaining);
            socket_->write(filler.constData(), n);
            *remaining -= n;
            // Reports bytes handed to the socket, which the client may not have received yet.
            if (written)
                written(n);
        }
        // Write signals keep coming while the buffer drains; the -1 makes sure the disconnect is
        // requested once.
        if (*remaining == 0 && closeAtEnd) {
            *remaining = -1;
            socket_->disconnectFromHost();
        }
    };
    connect(socket_, &QTcpSocket::bytesWritten, this, pump);
    if (auto* secure = qobject_cast<QSslSocket*>(socket_.data()))
        connect(secure, &QSslSocket::encryptedBytesWritten, this, pump);
    pump();
}

void HttpConnection::respondDripping(const HttpResponse& response, std::chrono::milliseconds interval)
{
    if (!socket_ || closing_)
        return;
    // Shared because the timer's lambda shortens it on each tick. The first byte leaves after one
    // interval, so 100 bytes at 10 ms take about a second.
    auto left = std::make_shared<QByteArray>(response.serialize());
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, left, timer] {
        if (!socket_ || closing_ || left->isEmpty()) {
            timer->stop();
            return;
        }
        socket_->write(left->left(1));
        left->remove(0, 1);
    });
    timer->start(interval);
}

void HttpConnection::upgradeWithFrame(const HttpRequest& request, qint64 bytes, std::function<void(qint64)> written)
{
    if (!socket_ || closing_)
        return;
    const QByteArray key = request.header("sec-websocket-key").value_or(QByteArray());
    // The web-socket protocol's proof that the handshake was understood: the client's key joined
    // to a fixed string, hashed and Base64-encoded.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    socket_->skip(socket_->bytesAvailable()); // the handshake, read as peeked
    QByteArray out = "HTTP/1.1 101 Switching Protocols\r\nupgrade: websocket\r\nconnection: Upgrade\r\n"
                     "sec-websocket-accept: " + accept + "\r\n\r\n";
    // FIN and text, then the 64-bit payload length.
    out += char(0x81);
    // 127 announces an eight-byte length, used here for small payloads too. It goes out highest
    // byte first: 65536 becomes 00 00 00 00 00 01 00 00.
    out += char(127);
    for (int shift = 56; shift >= 0; shift -= 8)
        out += char((quint64(bytes) >> shift) & 0xff);
    socket_->write(out);
    streamFiller(std::make_shared<qint64>(bytes), std::move(written), false);
}

void HttpConnection::drop()
{
    if (!socket_ || closing_)
        return;
    // Discards unsent data. The socket's disconnected signal then leads to closed() and deletion.
    socket_->abort();
}

void HttpConnection::refuseUpgrade(const HttpResponse& response)
{
    if (!socket_ || closing_)
        return;
    // busy_ stays set on purpose: the handshake is still unread, and another read would report the
    // same upgrade again.
    socket_->write(response.serialize());
    socket_->disconnectFromHost();
}

void HttpConnection::close()
{
    if (!socket_ || closing_)
        return;
    socket_->disconnectFromHost();
}

QTcpSocket* HttpConnection::releaseSocket()
{
    QTcpSocket* socket = socket_;
    if (!socket)
        return nullptr;
    // Both steps are needed before deleteLater(): without the first, this object would still react
    // to the socket; without the second, it would delete the socket as its child. The caller
    // becomes responsible for the socket.
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket_ = nullptr;
    closing_ = true;
    deleteLater();
    return socket;
}

} // namespace orvanta::testing
