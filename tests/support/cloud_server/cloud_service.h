#pragma once
// What the local cloud server knows and how it answers, without any socket: accounts and their
// devices, rotating tokens on an injectable clock, and one change log per account and scope.
// LocalCloudServer puts it on the network; tests may also drive it directly.
#include "tests/support/cloud_server/http_message.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace orvanta::testing {

// Milliseconds since 1970 UTC: the system's clock unless a test fixes it.
class CloudClock {
public:
    qint64 nowMs() const;
    void setNowMs(qint64 ms) { fixed_ = ms; }
    // Fixes the clock at now + delta when it was running.
    void advance(qint64 deltaMs);
    void useSystemTime() { fixed_.reset(); }

private:
    std::optional<qint64> fixed_;
};

struct CloudUser {
    QString id;
    std::optional<QString> email;
    std::optional<QString> displayName;
};

struct CloudDevice {
    QString id;
    QString appId;
    QString platform;
    QString name;
    QString appVersion;
    qint64 createdAtMs = 0;
    qint64 lastSeenAtMs = 0;
};

// One stored version: the change as pushed (entity, uid, hlc, deleted, schema_version,
// payload), its sequence number and the pushing device.
struct StoredChange {
    qint64 seq = 0;
    nlohmann::ordered_json change;
    QString deviceId;
};

// Tokens handed out by a sign-in or a refresh.
struct CloudGrant {
    QString userId;
    QString accessToken;
    QString refreshToken;
    qint64 expiresInSeconds = 0;
};

// The caller of an authorised request.
struct CloudCaller {
    QString userId;
    QString deviceId;
    QString sessionId;
};

class CloudService {
public:
    // Where announcements go after an accepted push: account, scope, the scope's last sequence.
    using ChangedListener = std::function<void(const QString& userId, const QString& scope, qint64 seq)>;

    CloudService();
    ~CloudService();

    CloudClock& clock() { return clock_; }
    void setChangedListener(ChangedListener listener) { changed_ = std::move(listener); }
    // Lifetime of new access tokens (default 3600 s).
    void setAccessTokenLifetime(qint64 seconds) { accessLifetimeS_ = seconds; }

    // Answers one HTTP request of the endpoint table (not the web-socket upgrade).
    HttpResponse handle(const HttpRequest& request);

    // The caller behind "Authorization: Bearer ...", or the 401 answer that refuses it.
    std::variant<CloudCaller, HttpResponse> authorize(const HttpRequest& request);

    // What a hello carries for an account's scope.
    qint64 headSeq(const QString& userId, const QString& scope) const;
    int maxSchemaVersion(const QString& userId, const QString& scope) const;

    // Test conveniences, the same as the endpoints do.
    CloudGrant signIn(const QString& sub, const std::optional<QString>& email, const std::optional<QString>& name,
                      const QString& deviceId);
    // Every access token of the user expires now (a refresh still works).
    void expireAccessTokens(const QString& userId);
    // Every token of the user stops working.
    void revokeSessions(const QString& userId);
    std::optional<CloudUser> user(const QString& userId) const;
    std::vector<CloudDevice> devices(const QString& userId) const;
    // Adds or replaces a device of the account as it stands (another app's, a phone, ...).
    void putDevice(const QString& userId, CloudDevice device);
    // Appends one change to a log as if a device had pushed it; gives its sequence number.
    qint64 appendChange(const QString& userId, const QString& scope, const nlohmann::ordered_json& change,
                        const QString& deviceId);
    std::vector<StoredChange> changes(const QString& userId, const QString& scope) const;
    // Forgets the changes up to and including `seq`: a pull from an older cursor answers 410.
    void setRetentionFloor(const QString& userId, const QString& scope, qint64 seq);
    // Indexes of a following push that are answered in "rejected" (test hook; used once).
    void rejectInNextPush(const QString& userId, std::set<int> indexes);

    struct Account;
    struct ScopeLog;

private:
    HttpResponse signInWithGoogle(const HttpRequest& request);
    HttpResponse refresh(const HttpRequest& request);
    HttpResponse logout(const CloudCaller& caller);
    HttpResponse listDevices(const CloudCaller& caller);
    HttpResponse deleteDevice(const CloudCaller& caller, const QString& deviceId);
    HttpResponse deleteAccount(const CloudCaller& caller, const HttpRequest& request);
    HttpResponse push(const CloudCaller& caller, const QString& scope, const HttpRequest& request);
    HttpResponse pull(const CloudCaller& caller, const QString& scope, const HttpRequest& request);
    HttpResponse snapshot(const CloudCaller& caller, const QString& scope, const HttpRequest& request);

    Account& account(const QString& userId);
    ScopeLog& scopeLog(const QString& userId, const QString& scope);
    const ScopeLog* findScopeLog(const QString& userId, const QString& scope) const;
    CloudGrant openSession(const QString& userId, const QString& deviceId);
    void endSession(const QString& sessionId);

    struct Session;
    CloudClock clock_;
    ChangedListener changed_;
    qint64 accessLifetimeS_ = 3600;
    std::map<QString, std::unique_ptr<Account>> accounts_;
    std::map<QString, std::unique_ptr<Session>> sessions_;   // by session id
    std::map<QString, QString> accessTokens_;                // token -> session id
    std::map<QString, qint64> accessExpiry_;                 // token -> expiry (ms)
    std::map<QString, QString> refreshTokens_;               // current refresh token -> session id
};

} // namespace orvanta::testing
