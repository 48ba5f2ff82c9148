// The cloud client against the local cloud server over real sockets: request conventions,
// decoding, the error family, time-outs, TLS and redirects.
#include "engine/bounded_json.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/cloud/cloud_endpoints.h"

#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/cloud_server/test_certificate.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::CloudFault;
using testing::LocalCloudServer;
using testing::waitForTask;
using nlohmann::ordered_json;

// The failure of a call, of the expected type; the test fails when the call succeeds or fails
// otherwise.
template <typename E> std::optional<E> failureOf(QCoro::Task<CloudApiResponse>&& task)
{
    try {
        waitForTask(std::move(task));
        ADD_FAILURE() << "the call succeeded";
    } catch (const E& error) {
        return error;
    } catch (const SyncException& other) {
        ADD_FAILURE() << "other failure: " << other.toString().toStdString();
    }
    return std::nullopt;
}

class CloudApiClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorString().toStdString(); }

    QString base() const { return server.baseUrl().toString(); }
    CloudApiResponse call(CloudApiClient& client, QString method, QString path, CloudSendOptions options = {})
    {
        return waitForTask(client.send(std::move(method), std::move(path), std::move(options)));
    }

    LocalCloudServer server;
};

TEST_F(CloudApiClientTest, RequestsCarryTheConventionalHeadersAndBody)
{
    CloudApiClient client(base());
    server.addFault(CloudFault::answer("GET", "/v1/probe", 200, R"({"ok":true})"));
    server.addFault(CloudFault::answer("POST", "/v1/probe", 200, R"({"é":"ü"})"));
    server.addFault(CloudFault::answer("DELETE", "/v1/probe", 200, ""));

    const CloudApiResponse got = call(client, "GET", "/v1/probe", {.token = QStringLiteral("tok-1")});
    EXPECT_EQ(got.json, (ordered_json{{"ok", true}}));
    const CloudApiResponse posted =
        call(client, "POST", "/v1/probe", {.body = ordered_json{{"name", "Ana ✓"}, {"n", 2}}});
    EXPECT_EQ(posted.json, (ordered_json{{"é", "ü"}}));
    call(client, "DELETE", "/v1/probe", {.body = ordered_json{{"confirm", "ana@example.org"}}, .token = QStringLiteral("t")});

    const auto requests = server.requestsTo("/v1/probe");
    ASSERT_EQ(requests.size(), 3);
    const auto& get = requests[0].request;
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.header("accept"), QByteArray("application/json"));
    EXPECT_EQ(get.header("authorization"), QByteArray("Bearer tok-1"));
    EXPECT_FALSE(get.header("content-type").has_value()); // a GET never carries a content type
    EXPECT_TRUE(get.body.isEmpty());

    const auto& post = requests[1].request;
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.header("content-type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_FALSE(post.header("authorization").has_value()); // no token, no header
    EXPECT_EQ(post.body, QByteArray(R"({"name":"Ana ✓","n":2})"));

    const auto& remove = requests[2].request;
    EXPECT_EQ(remove.method, "DELETE");
    EXPECT_EQ(remove.body, QByteArray(R"({"confirm":"ana@example.org"})"));
    EXPECT_EQ(remove.header("content-type"), QByteArray("application/json; charset=utf-8"));
}

TEST_F(CloudApiClientTest, EmptySuccessBodiesGiveAnEmptyMap)
{
    CloudApiClient client(base());
    for (int status : {200, 201, 204}) {
        server.addFault(CloudFault::answer("POST", "/v1/empty", status, ""));
        const CloudApiResponse response = call(client, "POST", "/v1/empty");
        EXPECT_TRUE(response.json.is_object()) << status;
        EXPECT_TRUE(response.json.empty()) << status;
    }
}

TEST_F(CloudApiClientTest, SuccessBodiesThatAreNoJsonObjectAreBadResponses)
{
    CloudApiClient client(base());
    const char* bodies[] = {"[]", "plain text", "\"text\"", "42", "{\"a\":", "{\"a\":\"\xff\"}"};
    for (const char* body : bodies) {
        server.addFault(CloudFault::answer("GET", "/v1/odd", 200, body));
        const auto failure = failureOf<SyncNetworkException>(client.send("GET", "/v1/odd"));
        ASSERT_TRUE(failure) << body;
        EXPECT_EQ(failure->reason(), "bad_response") << body;
        EXPECT_FALSE(failure->cause().has_value()) << body;
    }
}

TEST_F(CloudApiClientTest, ErrorAnswersBecomeApiExceptions)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QByteArray contentType;
        QByteArray retryAfter; // empty: no header
        int expectedStatus;
        QString error;
        QString message;
        ordered_json details;
        std::optional<std::chrono::seconds> retry;
    };
    const Case cases[] = {
        {"html error page", 500, "<html><body>Oops</body></html>", "text/html", "", 500, "internal", "bad_response",
         ordered_json::object(), std::nullopt},
        {"decoded reason", 401, R"({"error":"unauthorized","message":"token_expired"})", "application/json", "", 401,
         "unauthorized", "token_expired", ordered_json::object(), std::nullopt},
        {"retry after seconds", 429, R"({"error":"rate_limited","message":"slow_down"})", "application/json", "7", 429,
         "rate_limited", "slow_down", ordered_json::object(), 7s},
        {"retry after a date", 429, "{}", "application/json", "Wed, 21 Oct 2026 07:28:00 GMT", 429, "internal",
         "bad_response", ordered_json::object(), std::nullopt},
        {"retry after not a whole number", 503, "{}", "application/json", "1.5", 503, "internal", "bad_response",
         ordered_json::object(), std::nullopt},
        {"retry after zero", 503, "", "", "0", 503, "internal", "bad_response", ordered_json::object(), 0s},
        {"details keep every other key in order", 413,
         R"({"error":"payload_too_large","index":3,"message":"payload_too_large","limit":65536})", "application/json",
         "", 413, "payload_too_large", "payload_too_large", ordered_json{{"index", 3}, {"limit", 65536}}, std::nullopt},
        {"reason fields of another type", 400, R"({"error":5,"message":null})", "application/json", "", 400,
         "internal", "bad_response", ordered_json::object(), std::nullopt},
        {"error body that is an array", 400, "[1]", "application/json", "", 400, "internal", "bad_response",
         ordered_json::object(), std::nullopt},
    };
    CloudApiClient client(base());
    for (const Case& c : cases) {
        CloudFault fault = CloudFault::answer("POST", "/v1/fail", c.status, c.body, c.contentType);
        if (!c.retryAfter.isEmpty())
            fault.withHeader("Retry-After", c.retryAfter);
        server.addFault(fault);
        const auto failure = failureOf<SyncApiException>(client.send("POST", "/v1/fail"));
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->status(), c.expectedStatus) << c.name;
        EXPECT_EQ(failure->error(), c.error) << c.name;
        EXPECT_EQ(failure->message(), c.message) << c.name;
        EXPECT_EQ(failure->details(), c.details) << c.name;
        EXPECT_EQ(failure->retryAfter(), c.retry) << c.name;
    }
}

TEST_F(CloudApiClientTest, IntegerDetailsAreReadOnlyFromIntegers)
{
    const SyncApiException error = apiErrorFrom(
        400, ordered_json{{"error", "bad_request"}, {"message", "x"}, {"index", 7}, {"server_time", "soon"}, {"f", 1.5}},
        {});
    EXPECT_EQ(error.integerDetail("index"), 7);
    EXPECT_EQ(error.integerDetail("server_time"), std::nullopt);
    EXPECT_EQ(error.integerDetail("f"), std::nullopt);
    EXPECT_EQ(error.integerDetail("missing"), std::nullopt);
    EXPECT_EQ(error.toString(), "SyncApiException(400 bad_request: x)");
}

TEST(CloudApiClientUris, TrailingSlashQueryOrderAndSocketSchemes)
{
    const CloudApiClient plain(QStringLiteral("http://127.0.0.1:8787"));
    const CloudApiClient slashed(QStringLiteral("http://127.0.0.1:8787/"));
    EXPECT_EQ(slashed.baseUrl(), plain.baseUrl());
    EXPECT_EQ(slashed.uriFor("/v1/me").toString(), "http://127.0.0.1:8787/v1/me");
    EXPECT_EQ(plain.uriFor("/v1/me"), slashed.uriFor("/v1/me"));

    const QUrl pull = plain.uriFor("/v1/sync/orvanta/pull", {{"since", "12"}, {"limit", "500"}});
    EXPECT_EQ(pull.toString(QUrl::FullyEncoded), "http://127.0.0.1:8787/v1/sync/orvanta/pull?since=12&limit=500");
    const QUrl reversed = plain.uriFor("/p", {{"limit", "500"}, {"since", "12"}});
    EXPECT_EQ(reversed.query(), "limit=500&since=12");

    // The base URL's own query stays; a given key replaces it.
    const CloudApiClient withQuery(QStringLiteral("https://cloud.example.org/api?tenant=a&since=1"));
    EXPECT_EQ(withQuery.uriFor("/x", {{"since", "9"}}).query(), "tenant=a&since=9");

    // A value with reserved characters travels encoded.
    EXPECT_EQ(plain.uriFor("/s", {{"after", "a+b&c=d"}}).query(QUrl::FullyEncoded), "after=a%2Bb%26c%3Dd");

    EXPECT_EQ(CloudApiClient(QStringLiteral("https://cloud.example.org")).socketUriFor("/v1/sync/orvanta/ws").toString(),
              "wss://cloud.example.org/v1/sync/orvanta/ws");
    EXPECT_EQ(plain.socketUriFor("/v1/sync/orvanta/ws").toString(), "ws://127.0.0.1:8787/v1/sync/orvanta/ws");
}

TEST(CloudApiClientUris, EndpointPathsAndTimeOuts)
{
    namespace e = cloud_endpoints;
    EXPECT_EQ(QString::fromLatin1(e::authGoogle), "/v1/auth/google");
    EXPECT_EQ(QString::fromLatin1(e::authRefresh), "/v1/auth/refresh");
    EXPECT_EQ(QString::fromLatin1(e::authLogout), "/v1/auth/logout");
    EXPECT_EQ(QString::fromLatin1(e::meDevices), "/v1/me/devices");
    EXPECT_EQ(QString::fromLatin1(e::me), "/v1/me");
    EXPECT_EQ(e::meDevice("0123"), "/v1/me/devices/0123");
    EXPECT_EQ(e::syncPath("orvanta", "push"), "/v1/sync/orvanta/push");
    EXPECT_EQ(e::syncPath("veradyne", "ws"), "/v1/sync/veradyne/ws");
    EXPECT_EQ(CloudApiClient::defaultTimeout, 30s);
    EXPECT_EQ(CloudApiClient::pageTimeout, 60s);
    EXPECT_EQ(e::socketConnectTimeout, 15s);
}

TEST(CloudApiClientUris, PlainTextIsForLoopbackOnly)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cloud.example.org/v1", true}, {"wss://cloud.example.org/ws", true},
        {"http://127.0.0.1:9/v1", true},        {"http://127.3.4.5/v1", true},
        {"http://[::1]:80/v1", true},           {"http://LOCALHOST:8787/v1", true},
        {"ws://localhost/ws", true},            {"http://cloud.example.org/v1", false},
        {"http://10.0.0.2/v1", false},          {"ws://cloud.example.org/ws", false},
        {"http://localhost.example.org/", false}, {"ftp://127.0.0.1/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSecureOrLoopback(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST_F(CloudApiClientTest, PlainTextToAnotherHostSendsNothing)
{
    // The host does not resolve: had anything been attempted, the failure would be "socket".
    CloudApiClient client(QStringLiteral("http://cloud.example.invalid"));
    const auto failure = failureOf<SyncNetworkException>(
        client.send("GET", "/v1/me/devices", {.token = QStringLiteral("secret")}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), "tls");
}

TEST_F(CloudApiClientTest, WithoutABaseUrlNothingIsSent)
{
    CloudApiClient client(QString{});
    EXPECT_FALSE(client.isConfigured());
    const auto failure = failureOf<SyncApiException>(client.send("POST", "/v1/auth/google", {.body = ordered_json::object()}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status(), 503);
    EXPECT_TRUE(failure->message().endsWith("_not_configured")) << failure->message().toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CloudApiClientTest, AServerThatNeverAnswersTimesOutAndTheConnectionCloses)
{
    CloudApiClient client(base());
    server.addFault(CloudFault::hangUp("GET", "/v1/slow"));
    QElapsedTimer elapsed;
    elapsed.start();
    const auto failure = failureOf<SyncNetworkException>(client.send("GET", "/v1/slow", {.timeout = 300ms}));
    // Given up at the time-out, not at some later limit of the transport (a loaded machine may
    // resume the loop late, hence the margin).
    EXPECT_GE(elapsed.elapsed(), 300 * 95 / 100); // a coarse timer may fire up to 5 % early
    EXPECT_LT(elapsed.elapsed(), 300 + 5000);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), "timeout");
    EXPECT_TRUE(testing::waitUntil([&] { return server.openConnectionCount() == 0; }, 5000))
        << "the timed-out request's connection stayed open";
    EXPECT_EQ(server.requestsTo("/v1/slow").size(), 1);
}

TEST_F(CloudApiClientTest, ABodyThatStallsAfterLateHeadersTimesOutWithinTheOneTimeOut)
{
    CloudApiClient client(base());
    // The headers come just before the time-out, then the body stops short of its end: a server
    // that stopped mid-answer is given up on at the call's time-out, not one time-out later.
    CloudFault stalled = CloudFault::answer("GET", "/v1/stall", 200, R"({"a":1})");
    stalled.stallBody = true;
    stalled.delay = 3000ms;
    server.addFault(stalled);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto failure = failureOf<SyncNetworkException>(client.send("GET", "/v1/stall", {.timeout = 4000ms}));
    // A time-out of its own for the body would end the call at 7 s.
    EXPECT_GE(elapsed.elapsed(), 4000 * 95 / 100); // a coarse timer may fire up to 5 % early
    EXPECT_LT(elapsed.elapsed(), 4000 + 2000) << "the body had a time-out of its own";
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), "timeout");
    EXPECT_TRUE(failure->cause()->contains("body")) << failure->cause()->toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return server.openConnectionCount() == 0; }, 5000));
}

TEST_F(CloudApiClientTest, ADelayWithinTheTimeOutIsWaitedFor)
{
    CloudApiClient client(base());
    CloudFault late = CloudFault::answer("GET", "/v1/late", 200, R"({"late":true})");
    late.delay = 150ms;
    server.addFault(late);
    EXPECT_EQ(call(client, "GET", "/v1/late", {.timeout = 2000ms}).json, (ordered_json{{"late", true}}));
}

TEST_F(CloudApiClientTest, TransportFailuresHaveTheirReasons)
{
    CloudApiClient client(base());
    // Every time: Qt sends a request again once when a reused connection closes under it.
    server.addFault(CloudFault::dropConnection("GET", "/v1/drop").withTimes(-1));
    const auto dropped = failureOf<SyncNetworkException>(client.send("GET", "/v1/drop"));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->reason(), "client");
    EXPECT_TRUE(dropped->cause().has_value());

    // A port nobody listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 freePort = probe.serverPort();
    probe.close();
    CloudApiClient nowhere(QStringLiteral("http://127.0.0.1:%1").arg(freePort));
    const auto refused = failureOf<SyncNetworkException>(nowhere.send("GET", "/v1/me/devices"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason(), "socket");
    EXPECT_EQ(refused->toString(), "SyncNetworkException(socket)");
}

TEST_F(CloudApiClientTest, ConcurrentCallsAreIndependent)
{
    CloudApiClient client(base());
    server.addFault(CloudFault::hangUp("GET", "/v1/slow"));
    server.addFault(CloudFault::answer("GET", "/v1/fast", 200, R"({"fast":1})"));
    auto slow = client.send("GET", "/v1/slow", {.timeout = 1500ms});
    EXPECT_EQ(call(client, "GET", "/v1/fast").json, (ordered_json{{"fast", 1}}));
    const auto failure = failureOf<SyncNetworkException>(std::move(slow));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), "timeout");
}

TEST_F(CloudApiClientTest, RedirectsNeverTakeTheTokenToAnotherOrigin)
{
    LocalCloudServer other;
    ASSERT_TRUE(other.start());
    other.addFault(CloudFault::answer("GET", "/v1/landing", 200, R"({"landed":true})").withTimes(-1));
    CloudApiClient client(base());

    // Same origin: followed, token and all.
    server.addFault(CloudFault::answer("GET", "/v1/moved", 307, "").withHeader("location", "/v1/here"));
    server.addFault(CloudFault::answer("GET", "/v1/here", 200, R"({"here":true})"));
    EXPECT_EQ(call(client, "GET", "/v1/moved", {.token = QStringLiteral("tok")}).json, (ordered_json{{"here", true}}));
    ASSERT_EQ(server.requestsTo("/v1/here").size(), 1);
    EXPECT_EQ(server.requestsTo("/v1/here")[0].request.header("authorization"), QByteArray("Bearer tok"));

    // A same-origin redirect that never ends is given up after a few hops.
    server.addFault(CloudFault::answer("GET", "/v1/loop", 302, "").withHeader("location", "/v1/loop").withTimes(-1));
    const auto looped = failureOf<SyncNetworkException>(client.send("GET", "/v1/loop", {.token = QStringLiteral("tok")}));
    ASSERT_TRUE(looped);
    EXPECT_EQ(looped->reason(), "client");
    EXPECT_EQ(server.requestsTo("/v1/loop").size(), 6);

    // Another origin (another port on the same machine): refused, nothing reaches it.
    const QByteArray away = other.baseUrl().toString().toUtf8() + "/v1/landing";
    for (int status : {301, 302, 307, 308}) {
        server.addFault(CloudFault::answer("GET", "/v1/away", status, "").withHeader("location", away));
        const auto failure =
            failureOf<SyncNetworkException>(client.send("GET", "/v1/away", {.token = QStringLiteral("tok")}));
        ASSERT_TRUE(failure) << status;
        EXPECT_EQ(failure->reason(), "client") << status;
    }
    EXPECT_TRUE(other.requests().isEmpty());
}

// Every message the process logs while it lives.
class LogCapture {
public:
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        static QStringList stored;
        return stored;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }
    QtMessageHandler previous_;
};

TEST_F(CloudApiClientTest, NoTokenOrAuthBodyReachesALogLineOrAnErrorText)
{
    LogCapture capture;
    LogCapture::lines().clear();
    CloudApiClient client(base());
    const QString token = QStringLiteral("tok-9f3a77c1");
    const std::string idToken = "test:ana:ana@example.org:Ana";
    QStringList texts;
    server.addFault(CloudFault::apiError("POST", "/v1/auth/google", 401, "unauthorized", "invalid_id_token"));
    server.addFault(CloudFault::answer("GET", "/v1/odd", 200, "[]"));
    server.addFault(CloudFault::hangUp("GET", "/v1/slow"));
    server.addFault(CloudFault::dropConnection("GET", "/v1/drop").withTimes(-1));
    const auto refused = failureOf<SyncApiException>(
        client.send("POST", "/v1/auth/google", {.body = ordered_json{{"id_token", idToken}}, .token = token}));
    ASSERT_TRUE(refused);
    texts << refused->toString() << QString::fromUtf8(refused->what());
    for (const char* path : {"/v1/odd", "/v1/slow", "/v1/drop"}) {
        const auto failure = failureOf<SyncNetworkException>(
            client.send("GET", QString::fromLatin1(path), {.token = token, .timeout = 200ms}));
        ASSERT_TRUE(failure) << path;
        texts << failure->toString() << QString::fromUtf8(failure->what()) << failure->cause().value_or(QString());
    }
    texts << LogCapture::lines();
    for (const QString& text : std::as_const(texts)) {
        EXPECT_FALSE(text.contains(token)) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromStdString(idToken))) << text.toStdString();
    }
}

class CloudApiClientTlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        certificate = testing::makeTestCertificate();
        testing::LocalCloudServerOptions options;
        options.tls = certificate;
        ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
        saved = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(saved); }

    void trustTheCertificate()
    {
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(certificate.first);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    std::pair<QSslCertificate, QSslKey> certificate;
    LocalCloudServer server;
    QSslConfiguration saved;
};

TEST_F(CloudApiClientTlsTest, AnUntrustedCertificateIsATlsFailure)
{
    CloudApiClient client(server.baseUrl().toString());
    EXPECT_TRUE(client.baseUrl().startsWith("https://"));
    server.addFault(CloudFault::answer("GET", "/v1/secure", 200, R"({"ok":1})").withTimes(-1));
    const auto failure =
        failureOf<SyncNetworkException>(client.send("GET", "/v1/secure", {.token = QStringLiteral("never-sent")}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), "tls");
    EXPECT_TRUE(server.requests().isEmpty()); // the token never left the handshake

    // The same server once its certificate is trusted: TLS itself works.
    trustTheCertificate();
    CloudApiClient trusting(server.baseUrl().toString());
    EXPECT_EQ(waitForTask(trusting.send("GET", "/v1/secure", {.token = QStringLiteral("t")})).json,
              (ordered_json{{"ok", 1}}));
    EXPECT_EQ(trusting.socketUriFor("/v1/sync/orvanta/ws").scheme(), "wss");
}

TEST_F(CloudApiClientTlsTest, ARedirectFromHttpsToPlainTextOnTheSameHostAndPortIsRefused)
{
    // A server that speaks both on one port: what a plain-text redirect would reach.
    testing::LocalCloudServer both;
    testing::LocalCloudServerOptions options;
    options.tls = certificate;
    options.plainToo = true;
    ASSERT_TRUE(both.start(options)) << both.errorString().toStdString();
    trustTheCertificate();
    both.addFault(CloudFault::answer("GET", "/v1/landing", 200, R"({"landed":true})").withTimes(-1));
    CloudApiClient client(both.baseUrl().toString());
    // The same host and port answer https...
    EXPECT_EQ(waitForTask(client.send("GET", "/v1/landing", {.token = QStringLiteral("t")})).json,
              (ordered_json{{"landed", true}}));
    both.clearRequests();

    const QByteArray plain = "http://127.0.0.1:" + QByteArray::number(both.port()) + "/v1/landing";
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        both.addFault(CloudFault::answer("GET", "/v1/away", status, "").withHeader("location", plain));
        const auto failure =
            failureOf<SyncNetworkException>(client.send("GET", "/v1/away", {.token = QStringLiteral("secret")}));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason(), "client");
    }
    // Only the redirecting requests arrived, all over TLS: plain text received nothing.
    for (const auto& captured : both.requests()) {
        EXPECT_FALSE(captured.plainText) << captured.request.path.toStdString();
        EXPECT_EQ(captured.request.path, "/v1/away");
    }
    EXPECT_EQ(both.requests().size(), 5);

    // The listener does serve plain text: a request sent there on purpose arrives as such.
    CloudApiClient plainClient(QStringLiteral("http://127.0.0.1:%1").arg(both.port()));
    EXPECT_EQ(waitForTask(plainClient.send("GET", "/v1/landing")).json, (ordered_json{{"landed", true}}));
    ASSERT_EQ(both.requests().size(), 6);
    EXPECT_TRUE(both.requests().last().plainText);
}

TEST(CloudDecodeBody, StatusDecidesWhatAnUnreadableBodyMeans)
{
    EXPECT_EQ(decodeBody(200, ""), ordered_json::object());
    EXPECT_EQ(decodeBody(404, ""), ordered_json::object());
    EXPECT_EQ(decodeBody(200, R"({"b":1,"a":2})").dump(), R"({"b":1,"a":2})"); // order kept
    EXPECT_EQ(decodeBody(400, "nope"), (ordered_json{{"error", "internal"}, {"message", "bad_response"}}));
    EXPECT_THROW(decodeBody(399, "[]"), SyncNetworkException);
    EXPECT_EQ(decodeBody(400, "[]"), (ordered_json{{"error", "internal"}, {"message", "bad_response"}}));
}

TEST(CloudDecodeBody, ABodyNestedDeeperThanAnyAnswerIsRefusedBeforeItIsBuilt)
{
    const auto nested = [](int depth) {
        return QByteArray(R"({"changes":)") + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
    };
    EXPECT_TRUE(decodeBody(200, nested(kMaxOutsideJsonDepth)).is_object());
    for (const int depth : {kMaxOutsideJsonDepth + 1, 60000}) {
        SCOPED_TRACE(depth);
        try {
            decodeBody(200, nested(depth));
            ADD_FAILURE() << "read";
        } catch (const SyncNetworkException& error) {
            EXPECT_EQ(error.reason(), "bad_response");
            EXPECT_TRUE(error.cause() && error.cause()->contains("nested")) << error.cause().value_or("").toStdString();
        }
        EXPECT_EQ(decodeBody(500, nested(depth)), (ordered_json{{"error", "internal"}, {"message", "bad_response"}}));
    }
}

} // namespace
} // namespace orvanta
