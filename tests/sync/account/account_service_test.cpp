// The account service against the local cloud server over real sockets, with the service's clock
// tied to the server's: sign-in and its outcomes, token renewal, the authorised-call rules,
// sign-out, account deletion, devices and the picture flags.
#include "tests/sync/account/account_test_support.h"

#include "sync/cloud/cloud_endpoints.h"

#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QTcpServer>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::AccountHarness;
using testing::CloudFault;
using testing::ScriptedProvider;
using testing::startMs;
using testing::waitForTask;

const QString anaToken = QStringLiteral("test:ana:ana@example.org:Ana");
const QString bobToken = QStringLiteral("test:bob:bob@example.org:Bob");
const QString probePath = QStringLiteral("/v1/me/devices");

// Runs the task to its end and returns a copy of the failure of type E. A success or another
// exception gives nullopt and a recorded test failure that does not stop the test, so callers
// check the result with ASSERT_TRUE before they read it. The handler for E stands first because
// the first match wins and E may itself be a std::exception.
template <typename E, typename T> std::optional<E> failureOf(QCoro::Task<T>&& task)
{
    try {
        waitForTask(std::move(task));
        ADD_FAILURE() << "the call succeeded";
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "other failure: " << other.what();
    }
    return std::nullopt;
}

// Every value published on the two signals.
struct Published {
    std::vector<std::optional<AccountUser>> users;
    std::vector<std::optional<AccountProfile>> profiles;

    // Records from its construction on: made before a sign-in it sees that sign-in, made after one
    // it sees just what follows. The connections hold this object's address, so it must stay where
    // it was made.
    explicit Published(AccountService& service)
    {
        QObject::connect(&service, &AccountService::userChanges, &context,
                         [this](const auto& user) { users.push_back(user); });
        QObject::connect(&service, &AccountService::profileChanges, &context,
                         [this](const auto& profile) { profiles.push_back(profile); });
    }

    // Declared last, so it is destroyed first and the connections end before the two vectors go.
    QObject context; // ends the connections with this recorder
};

class AccountServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.start()) << h.server.errorString().toStdString(); }

    // Looks the service up on each call, so a test that replaces h.service goes on with the new
    // one.
    AccountService& service() { return *h.service; }

    // The provider's next answer is set before the sign-in starts, since the service asks the
    // provider for it during the call.
    SignInResult signInAs(const QString& idToken, std::optional<QString> photo = std::nullopt)
    {
        h.google->next = ScriptedProvider::google(idToken, std::move(photo));
        return waitForTask(service().signIn(*h.google));
    }

    // An authorised call of the sync kind to a path that answers with the caller's devices.
    QCoro::Task<CloudApiResponse> probe(QString token)
    {
        // Counts attempts, refused ones included, so one retry shows as 2.
        ++probeRuns;
        return h.cloud->send(QStringLiteral("GET"), probePath, {.token = token});
    }
    std::function<QCoro::Task<CloudApiResponse>(QString)> probeCall()
    {
        // The lambda is no coroutine itself. It hands the token by value to probe(), whose frame
        // keeps it while the request is under way, so a suspended call does not depend on the
        // lambda; it does need this fixture.
        return [this](QString token) { return probe(std::move(token)); };
    }

    // Reads the store itself, past the service, so a test can compare what was saved with what the
    // service holds in memory.
    std::optional<AccountSession> stored() { return waitForTask(h.store->read()); }
    // Counts the renewals that reached the server since the start or the last clearRequests(),
    // failed ones included.
    qsizetype refreshes() const { return h.server.requestsTo(QLatin1String(cloud_endpoints::authRefresh)).size(); }
    void setClock(qint64 ms) { h.server.clock().setNowMs(ms); }

    AccountHarness h;
    int probeRuns = 0;
};

TEST_F(AccountServiceTest, SignInStoresTheSessionPublishesItAndDescribesThisDevice)
{
    Published published(service());
    const SignInResult result = signInAs(anaToken, QStringLiteral("https://photos.example.org/ana.png"));

    const AccountUser ana{QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("ana@example.org")};
    EXPECT_EQ(result, (SignInResult{SignInStatus::ok, ana, std::nullopt}));
    ASSERT_TRUE(service().currentSession());
    const AccountSession session = *service().currentSession();
    EXPECT_EQ(session.user, ana);
    EXPECT_EQ(session.provider, QStringLiteral("google"));
    EXPECT_EQ(session.photoUrl, QStringLiteral("https://photos.example.org/ana.png"));
    EXPECT_TRUE(session.photoResolved);
    EXPECT_FALSE(session.photoHidden);
    // The server's tokens last one hour and both sides share one clock that has not moved, so the
    // expiry can be compared exactly.
    EXPECT_EQ(session.accessExpiresAt.time_since_epoch(), std::chrono::milliseconds(startMs) + 3600s);
    EXPECT_EQ(stored(), session);
    EXPECT_TRUE(service().isLoaded());

    ASSERT_EQ(published.users.size(), 1u);
    EXPECT_EQ(published.users[0], ana);
    ASSERT_EQ(published.profiles.size(), 1u);
    EXPECT_EQ(published.profiles[0], (AccountProfile{ana, QStringLiteral("https://photos.example.org/ana.png"), false}));

    const auto requests = h.server.requestsTo(QLatin1String(cloud_endpoints::authGoogle));
    ASSERT_EQ(requests.size(), 1);
    const ordered_json body = requests[0].request.json();
    EXPECT_EQ(body["id_token"], anaToken.toStdString());
    EXPECT_EQ(body["device"]["id"], waitForTask(service().deviceId()).toStdString());
    EXPECT_EQ(body["device"]["app_id"], "orvanta");
    EXPECT_EQ(body["device"]["platform"], "linux");
    EXPECT_FALSE(requests[0].request.header("authorization").has_value());
}

// Each case gives the provider an outcome without a credential; the service has to translate it by
// itself, which the empty request list and store at the end confirm.
TEST_F(AccountServiceTest, ProviderOutcomesWithoutACredentialMakeNoRequest)
{
    struct Case {
        SignInAttempt attempt;
        SignInStatus status;
    };
    const std::vector<Case> cases = {
        {SignInAttempt::failed(SignInFailure::canceled), SignInStatus::canceled},
        {SignInAttempt::failed(SignInFailure::notConfigured), SignInStatus::notConfigured},
        {SignInAttempt::failed(SignInFailure::failed), SignInStatus::failed},
        {SignInAttempt{}, SignInStatus::failed}, // neither credential nor failure
    };
    for (const Case& c : cases) {
        h.google->next = c.attempt;
        const SignInResult result = waitForTask(service().signIn(*h.google));
        EXPECT_EQ(result.status, c.status) << enumName(c.status).toStdString();
        EXPECT_FALSE(result.user.has_value());
    }
    // Apple is never configured and answers at once.
    AppleSignInProvider apple;
    EXPECT_FALSE(apple.isConfigured());
    EXPECT_EQ(waitForTask(service().signIn(apple)).status, SignInStatus::notConfigured);

    EXPECT_TRUE(h.server.requests().isEmpty());
    EXPECT_FALSE(service().currentSession());
    EXPECT_FALSE(stored());
}

// Status and message decide together: 503 with google_not_configured means notConfigured, while
// the same message with 500, or 503 with another message, is a plain failure. The message is
// passed on unchanged in the result.
TEST_F(AccountServiceTest, RefusedSignInsMapToTheirStatusWithTheServersMessage)
{
    struct Case {
        int status;
        const char* message;
        SignInStatus expected;
    };
    const std::vector<Case> cases = {
        {503, "google_not_configured", SignInStatus::notConfigured},
        {503, "maintenance", SignInStatus::failed},
        {500, "google_not_configured", SignInStatus::failed},
        {401, "invalid_id_token", SignInStatus::failed},
    };
    for (const Case& c : cases) {
        // A fault answers one request unless told otherwise, so each turn meets its own answer and
        // the sign-in after the loop reaches the server's real handling.
        h.server.addFault(CloudFault::apiError("POST", QLatin1String(cloud_endpoints::authGoogle), c.status, "refused",
                                               c.message));
        const SignInResult result = signInAs(anaToken);
        EXPECT_EQ(result, (SignInResult{c.expected, std::nullopt, QString::fromLatin1(c.message)}))
            << c.status << " " << c.message;
    }
    // The server's own refusal of a token it cannot read.
    EXPECT_EQ(signInAs(QStringLiteral("not-a-test-token")).status, SignInStatus::failed);
    EXPECT_FALSE(service().currentSession());
    EXPECT_FALSE(stored());
}

TEST_F(AccountServiceTest, ABuildWithoutCloudAnswersNotConfiguredAndSendsNothing)
{
    // An empty address stands for a build without a cloud. The client is replaced before
    // makeService(), which builds the service over the current one; the ready credential shows
    // that the missing address, not the provider, stops the sign-in.
    h.cloud = std::make_shared<CloudApiClient>(QString());
    auto unconfigured = h.makeService(h.store);
    h.google->next = ScriptedProvider::google(anaToken);
    const SignInResult result = waitForTask(unconfigured->signIn(*h.google));
    EXPECT_EQ(result, (SignInResult{SignInStatus::notConfigured, std::nullopt, QStringLiteral("cloud_not_configured")}));
    EXPECT_TRUE(h.server.requests().isEmpty());
}

TEST_F(AccountServiceTest, SigningInOfflineReportsTheNetworkReason)
{
    // A port nobody listens on.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. Closing the socket leaves a
    // port that refuses connections at once, which is quicker and surer than a time-out.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    h.cloud = std::make_shared<CloudApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(port));
    auto offline = h.makeService(h.store);
    h.google->next = ScriptedProvider::google(anaToken);
    EXPECT_EQ(waitForTask(offline->signIn(*h.google)),
              (SignInResult{SignInStatus::offline, std::nullopt, QStringLiteral("socket")}));
    EXPECT_FALSE(offline->currentSession());
}

// With tokens that last 3600 s, the first clock value leaves 61 s and the stored token is
// returned; the second leaves exactly 60 s, and the limit itself already counts as due.
TEST_F(AccountServiceTest, ATokenIsRenewedAtSixtySecondsBeforeExpiryAndNotAtSixtyOne)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    const AccountSession before = *service().currentSession();
    const qint64 expiryMs = startMs + 3600 * 1000;

    setClock(expiryMs - 61000);
    EXPECT_EQ(waitForTask(service().accessToken()), before.accessToken);
    EXPECT_EQ(refreshes(), 0);

    setClock(expiryMs - 60000);
    const QString renewed = waitForTask(service().accessToken());
    EXPECT_NE(renewed, before.accessToken);
    EXPECT_EQ(refreshes(), 1);
    const AccountSession after = *service().currentSession();
    EXPECT_EQ(after.accessToken, renewed);
    // Renewal replaces the refresh token too, so the stored session must follow, or a restart
    // would begin with a token the server no longer takes.
    EXPECT_NE(after.refreshToken, before.refreshToken);
    // The new hour counts from the renewal: 3540 s + 3600 s puts the expiry at 7140 s after
    // startMs.
    EXPECT_EQ(after.accessExpiresAt.time_since_epoch(), std::chrono::milliseconds(expiryMs - 60000) + 3600s);
    EXPECT_EQ(stored(), after);
    // Forced renewal even while valid.
    EXPECT_NE(waitForTask(service().accessToken(true)), renewed);
    EXPECT_EQ(refreshes(), 2);
}

TEST_F(AccountServiceTest, CallersNeedingARenewalAtOnceShareOneRefresh)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    // At 3590 s the token has 10 s left, inside the 60 s limit, so each of the three calls needs a
    // renewal.
    setClock(startMs + 3590 * 1000);
    // QCoro tasks start when they are called, so the three calls are under way before the first is
    // waited for. Waiting for one before starting the next would test something else: the second
    // would find a fresh token.
    auto first = service().accessToken();
    auto second = service().accessToken();
    auto third = service().accessToken();
    const QString a = waitForTask(std::move(first));
    const QString b = waitForTask(std::move(second));
    const QString c = waitForTask(std::move(third));
    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
    EXPECT_EQ(a, service().currentSession()->accessToken);

    // The mark is cleared after a failure too: the next caller starts a new refresh.
    h.server.addFault(CloudFault::apiError("POST", QLatin1String(cloud_endpoints::authRefresh), 500, "internal", "boom"));
    const auto failed = failureOf<SyncApiException>(service().accessToken(true));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status(), 500);
    EXPECT_TRUE(service().currentSession()); // a failed renewal keeps the session
    // One shared refresh, the failed one and this one make 3. Were the failed refresh still marked
    // as running, this caller would get its failure again.
    EXPECT_NE(waitForTask(service().accessToken(true)), a);
    EXPECT_EQ(refreshes(), 3);
}

TEST_F(AccountServiceTest, ARefusedRenewalLosesTheSession)
{
    Published published(service());
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    // Ends the sessions at the server alone; the service notices when its refresh token is
    // refused.
    h.server.service().revokeSessions(QStringLiteral("ana"));
    const auto lost = failureOf<SyncSessionLostException>(service().accessToken(true));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->message(), QStringLiteral("invalid_refresh_token"));
    EXPECT_FALSE(service().currentSession());
    EXPECT_TRUE(testing::waitUntil([&] { return !stored(); }));
    ASSERT_EQ(published.users.size(), 2u);
    EXPECT_FALSE(published.users.back());
    EXPECT_FALSE(published.profiles.back());
    // Losing the session is reported to the call that met it; later calls are told that nobody is
    // signed in.
    EXPECT_TRUE(failureOf<SyncSignedOutException>(service().accessToken()));
}

TEST_F(AccountServiceTest, ASyncCallRetriesOnceAfterAnExpiredToken)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    // The service still counts its token as valid by the clock, so the first attempt goes out with
    // it and is refused. The renewal is driven by the server's answer here, not by the expiry
    // time.
    h.server.service().expireAccessTokens(QStringLiteral("ana"));
    const CloudApiResponse answer = waitForTask(service().authorizedSync<CloudApiResponse>(probeCall()));
    EXPECT_TRUE(answer.json.contains("devices"));
    // The probe must run again with the renewed token, which is why the call is passed as a
    // function of the token.
    EXPECT_EQ(probeRuns, 2);
    EXPECT_EQ(refreshes(), 1);
    const auto calls = h.server.requestsTo(probePath);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_NE(calls[0].request.bearerToken(), calls[1].request.bearerToken());
    EXPECT_EQ(calls[1].request.bearerToken(), service().currentSession()->accessToken);
}

TEST_F(AccountServiceTest, TheSecondRefusalOfASyncCallLosesTheSession)
{
    Published published(service());
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    // Refuses the first attempt and the retry. The renewal between them is left to the real server
    // and succeeds, so the loss comes from the second refusal and carries its message.
    h.server.addFault(CloudFault::apiError("GET", probePath, 401, "unauthorized", "token_expired").withTimes(2));
    const auto lost = failureOf<SyncSessionLostException>(service().authorizedSync<CloudApiResponse>(probeCall()));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->message(), QStringLiteral("token_expired"));
    EXPECT_EQ(probeRuns, 2);
    EXPECT_FALSE(service().currentSession());
    EXPECT_FALSE(published.users.back());
    EXPECT_TRUE(testing::waitUntil([&] { return !stored(); }));
    // Then every call is refused as signed out, without running.
    EXPECT_TRUE(failureOf<SyncSignedOutException>(service().authorizedSync<CloudApiResponse>(probeCall())));
    EXPECT_EQ(probeRuns, 2);
}

TEST_F(AccountServiceTest, AnyOtherRefusalLosesTheSessionAtOnceAndOtherErrorsPassThrough)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    h.server.addFault(CloudFault::apiError("GET", probePath, 500, "internal", "boom"));
    const auto serverError = failureOf<SyncApiException>(service().authorizedSync<CloudApiResponse>(probeCall()));
    ASSERT_TRUE(serverError);
    EXPECT_EQ(serverError->status(), 500);
    EXPECT_TRUE(service().currentSession());

    probeRuns = 0;
    // token_expired is the message that leads to a renewal and a retry. This other 401 ends the
    // session after one attempt and without a refresh.
    h.server.addFault(CloudFault::apiError("GET", probePath, 401, "unauthorized", "invalid_token"));
    const auto lost = failureOf<SyncSessionLostException>(service().authorizedSync<CloudApiResponse>(probeCall()));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->message(), QStringLiteral("invalid_token"));
    EXPECT_EQ(probeRuns, 1);
    EXPECT_EQ(refreshes(), 0);
    EXPECT_FALSE(service().currentSession());
}

// The difference from a sync call: after two token_expired answers the caller gets the 401 as
// SyncApiException, and the session stays both in memory and in the store. The single refresh
// shows that a renewal was tried in between.
TEST_F(AccountServiceTest, AnAccountCallRefusedTwiceReportsTheRefusalAndStaysSignedIn)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    h.server.addFault(CloudFault::apiError("GET", QLatin1String(cloud_endpoints::meDevices), 401, "unauthorized",
                                           "token_expired")
                          .withTimes(2));
    const auto refused = failureOf<SyncApiException>(service().listDevices());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), 401);
    EXPECT_EQ(refused->message(), QStringLiteral("token_expired"));
    EXPECT_EQ(refreshes(), 1);
    EXPECT_TRUE(service().currentSession());
    EXPECT_TRUE(stored());

    // A first refusal of another kind loses the session, as for sync calls.
    h.server.addFault(CloudFault::apiError("GET", QLatin1String(cloud_endpoints::meDevices), 401, "unauthorized",
                                           "invalid_token"));
    EXPECT_TRUE(failureOf<SyncSessionLostException>(service().listDevices()));
    EXPECT_FALSE(service().currentSession());
}

TEST_F(AccountServiceTest, DevicesAreListedAndSignedOut)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    const QString thisDevice = waitForTask(service().deviceId());
    const QString other = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Signs the same user in from a second device straight at the server, so the local session is
    // not touched.
    h.server.service().signIn(QStringLiteral("ana"), QStringLiteral("ana@example.org"), QStringLiteral("Ana"), other);

    std::vector<AccountDevice> devices = waitForTask(service().listDevices());
    ASSERT_EQ(devices.size(), 2u);
    // Puts the current device first, since true is greater than false; the test thereby does not
    // depend on the order of the server's list.
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.current > b.current; });
    EXPECT_EQ(devices[0].id, thisDevice);
    EXPECT_TRUE(devices[0].current);
    EXPECT_EQ(devices[0].appId, QStringLiteral("orvanta"));
    EXPECT_EQ(devices[0].platform, QStringLiteral("linux"));
    EXPECT_EQ(devices[0].name, QStringLiteral("Ana's laptop"));
    EXPECT_EQ(devices[0].lastSeenAt.time_since_epoch(), std::chrono::milliseconds(startMs));
    EXPECT_EQ(devices[1].id, other);
    EXPECT_FALSE(devices[1].current);

    waitForTask(service().revokeDevice(other));
    EXPECT_EQ(h.server.service().devices(QStringLiteral("ana")).size(), 1u);
    const auto unknown = failureOf<SyncApiException>(service().revokeDevice(other));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status(), 404);
}

TEST_F(AccountServiceTest, AnswersWithAMissingOrMistypedKeyFailTheCall)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    // A complete, valid device. Each bad one is a copy with one key missing or of the wrong kind,
    // so a failure can be put down to that key: 8 missing and 4 wrong make 12 cases.
    const ordered_json good = {{"id", "0123456789abcdef0123456789abcdef"}, {"app_id", "orvanta"}, {"platform", "linux"},
                               {"name", "Ana"}, {"app_version", "0.1.0"}, {"created_at", "2026-03-14T09:00:00.000Z"},
                               {"last_seen_at", "2026-03-14T09:00:00.000Z"}, {"current", true}};
    std::vector<ordered_json> bad;
    for (const char* key : {"id", "app_id", "platform", "name", "app_version", "created_at", "last_seen_at", "current"}) {
        ordered_json missing = good;
        missing.erase(key);
        bad.push_back(missing);
    }
    // A boolean as text, a text that is no time, a time as a number and a null name: a lenient
    // conversion could let such values through.
    for (const auto& [key, value] : std::vector<std::pair<const char*, ordered_json>>{
             {"current", "true"}, {"created_at", "yesterday"}, {"last_seen_at", 1773478800000}, {"name", nullptr}}) {
        ordered_json wrong = good;
        wrong[key] = value;
        bad.push_back(wrong);
    }
    for (const ordered_json& device : bad) {
        const ordered_json body{{"devices", ordered_json::array({device})}};
        h.server.addFault(CloudFault::answer("GET", QLatin1String(cloud_endpoints::meDevices), 200,
                                             QByteArray::fromStdString(body.dump())));
        EXPECT_TRUE(failureOf<AccountApiFormatError>(service().listDevices())) << device.dump();
    }
    h.server.addFault(CloudFault::answer("GET", QLatin1String(cloud_endpoints::meDevices), 200, R"({"devices":{}})"));
    EXPECT_TRUE(failureOf<AccountApiFormatError>(service().listDevices()));
    // A grant whose "expires_in" is text is no session.
    h.server.addFault(CloudFault::answer(
        "POST", QLatin1String(cloud_endpoints::authGoogle), 200,
        R"({"access_token":"a","refresh_token":"r","expires_in":"3600","user":{"id":"ana","display_name":null,"email":null}})"));
    h.google->next = ScriptedProvider::google(anaToken);
    EXPECT_TRUE(failureOf<AccountApiFormatError>(service().signIn(*h.google)));
    // A sign-in whose answer cannot be read leaves the session that was there before it.
    EXPECT_EQ(service().currentSession()->user.id, QStringLiteral("ana"));
}

TEST_F(AccountServiceTest, ATokenLifeOutsideOneSecondToOneYearMakesTheAnswerUnreadable)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    const AccountSession before = *service().currentSession();
    const QLatin1String google(cloud_endpoints::authGoogle);
    const QLatin1String refresh(cloud_endpoints::authRefresh);
    // Values just outside the range and at the ends of 64-bit integers: 0 and 31536001 miss it by
    // one second, the huge ones would overflow if they were turned into milliseconds before the
    // check, and the last becomes -1 when read as signed.
    const char* lives[] = {"0", "-1", "-9223372036854775807", "31536001", "9223372036854775807",
                           "18446744073709551615"};
    for (const char* life : lives) {
        SCOPED_TRACE(life);
        // The life is put in without quotes, so it arrives as a JSON number and fails by its
        // value, not by its type.
        const QByteArray tokens = QByteArray(R"("access_token":"a","refresh_token":"r","expires_in":)") + life;
        h.server.addFault(CloudFault::answer(
            "POST", google, 200, "{" + tokens + R"(,"user":{"id":"bob","display_name":null,"email":null}})"));
        h.google->next = ScriptedProvider::google(bobToken);
        EXPECT_TRUE(failureOf<AccountApiFormatError>(service().signIn(*h.google)));
        h.server.addFault(CloudFault::answer("POST", refresh, 200, "{" + tokens + "}"));
        EXPECT_TRUE(failureOf<AccountApiFormatError>(service().accessToken(true)));
        // Neither answer replaced or renewed the session.
        EXPECT_EQ(service().currentSession(), before);
        EXPECT_EQ(stored(), before);
    }
    // A year is the longest life taken.
    h.server.addFault(CloudFault::answer("POST", refresh, 200,
                                         R"({"access_token":"a","refresh_token":"r","expires_in":31536000})"));
    EXPECT_EQ(waitForTask(service().accessToken(true)), QStringLiteral("a"));
    // 365 times 24 h is 8760 h or 31536000 s, the accepted limit itself, counted from the unmoved
    // clock.
    EXPECT_EQ(service().currentSession()->accessExpiresAt.time_since_epoch(),
              std::chrono::milliseconds(startMs) + std::chrono::hours(24 * 365));
}

TEST_F(AccountServiceTest, SigningOutEndsTheSessionAtTheServerAndHere)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    Published published(service());
    // Copied now, because the session is gone after the sign-out and its token is compared with
    // the logout request.
    const AccountSession session = *service().currentSession();
    waitForTask(service().signOut());

    EXPECT_FALSE(service().currentSession());
    EXPECT_FALSE(stored());
    EXPECT_EQ(published.users, (std::vector<std::optional<AccountUser>>{std::nullopt}));
    EXPECT_EQ(published.profiles, (std::vector<std::optional<AccountProfile>>{std::nullopt}));
    EXPECT_EQ(h.google->signOuts, 1);
    EXPECT_EQ(h.apple->signOuts, 1);
    EXPECT_EQ(h.avatarClears, 1);
    const auto logouts = h.server.requestsTo(QLatin1String(cloud_endpoints::authLogout));
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts[0].request.bearerToken(), session.accessToken);
    // The session's tokens are dead at the server.
    EXPECT_EQ(h.server.service().authorize(logouts[0].request).index(), 1u);

    // Signed out already: nothing happens.
    waitForTask(service().signOut());
    EXPECT_EQ(h.google->signOuts, 1);
    EXPECT_EQ(published.users.size(), 1u);
}

TEST_F(AccountServiceTest, SigningOutOfflineStillEndsSignedOutLocally)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    Published published(service());
    // The server closes the connection instead of answering the logout. The local sign-out must
    // come out as if it had answered, and without an exception, since waitForTask would rethrow it
    // here.
    h.server.addFault(CloudFault::dropConnection("POST", QLatin1String(cloud_endpoints::authLogout)).withTimes(-1));
    waitForTask(service().signOut());
    EXPECT_FALSE(service().currentSession());
    EXPECT_FALSE(stored());
    EXPECT_EQ(published.users, (std::vector<std::optional<AccountUser>>{std::nullopt}));
    EXPECT_EQ(published.profiles, (std::vector<std::optional<AccountProfile>>{std::nullopt}));
}

TEST_F(AccountServiceTest, SigningOutWaitsAtMostTwoSecondsForTheProviders)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    // With the gate set, the provider's sign-out stays open until the test resolves it, as with a
    // provider that does not answer.
    h.google->signOutGate = SharedOutcome<bool>();
    auto signOut = service().signOut();
    // Session and store are cleared before the providers are done, so a hanging provider cannot
    // keep the user signed in.
    ASSERT_TRUE(testing::waitUntil([&] { return !service().currentSession(); }));
    ASSERT_TRUE(testing::waitUntil([&] { return !stored(); }));
    // Signed out locally; the call still waits for the providers.
    testing::waitPastTimers(50ms);
    EXPECT_FALSE(signOut.isReady());
    // Fires the limit by hand, so the test does not spend two real seconds waiting.
    ASSERT_TRUE(h.timers->fire(AccountService::providersSignOutLimit));
    waitForTask(std::move(signOut));
    EXPECT_FALSE(service().currentSession());

    // The provider ends its own sign-out later, with nobody waiting for it any more.
    h.google->signOutGate->resolve(true);
    EXPECT_TRUE(testing::waitUntil([&] { return h.google->signOutsEnded == h.google->signOuts; }));
}

// Each turn starts a renewal, ends the session while the answer is on its way, and then checks
// that the late tokens are discarded. The last turn adds a sign-in, where a late answer could
// overwrite another user's session.
TEST_F(AccountServiceTest, ARenewalInFlightAtSignOutOrDeletionNeverBringsTheSessionBack)
{
    enum class Then { signOut, deleteAccount, signOutAndSignInAsBob };
    for (const Then then : {Then::signOut, Then::deleteAccount, Then::signOutAndSignInAsBob}) {
        SCOPED_TRACE(int(then));
        ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
        Published published(service());
        // The server keeps the session alive after the sign-out, and answers the renewal late.
        h.server.addFault(CloudFault::answer("POST", QLatin1String(cloud_endpoints::authLogout), 204, ""));
        h.server.addFault(CloudFault::answer("DELETE", QLatin1String(cloud_endpoints::me), 200, R"({"job_id":"job-1"})"));
        // Sets no answer of its own, just a delay: the server's real reply comes 300 ms late,
        // which leaves time to end the session first.
        CloudFault late;
        late.method = QStringLiteral("POST");
        late.path = QLatin1String(cloud_endpoints::authRefresh);
        late.delay = 300ms;
        h.server.addFault(late);

        auto renewal = service().accessToken(true);
        // Waits until the server has the request. Ending the session earlier could stop the
        // renewal before it was sent, and the late answer would not occur.
        ASSERT_TRUE(testing::waitUntil([&] { return refreshes() > 0; }));
        if (then == Then::deleteAccount)
            EXPECT_EQ(waitForTask(service().deleteAccount(QStringLiteral("ana@example.org"))), QStringLiteral("job-1"));
        else
            waitForTask(service().signOut());
        if (then == Then::signOutAndSignInAsBob) {
            ASSERT_EQ(signInAs(bobToken).status, SignInStatus::ok);
        }
        // What the end of the session left: nothing in the first two turns, Bob's session in the
        // third. The state after the late answer is compared with it.
        const std::optional<AccountSession> after = service().currentSession();
        EXPECT_TRUE(failureOf<SyncSignedOutException>(std::move(renewal)));
        h.server.clearFaults();

        // Let anything the renewal could still queue run out.
        waitForTask(h.store->read());
        testing::waitPastTimers(50ms);
        EXPECT_EQ(service().currentSession(), after);
        EXPECT_EQ(stored(), after);
        if (then == Then::signOutAndSignInAsBob) {
            ASSERT_TRUE(after);
            EXPECT_EQ(after->user.id, QStringLiteral("bob"));
            waitForTask(service().signOut());
        } else {
            EXPECT_FALSE(after);
            // Recording began after Ana's sign-in, so a user here would mean that the late renewal
            // published her again.
            for (const auto& user : published.users)
                EXPECT_FALSE(user.has_value());
        }
        // refreshes() has to start from 0 in the next turn, or the wait for the request would end
        // at once.
        h.server.clearRequests();
    }
}

TEST_F(AccountServiceTest, SigningInWhileSignedInEndsThePreviousSessionAtTheServerFirst)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    const AccountSession ana = *service().currentSession();

    // The same user again: the pictures stay.
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    EXPECT_EQ(h.avatarClears, 0);
    const AccountSession anaAgain = *service().currentSession();

    Published published(service());
    ASSERT_EQ(signInAs(bobToken).status, SignInStatus::ok);
    EXPECT_EQ(h.avatarClears, 1);
    EXPECT_EQ(service().currentSession()->user.id, QStringLiteral("bob"));
    EXPECT_EQ(stored()->user.id, QStringLiteral("bob"));
    // A switch of user is published as one change from Ana to Bob, with no signed-out state
    // between.
    ASSERT_EQ(published.users.size(), 1u);
    EXPECT_EQ(published.users[0]->id, QStringLiteral("bob"));

    const auto logouts = h.server.requestsTo(QLatin1String(cloud_endpoints::authLogout));
    ASSERT_EQ(logouts.size(), 2);
    EXPECT_EQ(logouts[0].request.bearerToken(), ana.accessToken);
    EXPECT_EQ(logouts[1].request.bearerToken(), anaAgain.accessToken);
    // Neither replaced session can be renewed any more.
    for (const AccountSession& replaced : {ana, anaAgain}) {
        // Offers the old refresh tokens to the server directly, since the service no longer holds
        // them.
        AccountApi api(*h.cloud);
        const auto refused = failureOf<SyncApiException>(api.refresh(replaced.refreshToken));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status(), 401);
    }
}

TEST_F(AccountServiceTest, AServerThatNeverAnswersItsLogoutHoldsASignInOrSignOutUpOnlyUntilTheLimit)
{
    enum class Then { signOut, signInAsBob };
    for (const Then then : {Then::signOut, Then::signInAsBob}) {
        SCOPED_TRACE(int(then));
        ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
        // Keeps the server's answer back until release(), so the test decides when the silence
        // ends.
        auto hold = std::make_shared<testing::AnswerHold>();
        h.server.addFault(CloudFault::held("POST", QLatin1String(cloud_endpoints::authLogout), hold));

        // The two calls return different task types, so there is one optional for each and just
        // the one of this turn is filled. Filling it starts the call.
        std::optional<QCoro::Task<SignInResult>> signIn;
        std::optional<QCoro::Task<>> signOut;
        if (then == Then::signOut) {
            signOut.emplace(service().signOut());
        } else {
            h.google->next = ScriptedProvider::google(bobToken);
            signIn.emplace(service().signIn(*h.google));
        }
        // The logout has to be at the server before the limit is fired; otherwise there might be
        // no timer yet to fire.
        ASSERT_TRUE(testing::waitUntil([&] { return hold->held() == 1; }));
        testing::waitPastTimers(50ms);
        EXPECT_FALSE(signIn ? signIn->isReady() : signOut->isReady()) << "the logout is waited for first";

        // The limit passes with the server still silent.
        ASSERT_TRUE(h.timers->fire(AccountService::serverLogoutLimit));
        // With the limit passed, the sign-in or sign-out completes as if the logout had been
        // answered.
        if (signIn) {
            EXPECT_EQ(waitForTask(std::move(*signIn)).status, SignInStatus::ok);
            ASSERT_TRUE(service().currentSession());
            EXPECT_EQ(service().currentSession()->user.id, QStringLiteral("bob"));
            EXPECT_EQ(stored()->user.id, QStringLiteral("bob"));
        } else {
            waitForTask(std::move(*signOut));
            EXPECT_FALSE(service().currentSession());
            EXPECT_FALSE(stored());
        }

        hold->release();
        h.server.clearFaults();
        h.server.clearRequests();
        if (service().currentSession())
            waitForTask(service().signOut());
    }
}

// A request of Ana's is stopped at the server, Bob signs in, and then the answer is let go.
// Whatever it says, it belongs to a session that is gone: it may not replace Bob's tokens, sign
// him out or be retried in his name.
TEST_F(AccountServiceTest, ASignInOverASessionWinsOverWhatThatSessionStillHadInFlight)
{
    // What Ana's session has waiting at the server when Bob signs in over it, and its late answer.
    enum class Held { renewalAnswered, renewalRefused, syncCallRefused, syncCallExpired, accountCallExpired };
    const QString refresh = QLatin1String(cloud_endpoints::authRefresh);
    for (const Held held : {Held::renewalAnswered, Held::renewalRefused, Held::syncCallRefused, Held::syncCallExpired,
                            Held::accountCallExpired}) {
        SCOPED_TRACE(int(held));
        ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
        const AccountSession ana = *service().currentSession();
        auto hold = std::make_shared<testing::AnswerHold>();
        switch (held) {
        case Held::renewalAnswered:
            // This answer is a success, so tokens that look usable arrive after the session they
            // were meant for has been replaced.
            h.server.addFault(CloudFault::answer("POST", refresh, 200,
                                                 R"({"access_token":"at-late","refresh_token":"rt-late","expires_in":3600})")
                                  .heldBy(hold));
            break;
        case Held::renewalRefused: // the sign-in's logout of Ana ended her refresh token meanwhile
            h.server.addFault(CloudFault::held("POST", refresh, hold));
            break;
        case Held::syncCallRefused: // her access token likewise
            h.server.addFault(CloudFault::held("GET", probePath, hold));
            break;
        case Held::syncCallExpired:
        case Held::accountCallExpired:
            // In a live session this message means renew and retry. Here a retry with the current
            // token would send Ana's call as Bob.
            h.server.addFault(CloudFault::apiError("GET", probePath, 401, "unauthorized", "token_expired").heldBy(hold));
            break;
        }
        // Shared with the coroutine, which runs on its own and may still write the flag after the
        // test has left this turn.
        auto ended = std::make_shared<bool>(false);
        // What the coroutine needs is passed as parameters, which are kept in its frame. Captures
        // would live in the lambda object, which may be gone when the coroutine resumes.
        auto run = [](AccountService& account, Held held, std::function<QCoro::Task<CloudApiResponse>(QString)> call,
                      std::shared_ptr<bool> ended) -> QCoro::Task<> {
            try {
                if (held == Held::renewalAnswered || held == Held::renewalRefused)
                    co_await account.accessToken(true);
                else if (held == Held::accountCallExpired)
                    co_await account.authorized<CloudApiResponse>(call);
                else
                    co_await account.authorizedSync<CloudApiResponse>(call);
            } catch (const SyncException&) {
            }
            *ended = true;
        };
        // The task is dropped without waiting; a QCoro coroutine goes on running then, and the
        // flag tells when it is done.
        run(service(), held, probeCall(), ended);
        // Bob signs in after Ana's request has reached the server, or there would be no late
        // answer to test.
        ASSERT_TRUE(testing::waitUntil([&] { return hold->held() == 1; }));

        Published published(service());
        ASSERT_EQ(signInAs(bobToken).status, SignInStatus::ok);
        const AccountSession bob = *service().currentSession();
        hold->release();
        ASSERT_TRUE(testing::waitUntil([&] { return *ended; }));
        // Let anything the late answer could still queue run out.
        waitForTask(h.store->read());
        testing::waitPastTimers(50ms);

        EXPECT_EQ(service().currentSession(), bob);
        EXPECT_EQ(stored(), bob);
        ASSERT_EQ(published.users.size(), 1u) << "Bob is never signed out";
        EXPECT_EQ(published.users[0]->id, QStringLiteral("bob"));
        // Ana's call never runs again with Bob's session, and Bob's session is never renewed for it.
        for (const auto& call : h.server.requestsTo(probePath))
            EXPECT_EQ(call.request.bearerToken(), ana.accessToken);
        for (const auto& renewal : h.server.requestsTo(refresh))
            EXPECT_NE(QString::fromStdString(
                          nlohmann::json::parse(renewal.request.body.toStdString())["refresh_token"].get<std::string>()),
                      bob.refreshToken);

        waitForTask(service().signOut());
        h.server.clearFaults();
        h.server.clearRequests();
    }
}

TEST_F(AccountServiceTest, ASignOutTheKeyringRefusesToCarryOutStillHoldsAfterARestart)
{
    auto keychain = std::make_shared<testing::RecordingKeychain>();
    // Lies in the test's own home and is kept across the restarts below. The store needs a place
    // outside the keyring to note a sign-out that the keyring refuses.
    const QString record = QDir(testing::testHome()).filePath(QStringLiteral("data/orvanta/signed-out"));
    const QString sessionKey = QString::fromLatin1(sessionEntryKey);
    // The service as a start of the application makes it, over the same keyring and data folder.
    auto restart = [&] {
        // Replaces h.service, so service() gives the new one from here on. Its session comes from
        // the store alone, through loadSession().
        h.service = h.makeService(std::make_shared<KeychainSessionStore>(keychain, record));
        waitForTask(service().loadSession());
    };
    restart();
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    ASSERT_TRUE(keychain->entries.contains(sessionKey));

    keychain->failingRemovals = true;
    // The refusal has to be handled inside signOut(). Caught here, it is reported by name and the
    // checks after it still run.
    try {
        waitForTask(service().signOut());
    } catch (const KeychainError&) {
        ADD_FAILURE() << "the sign-out failed on the keyring's refusal";
    }
    EXPECT_FALSE(service().currentSession());
    // Makes sure that the test is about the hard case: the session is still in the keyring, so
    // something else has to keep the next start signed out.
    EXPECT_TRUE(keychain->entries.contains(sessionKey)) << "the keyring kept it";
    restart();
    EXPECT_FALSE(service().currentSession()) << "signed out stays signed out";
    EXPECT_TRUE(failureOf<SyncSignedOutException>(service().accessToken()));

    // Once the keyring lets it, the next start removes the stale session.
    keychain->failingRemovals = false;
    restart();
    EXPECT_FALSE(service().currentSession());
    EXPECT_FALSE(keychain->entries.contains(sessionKey));

    // A sign-in after it is kept across a restart again.
    ASSERT_EQ(signInAs(bobToken).status, SignInStatus::ok);
    // Shows that the old record does not linger: it would otherwise leave Bob signed out at the
    // next start.
    restart();
    ASSERT_TRUE(service().currentSession());
    EXPECT_EQ(service().currentSession()->user.id, QStringLiteral("bob"));

    // A sign-in that follows a recorded sign-out in the same run ends the record, even while the
    // keyring still refuses removals: the new session is kept across a restart.
    keychain->failingRemovals = true;
    waitForTask(service().signOut());
    ASSERT_FALSE(service().currentSession());
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    // The keyring entry is Ana's new session and removals still fail, so if the record were left
    // in place this start would ignore the entry.
    restart();
    ASSERT_TRUE(service().currentSession()) << "the sign-in after the recorded sign-out was lost";
    EXPECT_EQ(service().currentSession()->user.id, QStringLiteral("ana"));
}

TEST_F(AccountServiceTest, DeletingTheAccountSignsOutOnlyWhenTheServerAgrees)
{
    EXPECT_TRUE(failureOf<SyncSignedOutException>(service().deleteAccount(QStringLiteral("ana@example.org"))));
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    // The e-mail address is a confirmation that the server checks. Ana's session with Bob's
    // address gives 400, and the session survives because the local sign-out follows a success
    // alone.
    const auto mismatch = failureOf<SyncApiException>(service().deleteAccount(QStringLiteral("bob@example.org")));
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->status(), 400);
    EXPECT_TRUE(service().currentSession());
    EXPECT_TRUE(stored());

    const QString job = waitForTask(service().deleteAccount(QStringLiteral("ana@example.org")));
    EXPECT_FALSE(job.isEmpty());
    EXPECT_FALSE(service().currentSession());
    EXPECT_FALSE(stored());
    EXPECT_EQ(h.google->signOuts, 1);
    EXPECT_FALSE(h.server.service().user(QStringLiteral("ana")));
}

TEST_F(AccountServiceTest, LoadingReadsTheStoredSessionOnce)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    const AccountSession session = *service().currentSession();

    auto fresh = h.makeService(h.store);
    Published published(*fresh);
    EXPECT_FALSE(fresh->isLoaded());
    waitForTask(fresh->loadSession());
    EXPECT_TRUE(fresh->isLoaded());
    EXPECT_EQ(fresh->currentSession(), session);
    ASSERT_EQ(published.users.size(), 1u);
    EXPECT_EQ(published.users[0], session.user);
    EXPECT_EQ(published.profiles.size(), 1u);

    // A second load reads nothing: a session stored meanwhile is not taken.
    waitForTask(h.store->remove());
    // The store is empty now, so a second read would show as a lost session.
    waitForTask(fresh->loadSession());
    EXPECT_EQ(fresh->currentSession(), session);
    EXPECT_EQ(published.users.size(), 1u);

    // Nothing stored: loaded, signed out, nothing published.
    auto empty = h.makeService(h.store);
    Published nothing(*empty);
    waitForTask(empty->loadSession());
    EXPECT_TRUE(empty->isLoaded());
    EXPECT_FALSE(empty->currentSession());
    EXPECT_TRUE(nothing.users.empty());
}

TEST_F(AccountServiceTest, TokensRenewedByAnotherProcessAreTakenWithoutARequest)
{
    ASSERT_EQ(signInAs(anaToken).status, SignInStatus::ok);
    service().setPhotoHidden(true);
    // Another process renewed the tokens and stored them, with ten minutes of validity left.
    const AccountSession mine = *service().currentSession();
    // Leaves this process's own token 10 s, below the 60 s limit, so accessToken() has to look for
    // a newer one.
    setClock(startMs + 3590 * 1000);
    const auto grant = h.server.service().signIn(QStringLiteral("ana"), QStringLiteral("ana@example.org"),
                                                 QStringLiteral("Ana"), waitForTask(service().deviceId()));
    AccountSession theirs = mine;
    theirs.accessToken = grant.accessToken;
    theirs.refreshToken = grant.refreshToken;
    // 4190 s - 3590 s leaves 600 s, well over the 60 s limit, so the stored tokens can be used as
    // they are.
    theirs.accessExpiresAt = AccountSession::Instant(std::chrono::milliseconds(startMs + 4190 * 1000));
    theirs.photoHidden = false;
    theirs.photoResolved = false;
    theirs.photoUrl.reset();
    waitForTask(h.store->write(theirs));
    // The sign-in of this test is removed from the list, so an empty list below proves that
    // accessToken() sent nothing.
    h.server.clearRequests();

    EXPECT_EQ(waitForTask(service().accessToken()), grant.accessToken);
    EXPECT_TRUE(h.server.requests().isEmpty());
    const AccountSession now = *service().currentSession();
    EXPECT_EQ(now.refreshToken, grant.refreshToken);
    EXPECT_TRUE(now.photoHidden);   // this process's flag wins
    EXPECT_TRUE(now.photoResolved); // and its resolved picture
    EXPECT_EQ(now.photoUrl, mine.photoUrl);
    // The flag differed from the stored one: the merged session is stored.
    EXPECT_TRUE(testing::waitUntil([&] { return stored() && stored()->photoHidden; }));
    EXPECT_EQ(stored()->refreshToken, grant.refreshToken);
}

TEST_F(AccountServiceTest, HidingThePictureDuringARenewalKeepsItHiddenAndStored)
{
    ASSERT_EQ(signInAs(anaToken, QStringLiteral("https://photos.example.org/ana.png")).status, SignInStatus::ok);
    Published published(service());
    CloudFault late;
    late.method = QStringLiteral("POST");
    late.path = QLatin1String(cloud_endpoints::authRefresh);
    late.delay = 200ms;
    h.server.addFault(late);
    auto renewal = service().accessToken(true);
    ASSERT_TRUE(testing::waitUntil([&] { return refreshes() > 0; }));
    // The renewal started from a session that was not hidden. Writing that old copy back with the
    // new tokens would undo the change.
    service().setPhotoHidden(true);
    ASSERT_EQ(published.profiles.size(), 1u);
    EXPECT_TRUE(published.profiles[0]->photoHidden);
    const QString token = waitForTask(std::move(renewal));

    EXPECT_TRUE(service().currentSession()->photoHidden);
    // Both changes have to end up in one session: the flag set during the wait and the tokens from
    // the renewal.
    EXPECT_EQ(service().currentSession()->accessToken, token);
    ASSERT_TRUE(testing::waitUntil([&] { return stored() && stored()->photoHidden; }));
    // The stored session keeps the renewed tokens: the refresh token before it was rotated away.
    EXPECT_EQ(stored()->refreshToken, service().currentSession()->refreshToken);

    // The same flag again changes nothing.
    service().setPhotoHidden(true);
    EXPECT_EQ(published.profiles.size(), 1u);
}

TEST_F(AccountServiceTest, MergingKeepsThisSessionsPictureFlagsForTheSameUserOnly)
{
    ASSERT_EQ(signInAs(anaToken, QStringLiteral("https://photos.example.org/ana.png")).status, SignInStatus::ok);
    service().setPhotoHidden(true);
    // The same user's session with the picture flags cleared, as another process without knowledge
    // of them might have stored it.
    AccountSession candidate = *service().currentSession();
    candidate.photoHidden = false;
    candidate.photoResolved = false;
    candidate.photoUrl.reset();

    const AccountSession merged = service().mergeStoredSession(candidate);
    EXPECT_TRUE(merged.photoHidden);
    EXPECT_TRUE(merged.photoResolved);
    EXPECT_EQ(merged.photoUrl, QStringLiteral("https://photos.example.org/ana.png"));

    // A picture that the stored session has resolved itself is kept; the local one just fills the
    // gap when it has not.
    AccountSession resolvedElsewhere = candidate;
    resolvedElsewhere.photoResolved = true;
    resolvedElsewhere.photoUrl = QStringLiteral("https://photos.example.org/other.png");
    EXPECT_EQ(service().mergeStoredSession(resolvedElsewhere).photoUrl, resolvedElsewhere.photoUrl);

    // For another user nothing is carried over, or Ana's picture and flag would end up on Bob's
    // account.
    AccountSession someoneElse = candidate;
    someoneElse.user.id = QStringLiteral("bob");
    EXPECT_EQ(service().mergeStoredSession(someoneElse), someoneElse);
}

TEST_F(AccountServiceTest, ThePictureCheckRunsOncePerSessionAndOnlyWhenItCanHelp)
{
    struct Case {
        const char* name;
        bool resolved;
        QString provider;
        bool platformClient;
        bool configured;
        std::optional<QString> email;
        int initializations;
    };
    // The first case meets all the conditions; each of the others breaks one of them and expects
    // 0.
    const std::vector<Case> cases = {
        {"unresolved google picture", false, QStringLiteral("google"), true, true, QStringLiteral("ana@example.org"), 1},
        {"already resolved", true, QStringLiteral("google"), true, true, QStringLiteral("ana@example.org"), 0},
        {"another provider", false, QStringLiteral("apple"), true, true, QStringLiteral("ana@example.org"), 0},
        {"browser sign-in", false, QStringLiteral("google"), false, true, QStringLiteral("ana@example.org"), 0},
        {"not configured", false, QStringLiteral("google"), true, false, QStringLiteral("ana@example.org"), 0},
        {"blank e-mail", false, QStringLiteral("google"), true, true, QStringLiteral("  "), 0},
        {"no e-mail", false, QStringLiteral("google"), true, true, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // Built by hand, because a session from a sign-in through signInAs() already has its
        // picture resolved.
        AccountSession session;
        session.accessToken = QStringLiteral("a");
        session.refreshToken = QStringLiteral("r");
        session.accessExpiresAt = AccountSession::Instant(std::chrono::milliseconds(startMs) + 3600s);
        session.user = AccountUser{QStringLiteral("ana"), QStringLiteral("Ana"), c.email};
        session.provider = c.provider;
        session.photoResolved = c.resolved;
        waitForTask(h.store->write(session));
        h.google->platformClient = c.platformClient;
        h.google->configured = c.configured;
        h.google->initializations = 0;
        // A new service for each case: an earlier one has already loaded its session and would not
        // read the stored one again.
        auto fresh = h.makeService(h.store);
        waitForTask(fresh->checkGooglePhoto()); // signed out: nothing
        EXPECT_EQ(h.google->initializations, 0) << c.name;
        waitForTask(fresh->loadSession());
        // Called twice on purpose: without the once-per-session rule the first case would count 2.
        waitForTask(fresh->checkGooglePhoto());
        waitForTask(fresh->checkGooglePhoto());
        EXPECT_EQ(h.google->initializations, c.initializations) << c.name;
    }
    EXPECT_TRUE(h.server.requests().isEmpty());
}

} // namespace
} // namespace orvanta
