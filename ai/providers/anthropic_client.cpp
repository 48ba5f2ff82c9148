/*
 * Turns a system text and a list of messages into one POST, and the JSON answer into plain text.
 * complete checks the key and runs sendMessages, which builds the body, awaits post, and then
 * either reads a 200 answer or throws the failure its status maps to. The free functions keep no
 * state, so building a request and reading a reply need no network. complete lets only
 * AiClientException out; sendMessages called directly can also throw AiReplyUnreadable.
 */
#include "ai/providers/anthropic_client.h"
#include "ai/providers/ai_http.h"
#include "ai/providers/ai_json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace orvanta {

QNetworkRequest buildAnthropicRequest(const QString& baseUrl, const QString& apiKey)
{
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/messages")));
    request.setRawHeader("x-api-key", apiKey.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
    request.setRawHeader("Content-Type", "application/json");
    // A redirect would carry the key to wherever it points: it is an answer, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QByteArray anthropicBody(const QString& model, const QString& system, const QList<AiMessage>& messages)
{
    nlohmann::ordered_json body;
    body["model"] = model.toStdString();
    body["max_tokens"] = 4096;
    // The system text is a field of its own here, not a message in the list.
    body["system"] = system.toStdString();
    // Starts as an array so that an empty message list is still written as [], where an untouched
    // value would be null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [role, content] : messages)
        list.push_back({{"role", role.toStdString()}, {"content", content.toStdString()}});
    body["messages"] = std::move(list);
    return aiJsonBytes(body);
}

AiClientErrorKind anthropicErrorKind(const AiHttpResponse& response)
{
    // The body is lowered first, so a 400 saying "Credit Balance" counts as the limit. A 400
    // without the phrase goes on to aiHttpErrorKind and becomes requestFailed.
    if (response.status == 400 && response.bodyText().toLower().contains(QLatin1String("credit balance")))
        return AiClientErrorKind::providerLimitReached;
    return aiHttpErrorKind(response.status);
}

QString readAnthropicReply(const AiHttpResponse& response)
{
    const nlohmann::json reply = aiJsonObject(response);
    // A missing stop_reason gives no value, which never equals the text, so only an explicit
    // refusal stops here.
    if (aiJsonText(reply, "stop_reason") == QStringLiteral("refusal"))
        throw AiReplyUnreadable();
    const auto content = reply.find("content");
    if (content == reply.end() || !content->is_array())
        throw AiReplyUnreadable();
    QString text;
    for (const nlohmann::json& item : *content) {
        if (!item.is_object())
            throw AiReplyUnreadable();
        // Other item types are skipped and a text item without text adds nothing: "A", an item of
        // another type and "B" give "AB".
        if (aiJsonText(item, "type") == QStringLiteral("text"))
            text += aiJsonText(item, "text").value_or(QString());
    }
    if (text.isEmpty())
        throw AiReplyUnreadable();
    return text;
}

AnthropicClient::AnthropicClient(QNetworkAccessManager* http, QString baseUrl, std::optional<QString> apiKey,
                                 QString model, AiTimeouts timeouts)
    : http_(http), baseUrl_(std::move(baseUrl)), apiKey_(std::move(apiKey)), model_(std::move(model)), timeouts_(timeouts)
{
}

QCoro::Task<QString> AnthropicClient::complete(std::shared_ptr<AiCancellation> cancellation, QString system,
                                               QString user)
{
    if (!apiKey_ || apiKey_->isEmpty())
        throw AiClientException(AiClientErrorKind::noApiKey);
    try {
        QCoro::Task<QString> task =
            sendMessages(std::move(cancellation), {AiMessage{QStringLiteral("user"), user}}, std::move(system));
        co_return co_await task;
    } catch (const AiClientException&) {
        throw;
    } catch (...) {
        throw AiClientException(AiClientErrorKind::requestFailed);
    }
}

QCoro::Task<QString> AnthropicClient::transcribe(QString, std::shared_ptr<AiCancellation>, std::optional<QString>)
{
    throw AiClientException(AiClientErrorKind::sttNotSupported);
    // Never reached, but it makes this function a coroutine: the failure comes out when the task
    // is awaited, not from the call itself.
    co_return QString();
}

QCoro::Task<QString> AnthropicClient::sendMessages(std::shared_ptr<AiCancellation> cancellation,
                                                   QList<AiMessage> messages, QString system)
{
    QCoro::Task<AiHttpResponse> task = post(anthropicBody(model_, system, messages), std::move(cancellation));
    const AiHttpResponse response = co_await task;
    // Redirects are not followed, so a 302 also ends here, as requestFailed.
    if (response.status != 200)
        throw AiClientException(anthropicErrorKind(response));
    co_return readAnthropicReply(response);
}

QCoro::Task<AiHttpResponse> AnthropicClient::post(QByteArray body, std::shared_ptr<AiCancellation> cancellation)
{
    const QNetworkRequest request = buildAnthropicRequest(baseUrl_, apiKey_.value_or(QString()));
    // Captured by value, so the callable does not depend on the locals of this function.
    auto send = [request, body](QNetworkAccessManager& http) { return http.post(request, body); };
    QCoro::Task<AiHttpResponse> task = sendAiRequest(send, std::move(cancellation), http_, timeouts_.chat);
    co_return co_await task;
}

} // namespace orvanta
