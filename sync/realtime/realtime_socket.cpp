/*
 * Opens a web socket as a coroutine and wraps it so that nothing the server says early gets lost.
 * The wrapper is built and listening before the connect starts; texts and a loss that arrive
 * before delivery begins are held in it. During the opening, the connect, error, abort and
 * time-out handlers all settle one shared outcome, which the coroutine awaits and turns into a
 * returned socket or an exception. The caller then connects its own slots and starts delivery.
 */
#include "sync/realtime/realtime_socket.h"

#include "engine/one_shot_timer.h"
#include "sync/account/shared_outcome.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

namespace orvanta {

namespace {

// How long a closing socket may wait for the server's close frame before it is dropped.
constexpr std::chrono::milliseconds closeGrace{1000};

class QtRealtimeSocket final : public RealtimeSocket {
public:
    // Listens from the start: the server speaks right after the upgrade, before anyone is told
    // the socket is open.
    explicit QtRealtimeSocket(std::unique_ptr<QWebSocket> socket) : socket_(std::move(socket))
    {
        connect(socket_.get(), &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            if (text.isEmpty())
                return;
            if (delivering_)
                emit message(text);
            else
                held_.append(text);
        });
        // One broken connection can raise both signals; onLost() lets only the first of them
        // through.
        connect(socket_.get(), &QWebSocket::disconnected, this, &QtRealtimeSocket::onLost);
        connect(socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &QtRealtimeSocket::onLost);
    }
    ~QtRealtimeSocket() override { close(); }

    QWebSocket* webSocket() const { return socket_.get(); }

    void startDelivery() override
    {
        if (delivering_)
            return;
        delivering_ = true;
        // A slot connected to the signals may destroy this object in the middle of the loop. The
        // guard notices that, and the held texts sit in a local list so the loop does not read a
        // dead member.
        const QPointer<QtRealtimeSocket> self(this);
        const QStringList held = std::exchange(held_, {});
        for (const QString& text : held) {
            // The order of the test matters: socket_ may only be read while the object lives. It
            // is null once a slot has called close(), and then the remaining texts are dropped.
            if (!self || !socket_)
                return;
            emit message(text);
        }
        if (self && lostHeld_) {
            lostHeld_ = false;
            emit lost();
        }
    }

    void send(const QString& text) override
    {
        if (socket_)
            socket_->sendTextMessage(text);
    }

    void close() override
    {
        if (!socket_)
            return;
        // Giving up ownership first leaves socket_ null, so a second close() returns at once and
        // send() does nothing. From here the socket must delete itself.
        QWebSocket* socket = socket_.release();
        // Cuts the handlers set in the constructor, which would otherwise reach this object while
        // the handshake finishes, perhaps after its destruction.
        socket->disconnect(this);
        // The socket finishes its close handshake on its own and then goes; a server that never
        // answers it is cut off after a short grace.
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // A socket that is not connected will not report a disconnect, so the deletion tied to
        // that signal would not happen.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            return;
        }
        // The socket is the timer's context: if it is deleted earlier, the callback does not run.
        QTimer::singleShot(closeGrace, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close();
    }

private:
    void onLost()
    {
        if (lostSeen_ || !socket_)
            return;
        lostSeen_ = true;
        if (delivering_)
            emit lost();
        else
            lostHeld_ = true;
    }

    std::unique_ptr<QWebSocket> socket_;
    QStringList held_;
    bool delivering_ = false;
    bool lostSeen_ = false;
    bool lostHeld_ = false;
};

enum class OpenOutcome { open, failed, timedOut, aborted };

// The HTTP status of a refused upgrade, read from the socket's error text ("... status code:
// 401 ..."), or 0.
int refusedStatus(const QString& error)
{
    // "status code: 401" gives 401. Text without three digits after the label gives 0, which the
    // caller treats as an ordinary connection failure.
    static const QRegularExpression pattern(QStringLiteral("status code:\\s*(\\d{3})"));
    const QRegularExpressionMatch match = pattern.match(error);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

RealtimeHandshakeRefusedException::RealtimeHandshakeRefusedException(int status, QString cause)
    : SyncNetworkException(QStringLiteral("websocket"), std::move(cause)), status_(status)
{
}

QCoro::Task<std::unique_ptr<RealtimeSocket>> openRealtimeSocket(SyncSocketOptions options, QUrl address,
                                                                RealtimeHeaders headers,
                                                                std::shared_ptr<RealtimeOpenAbort> abort)
{
    // An abort that came earlier has already emitted its signal and will not repeat it, so the
    // connection made below would miss it.
    if (abort && abort->isAborted())
        throw SyncNetworkException(QStringLiteral("websocket"), QStringLiteral("aborted"));
    auto wrapper = std::make_unique<QtRealtimeSocket>(std::make_unique<QWebSocket>());
    QWebSocket* socket = wrapper->webSocket();
    // A frame or message above the bound closes the socket as soon as its header says so, before
    // anything of it is held: the link counts it as lost and reconnects.
    socket->setMaxAllowedIncomingFrameSize(quint64(maxRealtimeMessageBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(maxRealtimeMessageBytes));
    QNetworkRequest request(address);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    SharedOutcome<OpenOutcome> outcome;
    QObject guard; // ends every connection below with this attempt
    QObject::connect(socket, &QWebSocket::connected, &guard, [outcome]() mutable { outcome.resolve(OpenOutcome::open); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &guard,
                     [outcome](QAbstractSocket::SocketError) mutable { outcome.resolve(OpenOutcome::failed); });
    QObject::connect(socket, &QWebSocket::disconnected, &guard,
                     [outcome]() mutable { outcome.resolve(OpenOutcome::failed); });
    if (abort)
        QObject::connect(abort.get(), &RealtimeOpenAbort::aborted, &guard,
                         [outcome]() mutable { outcome.resolve(OpenOutcome::aborted); });
    // Declared before the timer it may create, so it is destroyed after that timer when the
    // coroutine ends.
    QtTimerFactory eventLoopTimers;
    TimerFactory& timers = options.timers ? *options.timers : eventLoopTimers;
    // Started before open(), so the limit covers the whole connect.
    std::unique_ptr<OneShotTimer> limit = timers.start(options.connectTimeout, [outcome]() mutable {
        outcome.resolve(OpenOutcome::timedOut);
    });
    socket->open(request);
    const OpenOutcome result = co_await outcome;
    limit.reset();
    guard.disconnect();
    // From now on errors and disconnects reach only the wrapper, which holds them until delivery
    // starts.
    QObject::disconnect(socket, nullptr, &guard, nullptr);

    switch (result) {
    case OpenOutcome::open:
        // The wrapper takes along any texts that arrived between the upgrade and this point.
        co_return std::unique_ptr<RealtimeSocket>(std::move(wrapper));
    case OpenOutcome::failed: {
        // Copied first, because the wrapper's close() hands the socket over for deletion.
        const QString cause = socket->errorString();
        socket->abort();
        // After the abort the socket is unconnected, so close() schedules its deletion directly
        // and no grace timer is needed.
        wrapper->close();
        if (const int status = refusedStatus(cause))
            throw RealtimeHandshakeRefusedException(status, cause);
        throw SyncNetworkException(QStringLiteral("websocket"), cause);
    }
    case OpenOutcome::timedOut:
        socket->abort();
        wrapper->close();
        throw SyncNetworkException(QStringLiteral("timeout"), QStringLiteral("the socket did not open in time"));
    case OpenOutcome::aborted:
        socket->abort();
        wrapper->close();
        throw SyncNetworkException(QStringLiteral("websocket"), QStringLiteral("aborted"));
    }
    throw SyncNetworkException(QStringLiteral("websocket"));
}

} // namespace orvanta
