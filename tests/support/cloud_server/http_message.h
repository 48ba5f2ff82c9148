#pragma once
// One HTTP/1.1 request as the local cloud server received it, and one answer to write back.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta::testing {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>; // names lower-cased, in arrival order

struct HttpRequest {
    QString method;
    QString path;          // percent-decoded, without the query
    QByteArray rawQuery;   // as sent, without "?"
    std::vector<std::pair<QString, QString>> query; // decoded, in order
    HttpHeaders headers;
    QByteArray body;

    // The first header of that name (any case), or none.
    std::optional<QByteArray> header(const QByteArray& name) const;
    // The decoded query value, or none.
    std::optional<QString> queryValue(const QString& key) const;
    // The body as JSON; a body that is not JSON gives a discarded value.
    nlohmann::ordered_json json() const;
    // The token of "Authorization: Bearer <token>", or none.
    std::optional<QString> bearerToken() const;
};

struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;

    // A JSON answer ("content-type: application/json").
    static HttpResponse json(int status, const nlohmann::ordered_json& body);
    // {"error": error, "message": message} plus the entries of `extra`.
    static HttpResponse apiError(int status, const char* error, const char* message,
                                 const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());
    // The whole message as written on the wire.
    QByteArray serialize() const;
};

} // namespace orvanta::testing
