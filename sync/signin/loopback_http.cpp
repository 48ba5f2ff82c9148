/*
 * Parses the head of one browser request and builds the answer, working on byte arrays with no
 * socket or shared state. A caller collects bytes until the head is complete and then parses; as
 * parsing returns none for both an unfinished and a malformed head, the completeness check is what
 * tells them apart. Header fields and body are not interpreted.
 */
#include "sync/signin/loopback_http.h"

#include <QList>
#include <QUrl>

namespace orvanta {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

QString decoded(const QByteArray& text)
{
    // In a query, "+" stands for a space.
    QByteArray bytes = text;
    // Must come before percent-decoding: "a%2Bb+c" becomes "a+b c", whereas the other order would
    // also turn the escaped plus into a space.
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

} // namespace

std::optional<QString> LoopbackRequest::queryValue(const QString& key) const
{
    for (const auto& [k, v] : query)
        if (k == key)
            return v;
    return std::nullopt;
}

bool isCompleteHead(const QByteArray& bytes)
{
    return bytes.contains("\r\n\r\n");
}

std::optional<LoopbackRequest> parseLoopbackRequest(const QByteArray& bytes)
{
    const qsizetype lineEnd = bytes.indexOf("\r\n");
    if (lineEnd < 0 || !isCompleteHead(bytes))
        return std::nullopt;
    const QList<QByteArray> parts = bytes.left(lineEnd).split(' ');
    // Splitting keeps empty parts, so a doubled space gives four parts and is refused, as is a
    // target that is a full address.
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.") || !parts[1].startsWith('/'))
        return std::nullopt;
    LoopbackRequest request;
    request.method = QString::fromLatin1(parts[0]);
    const QByteArray& target = parts[1];
    const qsizetype question = target.indexOf('?');
    // The target is cut at "?" before decoding, so an escaped "%3F" stays part of the path.
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    if (question >= 0) {
        for (const QByteArray& pair : target.mid(question + 1).split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype equals = pair.indexOf('=');
            // Cut at the first "=": "a=b=c" gives "a" with "b=c". A key without "=" is kept with
            // an empty value, so queryValue still finds it.
            request.query.emplace_back(decoded(equals < 0 ? pair : pair.left(equals)),
                                       equals < 0 ? QString() : decoded(pair.mid(equals + 1)));
        }
    }
    return request;
}

QByteArray loopbackResponse(int status, const QByteArray& htmlBody)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!htmlBody.isEmpty()) {
        out += "Content-Type: text/html; charset=utf-8\r\n";
        out += "Cache-Control: no-store\r\n";
    }
    // Counts bytes, not characters, and is sent as 0 for an empty body too.
    out += "Content-Length: " + QByteArray::number(htmlBody.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += htmlBody;
    return out;
}

} // namespace orvanta
