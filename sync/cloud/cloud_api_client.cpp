#include "sync/cloud/cloud_api_client.h"

#include "engine/bounded_json.h"
#include "engine/bounded_reply_body.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <coroutine>

namespace orvanta {

namespace {

using std::chrono::milliseconds;

bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Errors Qt derives from the status line alone: the answer itself is usable.
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

QString describe(QNetworkReply* reply)
{
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    return QStringLiteral("QNetworkReply::%1: %2")
        .arg(name ? QString::fromLatin1(name) : QString::number(reply->error()), reply->errorString());
}

// The transport failure of a reply as the exception callers see.
SyncNetworkException toNetworkException(QNetworkReply* reply)
{
    QString reason;
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        reason = QStringLiteral("socket");
        break;
    case QNetworkReply::SslHandshakeFailedError:
        reason = QStringLiteral("tls");
        break;
    case QNetworkReply::TimeoutError:
        reason = QStringLiteral("timeout");
        break;
    default:
        // The connection closed before the full answer, a redirect that may not be followed, a
        // protocol the client cannot read: failures of the HTTP client itself.
        reason = QStringLiteral("client");
        break;
    }
    return SyncNetworkException(reason, describe(reply));
}

// Resumes the awaiting coroutine once the reply's status line and headers are in, the reply has
// finished (with or without them), or the time is up. The resumption is queued, so the reply is
// never aborted from inside its own signal.
class HeadersAwaiter {
public:
    HeadersAwaiter(QNetworkReply* reply, milliseconds timeout) : reply_(reply), timeout_(timeout) {}

    bool await_ready() const { return arrived(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        context_ = std::make_unique<QObject>();
        QObject* context = context_.get();
        auto settle = [this, handle, context](bool timedOut) {
            if (settled_)
                return;
            settled_ = true;
            timedOut_ = timedOut;
            QObject::disconnect(reply_, nullptr, context, nullptr);
            // Resumed from the application object: the resumption ends this awaiter and with it
            // the context, which must not be the object whose call is running.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, context, [this, settle] {
            if (arrived())
                settle(false);
        });
        QObject::connect(reply_, &QNetworkReply::finished, context, [settle] { settle(false); });
        QTimer::singleShot(timeout_, context, [settle] { settle(true); });
    }

    // True when the headers arrived or the reply finished in time.
    bool await_resume() const { return !timedOut_; }

private:
    bool arrived() const
    {
        return reply_->isFinished() || reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    }

    QPointer<QNetworkReply> reply_;
    milliseconds timeout_;
    std::unique_ptr<QObject> context_;
    bool settled_ = false;
    bool timedOut_ = false;
};

QString trimmedBase(QString baseUrl)
{
    if (baseUrl.endsWith(QLatin1Char('/')))
        baseUrl.chop(1);
    return baseUrl;
}

constexpr int maxRedirects = 5;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
        a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};

} // namespace

CloudApiClient::CloudApiClient(QString baseUrl)
    : baseUrl_(trimmedBase(std::move(baseUrl))), http_(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are followed by send() itself, only within the same origin, so a token never
    // reaches another host and never downgrades to plain text. (Qt's own same-origin policy could
    // hand back the redirect's first body bytes as the answer's when they arrived early.)
    http_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CloudApiClient::~CloudApiClient() = default;

QUrl CloudApiClient::uriFor(const QString& path, const CloudQuery& query) const
{
    QUrl url(baseUrl_ + path);
    if (!query.empty()) {
        QUrlQuery merged(url);
        // Every reserved character of a value travels encoded: a "+" is never read as a space,
        // an "&" never splits a value.
        for (const auto& [key, value] : query) {
            const QString encodedKey = QString::fromLatin1(QUrl::toPercentEncoding(key));
            merged.removeAllQueryItems(encodedKey);
            merged.addQueryItem(encodedKey, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        url.setQuery(merged);
    }
    return url;
}

QUrl CloudApiClient::socketUriFor(const QString& path) const
{
    QUrl url = uriFor(path);
    url.setScheme(QUrl(baseUrl_).scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url;
}

bool isSecureOrLoopback(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("ws"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

nlohmann::ordered_json decodeBody(int status, const QByteArray& body)
{
    if (body.isEmpty())
        return nlohmann::ordered_json::object();
    // The parser rejects bytes that are not UTF-8 inside strings; anywhere else they are not JSON.
    // A body nested deeper than any answer of the service is refused before it is built.
    JsonRefusal refusal = JsonRefusal::none;
    nlohmann::ordered_json parsed =
        parseBoundedJson<nlohmann::ordered_json>(body.constData(), body.constData() + body.size(), &refusal);
    if (!parsed.is_discarded() && parsed.is_object())
        return parsed;
    if (status >= 400)
        return nlohmann::ordered_json{{"error", "internal"}, {"message", "bad_response"}};
    if (refusal == JsonRefusal::tooDeep)
        throw SyncNetworkException(QStringLiteral("bad_response"),
                                   QStringLiteral("JSON nested more than %1 levels deep").arg(kMaxOutsideJsonDepth));
    throw SyncNetworkException(QStringLiteral("bad_response"));
}

SyncApiException apiErrorFrom(int status, const nlohmann::ordered_json& body, const QByteArray& retryAfterHeader)
{
    QString error = QStringLiteral("internal");
    QString message = QStringLiteral("bad_response");
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    for (const auto& [key, value] : body.items()) {
        if (key == "error") {
            if (value.is_string())
                error = QString::fromStdString(value.get<std::string>());
        } else if (key == "message") {
            if (value.is_string())
                message = QString::fromStdString(value.get<std::string>());
        } else {
            details[key] = value;
        }
    }
    std::optional<std::chrono::seconds> retryAfter;
    static const QRegularExpression wholeSeconds(QStringLiteral("^[0-9]{1,9}$"));
    const QString header = QString::fromLatin1(retryAfterHeader).trimmed();
    if (wholeSeconds.match(header).hasMatch())
        retryAfter = std::chrono::seconds(header.toLongLong());
    return SyncApiException(status, error, message, details, retryAfter);
}

namespace {

// The answer was cut off for its size.
SyncNetworkException tooLarge()
{
    return SyncNetworkException(QStringLiteral("bad_response"),
                                QStringLiteral("an answer larger than %1 bytes").arg(CloudApiClient::maxAnswerBytes));
}

// What is left of the call's time, rounded up to the millisecond; zero once it is over.
milliseconds timeLeft(const QDeadlineTimer& deadline)
{
    return std::max(ceil<milliseconds>(deadline.remainingTimeAsDuration()), milliseconds(0));
}

} // namespace

QCoro::Task<> CloudApiClient::sendWithTimeout(QNetworkReply* reply, const BoundedReplyBody& body, QDeadlineTimer deadline)
{
    const bool inTime = co_await HeadersAwaiter(reply, timeLeft(deadline));
    if (body.exceeded())
        throw tooLarge();
    if (!inTime) {
        reply->abort();
        throw SyncNetworkException(QStringLiteral("timeout"), QStringLiteral("no response headers in time"));
    }
    if (reply->error() != QNetworkReply::NoError && !isHttpStatusError(reply->error()))
        throw toNetworkException(reply);
}

QCoro::Task<QByteArray> CloudApiClient::readResponseWithTimeout(QNetworkReply* reply, BoundedReplyBody& body,
                                                                QDeadlineTimer deadline)
{
    co_await sendWithTimeout(reply, body, deadline);
    if (!reply->isFinished()) {
        // The body gets what is left of the call's time, not a time-out of its own: a server that
        // sends its headers and then stops is given up on within the one time-out too.
        const bool finished = co_await qCoro(reply).waitForFinished(timeLeft(deadline));
        if (body.exceeded())
            throw tooLarge();
        if (!finished) {
            reply->abort();
            throw SyncNetworkException(QStringLiteral("timeout"), QStringLiteral("no complete body in time"));
        }
    }
    if (reply->error() != QNetworkReply::NoError && !isHttpStatusError(reply->error()))
        throw toNetworkException(reply);
    co_return body.take();
}

QCoro::Task<CloudApiResponse> CloudApiClient::send(QString method, QString path, CloudSendOptions options)
{
    if (!isConfigured())
        throw SyncApiException(503, QStringLiteral("not_configured"), QStringLiteral("cloud_not_configured"));
    const QUrl url = uriFor(path, options.query);
    if (!isSecureOrLoopback(url))
        throw SyncNetworkException(QStringLiteral("tls"), QStringLiteral("plain http is refused for ") + url.host());

    QByteArray body;
    if (options.body)
        body = QByteArray::fromStdString(options.body->dump());
    QByteArray verb = method.toLatin1();
    // One time-out for the whole call: the headers, the body and any redirect within it.
    const QDeadlineTimer deadline(options.timeout.value_or(defaultTimeout), Qt::PreciseTimer);

    QUrl target = url;
    for (int hop = 0;; ++hop) {
        QNetworkRequest request(target);
        request.setRawHeader("Accept", "application/json");
        if (options.token)
            request.setRawHeader("Authorization", "Bearer " + options.token->toUtf8());
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        // The time-outs are ours; Qt's own transfer time-out stays off.
        request.setTransferTimeout(0);

        QNetworkReply* raw = nullptr;
        if (verb == "GET" && body.isEmpty())
            raw = http_->get(request);
        else if (verb == "POST")
            raw = http_->post(request, body);
        else
            raw = http_->sendCustomRequest(request, verb, body);
        const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
        BoundedReplyBody answer(reply.get(), maxAnswerBytes);

        const QByteArray bytes = co_await readResponseWithTimeout(reply.get(), answer, deadline);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray location = reply->rawHeader("location");
        if (isRedirectStatus(status) && !location.isEmpty()) {
            const QUrl next = target.resolved(QUrl::fromEncoded(location));
            // Every address the request goes to passes the rule of the first one, and stays on its
            // origin (scheme included: https never falls back to plain text on the same port).
            if (hop >= maxRedirects || !isSecureOrLoopback(next) || !sameOrigin(target, next))
                throw SyncNetworkException(QStringLiteral("client"), QStringLiteral("redirect not followed"));
            if (status == 303) {
                verb = "GET";
                body.clear();
            }
            target = next;
            continue;
        }
        nlohmann::ordered_json json = decodeBody(status, bytes);
        if (status >= 400)
            throw apiErrorFrom(status, json, reply->rawHeader("retry-after"));
        co_return CloudApiResponse{std::move(json)};
    }
}

} // namespace orvanta
