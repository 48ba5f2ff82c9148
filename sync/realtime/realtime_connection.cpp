/*
 * Opens a socket in a coroutine, passes its messages to the engine's callbacks and answers its
 * loss with a delayed new attempt. Start, an immediate reconnect and the reconnect timer all enter
 * through connect, where enabled_, socket_ and connecting_ admit one current attempt. Loss and
 * stop both end in close, but only loss arms a reconnect. Because opening suspends, a stop or the
 * destructor can come in between, so a resumed attempt checks the shared alive flag and then its
 * generation before it changes any state.
 */
#include "sync/realtime/realtime_connection.h"

#include "engine/one_shot_timer.h"
#include "sync/cloud/sync_exceptions.h"
#include "sync/realtime/realtime_socket.h"

#include <QLoggingCategory>
#include <algorithm>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcRealtime, "orvanta.sync.realtime")

} // namespace

RealtimeConnection::RealtimeConnection(OpenSocket openSocket, RealtimeCallbacks callbacks,
                                       std::shared_ptr<TimerFactory> timers)
    : openSocket_(std::move(openSocket)), callbacks_(std::move(callbacks)), timers_(std::move(timers))
{
    if (!timers_)
        timers_ = std::make_shared<QtTimerFactory>();
}

RealtimeConnection::~RealtimeConnection()
{
    *alive_ = false;
    enabled_ = false;
    ++generation_;
    reconnectTimer_.reset();
    if (opening_)
        opening_->abort();
    pingTimer_.reset();
    answerTimer_.reset();
    socket_.reset(); // closes without telling anyone: the engine is going away with it
}

void RealtimeConnection::start()
{
    if (enabled_)
        return;
    enabled_ = true;
    backoff_ = std::chrono::seconds{0};
    connect();
}

void RealtimeConnection::stop()
{
    enabled_ = false;
    // Raised before the abort, so an attempt that resumes inside abort already finds itself
    // outdated.
    ++generation_;
    reconnectTimer_.reset();
    // An opening in flight fails at once; its attempt sees the new generation and keeps nothing,
    // so a start right after this one is free to open again.
    if (opening_)
        opening_->abort();
    connecting_ = false;
    close();
}

void RealtimeConnection::reconnectNow()
{
    // An open socket or a running attempt is left alone; only a waiting delay is cut short.
    if (!enabled_ || socket_ || connecting_)
        return;
    reconnectTimer_.reset();
    backoff_ = std::chrono::seconds{0};
    connect();
}

QCoro::Task<> RealtimeConnection::connect()
{
    if (!enabled_ || socket_ || connecting_)
        co_return;
    connecting_ = true;
    // Tells attempts apart across a stop. An attempt begun at generation 0 and stopped resumes to
    // find 1; a start after that stop runs its own attempt at 1, and connecting_ then belongs to
    // that one.
    const quint64 generation = generation_;
    const std::shared_ptr<bool> alive = alive_;
    auto abort = std::make_shared<RealtimeOpenAbort>();
    opening_ = abort;

    std::unique_ptr<RealtimeSocket> socket;
    enum class Failure { none, retry, disable } failure = Failure::none;
    try {
        socket = co_await openSocket_(abort);
    } catch (const SyncSessionLostException&) {
        failure = Failure::disable;
    } catch (const SyncSignedOutException&) {
        failure = Failure::disable;
    } catch (const SyncException& error) {
        qCDebug(lcRealtime).noquote() << QStringLiteral("sync: a ligação em tempo real falhou: ") + error.toString();
        failure = Failure::retry;
    } catch (...) {
        // Whatever went wrong, the link must not stay marked as connecting until a restart.
        qCWarning(lcRealtime).noquote() << QStringLiteral("sync: a ligação em tempo real falhou: erro inesperado");
        failure = Failure::retry;
    }
    // The connection is gone, so only locals may be used from here; reading a member would touch
    // freed memory.
    if (!*alive) {
        if (socket)
            socket->close();
        co_return;
    }
    // After a stop and a new start, opening_ may already hold the newer attempt's abort, which
    // must stay.
    if (opening_ == abort)
        opening_.reset();
    if (generation != generation_) {
        // A stop came during the attempt: whatever it opened is closed, nothing is armed, and an
        // attempt begun since is left alone.
        if (socket)
            socket->close();
        co_return;
    }
    connecting_ = false;
    // Without a usable session a retry cannot help. The link stays off until start is called
    // again, since reconnectNow does nothing while disabled.
    if (failure == Failure::disable) {
        enabled_ = false;
        co_return;
    }
    // An opening that returns no socket without throwing counts as a failure too.
    if (failure == Failure::retry || !socket) {
        scheduleReconnect();
        co_return;
    }
    if (!enabled_) {
        socket->close();
        co_return;
    }

    socket_ = std::move(socket);
    RealtimeSocket* raw = socket_.get();
    QObject::connect(raw, &RealtimeSocket::message, raw, [this](const QString& text) { onMessage(text); });
    // Queued, so onLost runs from the event loop and not inside the socket's signal.
    QObject::connect(raw, &RealtimeSocket::lost, raw, [this] { onLost(); }, Qt::QueuedConnection);
    armPing();
    raw->startDelivery();
}

void RealtimeConnection::armPing()
{
    // Each timer fires once, so the callback arms the next one. With a ping at 30 s and silence
    // after it, the link counts as lost at 45 s, before the next ping is due.
    pingTimer_ = timers_->start(pingInterval, [this] {
        if (socket_) {
            socket_->send(QStringLiteral("ping"));
            // Anything the server sends meanwhile proves it alive; an earlier ping still waiting
            // keeps its own, earlier deadline.
            if (!answerTimer_) {
                answerTimer_ = timers_->start(pingAnswerLimit, [this] {
                    qCDebug(lcRealtime).noquote() << QStringLiteral("sync: o servidor não respondeu ao ping");
                    onLost();
                });
            }
        }
        armPing();
    });
}

void RealtimeConnection::onMessage(const QString& text)
{
    // Done before parsing, so even a message that is then ignored counts as an answer.
    answerTimer_.reset();
    const std::optional<ParsedRealtimeMessage> parsed = parseRealtimeMessage(text);
    if (!parsed) {
        qCDebug(lcRealtime).noquote() << QStringLiteral("sync: mensagem em tempo real ignorada");
        return;
    }
    if (const auto* hello = std::get_if<RealtimeHello>(&*parsed)) {
        backoff_ = std::chrono::seconds{0};
        const RealtimeHello copy = *hello;
        // The onConnected callback may destroy this object. The local copy of the flag outlives it
        // and is tested before callbacks_ is read again.
        const std::shared_ptr<bool> alive = alive_;
        if (callbacks_.onConnected)
            callbacks_.onConnected(true);
        if (*alive && callbacks_.onHello)
            callbacks_.onHello(copy.seq, copy.maxSchemaVersion);
    } else if (const auto* changed = std::get_if<RealtimeChanged>(&*parsed)) {
        if (callbacks_.onChanged)
            callbacks_.onChanged(changed->seq);
    } else if (const auto* media = std::get_if<RealtimeMediaChanged>(&*parsed)) {
        if (callbacks_.onMediaChanged)
            callbacks_.onMediaChanged(media->seq);
    }
}

void RealtimeConnection::onLost()
{
    if (!socket_)
        return;
    // close tells the engine first; if that callback calls stop, scheduleReconnect finds the link
    // disabled and arms nothing.
    close();
    scheduleReconnect();
}

void RealtimeConnection::close()
{
    pingTimer_.reset();
    answerTimer_.reset();
    // Emptying socket_ first makes a nested close or onLost return early, and the callback below
    // already sees no socket.
    std::unique_ptr<RealtimeSocket> socket = std::move(socket_);
    if (!socket)
        return;
    // Drops every connection from the socket's signals, so closing it cannot lead back into
    // onLost.
    socket->disconnect();
    socket->close();
    // Possibly inside one of the socket's own signals: it goes from the event loop.
    socket.release()->deleteLater();
    if (callbacks_.onConnected)
        callbacks_.onConnected(false);
}

void RealtimeConnection::scheduleReconnect()
{
    if (!enabled_ || reconnectTimer_)
        return;
    // Successive delays are 2, 4, 8, 16, 32 and then 60 s, where 64 is capped. Opening a socket
    // does not reset them, so one that drops before its hello still lengthens the wait.
    backoff_ = backoff_.count() == 0 ? std::chrono::seconds(firstReconnectDelay)
                                     : std::min<std::chrono::seconds>(backoff_ * 2, longestReconnectDelay);
    reconnectTimer_ = timers_->start(backoff_, [this] {
        // Cleared before connecting, because scheduleReconnect arms nothing while a timer is held
        // and a failed attempt would end the retries.
        reconnectTimer_.reset();
        connect();
    });
}

} // namespace orvanta
