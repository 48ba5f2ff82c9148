#pragma once
// The server's messages on the realtime socket, parsed strictly: anything that is not exactly one
// of these forms is dropped.
#include <QString>
#include <QtGlobal>
#include <optional>
#include <variant>

namespace orvanta {

// The bare answer "pong" to the client's keep-alive.
struct RealtimeMessage {
    bool operator==(const RealtimeMessage&) const = default;
};

// Sent once the socket is open: the newest change sequence number and payload schema version the
// server holds.
struct RealtimeHello {
    qint64 seq = 0;
    int maxSchemaVersion = 0;
    bool operator==(const RealtimeHello&) const = default;
};

// New changes exist up to `seq`.
struct RealtimeChanged {
    qint64 seq = 0;
    bool operator==(const RealtimeChanged&) const = default;
};

// The account's media changed.
struct RealtimeMediaChanged {
    qint64 seq = 0;
    bool operator==(const RealtimeMediaChanged&) const = default;
};

using ParsedRealtimeMessage = std::variant<RealtimeMessage, RealtimeHello, RealtimeChanged, RealtimeMediaChanged>;

// Exactly "pong" → RealtimeMessage. Otherwise a JSON object with integer "seq" and "server_time"
// and a known "type" ("hello", "changed", "media_changed"); "max_schema_version" of a hello is 0
// unless it is an integer. Anything else: none.
std::optional<ParsedRealtimeMessage> parseRealtimeMessage(const QString& text);

} // namespace orvanta
