/*
 * Runs a browser sign-in with a one-time local web server. signIn() opens a loopback port, sends
 * the browser to the authorization page and awaits a shared outcome. The listener accepts one
 * redirect carrying the right state and passes its code to finishCallback(), which exchanges it
 * for an ID token, answers the browser and settles the outcome. Cancelling, the time limit and
 * errors settle that same outcome, so signIn() has one place where it wakes and cleans up. The
 * attempt's data is reference-counted, because the coroutines and callbacks using it end at
 * different times.
 */
#include "sync/signin/google_loopback_sign_in.h"

#include "engine/bounded_json.h"
#include "engine/bounded_reply_body.h"
#include "engine/one_shot_timer.h"
#include "sync/signin/browser_opener.h"
#include "sync/signin/loopback_http.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <stdexcept>

// Coroutine calls take named locals, never braced temporaries: the compiler this project builds
// with destroys a temporary inside a co_await expression twice.

namespace orvanta {

namespace {

const QString callbackPath = QStringLiteral("/callback");

QByteArray systemRandomBytes(int n)
{
    // The buffer starts with undefined content; the loop below writes each byte, with a value from
    // 0 to 255.
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QString base64UrlNoPadding(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A text such as "https:" has the right scheme but no host and is turned down.
bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Used for the authorization query and for the token request's body. Names and values are both
// percent-encoded, so an "&" or "=" inside a value cannot start a new field, and "openid email"
// becomes "openid%20email".
QByteArray formEncoded(const std::vector<std::pair<const char*, QString>>& fields)
{
    QByteArray out;
    for (const auto& [key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(QString::fromLatin1(key)) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Writes the whole answer and closes the connection once it has gone out. The socket leaves the
// listener, so ending the sign-in does not cut an answer in flight; a peer that never reads is cut
// after a while.
void answer(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->setParent(nullptr);
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // This also covers a peer that was gone before the call: no disconnect signal comes then, and
    // the timer does the deleting.
    QTimer::singleShot(std::chrono::seconds(10), socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write(bytes);
    socket->disconnectFromHost();
}

// Deletes at once rather than later, because the reply must go before the network manager that is
// local to the same coroutine.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (!reply->isFinished())
            reply->abort();
        delete reply;
    }
};

} // namespace

// What one sign-in attempt shares between signIn(), its listener, the time limit and the token
// exchange. An attempt is over once its outcome is settled; `state` ties a redirect to it, and
// `redirect` and `verifier` are needed again for the exchange.
struct GoogleLoopbackSignIn::Pending {
    SharedOutcome<SignInAttempt> outcome;
    QString state;
    QString redirect;
    QString verifier;
    // Set when a redirect with the right state is accepted. While the exchange runs the attempt is
    // still waiting, so this flag is what turns away a second redirect.
    bool callbackTaken = false;

    bool waiting() const { return !outcome.isSettled(); }
    void end(SignInFailure failure) { outcome.resolve(SignInAttempt::failed(failure)); }
};

// Serves the redirect for one waiting sign-in.
class GoogleLoopbackSignIn::Listener {
public:
    Listener(GoogleLoopbackSignIn& owner, std::shared_ptr<Pending> pending) : owner_(owner), pending_(std::move(pending))
    {
    }

    ~Listener()
    {
        if (!server_)
            return;
        // Stop serving and cut whatever is still open; nothing reaches this listener any more.
        QObject::disconnect(server_.get(), nullptr, nullptr, nullptr);
        server_->close();
        // Only sockets still owned by the server are found here. answer() takes its socket away
        // from the server, so a page being sent survives.
        for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>()) {
            // The read handler holds a pointer to this listener and must not run again.
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            socket->abort();
        }
        // Deleted later, since this destructor can be reached while a signal of the server or of
        // one of its sockets is still being handled.
        server_.release()->deleteLater();
    }

    // Binds 127.0.0.1 on a port the system chooses; false when it cannot.
    bool listen()
    {
        server_ = std::make_unique<QTcpServer>();
        if (!server_->listen(QHostAddress(QHostAddress::LocalHost), 0))
            return false;
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { accept(); });
        return true;
    }

    quint16 port() const { return server_->serverPort(); }

private:
    void accept()
    {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            // Each connection has its own buffer, because a request head may arrive in several
            // pieces.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const bool complete = isCompleteHead(*buffer);
                // Reading goes on until the head is complete or the buffer passes the limit. An
                // overlong, incomplete head is handled as no request and gets a 404.
                if (!complete && buffer->size() <= maxLoopbackHeadBytes)
                    return;
                // One request is served per connection; bytes that follow are not looked at.
                QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
                handle(socket, complete ? parseLoopbackRequest(*buffer) : std::nullopt);
            });
        }
    }

    void handle(QTcpSocket* socket, const std::optional<LoopbackRequest>& request)
    {
        // The local copy keeps the attempt alive even if ending it leads to the destruction of
        // this listener and its member.
        const std::shared_ptr<Pending> pending = pending_;
        try {
            if (!request || request->path != callbackPath || !pending->waiting() || pending->callbackTaken) {
                answer(socket, loopbackResponse(404));
                return;
            }
            // A redirect that does not carry this sign-in's state did not come from Google's page
            // for it: any local process could send one. It is turned away and the sign-in waits on.
            if (request->queryValue(QStringLiteral("state")) != pending->state) {
                answer(socket, loopbackResponse(404));
                return;
            }
            // Set before the exchange starts, so reloading the page in the browser cannot send the
            // same code twice.
            pending->callbackTaken = true;
            const std::optional<QString> code = request->queryValue(QStringLiteral("code"));
            // The state matched but no code came, as when the user declines: the browser gets a
            // page and the attempt ends as canceled.
            if (!code || code->isEmpty()) {
                const LoopbackPageTexts texts = owner_.pageTexts();
                answer(socket, loopbackResponse(200, loopbackResultPage(texts, texts.canceledText)));
                pending->end(SignInFailure::canceled);
                return;
            }
            // Not awaited: the coroutine goes on after this handler returns and settles the
            // outcome itself. The socket is passed as a guarded pointer because it may be deleted
            // before the exchange ends.
            owner_.finishCallback(QPointer<QTcpSocket>(socket), pending, *code);
        } catch (...) {
            // answer() clears the parent first, so a socket still owned by the server has not been
            // answered yet.
            if (socket->parent() == server_.get())
                answer(socket, loopbackResponse(404));
            pending->end(SignInFailure::failed);
        }
    }

    GoogleLoopbackSignIn& owner_;
    std::shared_ptr<Pending> pending_;
    std::unique_ptr<QTcpServer> server_;
};

// The four values are fixed when the program is built. An empty client id makes isConfigured()
// false, and signIn() then stops before opening a port.
GoogleOAuthClient configuredGoogleOAuthClient()
{
    return GoogleOAuthClient{QStringLiteral(ORVANTA_GOOGLE_CLIENT_ID), QStringLiteral(ORVANTA_GOOGLE_CLIENT_SECRET),
                             QUrl(QStringLiteral(ORVANTA_GOOGLE_AUTH_ENDPOINT)),
                             QUrl(QStringLiteral(ORVANTA_GOOGLE_TOKEN_ENDPOINT))};
}

// `n` counts random bytes, not characters: 32 bytes give 43 characters and 48 give 64. A source
// returning another length throws, which signIn() reports as a failed attempt.
QString randomUrlSafe(int n, const std::function<QByteArray(int)>& randomBytes)
{
    const QByteArray bytes = randomBytes ? randomBytes(n) : systemRandomBytes(n);
    if (bytes.size() != n)
        throw std::runtime_error("the random source gave too few bytes");
    return base64UrlNoPadding(bytes);
}

// The hash is taken over the verifier's characters, not over the random bytes behind them, because
// the token endpoint receives those characters and repeats the calculation.
QString codeChallengeFor(const QString& verifier)
{
    return base64UrlNoPadding(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

// Reads the picture address from the token's middle part. A picture is optional: whatever goes
// wrong here gives none and does not fail the sign-in.
std::optional<QString> pictureFromIdToken(const QString& idToken)
{
    try {
        const QStringList parts = idToken.split(QLatin1Char('.'));
        if (parts.size() != 3)
            return std::nullopt;
        QByteArray payload = parts[1].toLatin1();
        // Token parts are written without padding, so it is restored up to a multiple of four: 10
        // characters get two "=", 12 get none.
        while (payload.size() % 4 != 0)
            payload += '=';
        const auto decoded =
            QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(*decoded);
        if (utf8.hasError())
            return std::nullopt;
        const nlohmann::json json = parseBoundedJson(text.toStdString());
        if (json.is_discarded() || !json.is_object())
            return std::nullopt;
        const auto picture = json.find("picture");
        if (picture == json.end() || !picture->is_string())
            return std::nullopt;
        const QString address = QString::fromStdString(picture->get<std::string>());
        if (!address.startsWith(QLatin1String("https://")))
            return std::nullopt;
        return address;
    } catch (...) {
        return std::nullopt;
    }
}

// Timers and page texts get defaults here and are used later without a check. The opener and the
// random source may stay empty and are tested where they are used.
GoogleLoopbackSignIn::GoogleLoopbackSignIn(Services services) : services_(std::move(services))
{
    if (!services_.timers)
        services_.timers = std::make_shared<QtTimerFactory>();
    if (!services_.pageTexts)
        services_.pageTexts = [] { return currentLoopbackPageTexts(); };
}

GoogleLoopbackSignIn::~GoogleLoopbackSignIn()
{
    cancel();
}

bool GoogleLoopbackSignIn::isConfigured() const
{
    return !services_.client.clientId.isEmpty();
}

bool GoogleLoopbackSignIn::isWaiting() const
{
    // Both tests are needed: after the outcome is settled, pending_ stays set until signIn()
    // resumes and clears it.
    return pending_ && pending_->waiting();
}

// Only settles the outcome. Stopping the timer, clearing pending_ and closing the port are left to
// the signIn() coroutine that awaits it.
void GoogleLoopbackSignIn::cancel()
{
    if (pending_)
        pending_->end(SignInFailure::canceled);
}

// Finishes at once and leaves a waiting attempt alone; cancel() is the call that ends one.
QCoro::Task<> GoogleLoopbackSignIn::signOut()
{
    co_return;
}

LoopbackPageTexts GoogleLoopbackSignIn::pageTexts() const
{
    return services_.pageTexts();
}

// Carries the challenge only; the verifier stays here until the exchange. The parameters are
// encoded already, so the query is set in strict mode.
QUrl GoogleLoopbackSignIn::authorizationUrl(const QString& redirect, const QString& state, const QString& challenge) const
{
    const std::vector<std::pair<const char*, QString>> parameters = {
        {"client_id", services_.client.clientId},
        {"redirect_uri", redirect},
        {"response_type", QStringLiteral("code")},
        {"scope", QStringLiteral("openid email profile")},
        {"state", state},
        {"code_challenge", challenge},
        {"code_challenge_method", QStringLiteral("S256")},
        {"prompt", QStringLiteral("select_account")},
    };
    QUrl url = services_.client.authorizationEndpoint;
    url.setQuery(QString::fromLatin1(formEncoded(parameters)), QUrl::StrictMode);
    return url;
}

QCoro::Task<SignInAttempt> GoogleLoopbackSignIn::signIn()
{
    // A new call ends the earlier attempt, even when the new one then stops for lack of
    // configuration.
    if (pending_)
        pending_->end(SignInFailure::canceled);
    if (!isConfigured())
        co_return SignInAttempt::failed(SignInFailure::notConfigured);

    // The coroutine keeps its own reference, because a later signIn() may replace the member while
    // this one is suspended.
    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    // Declared outside the try block so that the port and the timer last through the wait and are
    // released in order below.
    std::optional<Listener> listener;
    std::unique_ptr<OneShotTimer> limit;
    SignInAttempt attempt = SignInAttempt::failed(SignInFailure::failed);
    try {
        // The code and the client secret travel to Google only over TLS.
        if (!isHttps(services_.client.authorizationEndpoint) || !isHttps(services_.client.tokenEndpoint))
            throw std::runtime_error("the sign-in endpoints must be https");
        listener.emplace(*this, pending);
        // The port must be open before the redirect address is built, since the system picks its
        // number.
        if (!listener->listen())
            throw std::runtime_error("no loopback port");
        pending->redirect = QStringLiteral("http://127.0.0.1:%1/callback").arg(listener->port());
        pending->state = randomUrlSafe(32, services_.randomBytes);
        pending->verifier = randomUrlSafe(48, services_.randomBytes);
        const QUrl address = authorizationUrl(pending->redirect, pending->state, codeChallengeFor(pending->verifier));
        // Runs from before the browser opens. An attempt that takes too long counts as canceled,
        // not failed.
        limit = services_.timers->start(waitLimit, [pending] { pending->end(SignInFailure::canceled); });
        // A browser that does not open settles the outcome too, so the await and the cleanup below
        // serve this case as well.
        if (!services_.opener || !services_.opener->openInBrowser(address))
            pending->end(SignInFailure::failed);
        attempt = co_await pending->outcome;
    } catch (...) {
        pending->end(SignInFailure::failed);
        attempt = SignInAttempt::failed(SignInFailure::failed);
    }
    limit.reset();
    // Clears the member only if it is still this attempt; a newer signIn() may have put its own
    // there.
    if (pending_ == pending)
        pending_.reset();
    listener.reset();
    co_return attempt;
}

QCoro::Task<> GoogleLoopbackSignIn::finishCallback(QPointer<QTcpSocket> socket, std::shared_ptr<Pending> pending,
                                                   QString code)
{
    // Starts as a failure, so an exception from the exchange leaves a result that can be reported.
    SignInAttempt attempt = SignInAttempt::failed(SignInFailure::failed);
    try {
        attempt = co_await exchangeCode(code, pending->redirect, pending->verifier);
    } catch (...) {
    }
    // "Done" only once the tokens are in hand.
    if (socket) {
        try {
            const LoopbackPageTexts texts = pageTexts();
            const bool done = attempt.credential.has_value();
            answer(socket, loopbackResponse(done ? 200 : 502,
                                            loopbackResultPage(texts, done ? texts.doneText : texts.canceledText)));
        } catch (...) {
            answer(socket, loopbackResponse(404));
        }
    }
    // Comes last: settling lets signIn() go on and destroy the listener, which aborts sockets that
    // have not been answered.
    pending->outcome.resolve(attempt);
}

// The arguments are taken by value because the coroutine still needs them after the caller's own
// copies may be gone.
QCoro::Task<SignInAttempt> GoogleLoopbackSignIn::exchangeCode(QString code, QString redirect, QString verifier)
{
    const QUrl endpoint = services_.client.tokenEndpoint;
    if (!isHttps(endpoint))
        co_return SignInAttempt::failed(SignInFailure::failed);
    try {
        // Declared before the reply, so it outlives the reply on every way out.
        QNetworkAccessManager http;
        QNetworkRequest request(endpoint);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // The client secret and the code go to the configured endpoint only: a redirect is a failure.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The redirect must be the one sent in the authorization address, and the verifier the one
        // its challenge was made from, or the endpoint refuses the code.
        const std::vector<std::pair<const char*, QString>> fields = {
            {"client_id", services_.client.clientId},
            {"client_secret", services_.client.clientSecret},
            {"code", code},
            {"code_verifier", verifier},
            {"redirect_uri", redirect},
            {"grant_type", QStringLiteral("authorization_code")},
        };
        const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(http.post(request, formEncoded(fields)));
        // Attached before the wait, so the size limit applies while the answer is still arriving.
        BoundedReplyBody tokens(reply.get(), maxTokenAnswerBytes);
        const QPointer<QNetworkReply> target(reply.get());
        // The callback holds a guarded pointer and does nothing if the reply is gone or already
        // finished.
        const std::unique_ptr<OneShotTimer> limit = services_.timers->start(exchangeTimeout, [target] {
            if (target && !target->isFinished())
                target->abort();
        });
        co_await qCoro(reply.get()).waitForFinished();
        // An aborted exchange (the time-out, an answer too large) has no status.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A missing status reads as 0 and fails. The other two tests also turn away a body cut
        // short after its headers had arrived.
        if (status != 200 || reply->error() == QNetworkReply::OperationCanceledError || tokens.exceeded())
            co_return SignInAttempt::failed(SignInFailure::failed);
        const QByteArray body = tokens.take();
        const nlohmann::json json = parseBoundedJson(body.constData(), body.constData() + body.size());
        if (json.is_discarded() || !json.is_object())
            co_return SignInAttempt::failed(SignInFailure::failed);
        const auto idToken = json.find("id_token");
        if (idToken == json.end() || !idToken->is_string() || idToken->get<std::string>().empty())
            co_return SignInAttempt::failed(SignInFailure::failed);
        const QString token = QString::fromStdString(idToken->get<std::string>());
        // The credential counts as a success with or without a picture; only the ID token is
        // required.
        co_return SignInAttempt::success(SignInCredential{QStringLiteral("google"), token, pictureFromIdToken(token)});
    } catch (...) {
        co_return SignInAttempt::failed(SignInFailure::failed);
    }
}

} // namespace orvanta
