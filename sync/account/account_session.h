#pragma once
// The signed-in user and the stored session of the cloud account, with their JSON forms. Reading
// is strict: a value of the wrong type fails the whole read, so a damaged entry is never taken
// for a session.
#include <QString>
#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>

namespace orvanta {

// A stored form that cannot be read as a session or a user.
class SessionFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AccountUser {
    QString id;
    std::optional<QString> displayName;
    std::optional<QString> email;

    // {"id", "display_name", "email"}: all three keys, absent values as null.
    nlohmann::ordered_json toJson() const;
    // "id" must be text; "display_name" and "email" text or null (or missing). Throws
    // SessionFormatError otherwise.
    static AccountUser fromJson(const nlohmann::ordered_json& json);
    bool operator==(const AccountUser&) const = default;
};

struct AccountSession {
    using Instant = std::chrono::sys_time<std::chrono::microseconds>;

    QString accessToken;
    Instant accessExpiresAt{};
    QString refreshToken;
    AccountUser user;
    QString provider;
    std::optional<QString> photoUrl;
    bool photoResolved = false;
    bool photoHidden = false;

    // Keys in the order access_token, access_expires_at (integer milliseconds since 1970 UTC),
    // refresh_token, user, provider, photo_url (null when none), photo_resolved, photo_hidden.
    nlohmann::ordered_json toJson() const;
    // The compact JSON text of toJson().
    QString toJsonText() const;
    // Throws SessionFormatError when "access_token", "refresh_token" or "provider" is not text,
    // "access_expires_at" not an integer or "user" not a readable user. "photo_url" counts only as
    // a non-empty text; the two flags only as the JSON value true.
    static AccountSession fromJson(const nlohmann::ordered_json& json);
    bool operator==(const AccountSession&) const = default;
};

} // namespace orvanta
