/*
 * Turns the account's user and session into JSON and back. Writing puts out each key, with null
 * where an optional text is absent. Reading goes field by field through shared lookup helpers that
 * treat a missing key like null and throw as soon as a required value has the wrong type, so a
 * caller gets a complete session or an exception. The picture fields are the exception: they fall
 * back to their defaults, because a session without them can still sign requests.
 */
#include "sync/account/account_session.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace orvanta {

namespace {

using nlohmann::ordered_json;

ordered_json nullable(const std::optional<QString>& value)
{
    return value ? ordered_json(value->toStdString()) : ordered_json(nullptr);
}

// Gives back a reference to the element, or to one shared null when the key is absent, so callers
// need a single check for missing and null. The reference points into `json`, which must outlive
// its use.
const ordered_json& member(const ordered_json& json, const char* key)
{
    static const ordered_json missing;
    const auto found = json.find(key);
    return found == json.end() ? missing : *found;
}

QString requiredText(const ordered_json& json, const char* key)
{
    const ordered_json& value = member(json, key);
    if (!value.is_string())
        throw SessionFormatError(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> optionalText(const ordered_json& json, const char* key)
{
    const ordered_json& value = member(json, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw SessionFormatError(std::string("\"") + key + "\" is neither text nor null");
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

ordered_json AccountUser::toJson() const
{
    return ordered_json{{"id", id.toStdString()}, {"display_name", nullable(displayName)}, {"email", nullable(email)}};
}

AccountUser AccountUser::fromJson(const ordered_json& json)
{
    if (!json.is_object())
        throw SessionFormatError("the user is not an object");
    return AccountUser{requiredText(json, "id"), optionalText(json, "display_name"), optionalText(json, "email")};
}

ordered_json AccountSession::toJson() const
{
    // Flooring drops the microseconds downwards, so the stored expiry is never later than the real
    // one: 1,999 microseconds are stored as 1 millisecond. A session read back can therefore
    // differ slightly from the one written.
    const std::int64_t millis =
        std::chrono::floor<std::chrono::milliseconds>(accessExpiresAt).time_since_epoch().count();
    return ordered_json{{"access_token", accessToken.toStdString()},
                        {"access_expires_at", millis},
                        {"refresh_token", refreshToken.toStdString()},
                        {"user", user.toJson()},
                        {"provider", provider.toStdString()},
                        {"photo_url", nullable(photoUrl)},
                        {"photo_resolved", photoResolved},
                        {"photo_hidden", photoHidden}};
}

QString AccountSession::toJsonText() const
{
    return QString::fromStdString(toJson().dump());
}

AccountSession AccountSession::fromJson(const ordered_json& json)
{
    if (!json.is_object())
        throw SessionFormatError("the session is not an object");
    AccountSession session;
    session.accessToken = requiredText(json, "access_token");
    const ordered_json& expires = member(json, "access_expires_at");
    if (!expires.is_number_integer())
        throw SessionFormatError("\"access_expires_at\" is not an integer");
    // Milliseconds far beyond any real date would overflow the microsecond instant.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
    // The sign is looked at first because an unsigned value above the signed maximum would turn
    // negative when read as signed and could slip past the check. The limit of
    // 9,223,372,036,854,775 ms still fits once multiplied by 1000; one millisecond more would not.
    const bool outOfRange = expires.is_number_unsigned()
                                ? expires.get<std::uint64_t>() > std::uint64_t(limit)
                                : expires.get<std::int64_t>() > limit || expires.get<std::int64_t>() < -limit;
    if (outOfRange)
        throw SessionFormatError("\"access_expires_at\" is out of range");
    session.accessExpiresAt = Instant(std::chrono::milliseconds(expires.get<std::int64_t>()));
    session.refreshToken = requiredText(json, "refresh_token");
    session.user = AccountUser::fromJson(member(json, "user"));
    session.provider = requiredText(json, "provider");
    // From here on a wrong type is ignored instead of thrown: a number as "photo_url" leaves no
    // address, and the text "true" as a flag counts as false.
    const ordered_json& photo = member(json, "photo_url");
    if (photo.is_string() && !photo.get<std::string>().empty())
        session.photoUrl = QString::fromStdString(photo.get<std::string>());
    const ordered_json& resolved = member(json, "photo_resolved");
    session.photoResolved = resolved.is_boolean() && resolved.get<bool>();
    const ordered_json& hidden = member(json, "photo_hidden");
    session.photoHidden = hidden.is_boolean() && hidden.get<bool>();
    return session;
}

} // namespace orvanta
