#include "sync/account/account_api.h"

#include "app/host/client_identity.h"
#include "sync/account/device_json.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/cloud/cloud_endpoints.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

// Every request's options are a named local moved into the call: a temporary inside a co_await
// expression is destroyed twice by the compiler this project builds with.

namespace orvanta {

namespace {

using nlohmann::ordered_json;

const ordered_json& member(const ordered_json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end())
        throw AccountApiFormatError(std::string("the answer has no \"") + key + "\"");
    return *found;
}

QString text(const ordered_json& json, const char* key)
{
    const ordered_json& value = member(json, key);
    if (!value.is_string())
        throw AccountApiFormatError(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(value.get<std::string>());
}

// The longest life a server may give an access token. Real ones live an hour; a year is far above
// any, and keeps the expiry time it gives (now plus this) far inside what an instant holds.
constexpr std::chrono::seconds longestTokenLife = std::chrono::hours(24 * 365);

// A token's life in whole seconds: above zero (a token that is over already, or a negative count
// that would wrap the expiry time, is no answer) and at most a year.
std::chrono::seconds tokenLife(const ordered_json& json, const char* key)
{
    const ordered_json& value = member(json, key);
    if (!value.is_number_integer())
        throw AccountApiFormatError(std::string("\"") + key + "\" is not an integer");
    const std::int64_t longest = longestTokenLife.count();
    // An unsigned value past the signed range is out of range too, without converting it.
    const std::int64_t count = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(longest)
        ? -1
        : value.get<std::int64_t>();
    if (count <= 0 || count > longest)
        throw AccountApiFormatError(std::string("\"") + key + "\" is out of range");
    return std::chrono::seconds(count);
}

AccountSession::Instant instant(const ordered_json& json, const char* key)
{
    const QString value = text(json, key);
    const QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw AccountApiFormatError(std::string("\"") + key + "\" is not an ISO 8601 date-time");
    return AccountSession::Instant(std::chrono::milliseconds(parsed.toMSecsSinceEpoch()));
}

AccountUser user(const ordered_json& json)
{
    const ordered_json& value = member(json, "user");
    try {
        return AccountUser::fromJson(value);
    } catch (const SessionFormatError& error) {
        throw AccountApiFormatError(error.what());
    }
}

AccountDevice device(const ordered_json& entry)
{
    if (!entry.is_object())
        throw AccountApiFormatError("a device is not an object");
    AccountDevice device;
    device.id = text(entry, "id");
    device.appId = text(entry, "app_id");
    device.platform = text(entry, "platform");
    device.name = text(entry, "name");
    text(entry, "app_version");
    instant(entry, "created_at");
    device.lastSeenAt = instant(entry, "last_seen_at");
    const ordered_json& current = member(entry, "current");
    if (!current.is_boolean())
        throw AccountApiFormatError("\"current\" is not a boolean");
    device.current = current.get<bool>();
    return device;
}

} // namespace

AccountApi::AccountApi(CloudApiClient& client) : client_(client)
{
}

QCoro::Task<AuthGrant> AccountApi::signInWithGoogle(ClientIdentity identity, QString deviceId, QString idToken)
{
    const ordered_json body{{"id_token", idToken.toStdString()}, {"device", toDeviceJson(identity, deviceId)}};
    CloudSendOptions options;
    options.body = body;
    const CloudApiResponse response =
        co_await client_.send(QStringLiteral("POST"), QLatin1String(cloud_endpoints::authGoogle), std::move(options));
    const ordered_json& json = response.json;
    co_return AuthGrant{text(json, "access_token"), text(json, "refresh_token"), tokenLife(json, "expires_in"), user(json)};
}

QCoro::Task<TokenRefresh> AccountApi::refresh(QString refreshToken)
{
    const ordered_json body{{"refresh_token", refreshToken.toStdString()}};
    CloudSendOptions options;
    options.body = body;
    const CloudApiResponse response =
        co_await client_.send(QStringLiteral("POST"), QLatin1String(cloud_endpoints::authRefresh), std::move(options));
    const ordered_json& json = response.json;
    co_return TokenRefresh{text(json, "access_token"), text(json, "refresh_token"), tokenLife(json, "expires_in")};
}

QCoro::Task<> AccountApi::logout(QString token, std::optional<std::chrono::milliseconds> timeout)
{
    CloudSendOptions options;
    options.token = token;
    options.timeout = timeout;
    co_await client_.send(QStringLiteral("POST"), QLatin1String(cloud_endpoints::authLogout), std::move(options));
}

QCoro::Task<std::vector<AccountDevice>> AccountApi::listDevices(QString token)
{
    CloudSendOptions options;
    options.token = token;
    const CloudApiResponse response =
        co_await client_.send(QStringLiteral("GET"), QLatin1String(cloud_endpoints::meDevices), std::move(options));
    const ordered_json& list = member(response.json, "devices");
    if (!list.is_array())
        throw AccountApiFormatError("\"devices\" is not a list");
    std::vector<AccountDevice> devices;
    devices.reserve(list.size());
    for (const ordered_json& entry : list)
        devices.push_back(device(entry));
    co_return devices;
}

QCoro::Task<> AccountApi::deleteDevice(QString token, QString deviceId)
{
    // The id travels inside the path: anything but a device id's characters is encoded.
    const QString path = cloud_endpoints::meDevice(QString::fromLatin1(QUrl::toPercentEncoding(deviceId)));
    CloudSendOptions options;
    options.token = token;
    co_await client_.send(QStringLiteral("DELETE"), path, std::move(options));
}

QCoro::Task<QString> AccountApi::deleteAccount(QString token, QString confirmation)
{
    const ordered_json body{{"confirm", confirmation.toStdString()}};
    CloudSendOptions options;
    options.body = body;
    options.token = token;
    const CloudApiResponse response =
        co_await client_.send(QStringLiteral("DELETE"), QLatin1String(cloud_endpoints::me), std::move(options));
    co_return text(response.json, "job_id");
}

} // namespace orvanta
