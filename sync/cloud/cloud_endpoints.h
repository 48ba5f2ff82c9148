#pragma once
// The cloud service's endpoints, for the account and sync clients built on CloudApiClient: each
// call is one send with the method, path and time-out given here.
#include <QString>
#include <chrono>

namespace orvanta::cloud_endpoints {

// POST, no token, JSON body.
inline constexpr char authGoogle[] = "/v1/auth/google";
inline constexpr char authRefresh[] = "/v1/auth/refresh";
// POST with the token, no body.
inline constexpr char authLogout[] = "/v1/auth/logout";
// GET with the token.
inline constexpr char meDevices[] = "/v1/me/devices";
// DELETE with the token and a JSON body.
inline constexpr char me[] = "/v1/me";

// DELETE with the token: "/v1/me/devices/" + the device id.
inline QString meDevice(const QString& deviceId)
{
    return QStringLiteral("/v1/me/devices/") + deviceId;
}

// "/v1/sync/" + scope + "/" + action: "push" (POST, 30 s), "pull" and "snapshot" (GET, 60 s), and
// "ws" (the realtime socket's upgrade, connect time-out 15 s).
inline QString syncPath(const QString& scope, const char* action)
{
    return QStringLiteral("/v1/sync/") + scope + QLatin1Char('/') + QLatin1String(action);
}

inline constexpr std::chrono::milliseconds socketConnectTimeout{15000};

} // namespace orvanta::cloud_endpoints
