// The browser sign-in against the local server's stand-in for the provider: its authorisation
// page and PKCE-checked token endpoint, what a test build reads from its environment to use them,
// and the whole loopback sign-in over TLS with a fetch playing the browser.
#include "sync/signin/google_loopback_sign_in.h"
#include "sync/signin/local_sign_in_environment.h"

#include "app/host/launcher.h"

#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/cloud_server/oauth_stand_in.h"
#include "tests/support/cloud_server/test_certificate.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::LocalCloudServer;
using testing::OAuthStandIn;
using testing::TestIdentity;
using testing::waitForTask;

// The authorisation requests name this address, and redirectQuery accepts no other as the target
// of a grant. Nothing needs to listen on the port, because the OAuthStandIn tests call handle
// directly and read the answer's headers.
const QString redirect = QStringLiteral("http://127.0.0.1:43123/callback");
// Sixty-four letters, within PKCE's limits of 43 to 128. The wrong-verifier cases below use 64 of
// another letter, so the mismatch lies in the hash and not in the length.
const QString verifier = QStringLiteral("v").repeated(64);

// The S256 form of PKCE: the raw 32-byte digest, not its hex text, becomes 43 base64url characters
// once the trailing "=" is dropped.
QString challengeOf(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Starts from a complete, well-formed request and overwrites the values whose keys are named in
// changes. A key that is not already in the query is silently ignored, so this can neither add nor
// remove a parameter; an empty value stands in for a missing one.
HttpRequest authorizeRequest(const std::vector<std::pair<QString, QString>>& changes = {})
{
    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.path = QStringLiteral("/oauth/authorize");
    // The state holds "&" and "=" so that it survives the round trip only if it is escaped in the
    // redirect: unescaped, "st&te=1" would read back as state "st" and a separate "te" of "1".
    request.query = {{QStringLiteral("client_id"), QStringLiteral("orvanta-local")},
                     {QStringLiteral("redirect_uri"), redirect},
                     {QStringLiteral("response_type"), QStringLiteral("code")},
                     {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                     {QStringLiteral("state"), QStringLiteral("st&te=1")},
                     {QStringLiteral("code_challenge"), challengeOf(verifier)},
                     {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}};
    for (const auto& [key, value] : changes)
        for (auto& entry : request.query)
            if (entry.first == key)
                entry.second = value;
    return request;
}

// The name is matched exactly, case included, and the first match wins.
std::optional<QByteArray> headerOf(const HttpResponse& response, const QByteArray& name)
{
    for (const auto& [key, value] : response.headers)
        if (key == name)
            return value;
    return std::nullopt;
}

// The query of the redirect an answer sends the browser to; none when it is no redirect.
std::optional<QUrlQuery> redirectQuery(const HttpResponse& response)
{
    const std::optional<QByteArray> location = headerOf(response, "location");
    if (response.status != 302 || !location)
        return std::nullopt;
    // In strict mode a badly encoded location gives an invalid URL, whose text is empty and so
    // fails the comparison below.
    const QUrl url = QUrl::fromEncoded(*location, QUrl::StrictMode);
    // Only the query is removed before comparing, so a different port or path, or an added
    // fragment, also counts as no redirect.
    if (url.toString(QUrl::RemoveQuery) != redirect)
        return std::nullopt;
    return QUrlQuery(url);
}

// Full decoding lets the tests compare with plain text: "st%26te%3D1" comes back as "st&te=1". A
// missing key gives an empty string, so checks for absence use hasQueryItem instead.
QString valueIn(const QUrlQuery& query, const char* key)
{
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

HttpRequest tokenRequest(const QByteArray& body)
{
    HttpRequest request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/oauth/token");
    request.body = body;
    return request;
}

QByteArray tokenBody(const QString& code, const QString& codeVerifier = verifier, const QString& redirectUri = redirect,
                     const QString& clientId = QStringLiteral("orvanta-local"))
{
    return "grant_type=authorization_code&client_id=" + QUrl::toPercentEncoding(clientId) + "&client_secret=&code="
           + QUrl::toPercentEncoding(code) + "&code_verifier=" + QUrl::toPercentEncoding(codeVerifier)
           + "&redirect_uri=" + QUrl::toPercentEncoding(redirectUri);
}

// Parsing runs with exceptions off, so a body that is not JSON gives an empty string rather than
// ending the test. Empty therefore means either no error field or no JSON object.
std::string errorOf(const HttpResponse& response)
{
    const auto json = nlohmann::json::parse(response.body.toStdString(), nullptr, false);
    return json.is_object() ? json.value("error", std::string()) : std::string();
}

TEST(OAuthStandIn, TheAuthorisationPageRedirectsOnlyWellFormedPkceRequestsWithACode)
{
    OAuthStandIn standIn;
    const HttpResponse good = standIn.handle(authorizeRequest(), 1000);
    const std::optional<QUrlQuery> granted = redirectQuery(good);
    ASSERT_TRUE(granted.has_value()) << good.serialize().toStdString();
    EXPECT_FALSE(valueIn(*granted, "code").isEmpty());
    EXPECT_EQ(valueIn(*granted, "state"), QStringLiteral("st&te=1"));
    EXPECT_FALSE(granted->hasQueryItem(QStringLiteral("error")));

    struct Case {
        const char* what;
        std::vector<std::pair<QString, QString>> changes;
    };
    // Each row spoils one parameter and leaves the redirect valid, which is why these refusals
    // still travel back to the listener as an error in the query. "abc" is far short of the 43
    // characters of an S256 challenge.
    const std::vector<Case> malformed = {
        {"no client", {{QStringLiteral("client_id"), QString()}}},
        {"no state", {{QStringLiteral("state"), QString()}}},
        {"a token instead of a code", {{QStringLiteral("response_type"), QStringLiteral("token")}}},
        {"no openid scope", {{QStringLiteral("scope"), QStringLiteral("email profile")}}},
        {"a plain challenge", {{QStringLiteral("code_challenge_method"), QStringLiteral("plain")}}},
        {"a short challenge", {{QStringLiteral("code_challenge"), QStringLiteral("abc")}}},
    };
    for (const Case& c : malformed) {
        const std::optional<QUrlQuery> refused = redirectQuery(standIn.handle(authorizeRequest(c.changes), 1000));
        ASSERT_TRUE(refused.has_value()) << c.what;
        EXPECT_EQ(valueIn(*refused, "error"), QStringLiteral("invalid_request")) << c.what;
        EXPECT_FALSE(refused->hasQueryItem(QStringLiteral("code"))) << c.what;
    }

    // A code never goes anywhere but to a loopback listener: the browser stays on an error page.
    for (const char* target : {"https://evil.example/callback", "http://evil.example:80/callback", "not a url",
                               "http://127.0.0.1:43123/callback#frag"}) {
        // The second target names a port just as a loopback redirect does, and the last is the
        // good redirect with a fragment added, so neither a port nor a loopback host is enough on
        // its own.
        const HttpResponse page = standIn.handle(authorizeRequest({{QStringLiteral("redirect_uri"), QLatin1String(target)}}), 1000);
        EXPECT_EQ(page.status, 400) << target;
        EXPECT_FALSE(headerOf(page, "location").has_value()) << target;
    }

    // The request that follows is well formed, so access_denied can only come from this switch. It
    // stays on for the rest of the test.
    standIn.setRefusing(true);
    const std::optional<QUrlQuery> denied = redirectQuery(standIn.handle(authorizeRequest(), 1000));
    ASSERT_TRUE(denied.has_value());
    EXPECT_EQ(valueIn(*denied, "error"), QStringLiteral("access_denied"));
    EXPECT_FALSE(denied->hasQueryItem(QStringLiteral("code")));

    // The query is still the well-formed one; only the method differs.
    HttpRequest posted = authorizeRequest();
    posted.method = QStringLiteral("POST");
    EXPECT_EQ(standIn.handle(posted, 1000).status, 405);
}

TEST(OAuthStandIn, ACodeIsTradedOnceForTheIdentitysTestTokenWhenItsVerifierMatches)
{
    OAuthStandIn standIn;
    standIn.setIdentity(TestIdentity{QStringLiteral("bo"), QStringLiteral("bo@example.org"), QStringLiteral("Bo: the 2nd")});
    // Asks for a code at the given time, which starts its lifetime. An answer that is not the
    // expected redirect gives an empty string, which the table loop checks for.
    const auto codeFor = [&standIn](qint64 nowMs) {
        const std::optional<QUrlQuery> query = redirectQuery(standIn.handle(authorizeRequest(), nowMs));
        return query ? valueIn(*query, "code") : QString();
    };

    struct Case {
        const char* what;
        // A function rather than a finished body, since the code is not known until the loop has
        // obtained it.
        std::function<QByteArray(const QString& code)> body;
        // The loop takes every code at time 0, so this is also the code's age when it is
        // exchanged.
        qint64 exchangedAtMs;
        int status;
        const char* error;
    };
    // The last two rows pin the edge of the lifetime: a code aged exactly codeLifetimeMs is still
    // accepted, and one millisecond more is refused.
    const std::vector<Case> cases = {
        {"another verifier", [](const QString& code) { return tokenBody(code, QStringLiteral("w").repeated(64)); }, 0, 400,
         "invalid_grant"},
        {"another redirect", [](const QString& code) { return tokenBody(code, verifier, redirect + u'x'); }, 0, 400,
         "invalid_grant"},
        {"another client", [](const QString& code) { return tokenBody(code, verifier, redirect, QStringLiteral("x")); }, 0,
         401, "invalid_client"},
        {"an unknown code", [](const QString&) { return tokenBody(QStringLiteral("code_nobody")); }, 0, 400, "invalid_grant"},
        {"another grant type", [](const QString& code) { return tokenBody(code).replace("authorization_code", "password"); },
         0, 400, "unsupported_grant_type"},
        {"a code past its ten minutes", [](const QString& code) { return tokenBody(code); },
         OAuthStandIn::codeLifetimeMs + 1, 400, "invalid_grant"},
        {"a code just inside its ten minutes", [](const QString& code) { return tokenBody(code); },
         OAuthStandIn::codeLifetimeMs, 200, ""},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh code, because an exchange spends the one it uses and a leftover
        // would give invalid_grant for the wrong reason.
        const QString code = codeFor(0);
        ASSERT_FALSE(code.isEmpty());
        const HttpResponse answer = standIn.handle(tokenRequest(c.body(code)), c.exchangedAtMs);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body.toStdString();
        // The row that succeeds expects an empty string, which is what errorOf gives for an object
        // without an error field.
        EXPECT_EQ(errorOf(answer), c.error) << c.what;
    }

    // A good exchange: the identity's token; the same code a second time is refused.
    const QString code = codeFor(5000);
    const HttpResponse answer = standIn.handle(tokenRequest(tokenBody(code)), 6000);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto json = nlohmann::json::parse(answer.body.toStdString());
    // The identity's three values are joined with colons after "test". The name comes last, so its
    // own colon needs no escaping.
    EXPECT_EQ(json.value("id_token", std::string()), "test:bo:bo@example.org:Bo: the 2nd");
    // Comparing the optional with a value also fails when the header is absent.
    EXPECT_EQ(headerOf(answer, "cache-control"), QByteArray("no-store"));
    EXPECT_EQ(errorOf(standIn.handle(tokenRequest(tokenBody(code)), 6000)), "invalid_grant");
    // A refused exchange spends the code too.
    const QString spent = codeFor(7000);
    // The answer is dropped, as the wrong-verifier row already covers it. The next exchange has
    // the right verifier and the same time, so only the spent code can explain its refusal.
    standIn.handle(tokenRequest(tokenBody(spent, QStringLiteral("w").repeated(64))), 7000);
    EXPECT_EQ(errorOf(standIn.handle(tokenRequest(tokenBody(spent)), 7000)), "invalid_grant");
}

TEST(OAuthStandIn, IdentitiesReadFromTheCommandLineKeepColonsInTheName)
{
    const std::optional<TestIdentity> full = TestIdentity::parse(QStringLiteral("ana:ana@example.org:Ana: B"));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->idToken(), QStringLiteral("test:ana:ana@example.org:Ana: B"));
    const std::optional<TestIdentity> bare = TestIdentity::parse(QStringLiteral("zé"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->idToken(), QStringLiteral("test:zé::"));
    EXPECT_FALSE(TestIdentity::parse(QStringLiteral(":a@b:c")).has_value());
}

TEST(LocalSignInEnvironment, OnlyAddressesOnThisMachineAndReadableCertificatesAreTaken)
{
    QTemporaryDir dir;
    const QString pem = dir.filePath(QStringLiteral("ca.pem"));
    {
        // The inner scope closes the file, and so flushes it, before the path is read back.
        QFile file(pem);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testing::makeTestCertificate().first.toPem());
    }
    const QString notPem = dir.filePath(QStringLiteral("junk.pem"));
    {
        QFile file(notPem);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a certificate");
    }
    struct Case {
        // What the fake environment holds for a row; any other name reads as empty, so the
        // machine's real variables cannot affect the result.
        std::map<std::string, QString> variables;
        QString cloud;
        QString authorize; // empty: no client
        int trusted;
        int refused;
    };
    // The cloud address is trimmed of spaces and its final slash. It may be plain http on a
    // loopback host, while the sign-in address must be https even there. User information in an
    // address is refused although the host is local. An unset variable counts as neither trusted
    // nor refused.
    const std::vector<Case> cases = {
        {{}, QString(), QString(), 0, 0},
        {{{"ORVANTA_TEST_CLOUD_URL", QStringLiteral(" http://127.0.0.1:8787/ ")}},
         QStringLiteral("http://127.0.0.1:8787"), QString(), 0, 0},
        {{{"ORVANTA_TEST_CLOUD_URL", QStringLiteral("https://cloud.example.org")}}, QString(), QString(), 0, 1},
        {{{"ORVANTA_TEST_CLOUD_URL", QStringLiteral("https://user@127.0.0.1:1")}}, QString(), QString(), 0, 1},
        {{{"ORVANTA_TEST_SIGN_IN_URL", QStringLiteral("https://localhost:9000")}}, QString(),
         QStringLiteral("https://localhost:9000/oauth/authorize"), 0, 0},
        {{{"ORVANTA_TEST_SIGN_IN_URL", QStringLiteral("http://127.0.0.1:9000")}}, QString(), QString(), 0, 1},
        {{{"ORVANTA_TEST_SIGN_IN_URL", QStringLiteral("https://accounts.google.com")}}, QString(), QString(), 0, 1},
        {{{"ORVANTA_TEST_CA_FILE", pem}}, QString(), QString(), 1, 0},
        {{{"ORVANTA_TEST_CA_FILE", notPem}}, QString(), QString(), 0, 1},
        {{{"ORVANTA_TEST_CA_FILE", dir.filePath(QStringLiteral("missing.pem"))}}, QString(), QString(), 0, 1},
    };
    for (const Case& c : cases) {
        const LocalSignInEnvironment read = LocalSignInEnvironment::read([&c](const char* name) {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? QString() : found->second;
        });
        // The label is the variable's value, not its name; a row sets one variable at most.
        const std::string label = c.variables.empty() ? "nothing" : c.variables.begin()->second.toStdString();
        EXPECT_EQ(read.cloudBaseUrl, c.cloud) << label;
        EXPECT_EQ(read.client.has_value(), !c.authorize.isEmpty()) << label;
        // The token endpoint is written out here because a single row yields a client. Another
        // accepted sign-in address would need its own expected token endpoint.
        if (read.client) {
            EXPECT_EQ(read.client->authorizationEndpoint.toString(), c.authorize);
            EXPECT_EQ(read.client->tokenEndpoint.toString(), QStringLiteral("https://localhost:9000/oauth/token"));
            EXPECT_EQ(read.client->clientId, QString::fromLatin1(localSignInClientId));
        }
        EXPECT_EQ(read.trusted.size(), c.trusted) << label;
        EXPECT_EQ(read.refused.size(), c.refused) << label;
    }
}

// Counts what it is told to open.
class RecordingLauncher final : public Launcher {
public:
    QStringList links;
    bool openFolder(const QString&) override { return true; }
    // Reports success without opening anything, so a caller carries on as if a browser had
    // started.
    bool openLink(const QString& uri) override
    {
        links << uri;
        return true;
    }
};

// One address is a remote https page, the other a local file with no host. The empty list shows
// that the refusal comes before the launcher is told.
TEST(FetchingBrowserOpener, AnAddressOffThisMachineIsNeverFetchedNorRecorded)
{
    auto record = std::make_shared<RecordingLauncher>();
    FetchingBrowserOpener opener(record);
    EXPECT_FALSE(opener.openInBrowser(QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"))));
    EXPECT_FALSE(opener.openInBrowser(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_TRUE(record->links.isEmpty());
}

// The whole browser sign-in over TLS: the app's loopback provider, the fetch for a browser, and
// the stand-in trusted through its own certificate.
class LocalBrowserSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::LocalCloudServerOptions options;
        // This certificate is both given to the server and added to the trusted ones below, so the
        // TLS check can pass without peer verification being switched off.
        options.tls = testing::makeTestCertificate();
        ASSERT_TRUE(server.start(options)) << server.errorString().toStdString();
        // The default configuration is shared by the whole process, so it is kept for TearDown to
        // restore; otherwise later tests would trust this certificate too.
        saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(options.tls->first);
        // Connections set up earlier are not affected, so this has to precede any sign-in.
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(saved); }

    // Builds the client the way a test build does, by reading the server's address through
    // LocalSignInEnvironment, so the https and local-host rules apply here as well.
    std::unique_ptr<GoogleLoopbackSignIn> provider()
    {
        const QString base = server.baseUrl().toString();
        const LocalSignInEnvironment local = LocalSignInEnvironment::read([&base](const char* name) {
            // The wrapper makes this compare the text; two plain char pointers would be compared
            // by address.
            return QByteArray(name) == "ORVANTA_TEST_SIGN_IN_URL" ? base : QString();
        });
        EXPECT_TRUE(local.client.has_value());
        GoogleLoopbackSignIn::Services services;
        // A failed EXPECT does not stop the function, so a missing client falls back to an empty
        // one instead of dereferencing nothing.
        services.client = local.client.value_or(GoogleOAuthClient{});
        // The fixture keeps its share of the opener, so a test can ask for its last status after
        // the provider is gone.
        services.opener = opener;
        return std::make_unique<GoogleLoopbackSignIn>(std::move(services));
    }

    LocalCloudServer server;
    QSslConfiguration saved;
    // Must stay above opener, whose initialiser uses it: members are built in the order they are
    // declared.
    std::shared_ptr<RecordingLauncher> record = std::make_shared<RecordingLauncher>();
    std::shared_ptr<FetchingBrowserOpener> opener = std::make_shared<FetchingBrowserOpener>(record);
};

TEST_F(LocalBrowserSignIn, TheFetchFollowsThePageToTheListenerAndTheCodeBecomesTheTestToken)
{
    server.oauth().setIdentity(TestIdentity{QStringLiteral("eva"), QStringLiteral("eva@example.org"), QStringLiteral("Eva")});
    // The temporary provider lives until the end of this statement, so it is still there while
    // waitForTask waits for its task.
    const SignInAttempt attempt = waitForTask(provider()->signIn());
    ASSERT_TRUE(attempt.credential.has_value()) << (attempt.failure ? enumName(*attempt.failure).toStdString() : "");
    EXPECT_EQ(attempt.credential->idToken, QStringLiteral("test:eva:eva@example.org:Eva"));
    EXPECT_EQ(attempt.credential->provider, QStringLiteral("google"));
    EXPECT_FALSE(attempt.credential->photoUrl.has_value());
    // The browser ended on the listener's done page; one code was traded.
    EXPECT_TRUE(testing::waitUntil([&] { return opener->lastStatus() == 200; }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/oauth/authorize")).size(), 1);
    // Stops the test here on a wrong count, since the next line takes the first element.
    ASSERT_EQ(server.requestsTo(QStringLiteral("/oauth/token")).size(), 1);
    // A form body has the same key=value syntax as a URL query, so QUrlQuery can read it.
    const QUrlQuery form(QString::fromUtf8(server.requestsTo(QStringLiteral("/oauth/token")).first().request.body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("client_id")), QString::fromLatin1(localSignInClientId));
    // The test build's launcher is told of the page, as of any address it opens.
    ASSERT_EQ(record->links.size(), 1);
    // Only the start of the address is compared, which also fixes client_id as the first
    // parameter.
    EXPECT_TRUE(record->links.first().startsWith(server.baseUrl().toString() + QStringLiteral("/oauth/authorize?client_id=")))
        << record->links.first().toStdString();
}

TEST_F(LocalBrowserSignIn, ARefusalAtThePageCancelsTheSignInWithoutAnExchange)
{
    server.oauth().setRefusing(true);
    const SignInAttempt attempt = waitForTask(provider()->signIn());
    EXPECT_FALSE(attempt.credential.has_value());
    EXPECT_EQ(attempt.failure, SignInFailure::canceled);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/oauth/token")).isEmpty());
}

} // namespace
} // namespace orvanta
