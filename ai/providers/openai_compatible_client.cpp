/*
 * Sends a chat or a recording to a provider by POST and returns the text of the answer. complete
 * wraps its two texts as messages for sendChat, which goes through post once or twice; transcribe
 * reads the recording, builds a multipart form and calls sendAiRequest itself. Both check the key
 * first and turn every exception other than AiClientException into requestFailed. sendChat reads
 * members again after a suspension, so the client must outlive the tasks it returns.
 */
#include "ai/providers/openai_compatible_client.h"
#include "ai/providers/ai_http.h"
#include "ai/providers/ai_json.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace orvanta {

namespace {

// The extra headers come last and setRawHeader replaces a header of the same name, so an extra
// "Authorization" would take the place of the bearer token.
void addHeaders(QNetworkRequest& request, const QString& apiKey, const QMap<QString, QString>& extraHeaders)
{
    request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    for (auto it = extraHeaders.cbegin(); it != extraHeaders.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
}

QHttpPart textPart(const char* name, const QString& value)
{
    QHttpPart part;
    // The name goes between the quotes unescaped, so it must hold no quote or line end; the
    // callers pass fixed literals.
    part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value.toUtf8());
    return part;
}

// A file name inside the quoted disposition parameter: quotes and line ends would end it.
QByteArray quotedFileName(const QString& name)
{
    // For example, a"b.wav becomes a%22b.wav, while carriage returns and line feeds are dropped
    // without a substitute.
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\r', "").replace('\n', "");
    return bytes;
}

} // namespace

QNetworkRequest buildChatRequest(const QString& baseUrl, const QString& apiKey,
                                 const QMap<QString, QString>& extraHeaders)
{
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/chat/completions")));
    request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    // Set before the extra headers, so one of those can still replace it.
    request.setRawHeader("Content-Type", "application/json");
    for (auto it = extraHeaders.cbegin(); it != extraHeaders.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // A redirect would carry the key to wherever it points: it is an answer, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QByteArray chatBody(const QString& model, const QList<AiMessage>& messages, bool withTemperature)
{
    nlohmann::ordered_json body;
    body["model"] = model.toStdString();
    body["max_tokens"] = 400;
    // Without the temperature the key is absent altogether, not null, which is what the second try
    // in sendChat relies on.
    if (withTemperature)
        body["temperature"] = 0.0;
    // An explicit array keeps an empty message list as [] instead of null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [role, content] : messages)
        list.push_back({{"role", role.toStdString()}, {"content", content.toStdString()}});
    body["messages"] = std::move(list);
    return aiJsonBytes(body);
}

QNetworkRequest buildTranscriptionRequest(const QString& baseUrl, const QString& apiKey,
                                          const QMap<QString, QString>& extraHeaders)
{
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/audio/transcriptions")));
    // No content type is set here: the HTTP client adds multipart/form-data together with the
    // form's boundary, and a fixed value would lack that boundary.
    addHeaders(request, apiKey, extraHeaders);
    // A redirect would carry the key to wherever it points: it is an answer, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QString readChatReply(const AiHttpResponse& response)
{
    const nlohmann::json reply = aiJsonObject(response);
    const auto choices = reply.find("choices");
    // The check for an empty list must come before the [0] below, which does not check its bounds
    // on a constant array.
    if (choices == reply.end() || !choices->is_array() || choices->empty())
        throw AiReplyUnreadable();
    const nlohmann::json& first = (*choices)[0];
    if (!first.is_object())
        throw AiReplyUnreadable();
    const auto message = first.find("message");
    if (message == first.end() || !message->is_object())
        throw AiReplyUnreadable();
    // A null or non-text content gives no value and fails, while "" counts as an answer and is
    // returned.
    const std::optional<QString> content = aiJsonText(*message, "content");
    if (!content)
        throw AiReplyUnreadable();
    return *content;
}

QString readTranscriptionReply(const AiHttpResponse& response)
{
    const std::optional<QString> text = aiJsonText(aiJsonObject(response), "text");
    if (!text)
        throw AiReplyUnreadable();
    return *text;
}

OpenAiCompatibleClient::OpenAiCompatibleClient(QNetworkAccessManager* http, QString baseUrl,
                                               std::optional<QString> apiKey, QString model,
                                               std::optional<QString> sttModel, QMap<QString, QString> extraHeaders,
                                               AiTimeouts timeouts)
    : http_(http), baseUrl_(std::move(baseUrl)), apiKey_(std::move(apiKey)), model_(std::move(model)),
      sttModel_(std::move(sttModel)), extraHeaders_(std::move(extraHeaders)), timeouts_(timeouts)
{
}

QCoro::Task<QString> OpenAiCompatibleClient::complete(std::shared_ptr<AiCancellation> cancellation, QString system,
                                                      QString user)
{
    if (!apiKey_ || apiKey_->isEmpty())
        throw AiClientException(AiClientErrorKind::noApiKey);
    try {
        // In this form the system text travels as the first message, ahead of the user's.
        const QList<AiMessage> messages{{QStringLiteral("system"), system}, {QStringLiteral("user"), user}};
        QCoro::Task<QString> task = sendChat(std::move(cancellation), messages);
        co_return co_await task;
    } catch (const AiClientException&) {
        throw;
    } catch (...) {
        // An AiReplyUnreadable from readChatReply ends here too, so callers see one exception
        // type.
        throw AiClientException(AiClientErrorKind::requestFailed);
    }
}

QCoro::Task<QString> OpenAiCompatibleClient::sendChat(std::shared_ptr<AiCancellation> cancellation,
                                                      QList<AiMessage> messages)
{
    // The token is copied, not moved, because the second try needs it as well; cancelling it stops
    // whichever request is in flight.
    QCoro::Task<AiHttpResponse> first = post(chatBody(model_, messages), cancellation);
    AiHttpResponse response = co_await first;
    // Some models refuse a temperature: one more try without it, with its own time-out.
    if (response.status == 400) {
        QCoro::Task<AiHttpResponse> second = post(chatBody(model_, messages, false), cancellation);
        response = co_await second;
    }
    // A 400 followed by a 200 is read as a success, and a 400 twice ends as requestFailed. A 429
    // on the first try is not repeated and gives providerLimitReached.
    if (response.status != 200)
        throwAiHttpError(response.status);
    co_return readChatReply(response);
}

QCoro::Task<AiHttpResponse> OpenAiCompatibleClient::post(QByteArray body, std::shared_ptr<AiCancellation> cancellation)
{
    const QNetworkRequest request = buildChatRequest(baseUrl_, apiKey_.value_or(QString()), extraHeaders_);
    auto send = [request, body](QNetworkAccessManager& http) { return http.post(request, body); };
    QCoro::Task<AiHttpResponse> task = sendAiRequest(send, std::move(cancellation), http_, timeouts_.chat);
    co_return co_await task;
}

QCoro::Task<QString> OpenAiCompatibleClient::transcribe(QString audioPath, std::shared_ptr<AiCancellation> cancellation,
                                                        std::optional<QString> language)
{
    if (!apiKey_ || apiKey_->isEmpty())
        throw AiClientException(AiClientErrorKind::noApiKey);
    // Checked after the key, so with both missing the caller gets noApiKey. Neither check touches
    // the recording.
    if (!sttModel_ || sttModel_->isEmpty())
        throw AiClientException(AiClientErrorKind::sttNotSupported);
    try {
        QFile file(audioPath);
        // The catch-all below turns this into requestFailed; the message does not reach the
        // caller.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("recording not readable");
        // The whole recording is held in memory, so the file can be closed before the request
        // starts.
        const QByteArray bytes = file.readAll();
        file.close();
        // Only the last part of the path is sent, which keeps the local folders out of the form.
        const QByteArray fileName = quotedFileName(QFileInfo(audioPath).fileName());
        const QNetworkRequest request = buildTranscriptionRequest(baseUrl_, apiKey_.value_or(QString()), extraHeaders_);
        const QString model = *sttModel_;
        // The form is built inside the callable because it has to be tied to the reply that the
        // same call creates. Everything it needs is captured by value.
        auto send = [request, bytes, fileName, model, language](QNetworkAccessManager& http) {
            auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            multipart->append(textPart("model", model));
            // Without a language the field is left out, not sent empty.
            if (language)
                multipart->append(textPart("language", *language));
            QHttpPart filePart;
            filePart.setRawHeader("Content-Disposition",
                                  "form-data; name=\"file\"; filename=\"" + fileName + '"');
            filePart.setRawHeader("Content-Type", "application/octet-stream");
            filePart.setBody(bytes);
            multipart->append(filePart);
            QNetworkReply* reply = http.post(request, multipart);
            // The reply reads the form while it uploads, so the form must live as long as the
            // reply; as its child it is deleted with it.
            multipart->setParent(reply);
            return reply;
        };
        // A transcription has its own time-out, separate from the one for chats.
        QCoro::Task<AiHttpResponse> task = sendAiRequest(send, std::move(cancellation), http_, timeouts_.transcription);
        const AiHttpResponse response = co_await task;
        if (response.status != 200)
            throwAiHttpError(response.status);
        co_return readTranscriptionReply(response);
    } catch (const AiClientException&) {
        throw;
    } catch (...) {
        throw AiClientException(AiClientErrorKind::requestFailed);
    }
}

} // namespace orvanta
