#pragma once
// Just enough HTTP/1.1 for the loopback redirect: the head of one request, and a complete answer
// that closes the connection.
#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

struct LoopbackRequest {
    QString method;
    QString path;                                    // percent-decoded, without the query
    std::vector<std::pair<QString, QString>> query;  // decoded, in order

    // The first value of `key`, or none.
    std::optional<QString> queryValue(const QString& key) const;
};

// The longest request head accepted.
inline constexpr int maxLoopbackHeadBytes = 16 * 1024;

// The request whose head ("GET /callback?a=b HTTP/1.1\r\n...\r\n\r\n") `bytes` begins with; none
// when the head is not complete yet or cannot be read (see `isCompleteHead`).
std::optional<LoopbackRequest> parseLoopbackRequest(const QByteArray& bytes);
// Whether `bytes` hold a whole request head.
bool isCompleteHead(const QByteArray& bytes);

// A complete answer with "Content-Length", "Connection: close" and, for a page, its content type
// and "Cache-Control: no-store".
QByteArray loopbackResponse(int status, const QByteArray& htmlBody = {});

} // namespace orvanta
