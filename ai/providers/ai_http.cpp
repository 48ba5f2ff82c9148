/*
 * Sends provider requests with a time limit and cancellation, and gives the callers text, JSON and
 * error kinds to work with. sendAiRequest throws when no usable exchange took place, but an HTTP
 * error status comes back as an ordinary response, to be tested by the caller and turned into an
 * exception with throwAiHttpError. The body stays raw bytes until bodyText decodes it by the
 * declared charset, and aiJsonObject builds on that text. Network managers are shared per client
 * form and live until the process ends.
 */
#include "ai/providers/ai_http.h"
#include "ai/providers/ai_json.h"
#include "engine/bounded_json.h"
#include "engine/bounded_reply_body.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <array>

namespace orvanta {

namespace {

// Deletion waits for the event loop, because the coroutine may be resumed from one of the reply's
// own signals, where deleting it at once would pull it away from under Qt.
struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (object)
            object->deleteLater();
    }
};

// The network layer's failures (connection refused or lost, host not found, TLS handshake,
// proxy) as opposed to failures of the exchange's content.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    // Qt numbers network-layer errors from 1 to 99 and proxy errors from 101 to 199.
    // OperationCanceledError is 5 and falls in the first range, so sendAiRequest must test for it
    // before asking here.
    const int code = int(error);
    return (code >= 1 && code <= 99) || (code >= 101 && code <= 199);
}

QByteArray charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        // Only the comparison is lower-cased; the value keeps its spelling. The 8 below is the
        // length of "charset=", so charset="utf-8" gives utf-8 without its quotes.
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray value = trimmed.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

} // namespace

// The first match wins, and an empty result can mean either a missing header or an empty one.
QByteArray AiHttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString AiHttpResponse::bodyText() const
{
    const QByteArray charset = charsetOf(header("Content-Type"));
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A charset that Qt does not know falls through to UTF-8 instead of failing the reply.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

nlohmann::json aiJsonObject(const AiHttpResponse& response)
{
    // The parser takes UTF-8 bytes, so a body in another charset is decoded and encoded again
    // first.
    const QByteArray utf8 = response.bodyText().toUtf8();
    nlohmann::json value = parseBoundedJson(utf8.constBegin(), utf8.constEnd());
    if (value.is_discarded() || !value.is_object())
        throw AiReplyUnreadable();
    return value;
}

std::optional<QString> aiJsonText(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// The ordered type writes the keys in the order they were inserted. dump throws if a string in the
// body is not valid UTF-8.
QByteArray aiJsonBytes(const nlohmann::ordered_json& body)
{
    return QByteArray::fromStdString(body.dump());
}

QNetworkAccessManager* aiHttpClient(AiClientForm form)
{
    // Never deleted: requests of either form may still be running while the process ends.
    static std::array<QNetworkAccessManager*, 2> clients{};
    // The form's numeric value is the index, so a third form would need a larger array.
    QNetworkAccessManager*& client = clients[int(form)];
    if (!client)
        client = new QNetworkAccessManager();
    return client;
}

QCoro::Task<AiHttpResponse> sendAiRequest(std::function<QNetworkReply*(QNetworkAccessManager&)> send,
                                          std::shared_ptr<AiCancellation> cancellation, QNetworkAccessManager* http,
                                          std::chrono::milliseconds timeout)
{
    // Checked before send is called, so a request cancelled early never reaches the network.
    if (cancellation && cancellation->isCancelled())
        throw AiClientException(AiClientErrorKind::cancelled);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(send(*http));
    // Declared after the reply so that it is destroyed before it.
    BoundedReplyBody body(reply.get(), kMaxAiReplyBytes);
    struct Abort {
        bool fired = false;
        bool timedOut = false;
    };
    // Shared, because the connected handlers live as long as the reply, which outlasts this
    // coroutine until its deferred deletion.
    auto abort = std::make_shared<Abort>();
    const QPointer<QNetworkReply> target(reply.get());
    const auto fire = [abort, target] {
        if (abort->fired)
            return;
        abort->fired = true;
        if (target && !target->isFinished())
            target->abort();
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [abort, fire] {
        // Set before fire, since abort can finish the reply at once and the code after the wait
        // reads this flag to tell a timeout from a cancellation.
        abort->timedOut = true;
        fire();
    });
    if (cancellation)
        QObject::connect(cancellation.get(), &AiCancellation::cancelled, reply.get(), fire);
    timer.start(timeout);

    if (!reply->isFinished()) {
        QCoro::Task<bool> finished = qCoro(reply.get()).waitForFinished();
        co_await finished;
    }
    timer.stop();

    // Comes before the error tests, so an oversized body is a failed request whatever error the
    // reply carries.
    if (body.exceeded())
        throw AiClientException(AiClientErrorKind::requestFailed);
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const AiClientErrorKind abortKind = abort->timedOut ? AiClientErrorKind::timedOut : AiClientErrorKind::cancelled;
    if (error == QNetworkReply::OperationCanceledError)
        throw AiClientException(abortKind);
    // A valid status means the server answered, so a 401 or 500 passes this block even though Qt
    // also reports an error for it.
    if (error != QNetworkReply::NoError && !status.isValid()) {
        if (isConnectionFailure(error))
            throw AiClientException(AiClientErrorKind::noConnection);
        if (abort->fired)
            throw AiClientException(abortKind);
        // A request the HTTP client cannot even make (an unknown scheme, a malformed request) is
        // a failed request, not a missing connection.
        if (error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolInvalidOperationError)
            throw std::runtime_error("request not made");
        throw AiClientException(AiClientErrorKind::noConnection);
    }

    AiHttpResponse response;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = body.take();
    co_return response;
}

AiClientErrorKind aiHttpErrorKind(int status)
{
    // Success codes land in the default too, so this is meant for a status already known to be an
    // error.
    switch (status) {
    case 401:
    case 403: return AiClientErrorKind::providerKeyRejected;
    case 402:
    case 429: return AiClientErrorKind::providerLimitReached;
    default: return AiClientErrorKind::requestFailed;
    }
}

void throwAiHttpError(int status)
{
    throw AiClientException(aiHttpErrorKind(status));
}

} // namespace orvanta
