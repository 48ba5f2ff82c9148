// The local cloud server's contract, driven through the real client and a real web socket:
// what later sync, account and realtime tests rely on.
#include "sync/cloud/cloud_api_client.h"

#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/cloud_server/test_certificate.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QSslConfiguration>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::CloudFault;
using testing::LocalCloudServer;
using testing::waitForTask;

// Both ids are 32 lower-case hex characters, the form the server accepts. Using letters rather
// than digits matters: deviceA.toUpper() in the sign-in refusal test yields an invalid id only
// because the case of a letter can change.
const QString deviceA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString deviceB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// Builds a hybrid-clock text of fixed widths: 13 decimal digits of milliseconds, 4 hex digits of
// counter, then the node. hlcAt(1000) gives "0000000001000-0000-" followed by the 32 letters of
// deviceA. The zero padding makes text order agree with time order, so 5 sorts before 10 and 10
// before 20.
std::string hlcAt(qint64 ms, int counter = 0, const QString& node = deviceA)
{
    return QStringLiteral("%1-%2-%3")
        .arg(ms, 13, 10, QLatin1Char('0'))
        .arg(counter, 4, 16, QLatin1Char('0'))
        .arg(node)
        .toStdString();
}

// The payload decides the kind of record: std::nullopt makes a tombstone with "deleted" true and a
// null payload, while any value, even an empty object, makes a live change. ordered_json compares
// objects in key order, so the order of these keys matters to the snapshot test, which compares
// the server's entries with records built here.
ordered_json change(const std::string& uid, const std::string& hlc, std::optional<ordered_json> payload,
                    const std::string& entity = "event")
{
    return {{"entity", entity},
            {"uid", uid},
            {"hlc", hlc},
            {"deleted", !payload.has_value()},
            {"schema_version", 1},
            {"payload", payload.value_or(nullptr)}};
}

// Gives each test its own server, client and pinned clock. Users, logs, faults and captured
// requests therefore start empty, and the same user names and batch ids can be used again from
// test to test.
class LocalCloudServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to be listening before the client is made, because baseUrl() supplies the
        // address the client is built with. A fatal failure here also keeps the test body from
        // running without a client.
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        client = std::make_unique<CloudApiClient>(server.baseUrl().toString());
        // Pins the server's time to 2027-01-15T08:00:00.000Z in milliseconds. The timestamps, the
        // server_time values and the one-hour limit on future changes that the tests expect are
        // measured from this instant.
        server.clock().setNowMs(1'800'000'000'000);
    }

    // For calls that must succeed: an API error surfaces as an exception from waitForTask and
    // fails the test. Only the JSON body is returned, so tests that need a status or an error
    // detail go through refusal() instead.
    ordered_json send(const QString& method, const QString& path, CloudSendOptions options = {})
    {
        return waitForTask(client->send(method, path, std::move(options))).json;
    }

    // The API error of a call that must fail.
    SyncApiException refusal(const QString& method, const QString& path, CloudSendOptions options = {})
    {
        // Only SyncApiException counts as a refusal. Another kind of exception, such as one for a
        // broken connection, passes through and fails the test instead of being taken for the
        // server's answer.
        try {
            waitForTask(client->send(method, path, std::move(options)));
        } catch (const SyncApiException& error) {
            return error;
        }
        // An unexpected success is recorded without stopping the test. The placeholder with status
        // 0 gives the caller an object to examine, so its own expectations fail as well rather
        // than crash.
        ADD_FAILURE() << "the call to " << path.toStdString() << " succeeded";
        return SyncApiException(0, {}, {});
    }

    // A complete, valid sign-in body. The refusal cases start from it and spoil one thing at a
    // time, so each message can be traced to a single defect.
    ordered_json signInBody(const std::string& idToken, const QString& deviceId, const std::string& name = "Ana's PC")
    {
        return {{"id_token", idToken},
                {"device",
                 {{"id", deviceId.toStdString()},
                  {"app_id", "orvanta"},
                  {"platform", "linux"},
                  {"name", name},
                  {"app_version", "0.1.0"}}}};
    }

    QString tokenFor(const QString& sub, const QString& deviceId)
    {
        return server.service().signIn(sub, sub + QStringLiteral("@example.org"), sub, deviceId).accessToken;
    }

    // Pushes through the real client and returns the server's answer. The batch id is what makes a
    // repeated push a replay, so a test that wants new changes stored must pass an id it has not
    // used yet.
    ordered_json push(const QString& token, const std::string& batchId, const ordered_json& changes, qint64 cursor = 0)
    {
        return send("POST", "/v1/sync/orvanta/push",
                    {.body = ordered_json{{"batch_id", batchId}, {"cursor", cursor}, {"changes", changes}},
                     .token = token});
    }

    // The since value is exclusive: the answer starts with the first change numbered above it, so
    // 0 reads the log from its beginning.
    ordered_json pull(const QString& token, qint64 since, int limit = 500)
    {
        return send("GET", "/v1/sync/orvanta/pull",
                    {.query = {{"since", QString::number(since)}, {"limit", QString::number(limit)}}, .token = token});
    }

    // Declared before the client so that it is destroyed after it, and the client never outlives
    // the server it talks to.
    LocalCloudServer server;
    std::unique_ptr<CloudApiClient> client;
};

// Three distinct ids, so that using one twice within a test is a deliberate replay or conflict.
const std::string batch1 = "11111111111111111111111111111111";
const std::string batch2 = "22222222222222222222222222222222";
const std::string batch3 = "33333333333333333333333333333333";

TEST_F(LocalCloudServerTest, SignInWithATestIdTokenRegistersTheUserAndTheDevice)
{
    // The test id token is colon-separated: the word test, the subject, the e-mail and the display
    // name. This one yields the id "ana-1", and the space in "Ana Lima" survives as part of the
    // last field.
    const ordered_json grant =
        send("POST", "/v1/auth/google", {.body = signInBody("test:ana-1:ana@example.org:Ana Lima", deviceA)});
    EXPECT_TRUE(grant["access_token"].is_string());
    EXPECT_TRUE(grant["refresh_token"].is_string());
    EXPECT_EQ(grant["expires_in"], 3600);
    EXPECT_EQ(grant["user"], (ordered_json{{"id", "ana-1"}, {"display_name", "Ana Lima"}, {"email", "ana@example.org"}}));

    const QString token = QString::fromStdString(grant["access_token"].get<std::string>());
    const ordered_json list = send("GET", "/v1/me/devices", {.token = token});
    // Fatal on purpose: reading element 0 of an empty array through a const JSON value would be
    // undefined behaviour.
    ASSERT_EQ(list["devices"].size(), 1u);
    const ordered_json& device = list["devices"][0];
    EXPECT_EQ(device["id"], deviceA.toStdString());
    EXPECT_EQ(device["app_id"], "orvanta");
    EXPECT_EQ(device["platform"], "linux");
    EXPECT_EQ(device["name"], "Ana's PC");
    EXPECT_EQ(device["app_version"], "0.1.0");
    // True because the token used for the listing was issued to this same device.
    EXPECT_EQ(device["current"], true);
    EXPECT_EQ(device["created_at"], "2027-01-15T08:00:00.000Z");
    EXPECT_EQ(device["last_seen_at"], "2027-01-15T08:00:00.000Z");

    // Without an e-mail or a name the user's fields are null.
    const ordered_json bare = send("POST", "/v1/auth/google", {.body = signInBody("test:bare::", deviceB)});
    // Two empty fields after the subject become JSON nulls, not empty strings. The outer
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(bare["user"], (ordered_json{{"id", "bare"}, {"display_name", nullptr}, {"email", nullptr}}));
}

TEST_F(LocalCloudServerTest, SignInRefusesWhatItCannotRead)
{
    // One row per defect. The name is printed with a failed expectation, since the line number
    // alone would not tell which row of the loop failed.
    struct Case {
        const char* name;
        ordered_json body;
        int status;
        const char* message;
    };
    ordered_json noDevice = signInBody("test:a:b:c", deviceA);
    noDevice.erase("device");
    ordered_json upperDevice = signInBody("test:a:b:c", deviceA.toUpper());
    ordered_json numericName = signInBody("test:a:b:c", deviceA);
    numericName["device"]["name"] = 5;
    // An id token that is present but unusable is answered 401, a missing one 400. The row without
    // an id token also has an empty device object and still reports invalid_id_token, so the token
    // is judged ahead of the device.
    const Case cases[] = {
        {"not a test token", signInBody("eyJhbGciOi.real.jwt", deviceA), 401, "invalid_id_token"},
        {"empty subject", signInBody("test::a@b.c:N", deviceA), 401, "invalid_id_token"},
        {"no id token", ordered_json{{"device", ordered_json::object()}}, 400, "invalid_id_token"},
        {"no device", noDevice, 400, "invalid_device"},
        {"device id not lower-case hex", upperDevice, 400, "invalid_device"},
        {"device name not text", numericName, 400, "invalid_device"},
    };
    for (const Case& c : cases) {
        const SyncApiException error = refusal("POST", "/v1/auth/google", {.body = c.body});
        EXPECT_EQ(error.status(), c.status) << c.name;
        EXPECT_EQ(error.message(), c.message) << c.name;
    }
    // Subject "a" comes from the otherwise valid token of the device cases. Its empty list shows
    // that a refused sign-in registers no device along the way.
    EXPECT_TRUE(server.service().devices("a").empty());
}

TEST_F(LocalCloudServerTest, TokensExpireOnTheInjectedClockAndRefreshTokensRotate)
{
    // Must be set before signing in, since the lifetime is expected in the grant itself. It is in
    // seconds, while the clock below moves in milliseconds.
    server.service().setAccessTokenLifetime(600);
    const ordered_json grant = send("POST", "/v1/auth/google", {.body = signInBody("test:ana:a@b.c:Ana", deviceA)});
    const QString access = QString::fromStdString(grant["access_token"]);
    const std::string refresh = grant["refresh_token"];
    EXPECT_EQ(grant["expires_in"], 600);

    // 599'999 ms is one millisecond short of 600 s, so the token still works. One more millisecond
    // reaches 600'000 and the token is refused: it is valid strictly before its expiry instant.
    server.clock().advance(599'999);
    send("GET", "/v1/me/devices", {.token = access});
    server.clock().advance(1);
    EXPECT_EQ(refusal("GET", "/v1/me/devices", {.token = access}).message(), "token_expired");

    // Sent without an access token, as the old one has just expired. The refresh token in the body
    // is enough to renew the session.
    const ordered_json renewed = send("POST", "/v1/auth/refresh", {.body = ordered_json{{"refresh_token", refresh}}});
    EXPECT_NE(renewed["refresh_token"], refresh);
    EXPECT_EQ(renewed["expires_in"], 600);
    const QString newAccess = QString::fromStdString(renewed["access_token"]);
    EXPECT_EQ(send("GET", "/v1/me/devices", {.token = newAccess})["devices"].size(), 1u);

    // The rotated-out refresh token is refused for good.
    const SyncApiException reused = refusal("POST", "/v1/auth/refresh", {.body = ordered_json{{"refresh_token", refresh}}});
    EXPECT_EQ(reused.status(), 401);
    EXPECT_EQ(reused.message(), "invalid_refresh_token");

    // An access token handed out before a refresh keeps working until it expires.
    server.service().setAccessTokenLifetime(600);
    // Uses the second refresh token after the first was presented again and refused. Its success
    // shows that such a reuse does not end the session that was renewed from it.
    const ordered_json again =
        send("POST", "/v1/auth/refresh", {.body = ordered_json{{"refresh_token", renewed["refresh_token"]}}});
    // The clock has not moved since newAccess was issued, so a failure here could only come from
    // the refresh having revoked it.
    EXPECT_EQ(send("GET", "/v1/me/devices", {.token = newAccess})["devices"].size(), 1u);
    EXPECT_NE(again["access_token"], renewed["access_token"]);
}

TEST_F(LocalCloudServerTest, AuthorisationFailuresNameTheirReason)
{
    // Three distinct reasons are kept apart: no token at all, a token the server does not know,
    // and a known token past its time.
    EXPECT_EQ(refusal("GET", "/v1/me/devices").message(), "missing_token");
    EXPECT_EQ(refusal("GET", "/v1/me/devices", {.token = QStringLiteral("made-up")}).message(), "invalid_token");
    const QString token = tokenFor("ana", deviceA);
    // Expires the tokens already issued to this user without moving the clock, so it has to come
    // after the sign-in that creates the token.
    server.service().expireAccessTokens("ana");
    const SyncApiException expired = refusal("GET", "/v1/sync/orvanta/pull", {.query = {{"since", "0"}}, .token = token});
    EXPECT_EQ(expired.status(), 401);
    EXPECT_EQ(expired.error(), "unauthorized");
    EXPECT_EQ(expired.message(), "token_expired");
}

TEST_F(LocalCloudServerTest, LogoutAndDeviceRemovalEndTheirSessions)
{
    // Two sessions of one user on two devices, so that each step can end one of them and check
    // through the other that it is still alive.
    const QString a = tokenFor("ana", deviceA);
    const QString b = tokenFor("ana", deviceB);
    EXPECT_TRUE(send("POST", "/v1/auth/logout", {.token = a}).empty());
    // A logged-out token is reported as invalid, not expired, which tells a client that its
    // session is gone and not merely due for renewal.
    EXPECT_EQ(refusal("GET", "/v1/me/devices", {.token = a}).message(), "invalid_token");

    const ordered_json list = send("GET", "/v1/me/devices", {.token = b});
    ASSERT_EQ(list["devices"].size(), 2u); // logging out keeps the device listed
    // The flag is worked out for the caller: with token b it must be true for deviceB and false
    // for deviceA.
    for (const auto& device : list["devices"])
        EXPECT_EQ(device["current"], device["id"] == deviceB.toStdString());

    // The logout ended the first session of deviceA, so a fresh one is needed to show that
    // removing the device from elsewhere ends a live session.
    const QString a2 = tokenFor("ana", deviceA);
    EXPECT_TRUE(send("DELETE", "/v1/me/devices/" + deviceA, {.token = b}).empty());
    EXPECT_EQ(refusal("GET", "/v1/me/devices", {.token = a2}).message(), "invalid_token");
    EXPECT_EQ(send("GET", "/v1/me/devices", {.token = b})["devices"].size(), 1u);
    // The device is already gone, so a second removal is answered 404 rather than passing as a
    // harmless repeat.
    const SyncApiException unknown = refusal("DELETE", "/v1/me/devices/" + deviceA, {.token = b});
    EXPECT_EQ(unknown.status(), 404);
    EXPECT_EQ(unknown.message(), "device_not_found");
}

TEST_F(LocalCloudServerTest, DeletingTheAccountNeedsItsEmailAndForgetsEverything)
{
    const QString token = tokenFor("ana", deviceA);
    push(token, batch1, ordered_json::array({change("e1", hlcAt(1000), ordered_json{{"t", 1}})}));
    const SyncApiException wrong =
        refusal("DELETE", "/v1/me", {.body = ordered_json{{"confirm", "someone@else.org"}}, .token = token});
    EXPECT_EQ(wrong.status(), 400);
    EXPECT_EQ(wrong.message(), "confirmation_mismatch");

    // The same token is accepted after the mismatch above, so a wrong confirmation leaves the
    // account and its session in place.
    const ordered_json job = send("DELETE", "/v1/me", {.body = ordered_json{{"confirm", "ana@example.org"}}, .token = token});
    EXPECT_TRUE(job["job_id"].is_string());
    EXPECT_EQ(refusal("GET", "/v1/me/devices", {.token = token}).status(), 401);
    // Read from the service directly, because the account's token no longer opens any request that
    // could show it.
    EXPECT_FALSE(server.service().user("ana").has_value());
    EXPECT_TRUE(server.service().changes("ana", "orvanta").empty());
}

TEST_F(LocalCloudServerTest, PushesGetConsecutiveSequenceNumbersAndReplayByBatchId)
{
    const QString token = tokenFor("ana", deviceA);
    const ordered_json first = push(token, batch1,
                                    ordered_json::array({change("e1", hlcAt(1000), ordered_json{{"t", 1}}),
                                                         change("e2", hlcAt(1001), ordered_json{{"t", 2}})}));
    // The log was empty, so the two changes get numbers 1 and 2, and accepted_until_seq is the
    // number of the last one rather than a count.
    EXPECT_EQ(first["first_seq"], 1);
    EXPECT_EQ(first["accepted_until_seq"], 2);
    EXPECT_EQ(first["rejected"], ordered_json::array());
    EXPECT_EQ(first["replayed"], false);
    EXPECT_EQ(first["max_schema_version"], 1);
    EXPECT_EQ(first["server_time"], 1'800'000'000'000);

    const ordered_json second = push(token, batch2, ordered_json::array({change("e3", hlcAt(1002), std::nullopt)}), 2);
    // Numbering continues from the previous batch. The batch holds a single tombstone, which takes
    // a number like any other change.
    EXPECT_EQ(second["first_seq"], 3);
    EXPECT_EQ(second["accepted_until_seq"], 3);

    // The first batch again: answered from its record, nothing stored twice.
    const ordered_json replay = push(token, batch1,
                                     ordered_json::array({change("e1", hlcAt(1000), ordered_json{{"t", 1}}),
                                                          change("e2", hlcAt(1001), ordered_json{{"t", 2}})}));
    EXPECT_EQ(replay["replayed"], true);
    EXPECT_EQ(replay["first_seq"], 1);
    EXPECT_EQ(replay["accepted_until_seq"], 2);
    // Two changes from the first batch and one from the second. A replay that stored its records
    // again would make it five.
    EXPECT_EQ(server.service().changes("ana", "orvanta").size(), 3u);

    // The same id with other records is a conflict.
    const SyncApiException conflict =
        refusal("POST", "/v1/sync/orvanta/push",
                {.body = ordered_json{{"batch_id", batch1},
                                      {"cursor", 3},
                                      {"changes", ordered_json::array({change("e9", hlcAt(5), std::nullopt)})}},
                 .token = token});
    // The server compares the content as well as the id. Answering from the first batch's record
    // would let the client believe that e9 had been stored.
    EXPECT_EQ(conflict.status(), 409);

    // Scopes keep their own numbering.
    const ordered_json family = send(
        "POST", "/v1/sync/veradyne/push",
        {.body = ordered_json{{"batch_id", batch3},
                              {"cursor", 0},
                              {"changes", ordered_json::array({change("s1", hlcAt(9), ordered_json{{"v", 1}}, "settings")})}},
         .token = token});
    // The orvanta log already stands at 3, so a 1 here shows that the two scopes do not share a
    // counter, even for the same user and token.
    EXPECT_EQ(family["first_seq"], 1);
}

TEST_F(LocalCloudServerTest, PushRefusesChangesItCannotStoreByIndex)
{
    const QString token = tokenFor("ana", deviceA);
    // A valid change that goes first in each batch, at index 0. The refusals must therefore name
    // index 1, and the empty log at the end proves that the valid neighbour was dropped too.
    const ordered_json ok = change("ok", hlcAt(1), ordered_json{{"t", 1}});
    // Breaks the fixed widths of the format: two digits of milliseconds where 13 belong, and a
    // node of two characters instead of 32.
    ordered_json badHlc = change("x", "12-0000-aa", ordered_json::object());
    ordered_json liveWithoutPayload = change("x", hlcAt(2), ordered_json::object());
    // change() always keeps "deleted" and the payload consistent, so the contradictory records
    // have to be edited after they are built.
    liveWithoutPayload["payload"] = nullptr;
    ordered_json tombstoneWithPayload = change("x", hlcAt(2), std::nullopt);
    tombstoneWithPayload["payload"] = ordered_json::object();
    ordered_json noSchema = change("x", hlcAt(2), ordered_json::object());
    noSchema.erase("schema_version");
    ordered_json textDeleted = change("x", hlcAt(2), ordered_json::object());
    // The text "false" is not accepted for a boolean. The record is otherwise a valid live change,
    // so the type alone causes the refusal.
    textDeleted["deleted"] = "false";
    // A payload whose compact JSON text is 65537 bytes: {"p":"…"} is 8 bytes plus the text.
    const ordered_json tooLarge = change("big", hlcAt(3), ordered_json{{"p", std::string(65529, 'x')}});
    struct Case {
        const char* name;
        ordered_json bad;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"malformed hlc", badHlc, 400, "invalid_hlc"},
        {"live change without payload", liveWithoutPayload, 400, "invalid_payload"},
        {"tombstone with payload", tombstoneWithPayload, 400, "invalid_payload"},
        {"no schema version", noSchema, 400, "invalid_change"},
        {"deleted as text", textDeleted, 400, "invalid_change"},
        {"payload over 65536 bytes", tooLarge, 413, "payload_too_large"},
    };
    for (const Case& c : cases) {
        // Each row sends different content under the same batch id. Had a refused batch been
        // remembered, the next row would be answered 409 as a conflict, so this also shows that a
        // refusal leaves no record of the id.
        const SyncApiException error = refusal(
            "POST", "/v1/sync/orvanta/push",
            {.body = ordered_json{{"batch_id", batch1}, {"cursor", 0}, {"changes", ordered_json::array({ok, c.bad})}},
             .token = token});
        EXPECT_EQ(error.status(), c.status) << c.name;
        EXPECT_EQ(error.message(), c.message) << c.name;
        EXPECT_EQ(error.integerDetail("index"), 1) << c.name;
    }
    EXPECT_TRUE(server.service().changes("ana", "orvanta").empty()); // nothing of a refused batch stays

    // Exactly 65536 bytes is stored.
    const ordered_json limit = push(
        token, batch2, ordered_json::array({change("big", hlcAt(3), ordered_json{{"p", std::string(65528, 'x')}})}));
    // The text is 65528 characters, and with the 8 bytes around it the payload is exactly 65536.
    // Receiving number 1 also shows that the refused batches used up no sequence numbers.
    EXPECT_EQ(limit["accepted_until_seq"], 1);
}

TEST_F(LocalCloudServerTest, HlcValuesMoreThanAnHourAheadAreRefused)
{
    const QString token = tokenFor("ana", deviceA);
    // The same instant the fixture pins the server clock to. The two must stay equal, or the
    // limits below would be measured from a different time.
    const qint64 now = 1'800'000'000'000;
    // 3'600'000 ms is exactly one hour, so 1'800'003'600'000 is still accepted. The second push is
    // one millisecond later and crosses the limit.
    const ordered_json atLimit = push(token, batch1, ordered_json::array({change("e1", hlcAt(now + 3'600'000), ordered_json::object())}));
    EXPECT_EQ(atLimit["accepted_until_seq"], 1);
    const SyncApiException beyond = refusal(
        "POST", "/v1/sync/orvanta/push",
        {.body = ordered_json{{"batch_id", batch2},
                              {"cursor", 1},
                              {"changes", ordered_json::array({change("e2", hlcAt(now + 3'600'001), ordered_json::object())})}},
         .token = token});
    EXPECT_EQ(beyond.status(), 400);
    EXPECT_EQ(beyond.message(), "hlc_in_future");
    // This refusal carries the server's time, which a client can compare with its own clock, and
    // no index, unlike the refusals of malformed changes.
    EXPECT_EQ(beyond.integerDetail("server_time"), now);
    EXPECT_EQ(beyond.integerDetail("index"), std::nullopt);
}

TEST_F(LocalCloudServerTest, PullPagesThroughTheLogFromACursor)
{
    // One device pushes and the other pulls, so the device_id in the page can only come from the
    // session that pushed.
    const QString a = tokenFor("ana", deviceA);
    const QString b = tokenFor("ana", deviceB);
    ordered_json changes = ordered_json::array();
    for (int i = 0; i < 5; ++i)
        changes.push_back(change("e" + std::to_string(i), hlcAt(100 + i), ordered_json{{"i", i}}));
    push(a, batch1, changes);

    // The five changes are numbered 1 to 5. From 0 with a limit of 2 the page holds 1 and 2, so
    // the next cursor is 2 and three changes remain.
    const ordered_json page1 = pull(b, 0, 2);
    ASSERT_EQ(page1["changes"].size(), 2u);
    EXPECT_EQ(page1["changes"][0]["seq"], 1);
    EXPECT_EQ(page1["changes"][0]["device_id"], deviceA.toStdString());
    EXPECT_EQ(page1["changes"][0]["uid"], "e0");
    EXPECT_EQ(page1["changes"][0]["payload"], (ordered_json{{"i", 0}}));
    EXPECT_EQ(page1["next_cursor"], 2);
    EXPECT_EQ(page1["has_more"], true);
    // Starts from 4, where a second page would have ended. Only change 5 is left, so the page is
    // shorter than its limit and has_more is false.
    const ordered_json page3 = pull(b, 4, 2);
    EXPECT_EQ(page3["changes"].size(), 1u);
    EXPECT_EQ(page3["next_cursor"], 5);
    EXPECT_EQ(page3["has_more"], false);
    // Nothing new, or a cursor past the log: the cursor stays where it was asked.
    EXPECT_EQ(pull(b, 5)["next_cursor"], 5);
    // The log ends at 5, yet 9 comes back unchanged: an empty page neither moves the cursor back
    // to the end of the log nor forward.
    EXPECT_EQ(pull(b, 9)["next_cursor"], 9);
    EXPECT_EQ(pull(b, 9)["changes"], ordered_json::array());

    // Zero is a valid since but not a valid limit: the first may not be negative, and the second
    // must ask for at least one change.
    EXPECT_EQ(refusal("GET", "/v1/sync/orvanta/pull", {.query = {{"since", "-1"}}, .token = b}).message(), "invalid_since");
    EXPECT_EQ(refusal("GET", "/v1/sync/orvanta/pull", {.query = {{"since", "0"}, {"limit", "0"}}, .token = b}).message(),
              "invalid_limit");
}

TEST_F(LocalCloudServerTest, PullBelowTheRetentionFloorIsGone)
{
    const QString token = tokenFor("ana", deviceA);
    ordered_json changes = ordered_json::array();
    for (int i = 0; i < 4; ++i)
        changes.push_back(change("e" + std::to_string(i), hlcAt(100 + i), ordered_json{{"i", i}}));
    push(token, batch1, changes);
    // Marks the log as kept only above number 2. It is set after the push, so changes 1 to 4
    // already exist and the floor cuts through the middle of them.
    server.service().setRetentionFloor("ana", "orvanta", 2);

    // A client at cursor 1 still needs change 2, which lies at the floor, so it gets 410 with the
    // lowest usable cursor instead of a page with a silent gap.
    const SyncApiException gone = refusal("GET", "/v1/sync/orvanta/pull", {.query = {{"since", "1"}}, .token = token});
    EXPECT_EQ(gone.status(), 410);
    EXPECT_EQ(gone.integerDetail("min_cursor"), 2);
    // A cursor equal to the floor is still served, because it only needs the changes after it,
    // here 3 and 4.
    const ordered_json atFloor = pull(token, 2);
    ASSERT_EQ(atFloor["changes"].size(), 2u);
    EXPECT_EQ(atFloor["changes"][0]["seq"], 3);
}

TEST_F(LocalCloudServerTest, SnapshotListsTheLatestVersionsWithTombstonesInStablePages)
{
    // The first batch takes numbers 1 to 3 and the second 4 to 6. The older version of c has the
    // highest number, so a snapshot that went by arrival order instead of the hybrid clock would
    // pick the wrong one.
    const QString token = tokenFor("ana", deviceA);
    push(token, batch1,
         ordered_json::array({change("a", hlcAt(10), ordered_json{{"v", 1}}), change("b", hlcAt(10), ordered_json{{"v", 1}}),
                              change("c", hlcAt(10), ordered_json{{"v", 1}})}));
    // A newer version of a, a tombstone of b, and an older version of c that must not win.
    push(token, batch2,
         ordered_json::array({change("a", hlcAt(20), ordered_json{{"v", 2}}), change("b", hlcAt(20), std::nullopt),
                              change("c", hlcAt(5), ordered_json{{"v", 0}})}),
         3);

    // Fetches one page of two entries. The first call leaves out "after" altogether, and later
    // ones pass the next_after text back exactly as the server returned it.
    auto page = [&](std::optional<QString> after) {
        CloudQuery query;
        if (after)
            query.emplace_back("after", *after);
        query.emplace_back("limit", "2");
        return send("GET", "/v1/sync/orvanta/snapshot", {.query = query, .token = token});
    };
    const ordered_json first = page(std::nullopt);
    // The cursor is the end of the log, not the number of entries: six changes were stored, though
    // only three records have a latest version.
    EXPECT_EQ(first["cursor"], 6);
    EXPECT_EQ(first["has_more"], true);
    ASSERT_EQ(first["state"].size(), 2u);
    // Compared as whole objects, so an entry holds just the fields that were pushed. The sequence
    // number and device_id seen in a pull are absent here.
    EXPECT_EQ(first["state"][0], change("a", hlcAt(20), ordered_json{{"v", 2}}));
    EXPECT_EQ(first["state"][1], change("b", hlcAt(20), std::nullopt));
    ASSERT_TRUE(first["next_after"].is_string());

    // A change arriving between pages does not disturb the continuation.
    push(token, batch3, ordered_json::array({change("0first", hlcAt(30), ordered_json::object())}), 6);
    // "0first" sorts before "a", so paging by position would shift the entries and return b a
    // second time. Continuing after the last key yields only c.
    const ordered_json second = page(QString::fromStdString(first["next_after"]));
    ASSERT_EQ(second["state"].size(), 1u);
    EXPECT_EQ(second["state"][0], change("c", hlcAt(10), ordered_json{{"v", 1}}));
    EXPECT_EQ(second["has_more"], false);
    EXPECT_TRUE(second["next_after"].is_null());
    // The new change took number 7 and appears on neither page. A client that keeps the first
    // page's cursor, 6, would receive it with its next pull.
    EXPECT_EQ(second["cursor"], 7);

    EXPECT_EQ(refusal("GET", "/v1/sync/orvanta/snapshot", {.query = {{"after", "%%%"}}, .token = token}).message(),
              "invalid_after");
}

TEST_F(LocalCloudServerTest, FaultsApplyToTheirPathAndMethodForTheirCount)
{
    const QString token = tokenFor("ana", deviceA);
    // Two uses are requested, so the fault answers two pulls and is then spent. The retry-after
    // header is given as text and must reach the caller as a duration of seven seconds.
    server.addFault(CloudFault::apiError("GET", "/v1/sync/orvanta/pull", 503, "unavailable", "maintenance")
                        .withHeader("retry-after", "7")
                        .withTimes(2));
    for (int i = 0; i < 2; ++i) {
        const SyncApiException error = refusal("GET", "/v1/sync/orvanta/pull", {.query = {{"since", "0"}}, .token = token});
        EXPECT_EQ(error.status(), 503);
        EXPECT_EQ(error.retryAfter(), 7s);
    }
    EXPECT_EQ(pull(token, 0)["next_cursor"], 0); // the third is answered normally

    // This fault changes one field of an otherwise normal answer instead of replacing it. No count
    // is set and it applies once: the first pull reports 2, the next is back to 1.
    CloudFault newer;
    newer.method = "GET";
    newer.path = "/v1/sync/orvanta/pull";
    newer.maxSchemaVersion = 2;
    server.addFault(newer);
    EXPECT_EQ(pull(token, 0)["max_schema_version"], 2);
    EXPECT_EQ(pull(token, 0)["max_schema_version"], 1);

    // Three faults wait for the same path at once. They are used up one per request in the order
    // they were added, which the three refusals below depend on.
    server.addFault(CloudFault::conflict("orvanta"));
    server.addFault(CloudFault::payloadTooLarge("orvanta", 0));
    server.addFault(CloudFault::hlcInFuture("orvanta", 42));
    const ordered_json body{{"batch_id", batch1}, {"cursor", 0}, {"changes", ordered_json::array()}};
    EXPECT_EQ(refusal("POST", "/v1/sync/orvanta/push", {.body = body, .token = token}).status(), 409);
    EXPECT_EQ(refusal("POST", "/v1/sync/orvanta/push", {.body = body, .token = token}).integerDetail("index"), 0);
    EXPECT_EQ(refusal("POST", "/v1/sync/orvanta/push", {.body = body, .token = token}).integerDetail("server_time"), 42);
    // The three faulted requests carried the same batch id and content. A false "replayed" shows
    // that none of them reached the store.
    EXPECT_EQ(push(token, batch1, ordered_json::array())["replayed"], false);

    // Unlike a refused batch, a rejected entry leaves the others in place: r0 is stored as number
    // 1 and only index 1 is listed. The empty batch before it used no number.
    server.service().rejectInNextPush("ana", {1});
    const ordered_json rejected = push(
        token, batch2,
        ordered_json::array({change("r0", hlcAt(1), ordered_json::object()), change("r1", hlcAt(1), ordered_json::object())}));
    EXPECT_EQ(rejected["rejected"], (ordered_json::array({{{"index", 1}, {"reason", "rejected"}}})));
    EXPECT_EQ(rejected["accepted_until_seq"], 1);
}

TEST_F(LocalCloudServerTest, RequestsAreCapturedAsSent)
{
    const QString token = tokenFor("ana", deviceA);
    // The log is empty, but the server still records the request, and the odd value 12 is easy to
    // recognise in the captured query.
    pull(token, 12);
    const auto captured = server.requestsTo("/v1/sync/orvanta/pull");
    ASSERT_EQ(captured.size(), 1);
    // The raw query is compared as bytes, so the order of the parameters and the lack of extra
    // ones are checked too.
    EXPECT_EQ(captured[0].request.rawQuery, QByteArray("since=12&limit=500"));
    EXPECT_EQ(captured[0].request.bearerToken(), token);
    EXPECT_FALSE(captured[0].webSocket);
    server.clearRequests();
    EXPECT_TRUE(server.requests().isEmpty());
}

// A realtime socket to the server, collecting its text frames.
struct SocketProbe {
    // The handlers connected in open() hold a pointer to this object, so a probe must stay where
    // it was created for as long as its socket is in use.
    QWebSocket socket;
    QStringList messages;
    // Set by the disconnected signal. The tests rely on it both for an established socket that is
    // cut and for a connection whose upgrade is refused.
    bool closed = false;

    void open(const QUrl& url, const QString& token)
    {
        // The handlers are connected before the socket is opened, so the hello cannot arrive
        // before anything listens for it.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& m) { messages.append(m); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        QNetworkRequest request(url);
        // With an empty token the header is left out altogether, which is how a test reaches the
        // missing-token path of the upgrade.
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        socket.open(request);
    }
    // Parses a frame as JSON and throws if it is not. The bare text pong is therefore read from
    // messages directly.
    ordered_json message(int i) const { return ordered_json::parse(messages.at(i).toStdString()); }
};

TEST_F(LocalCloudServerTest, RealtimeSocketSaysHelloAndAnnouncesEveryAcceptedPush)
{
    const QString token = tokenFor("ana", deviceA);
    // Stored before the socket opens, so that the hello has a current number to report: 1 rather
    // than an empty log's.
    push(token, batch1, ordered_json::array({change("e1", hlcAt(1), ordered_json::object())}));
    SocketProbe probe;
    probe.open(client->socketUriFor("/v1/sync/orvanta/ws"), token);
    ASSERT_TRUE(testing::waitUntil([&] { return probe.messages.size() == 1; }));
    EXPECT_EQ(probe.message(0),
              (ordered_json{{"type", "hello"}, {"seq", 1}, {"server_time", 1'800'000'000'000}, {"max_schema_version", 1}}));
    EXPECT_EQ(server.openSocketCount("ana"), 1);
    EXPECT_EQ(server.requestsTo("/v1/sync/orvanta/ws").at(0).webSocket, true);

    // The push comes from the user's other device, so the announcement shows that sockets are
    // notified per user and not only for their own changes. It carries the new number but no
    // records, so they have to be pulled.
    push(tokenFor("ana", deviceB), batch2, ordered_json::array({change("e2", hlcAt(2), ordered_json::object())}), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return probe.messages.size() == 2; }));
    EXPECT_EQ(probe.message(1), (ordered_json{{"type", "changed"}, {"seq", 2}, {"server_time", 1'800'000'000'000}}));

    // A replay accepts nothing new and announces nothing; the ping's pong queues behind it.
    push(token, batch1, ordered_json::array({change("e1", hlcAt(1), ordered_json::object())}));
    // Serves as a marker. If the replay had announced anything, that frame would arrive first and
    // the third message would not be pong, so no waiting for silence is needed.
    probe.socket.sendTextMessage("ping");
    ASSERT_TRUE(testing::waitUntil([&] { return probe.messages.size() == 3; }));
    EXPECT_EQ(probe.messages[2], "pong");

    server.closeSockets("ana");
    EXPECT_TRUE(testing::waitUntil([&] { return probe.closed; }));
}

TEST_F(LocalCloudServerTest, RealtimeUpgradeIsRefusedOrCutWhenAsked)
{
    // No token: refused with 401 before any upgrade.
    SocketProbe anonymous;
    // The probe's closed flag is the only sign of the refusal here. The empty message list then
    // shows that no hello slipped through.
    anonymous.open(client->socketUriFor("/v1/sync/orvanta/ws"), {});
    ASSERT_TRUE(testing::waitUntil([&] { return anonymous.closed; }));
    EXPECT_TRUE(anonymous.messages.isEmpty());
    EXPECT_EQ(server.openSocketCount(), 0);

    // Closed right after the upgrade, before the hello.
    const QString token = tokenFor("ana", deviceA);
    CloudFault cut;
    // The fault is matched by the path of the upgrade request, and no method is named. It has to
    // be added before the socket opens, since it acts right after the upgrade.
    cut.path = "/v1/sync/orvanta/ws";
    cut.closeBeforeHello = true;
    server.addFault(cut);
    SocketProbe early;
    early.open(client->socketUriFor("/v1/sync/orvanta/ws"), token);
    ASSERT_TRUE(testing::waitUntil([&] { return early.closed; }));
    EXPECT_TRUE(early.messages.isEmpty());

    // A hello that announces a newer schema.
    CloudFault newer;
    newer.path = "/v1/sync/orvanta/ws";
    newer.maxSchemaVersion = 2;
    server.addFault(newer);
    // The earlier fault was used up by the previous socket, so this connection meets only the
    // newer one and stays open long enough to say hello.
    SocketProbe probe;
    probe.open(client->socketUriFor("/v1/sync/orvanta/ws"), token);
    ASSERT_TRUE(testing::waitUntil([&] { return probe.messages.size() == 1; }));
    EXPECT_EQ(probe.message(0)["max_schema_version"], 2);
}

// Does not use the fixture, whose server is started without a certificate. The server, client and
// probe are built here instead.
TEST(LocalCloudServerTls, ServesHttpsAndWssOnOnePort)
{
    const auto certificate = testing::makeTestCertificate();
    // The default TLS configuration is shared by the whole process, so the current one is kept to
    // be put back at the end.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(certificate.first);
    // Has to be in place before the client connects: the test certificate is made on the spot, and
    // without this entry the TLS handshake would fail as untrusted.
    QSslConfiguration::setDefaultConfiguration(trusting);

    LocalCloudServer server;
    ASSERT_TRUE(server.start({.tls = certificate})) << server.errorString().toStdString();
    EXPECT_EQ(server.baseUrl().scheme(), "https");
    CloudApiClient client(server.baseUrl().toString());
    const QString token = server.service().signIn("ana", std::nullopt, std::nullopt, deviceA).accessToken;
    const ordered_json devices = waitForTask(client.send("GET", "/v1/me/devices", {.token = token})).json;
    EXPECT_EQ(devices["devices"].size(), 1u);

    SocketProbe probe;
    // Must be set before open(), because the handshake starts from the configuration the socket
    // holds at that moment.
    probe.socket.setSslConfiguration(trusting);
    probe.open(client.socketUriFor("/v1/sync/orvanta/ws"), token);
    // Not fatal, so a missing hello is recorded and the code goes on to restore the configuration.
    // The check that follows keeps message(0) from reading an empty list.
    EXPECT_TRUE(testing::waitUntil([&] { return probe.messages.size() == 1; }));
    if (!probe.messages.isEmpty()) {
        EXPECT_EQ(probe.message(0)["type"], "hello");
    }
    QSslConfiguration::setDefaultConfiguration(saved);
}

} // namespace
} // namespace orvanta
