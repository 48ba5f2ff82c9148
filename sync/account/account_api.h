#pragma once
// The account's endpoints of the cloud service ("/v1/auth" and "/v1/me") over the cloud client,
// with strict reading of their answers: a listed key missing or of another type fails the call
// with AccountApiFormatError.
#include "sync/account/account_session.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvanta {

class CloudApiClient;
struct ClientIdentity;

// An answer of the cloud service whose keys are not what the endpoint promises.
class AccountApiFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer of a Google sign-in.
struct AuthGrant {
    QString accessToken;
    QString refreshToken;
    std::chrono::seconds expiresIn{0};
    AccountUser user;
};

// The answer of a token refresh.
struct TokenRefresh {
    QString accessToken;
    QString refreshToken;
    std::chrono::seconds expiresIn{0};
};

// One device of the account.
struct AccountDevice {
    QString id;
    QString appId;
    QString platform;
    QString name;
    AccountSession::Instant lastSeenAt{};
    bool current = false; // the device that asks
    bool operator==(const AccountDevice&) const = default;
};

class AccountApi {
public:
    explicit AccountApi(CloudApiClient& client);

    // POST "/v1/auth/google" {"id_token", "device": the device JSON}, no token.
    QCoro::Task<AuthGrant> signInWithGoogle(ClientIdentity identity, QString deviceId, QString idToken);
    // POST "/v1/auth/refresh" {"refresh_token"}, no token.
    QCoro::Task<TokenRefresh> refresh(QString refreshToken);
    // POST "/v1/auth/logout" with the token; the answer is not read. `timeout`: the client's
    // default when absent.
    QCoro::Task<> logout(QString token, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // GET "/v1/me/devices" with the token.
    QCoro::Task<std::vector<AccountDevice>> listDevices(QString token);
    // DELETE "/v1/me/devices/<id>" with the token; the answer is not read.
    QCoro::Task<> deleteDevice(QString token, QString deviceId);
    // DELETE "/v1/me" {"confirm"} with the token; the job id of the deletion.
    QCoro::Task<QString> deleteAccount(QString token, QString confirmation);

private:
    CloudApiClient& client_;
};

} // namespace orvanta
