/*
 * Runs a cloud server on the loopback address whose answers tests can disturb. An accepted socket
 * becomes an HttpConnection, whose signals lead to onRequest() or onUpgrade(). Both record the
 * request, stop there if silent_ is set, and then take at most one matching fault, which may drop,
 * hang or reshape the exchange. Otherwise answers come from oauth_ or service_. An accepted
 * upgrade passes through pendingUpgrades_, keyed by the client's port, into sockets_, and changes
 * reported by service_ are broadcast to the sockets there. start() has to run before port() or
 * baseUrl() is of use.
 */
#include "tests/support/cloud_server/local_cloud_server.h"

#include "tests/support/cloud_server/http_connection.h"

#include <QFile>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/socket.h>

namespace orvanta::testing {

namespace {

// A TLS server that serves plain HTTP on its port too: the first byte of a connection, peeked
// before Qt reads anything, tells a TLS handshake (a record of type 22) from plain text.
class TlsOrPlainServer final : public QTcpServer {
public:
    // `ready` receives a usable socket and whether it is plain text; a TLS socket is passed on
    // only after its handshake.
    TlsOrPlainServer(QSslConfiguration configuration, std::function<void(QTcpSocket*, bool)> ready, QObject* parent)
        : QTcpServer(parent), configuration_(std::move(configuration)), ready_(std::move(ready))
    {
    }

protected:
    // Waits for the first byte before creating a Qt socket, since the kind of socket depends on
    // it. Nothing joins the pending queue, so these connections reach the server through ready_
    // and not through acceptConnection().
    void incomingConnection(qintptr descriptor) override
    {
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, descriptor] {
            // The Qt socket created below watches the same descriptor itself, so this notifier
            // must stop first. It is emitting now, so its deletion is deferred.
            notifier->setEnabled(false);
            notifier->deleteLater();
            char first = 0;
            // MSG_PEEK leaves the byte for whichever socket reads next. A plain "GET" starts with
            // 0x47 and is not taken for TLS; neither is a connection that closed or failed before
            // sending anything.
            const bool tls = ::recv(int(descriptor), &first, 1, MSG_PEEK) == 1 && first == 0x16;
            if (!tls) {
                auto* socket = new QTcpSocket(this);
                socket->setSocketDescriptor(descriptor);
                ready_(socket, true);
                return;
            }
            auto* socket = new QSslSocket(this);
            socket->setSocketDescriptor(descriptor);
            socket->setSslConfiguration(configuration_);
            connect(socket, &QSslSocket::encrypted, this, [this, socket] { ready_(socket, false); });
            // Covers a handshake that fails: no HttpConnection owns the socket yet, so it has to
            // delete itself.
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            socket->startServerEncryption();
        });
    }

private:
    QSslConfiguration configuration_;
    std::function<void(QTcpSocket*, bool)> ready_;
};

} // namespace

// The non-zero status makes answer() use this fault instead of asking the service. The filler then
// replaces the body.
CloudFault CloudFault::streamed(QString method, QString path, qint64 bytes, bool announceLength)
{
    CloudFault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.status = 200;
    fault.streamBytes = bytes;
    fault.announceLength = announceLength;
    return fault;
}

// A status of 0 would not count as an answer: answer() would then ask the service and ignore the
// body given here.
CloudFault CloudFault::answer(QString method, QString path, int status, QByteArray body, QByteArray contentType)
{
    CloudFault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.status = status;
    fault.body = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}

CloudFault CloudFault::apiError(QString method, QString path, int status, const char* error, const char* message,
                                const nlohmann::ordered_json& extra)
{
    // Built by the same function as the server's own errors, so the body has the same shape.
    const HttpResponse response = HttpResponse::apiError(status, error, message, extra);
    return answer(std::move(method), std::move(path), status, response.body);
}

// The request is recorded but gets no answer, and its connection stays open without reading
// another.
CloudFault CloudFault::hangUp(QString method, QString path)
{
    CloudFault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.hang = true;
    return fault;
}

CloudFault CloudFault::dropConnection(QString method, QString path)
{
    CloudFault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.drop = true;
    return fault;
}

CloudFault CloudFault::held(QString method, QString path, std::shared_ptr<AnswerHold> hold)
{
    CloudFault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.hold = std::move(hold);
    return fault;
}

// Can be chained onto another fault. Combined with a drop, the connection is cut at the release
// and not on arrival.
CloudFault& CloudFault::heldBy(std::shared_ptr<AnswerHold> until)
{
    hold = std::move(until);
    return *this;
}

void AnswerHold::release()
{
    if (released_)
        return;
    // Set before the signal, so a request that arrives while the held ones are being answered is
    // not held itself. The hold works once and cannot be closed again.
    released_ = true;
    emit releasing();
}

// For the scope "notes" this matches POST /v1/sync/notes/push and answers 400 with server_time
// beside the error and message.
CloudFault CloudFault::hlcInFuture(QString scope, qint64 serverTimeMs)
{
    return apiError(QStringLiteral("POST"), QStringLiteral("/v1/sync/%1/push").arg(scope), 400, "bad_request",
                    "hlc_in_future", {{"server_time", serverTimeMs}});
}

CloudFault CloudFault::conflict(QString scope)
{
    return apiError(QStringLiteral("POST"), QStringLiteral("/v1/sync/%1/push").arg(scope), 409, "conflict",
                    "batch_id_conflict");
}

CloudFault CloudFault::payloadTooLarge(QString scope, int index)
{
    return apiError(QStringLiteral("POST"), QStringLiteral("/v1/sync/%1/push").arg(scope), 413, "payload_too_large",
                    "payload_too_large", {{"index", index}});
}

CloudFault& CloudFault::withHeader(QByteArray name, QByteArray value)
{
    // Lower-cased to keep the rule that HttpHeaders holds lower-case names.
    headers.append(qMakePair(name.toLower(), value));
    return *this;
}

// A positive count is used up by takeFault(), one per matching request. Zero or less keeps the
// fault until clearFaults().
CloudFault& CloudFault::withTimes(int count)
{
    times = count;
    return *this;
}

LocalCloudServer::LocalCloudServer(QObject* parent) : QObject(parent)
{
    service_.setChangedListener(
        [this](const QString& userId, const QString& scope, qint64 seq) { broadcastChanged(userId, scope, seq); });
}

LocalCloudServer::~LocalCloudServer()
{
    for (const RealtimeSocket& entry : std::as_const(sockets_)) {
        // Disconnecting first matters: abort() would otherwise run the handler that removes the
        // entry from sockets_ during this loop.
        entry.socket->disconnect(this);
        entry.socket->abort();
    }
}

bool LocalCloudServer::start(const LocalCloudServerOptions& options)
{
    if (options.tls) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(options.tls->first);
        configuration.setPrivateKey(options.tls->second);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients need no certificate
        // The mixed server hands its sockets over through the callback; the other two kinds
        // announce them through pendingConnectionAvailable, connected below.
        if (options.plainToo) {
            server_ = new TlsOrPlainServer(
                configuration, [this](QTcpSocket* socket, bool plainText) { serve(socket, plainText); }, this);
        } else {
            auto* secure = new QSslServer(this);
            secure->setSslConfiguration(configuration);
            server_ = secure;
        }
        tls_ = true;
    } else {
        server_ = new QTcpServer(this);
    }
    // Only for upgrading connections this server accepted itself; it never listens.
    webSockets_ = new QWebSocketServer(QStringLiteral("orvanta-local-cloud"), QWebSocketServer::NonSecureMode, this);
    // Connected before listen(), so a client cannot arrive without a handler.
    connect(webSockets_, &QWebSocketServer::newConnection, this, &LocalCloudServer::onSocketReady);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &LocalCloudServer::acceptConnection);
    // Port 0 lets the system choose a free port, which port() then reports. On failure the reason
    // is kept in error_.
    if (!server_->listen(QHostAddress::LocalHost, options.port)) {
        error_ = server_->errorString();
        return false;
    }
    return true;
}

quint16 LocalCloudServer::port() const
{
    return server_ ? server_->serverPort() : 0;
}

QUrl LocalCloudServer::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port()));
}

void LocalCloudServer::addFault(const CloudFault& fault)
{
    // Order counts: when several faults match a request, the one added first is taken.
    faults_.append(fault);
}

void LocalCloudServer::clearFaults()
{
    faults_.clear();
}

QList<CapturedRequest> LocalCloudServer::requestsTo(const QString& path) const
{
    QList<CapturedRequest> matching;
    for (const CapturedRequest& captured : requests_) {
        // Compared with the decoded path without its query. Upgrade requests are in the list as
        // well.
        if (captured.request.path == path)
            matching.append(captured);
    }
    return matching;
}

int LocalCloudServer::openSocketCount(const QString& userId) const
{
    int count = 0;
    for (const RealtimeSocket& entry : sockets_) {
        // An empty user id counts the sockets of all users.
        if (userId.isEmpty() || entry.userId == userId)
            ++count;
    }
    return count;
}

void LocalCloudServer::sendToSockets(const QString& userId, const QString& text)
{
    for (const RealtimeSocket& entry : std::as_const(sockets_)) {
        if (entry.userId == userId)
            entry.socket->sendTextMessage(text);
    }
}

void LocalCloudServer::sendBinaryToSockets(const QString& userId, const QByteArray& data)
{
    for (const RealtimeSocket& entry : std::as_const(sockets_)) {
        if (entry.userId == userId)
            entry.socket->sendBinaryMessage(data);
    }
}

void LocalCloudServer::closeSockets(const QString& userId)
{
    // Iterates over a copy, because closing a socket can lead to its removal from sockets_.
    const QList<RealtimeSocket> open = sockets_;
    for (const RealtimeSocket& entry : open) {
        if (entry.userId == userId)
            entry.socket->close();
    }
}

void LocalCloudServer::acceptConnection()
{
    // One signal may stand for several waiting connections. The false means "not plain text beside
    // TLS"; it is also passed when the whole server is plain.
    while (server_->hasPendingConnections())
        serve(server_->nextPendingConnection(), false);
}

void LocalCloudServer::serve(QTcpSocket* socket, bool plainText)
{
    auto* connection = new HttpConnection(socket, this);
    connections_.append(connection);
    if (plainText)
        plainConnections_.insert(connection);
    connect(connection, &HttpConnection::requestReceived, this, &LocalCloudServer::onRequest);
    connect(connection, &HttpConnection::upgradeRequested, this, &LocalCloudServer::onUpgrade);
    // Both collections hold bare pointers, so the connection is taken out here, before its
    // deferred deletion.
    connect(connection, &HttpConnection::closed, this, [this](HttpConnection* closed) {
        connections_.removeOne(closed);
        plainConnections_.remove(closed);
        emit connectionClosed();
    });
}

// Returns a copy of the first fault for this path and method and uses up one of its times. With
// times 2, the first request lowers the stored count to 1 and the second removes the fault. An
// empty method matches any.
std::optional<CloudFault> LocalCloudServer::takeFault(const HttpRequest& request)
{
    for (qsizetype i = 0; i < faults_.size(); ++i) {
        CloudFault& fault = faults_[i];
        if (fault.path != request.path || (!fault.method.isEmpty() && fault.method != request.method))
            continue;
        // Copied first, because `fault` refers to the list element that may be removed next.
        CloudFault taken = fault;
        if (fault.times > 0 && --fault.times == 0)
            faults_.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

void LocalCloudServer::onRequest(HttpConnection* connection, const HttpRequest& request)
{
    // Recorded before anything can stop the request, so tests also see requests that get no
    // answer.
    const CapturedRequest captured{request, false, plainConnections_.contains(connection)};
    requests_.append(captured);
    emit requestCaptured(captured);
    // Returns before takeFault(), so a silent server uses up no faults.
    if (silent_)
        return;
    const std::optional<CloudFault> fault = takeFault(request);
    // A hold comes before the other effects. After its release the request is dropped or answered
    // directly, without looking at hang or delay. A hold already released is passed over, and the
    // checks below apply.
    if (fault && fault->hold && !fault->hold->released()) {
        // The client may leave before the release, and the connection deletes itself then; the
        // guarded pointer turns null. The request is captured by copy because the signal's
        // reference will not last.
        QPointer<HttpConnection> guarded(connection);
        ++fault->hold->held_;
        connect(
            fault->hold.get(), &AnswerHold::releasing, this,
            [this, guarded, request, fault] {
                // Counted down even if the connection is gone, so held_ does not keep counting a
                // request that has left.
                --fault->hold->held_;
                if (!guarded)
                    return;
                if (fault->drop)
                    guarded->drop();
                else
                    answer(guarded, request, fault);
            },
            Qt::SingleShotConnection);
        return;
    }
    // A drop with a delay is left to the timer below, which cuts the connection when the time is
    // up.
    if (fault && fault->drop && fault->delay.count() == 0) {
        connection->drop();
        return;
    }
    if (fault && fault->hang)
        return;
    if (fault && fault->delay.count() > 0) {
        QPointer<HttpConnection> guarded(connection);
        QTimer::singleShot(fault->delay, this, [this, guarded, request, fault] {
            if (!guarded)
                return;
            if (fault->drop)
                guarded->drop();
            else
                answer(guarded, request, fault);
        });
        return;
    }
    answer(connection, request, fault);
}

// Chooses the content first and the manner of sending second. The content comes from the fault if
// it has a status, else from the OAuth part if it handles the request, else from the service. A
// fault without a status can thus alter the delivery or the headers of a genuine answer.
void LocalCloudServer::answer(HttpConnection* connection, const HttpRequest& request,
                              const std::optional<CloudFault>& fault)
{
    HttpResponse response;
    // The service is not called here, so a request answered this way changes nothing in it.
    if (fault && fault->status != 0) {
        response.status = fault->status;
        response.body = fault->body;
        if (!fault->contentType.isEmpty())
            response.headers.append(qMakePair(QByteArray("content-type"), fault->contentType));
    } else if (OAuthStandIn::handles(request)) {
        // Uses the service's clock, so both parts agree on the time.
        response = oauth_.handle(request, service_.clock().nowMs());
    } else {
        response = service_.handle(request);
        // Changes only a successful JSON object that already has the field; any other answer goes
        // out as the service made it.
        if (fault && fault->maxSchemaVersion && response.status < 400) {
            nlohmann::ordered_json body = nlohmann::ordered_json::parse(response.body.toStdString(), nullptr, false);
            if (body.is_object() && body.contains("max_schema_version")) {
                body["max_schema_version"] = *fault->maxSchemaVersion;
                response.body = QByteArray::fromStdString(body.dump());
            }
        }
    }
    if (fault)
        response.headers.append(fault->headers);
    // The ways of sending exclude one another, and the first that is set wins: streaming,
    // dripping, stalling, then a normal answer. Only the normal one lets the connection read its
    // next request.
    if (fault && fault->streamBytes > 0)
        connection->respondStreaming(response, fault->streamBytes, fault->announceLength,
                                     [this](qint64 n) { streamedBytes_ += n; });
    else if (fault && fault->drip.count() > 0)
        connection->respondDripping(response, fault->drip);
    else if (fault && fault->stallBody)
        connection->respondIncompletely(response);
    else
        connection->respond(response);
}

// The order of checks decides what a test must supply. Drop and hang act on any path, a frame or
// status fault needs a valid route but no authorization, and only the remaining requests are
// authorized by the service.
void LocalCloudServer::onUpgrade(HttpConnection* connection, const HttpRequest& request)
{
    const CapturedRequest captured{request, true, plainConnections_.contains(connection)};
    requests_.append(captured);
    emit requestCaptured(captured);
    if (silent_)
        return;
    const std::optional<CloudFault> fault = takeFault(request);
    if (fault && fault->drop) {
        connection->drop();
        return;
    }
    if (fault && fault->hang)
        return;
    // "/v1/sync/notes/ws" gives five parts, the first one empty. The path is already decoded, so a
    // scope containing "%2F" gives a sixth part and a 404.
    const QStringList parts = request.path.split(QLatin1Char('/'));
    // "", "v1", "sync", scope, "ws"
    if (parts.size() != 5 || parts[1] != QLatin1String("v1") || parts[2] != QLatin1String("sync")
        || parts[4] != QLatin1String("ws") || parts[3].isEmpty()) {
        connection->refuseUpgrade(HttpResponse::apiError(404, "not_found", "route_not_found"));
        return;
    }
    if (fault && fault->frameBytes > 0) {
        // The connection plays the web-socket server itself here, so this client never appears in
        // sockets_ and gets no hello.
        connection->upgradeWithFrame(request, fault->frameBytes, [this](qint64 n) { streamedBytes_ += n; });
        return;
    }
    if (fault && fault->status != 0) {
        HttpResponse refusal;
        refusal.status = fault->status;
        refusal.body = fault->body;
        refusal.headers = fault->headers;
        connection->refuseUpgrade(refusal);
        return;
    }
    auto authorized = service_.authorize(request);
    // authorize() gives either the refusal to send or the caller; get_if tells which.
    if (auto* refusal = std::get_if<HttpResponse>(&authorized)) {
        connection->refuseUpgrade(*refusal);
        return;
    }
    const CloudCaller caller = std::get<CloudCaller>(authorized);
    PendingUpgrade pending{caller.userId, parts[3], fault && fault->closeBeforeHello,
                           fault ? fault->maxSchemaVersion : std::nullopt};
    // The web-socket server returns a new object, and the client's port is what links it to this
    // request. The entry must be stored before releaseSocket(), after which peerPort() gives 0,
    // and before the handshake can finish.
    pendingUpgrades_[connection->peerPort()] = pending;
    webSockets_->handleConnection(connection->releaseSocket());
}

void LocalCloudServer::onSocketReady()
{
    while (webSockets_->hasPendingConnections()) {
        QWebSocket* socket = webSockets_->nextPendingConnection();
        socket->setParent(this);
        const auto found = pendingUpgrades_.find(socket->peerPort());
        // Without an entry the user and scope are unknown, so the socket is cut.
        if (found == pendingUpgrades_.end()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const PendingUpgrade pending = found->second;
        // Removed at once, so a later connection from the same port cannot pick up this user and
        // scope.
        pendingUpgrades_.erase(found);
        sockets_.append(RealtimeSocket{socket, pending.userId, pending.scope});
        // Keeps sockets_ free of pointers to deleted sockets; openSocketCount() falls at the same
        // moment.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            sockets_.removeIf([socket](const RealtimeSocket& entry) { return entry.socket == socket; });
            socket->deleteLater();
        });
        const QString userId = pending.userId;
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket, userId](const QString& text) {
            // Reported before the check for a ping, so tests see pings too, even while the server
            // is silent.
            emit socketMessage(userId, text);
            if (text == QLatin1String("ping") && !silent_)
                socket->sendTextMessage(QStringLiteral("pong"));
        });
        // The close takes the place of the hello. The entry stays in sockets_ until the socket
        // reports that it is disconnected.
        if (pending.closeBeforeHello) {
            socket->close();
            continue;
        }
        const nlohmann::ordered_json hello = {
            {"type", "hello"},
            {"seq", service_.headSeq(pending.userId, pending.scope)},
            {"server_time", service_.clock().nowMs()},
            {"max_schema_version",
             pending.maxSchemaVersion.value_or(service_.maxSchemaVersion(pending.userId, pending.scope))}};
        socket->sendTextMessage(QString::fromStdString(hello.dump()));
    }
}

void LocalCloudServer::broadcastChanged(const QString& userId, const QString& scope, qint64 seq)
{
    const nlohmann::ordered_json changed = {{"type", "changed"}, {"seq", seq}, {"server_time", service_.clock().nowMs()}};
    const QString text = QString::fromStdString(changed.dump());
    if (silent_)
        return;
    // User and scope must both match, unlike in sendToSockets(), which reaches all scopes of a
    // user.
    for (const RealtimeSocket& entry : std::as_const(sockets_)) {
        if (entry.userId == userId && entry.scope == scope)
            entry.socket->sendTextMessage(text);
    }
}

// Adds the largest receive and send buffers the kernel allows to a fixed 4 MiB. If neither setting
// can be read, the fallbacks give 6 + 4 + 4 = 14 MiB, or 14680064 bytes.
qint64 LocalCloudServer::bytesInFlightBound()
{
    // The third of "min default max" in the kernel's TCP buffer settings.
    const auto largest = [](const char* path, qint64 fallback) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            return fallback;
        // simplified() turns tabs and the final newline into single spaces or nothing, so
        // "4096\t131072\t6291456\n" gives three fields and the result 6291456. Any other number of
        // fields leaves ok false and gives the fallback.
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 bytes = fields.size() == 3 ? fields[2].toLongLong(&ok) : 0;
        return ok && bytes > 0 ? bytes : fallback;
    };
    return largest("/proc/sys/net/ipv4/tcp_rmem", qint64(6) << 20) + largest("/proc/sys/net/ipv4/tcp_wmem", qint64(4) << 20) +
           (qint64(4) << 20);
}

} // namespace orvanta::testing
