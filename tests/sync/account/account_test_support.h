#pragma once
// What the account tests share: a scripted sign-in provider and the service over the local cloud
// server, with the service's clock tied to the server's.
#include "sync/account/account_service.h"
#include "sync/account/file_session_store.h"
#include "sync/account/keychain_session_store.h"
#include "sync/account/shared_outcome.h"
#include "sync/cloud/cloud_api_client.h"

#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/fake_timers.h"
#include "tests/support/isolated_environment.h"

#include "settings/keychain_backend.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <ostream>

namespace orvanta {

// Readable values in failed comparisons.
inline void PrintTo(const AccountSession& session, std::ostream* os)
{
    *os << session.toJsonText().toStdString();
}
inline void PrintTo(const SignInResult& result, std::ostream* os)
{
    *os << enumName(result.status).toStdString() << " user=" << (result.user ? result.user->id.toStdString() : "none")
        << " message=" << (result.message ? result.message->toStdString() : "none");
}

} // namespace orvanta

namespace orvanta::testing {

// A provider that answers what the test set and counts what it was asked.
class ScriptedProvider final : public SignInProvider {
public:
    SignInAttempt next = SignInAttempt::failed(SignInFailure::canceled);
    bool configured = true;
    bool platformClient = false;
    // When set, sign-out waits for it.
    std::optional<SharedOutcome<bool>> signOutGate;
    int signIns = 0;
    int signOuts = 0;
    int signOutsEnded = 0;
    int initializations = 0;

    static SignInAttempt google(QString idToken, std::optional<QString> photo = std::nullopt)
    {
        return SignInAttempt::success(SignInCredential{QStringLiteral("google"), std::move(idToken), std::move(photo)});
    }

    QCoro::Task<SignInAttempt> signIn() override
    {
        ++signIns;
        co_return SignInAttempt(next); // a copy: co_return moves from an lvalue
    }
    QCoro::Task<> signOut() override
    {
        ++signOuts;
        if (signOutGate) {
            const SharedOutcome<bool> gate = *signOutGate;
            co_await gate;
        }
        ++signOutsEnded;
    }
    bool isConfigured() const override { return configured; }
    bool usesPlatformClient() const override { return platformClient; }
    QCoro::Task<> ensureInitialized() override
    {
        ++initializations;
        co_return;
    }
};

// A keyring in memory that records each call, and can fail (every call, or only removals) or
// hold its answers back.
class RecordingKeychain final : public KeychainBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        calls.append(QStringLiteral("read ") + key);
        co_await pause();
        if (failing)
            throw KeychainError(QStringLiteral("AccessDenied"), false);
        const auto found = entries.constFind(key);
        co_return found == entries.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        calls.append(QStringLiteral("write ") + key);
        co_await pause();
        if (failing)
            throw KeychainError(QStringLiteral("AccessDenied"), false);
        entries.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        calls.append(QStringLiteral("remove ") + key);
        co_await pause();
        if (failing || failingRemovals)
            throw KeychainError(QStringLiteral("AccessDenied"), false);
        entries.remove(key);
    }

    QHash<QString, QString> entries;
    QStringList calls;
    bool failing = false;
    bool failingRemovals = false;
    bool slow = false;

private:
    // A slow keyring answers from a later turn of the event loop, as the real one does.
    QCoro::Task<> pause()
    {
        if (!slow)
            co_return;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await &timer;
    }
};

// 2026-03-14T09:00:00Z on both clocks.
inline constexpr qint64 startMs = 1773478800000;

struct AccountHarness {
    LocalCloudServer server;
    std::shared_ptr<CloudApiClient> cloud;
    std::shared_ptr<FileSessionStore> store;
    std::shared_ptr<ScriptedProvider> google = std::make_shared<ScriptedProvider>();
    std::shared_ptr<ScriptedProvider> apple = std::make_shared<ScriptedProvider>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    int avatarClears = 0;
    std::unique_ptr<AccountService> service;

    // Starts the server; false when it cannot listen.
    bool start()
    {
        if (!server.start())
            return false;
        server.clock().setNowMs(startMs);
        cloud = std::make_shared<CloudApiClient>(server.baseUrl().toString());
        store = std::make_shared<FileSessionStore>(QDir(testHome()).filePath(QStringLiteral("session.json")));
        service = makeService(store);
        return true;
    }

    std::unique_ptr<AccountService> makeService(std::shared_ptr<SessionStore> sessions)
    {
        AccountService::Services services;
        services.cloud = cloud;
        services.store = std::move(sessions);
        services.google = google;
        services.apple = apple;
        services.identity = ClientIdentity{QStringLiteral("orvanta"), DevicePlatform::linux, QStringLiteral("0.1.0"),
                                           QStringLiteral("Ana's laptop")};
        services.clearAvatars = [this] { ++avatarClears; };
        services.now = [this] {
            return AccountSession::Instant(std::chrono::milliseconds(server.clock().nowMs()));
        };
        services.timers = timers;
        return std::make_unique<AccountService>(std::move(services));
    }
};

} // namespace orvanta::testing
