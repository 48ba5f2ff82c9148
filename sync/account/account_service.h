#pragma once
// The signed-in cloud account of this device: loads the stored session, turns a provider's
// credential into a session, keeps the access token fresh (one refresh at a time, shared by every
// caller), supplies tokens to authorised calls and reacts to a refused session, signs out, deletes
// the account, lists and signs out devices, and keeps the picture flags. Who is signed in is
// published on two signals. Everything runs on the event loop.
#include "app/host/client_identity.h"
#include "sync/account/account_api.h"
#include "sync/account/account_session.h"
#include "sync/account/serial_gate.h"
#include "sync/account/shared_outcome.h"
#include "sync/account/sign_in_provider.h"
#include "sync/cloud/sync_exceptions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class CloudApiClient;
class SessionStore;
class OneShotTimer;
class TimerFactory;

// What the account card shows.
struct AccountProfile {
    AccountUser user;
    std::optional<QString> photoUrl;
    bool photoHidden = false;
    bool operator==(const AccountProfile&) const = default;
};

enum class SignInStatus { ok, canceled, notConfigured, failed, offline };

// "ok", "canceled", "notConfigured", "failed", "offline".
QString enumName(SignInStatus status);

struct SignInResult {
    SignInStatus status = SignInStatus::failed;
    std::optional<AccountUser> user;  // with ok only
    std::optional<QString> message;   // offline: the network reason; a refused sign-in: the server's message
    bool operator==(const SignInResult&) const = default;
};

class AccountService : public QObject {
    Q_OBJECT
public:
    using Instant = AccountSession::Instant;

    struct Services {
        std::shared_ptr<CloudApiClient> cloud;
        std::shared_ptr<SessionStore> store;
        std::shared_ptr<SignInProvider> google;
        std::shared_ptr<SignInProvider> apple;
        ClientIdentity identity;
        // Forgets every downloaded account picture (not awaited); none: nothing to forget.
        std::function<void()> clearAvatars;
        // The current instant; none: the system clock.
        std::function<Instant()> now;
        // Bounds the wait for the providers' sign-out; none: the event loop's timers.
        std::shared_ptr<TimerFactory> timers;
    };

    // The longest wait for the providers' sign-out.
    static constexpr std::chrono::milliseconds providersSignOutLimit{2000};
    // The longest wait of a sign-out for the server's logout (and the renewal of the token it may
    // need first).
    static constexpr std::chrono::milliseconds serverLogoutLimit{5000};
    // An access token valid for this long or less is renewed before use.
    static constexpr std::chrono::seconds renewalMargin{60};

    explicit AccountService(Services services, QObject* parent = nullptr);
    ~AccountService() override;

    // Reads the stored session once, makes it current and publishes its user and profile. A
    // keyring error reaches the caller and the next call reads again.
    QCoro::Task<> loadSession();
    bool isLoaded() const { return loaded_; }

    const std::optional<AccountSession>& currentSession() const { return session_; }
    std::optional<AccountProfile> profile() const;
    QCoro::Task<QString> deviceId();

    // The access token, renewed first when it is valid for 60 s or less (or when forced).
    // Throws SyncSignedOutException when nobody is signed in, SyncSessionLostException when the
    // server refused the renewal; other failures of a renewal reach the caller, session kept.
    QCoro::Task<QString> accessToken(bool force = false);
    // Reads the stored session and renews the tokens of `asked` (the session that needed it).
    QCoro::Task<QString> refreshSession(AccountSession asked);

    // Runs a sync call with a token. A 401 "token_expired" renews the token and runs it once more;
    // a second 401, or a first 401 of any other kind, signs out locally and throws
    // SyncSessionLostException with the server's message. Every run goes with a token of the
    // session that was current when the call began: when someone else signed in meanwhile, the
    // call throws SyncSignedOutException instead of running again.
    template <typename T> QCoro::Task<T> authorizedSync(std::function<QCoro::Task<T>(QString)> operation);
    // The same for the account's own calls, except that the outcome of the second run, a 401
    // included, reaches the caller unchanged and keeps the session.
    template <typename T> QCoro::Task<T> authorized(std::function<QCoro::Task<T>(QString)> operation);

    // Never throws for outcomes of the provider or the server; errors of the session store do.
    QCoro::Task<SignInResult> signIn(SignInProvider& provider);
    // Logs out at the server (its failures ignored, waited for serverLogoutLimit at most) and
    // always ends signed out locally.
    QCoro::Task<> signOut();
    // Deletes the cloud account and signs out; the job id. The session stays when it fails.
    QCoro::Task<QString> deleteAccount(QString confirmation);
    QCoro::Task<std::vector<AccountDevice>> listDevices();
    QCoro::Task<> revokeDevice(QString deviceId);
    void setPhotoHidden(bool hidden);
    // At most once per session: prepares the platform Google client when the picture is not
    // resolved yet.
    QCoro::Task<> checkGooglePhoto();

    // Forgets the session here (not at the server) and publishes none at once; the returned task
    // ends when the stored session was deleted on the write chain.
    QCoro::Task<> signOutLocally();
    // The same after a refused session; nothing when signed out.
    void expireSession(const QString& message);

    // Applies the picture rules of the current session to a session read or renewed meanwhile.
    AccountSession mergeStoredSession(AccountSession candidate) const;

signals:
    // The signed-in user, or none after a sign-out.
    void userChanges(const std::optional<orvanta::AccountUser>& user);
    // The account card's profile, or none after a sign-out.
    void profileChanges(const std::optional<orvanta::AccountProfile>& profile);

private:
    struct RefreshFlight {
        quint64 generation;
        SharedOutcome<QString> outcome;
    };

    Instant now() const;
    bool validBeyondMargin(const AccountSession& session) const;
    QCoro::Task<QString> runRefresh(AccountSession asked, quint64 generation);
    // Runs write-chain steps one after another in call order; a failing step lets the next run.
    QCoro::Task<> serialWrite(std::function<QCoro::Task<>()> step);
    // At its turn on the chain, stores the current session when it is still the one of
    // `generation` with the refresh token `refreshToken`.
    QCoro::Task<> storeIfCurrent(QString refreshToken, quint64 generation);
    // Both providers' sign-out side by side; `done` settles when both finished or after 2 s
    // (the timer lives as long as the wait).
    struct ProvidersSignOut {
        SharedOutcome<bool> done;
        std::unique_ptr<OneShotTimer> limit;
    };
    ProvidersSignOut startProvidersSignOut();
    // Ends the current session at the server (its token renewed first when needed), waiting
    // serverLogoutLimit at most; the server's failures are ignored, the request may outlive the
    // wait.
    QCoro::Task<> logoutAtServer();
    // Throws SyncSignedOutException when who is signed in changed since `generation`.
    void ensureCurrent(quint64 generation) const;
    // A first 401 of an authorised call that started under `generation`: a renewal follows for
    // "token_expired"; any other message loses the session (throws SyncSessionLostException).
    void onFirstRefusal(const SyncApiException& refusal, quint64 generation);
    // Signs out locally when that session is still the current one, then throws
    // SyncSessionLostException.
    [[noreturn]] void loseSession(const QString& message, quint64 generation);
    void publish();

    Services services_;
    AccountApi api_;
    std::optional<AccountSession> session_;
    bool loaded_ = false;
    // Counts every change of who is signed in; the results of a renewal that started under an
    // older value are dropped, so a refresh in flight at a sign-out never brings the session back.
    quint64 generation_ = 0;
    std::shared_ptr<RefreshFlight> refresh_;
    std::optional<SharedOutcome<bool>> pictureCheck_;
    SerialGate writeChain_;
};

template <typename T> QCoro::Task<T> AccountService::authorizedSync(std::function<QCoro::Task<T>(QString)> operation)
{
    const quint64 generation = generation_;
    QString token = co_await accessToken();
    std::optional<SyncApiException> first;
    try {
        co_return co_await operation(token);
    } catch (const SyncApiException& error) {
        if (error.status() != 401)
            throw;
        first = error;
    }
    onFirstRefusal(*first, generation);
    // The second run belongs to the session that was refused, never to one signed in meanwhile.
    ensureCurrent(generation);
    token = co_await accessToken(true);
    ensureCurrent(generation);
    std::optional<SyncApiException> second;
    try {
        co_return co_await operation(token);
    } catch (const SyncApiException& error) {
        if (error.status() != 401)
            throw;
        second = error;
    }
    loseSession(second->message(), generation);
}

template <typename T> QCoro::Task<T> AccountService::authorized(std::function<QCoro::Task<T>(QString)> operation)
{
    const quint64 generation = generation_;
    QString token = co_await accessToken();
    std::optional<SyncApiException> first;
    try {
        co_return co_await operation(token);
    } catch (const SyncApiException& error) {
        if (error.status() != 401)
            throw;
        first = error;
    }
    onFirstRefusal(*first, generation);
    ensureCurrent(generation);
    token = co_await accessToken(true);
    ensureCurrent(generation);
    co_return co_await operation(token);
}

} // namespace orvanta

Q_DECLARE_METATYPE(std::optional<orvanta::AccountUser>)
Q_DECLARE_METATYPE(std::optional<orvanta::AccountProfile>)
