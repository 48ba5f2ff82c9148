#pragma once
// The one way the application talks HTTP to the cloud service: a method, a path, optional query,
// JSON body and access token become one request; the answer is waited for within a time-out,
// decoded as a JSON object, and every failure becomes a SyncApiException or a
// SyncNetworkException. Sessions, retries and the endpoints themselves live above it.
#include "sync/cloud/sync_exceptions.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace orvanta {

class BoundedReplyBody;

// Query parameters in the order they are sent.
using CloudQuery = std::vector<std::pair<QString, QString>>;

// The decoded body of a successful call: a JSON object (empty when the body was empty).
struct CloudApiResponse {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
};

struct CloudSendOptions {
    CloudQuery query;
    std::optional<nlohmann::ordered_json> body;
    std::optional<QString> token;
    // For the whole call (response headers, body and redirects together); the client's default
    // when absent.
    std::optional<std::chrono::milliseconds> timeout;
};

class CloudApiClient {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{30000};
    // Pull and snapshot pages.
    static constexpr std::chrono::milliseconds pageTimeout{60000};
    // The largest answer read; a larger one (announced or arriving) is cut off and fails as
    // SyncNetworkException "bad_response". The largest the service sends is a page of 500 records
    // of at most 64 KiB each: about 33 MiB, and under 63 MiB even with every character escaped.
    static constexpr qint64 maxAnswerBytes = qint64(64) << 20;

    // `baseUrl` without its one trailing "/". An empty base URL means this build has no cloud:
    // every call then fails at once with the API error 503 "not_configured" /
    // "cloud_not_configured" and nothing is sent.
    explicit CloudApiClient(QString baseUrl);
    ~CloudApiClient();
    CloudApiClient(const CloudApiClient&) = delete;
    CloudApiClient& operator=(const CloudApiClient&) = delete;

    bool isConfigured() const { return !baseUrl_.isEmpty(); }
    const QString& baseUrl() const { return baseUrl_; }

    // method: "GET", "POST" or "DELETE"; path begins with "/". Throws SyncApiException or
    // SyncNetworkException. A URL that is not https is sent only to a loopback host; any other
    // fails with SyncNetworkException "tls" before anything leaves the machine.
    QCoro::Task<CloudApiResponse> send(QString method, QString path, CloudSendOptions options = {});

    // Base URL + path; the given query parameters are added after the URL's own ones, a given key
    // replacing an existing one.
    QUrl uriFor(const QString& path, const CloudQuery& query = {}) const;
    // uriFor(path) with the scheme "wss" for an https base URL, else "ws".
    QUrl socketUriFor(const QString& path) const;

private:
    // Hands the request over and waits for the response headers; a failure, an answer announcing
    // too many bytes or the deadline aborts the reply and throws.
    QCoro::Task<> sendWithTimeout(QNetworkReply* reply, const BoundedReplyBody& body, QDeadlineTimer deadline);
    // The headers, then the whole body (at most maxAnswerBytes), both before the deadline.
    QCoro::Task<QByteArray> readResponseWithTimeout(QNetworkReply* reply, BoundedReplyBody& body,
                                                    QDeadlineTimer deadline);

    QString baseUrl_;
    std::unique_ptr<QNetworkAccessManager> http_;
};

// Whether a bearer token may be sent to this address: https (or wss) to any host, or plain http
// (ws) to a loopback host only.
bool isSecureOrLoopback(const QUrl& url);

// The answer's body as a JSON object: empty bytes give an empty object; bytes that are not a
// JSON object give {"error": "internal", "message": "bad_response"} for a status of 400 or more
// and throw SyncNetworkException "bad_response" below.
nlohmann::ordered_json decodeBody(int status, const QByteArray& body);

// The SyncApiException of an error answer. `retryAfterHeader`: the raw "retry-after" value, read
// only as a whole number of seconds.
SyncApiException apiErrorFrom(int status, const nlohmann::ordered_json& body, const QByteArray& retryAfterHeader);

} // namespace orvanta
