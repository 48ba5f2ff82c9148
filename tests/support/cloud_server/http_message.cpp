/*
 * Gives the server its view of a request and the wire form of an answer. Lookups scan lists in
 * arrival order and return the first match, or none. Answers built by apiError() pass through
 * json(), and serialize() adds the status line and the length, so callers set neither.
 */
#include "tests/support/cloud_server/http_message.h"

#include <QUrl>

namespace orvanta::testing {

std::optional<QByteArray> HttpRequest::header(const QByteArray& name) const
{
    // Stored names are compared as they are and must already be lower case.
    const QByteArray wanted = name.toLower();
    for (const auto& [key, value] : headers) {
        if (key == wanted)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> HttpRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

nlohmann::ordered_json HttpRequest::json() const
{
    // The last argument turns exceptions off, so an empty or malformed body does not throw.
    return nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

std::optional<QString> HttpRequest::bearerToken() const
{
    const std::optional<QByteArray> value = header("authorization");
    // "Bearer " is seven characters, so a longer value is needed for a token to exist. The scheme
    // is matched with exact case.
    if (!value || !value->startsWith("Bearer ") || value->size() <= 7)
        return std::nullopt;
    return QString::fromUtf8(value->mid(7));
}

HttpResponse HttpResponse::json(int status, const nlohmann::ordered_json& body)
{
    HttpResponse response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
    response.body = QByteArray::fromStdString(body.dump());
    return response;
}

HttpResponse HttpResponse::apiError(int status, const char* error, const char* message, const nlohmann::ordered_json& extra)
{
    nlohmann::ordered_json body = {{"error", error}, {"message", message}};
    // An extra entry named "error" or "message" replaces the standard one; others follow in their
    // own order, as with {"index", 3}.
    for (const auto& [key, value] : extra.items())
        body[key] = value;
    return json(status, body);
}

namespace {

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // A status not listed still gives a valid line, such as "418 Status".
    default: return "Status";
    }
}

} // namespace

QByteArray HttpResponse::serialize() const
{
    // The length is taken from the body, so `headers` should not hold a content-length of its own.
    // A body set on a 204 or 304 is left out.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    // 204 and 304 carry no body and no length.
    if (status != 204 && status != 304)
        out += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n";
    if (status != 204 && status != 304)
        out += body;
    return out;
}

} // namespace orvanta::testing
