// The browser sign-in with a loopback redirect: the authorisation address, the listener on
// 127.0.0.1 reached by a browser double that sends the browser's GET over a real socket, the
// code exchange against a local TLS token endpoint, the 300 s limit in virtual time, and the
// result page.
#include "sync/signin/browser_opener.h"
#include "sync/signin/google_loopback_sign_in.h"
#include "sync/signin/loopback_http.h"
#include "sync/signin/loopback_page.h"

#include "app/host/launcher.h"
#include "l10n/locale.h"

#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/cloud_server/test_certificate.h"
#include "tests/support/fake_timers.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace orvanta {

// The test framework finds this by argument-dependent lookup, so it stands in the namespace of
// SignInAttempt and not in the unnamed one below. With neither a credential nor a failure set it
// prints "failure none".
inline void PrintTo(const SignInAttempt& attempt, std::ostream* os)
{
    if (attempt.credential)
        *os << "credential " << attempt.credential->idToken.toStdString() << " picture "
            << attempt.credential->photoUrl.value_or(QStringLiteral("none")).toStdString();
    else
        *os << "failure " << (attempt.failure ? enumName(*attempt.failure).toStdString() : "none");
}

namespace {

using namespace std::chrono_literals;
using testing::CloudFault;
using testing::FakeTimers;
using testing::LocalCloudServer;
using testing::waitForTask;

const QString tokenPath = QStringLiteral("/token");
// The two messages contain the characters that HTML escaping changes: angle brackets, the
// ampersand, both quotes and the slash. A page that inserted them raw would not contain the
// escaped text the tests look for.
const LoopbackPageTexts texts{QStringLiteral("en"), QStringLiteral("Orvanta"), QStringLiteral("All <done> & \"dusted\""),
                              QStringLiteral("Stopped/cancelled 'here'")};

// An ID token whose payload is `payload` (the header and signature are not read).
QString idTokenWith(const QByteArray& payload)
{
    // The parts of a token use the URL alphabet of base64 without the trailing "=", so the reader
    // has to cope with missing padding.
    const auto part = [](const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"RS256"})") + '.' + part(payload) + '.' + part("signature"));
}

// What the browser got for one request.
struct BrowserAnswer {
    // The other values mean something once this is true; until then they hold their defaults.
    bool done = false;
    int status = 0;
    // Tells a closed listener from one that refuses: a connection that was refused leaves the
    // status at 0 and sets ConnectionRefusedError, while a 404 comes with its status.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentType;
    QByteArray cacheControl;
    QString body;
};

// Stands in for the system browser: records the addresses it is asked to open and then sends the
// requests the test scripts to the loopback listener, like a browser following Google's redirect.
class BrowserDouble final : public BrowserOpener {
public:
    // The result of openInBrowser. Even when it is false the address is recorded and onOpen is
    // called, so a test can still look at what was asked.
    bool succeeds = true;
    std::vector<QUrl> opened;
    // Called with the authorisation address when it is opened.
    std::function<void(const QUrl&)> onOpen;
    std::vector<std::shared_ptr<BrowserAnswer>> answers;

    // onOpen runs inside the provider's own call, before that call returns. A callback may
    // therefore send the redirect, or cancel the sign-in, at the earliest possible moment, and the
    // listener's port has to be known by then because it is part of the address.
    bool openInBrowser(const QUrl& address) override
    {
        opened.push_back(address);
        if (onOpen)
            onOpen(address);
        return succeeds;
    }

    // The redirect address of an authorisation address.
    static QUrl redirectOf(const QUrl& authorization)
    {
        // The redirect address is itself percent-encoded inside the query, so it must be fully
        // decoded before it can be used as an address.
        return QUrl(QUrlQuery(authorization).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    }
    static QString stateOf(const QUrl& authorization)
    {
        return QUrlQuery(authorization).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    }

    // GET `path` with `query` on the listener of `authorization`.
    std::shared_ptr<BrowserAnswer> get(const QUrl& authorization, const QString& path, const QString& query)
    {
        // Keeps the scheme, host and port of the redirect address and replaces the rest, so stray
        // requests reach the very listener that waits for the real one.
        QUrl url = redirectOf(authorization);
        url.setPath(path);
        url.setQuery(query);
        return getUrl(url);
    }
    std::shared_ptr<BrowserAnswer> getUrl(const QUrl& url)
    {
        // The answer is shared between the caller, the list and the handler below, so a test that
        // stops early leaves nothing dangling when the reply finishes.
        auto answer = std::make_shared<BrowserAnswer>();
        answers.push_back(answer);
        QNetworkReply* reply = http_.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer] {
            // Without an HTTP answer the attribute is empty and the status becomes 0.
            answer->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer->error = reply->error();
            answer->contentType = reply->rawHeader("content-type");
            answer->cacheControl = reply->rawHeader("cache-control");
            answer->body = QString::fromUtf8(reply->readAll());
            answer->done = true;
            // The reply is still sending its signal here, so it is deleted from a later turn of
            // the event loop.
            reply->deleteLater();
        });
        return answer;
    }
    // GET the callback with the right state and `extra` after it.
    std::shared_ptr<BrowserAnswer> callback(const QUrl& authorization, const QString& extra)
    {
        // `extra` is appended as it stands, so a test writes its own percent-encoding:
        // "code=4%2F0" goes out as "state=...&code=4%2F0".
        return get(authorization, QStringLiteral("/callback"),
                   QStringLiteral("state=") + stateOf(authorization) + (extra.isEmpty() ? QString() : u'&' + extra));
    }

private:
    QNetworkAccessManager http_;
};

// Runs the event loop until the answer is in, and gives false if the wait runs out. The pointer
// must not be null, which is why tests that get their page inside onOpen check `page` first.
bool finished(const std::shared_ptr<BrowserAnswer>& answer)
{
    return testing::waitUntil([&] { return answer->done; });
}

// The local server plays the token endpoint and the browser double plays the user. The
// authorisation address is recorded and never contacted. Time limits run on fake timers, so they
// end when a test fires them and not by waiting.
class GoogleLoopbackSignInTest : public ::testing::Test {
protected:
    // The test CA becomes trusted for the whole process, because the provider makes its own
    // connection to the token endpoint. The former configuration is kept for TearDown.
    void SetUp() override
    {
        certificate = testing::makeTestCertificate();
        testing::LocalCloudServerOptions options;
        options.tls = certificate;
        ASSERT_TRUE(tokenServer.start(options)) << tokenServer.errorString().toStdString();
        saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(certificate.first);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(saved); }

    // Valid after the server has started, as the token address is built from the server's base
    // address.
    GoogleOAuthClient client() const
    {
        QUrl token = tokenServer.baseUrl();
        token.setPath(tokenPath);
        return GoogleOAuthClient{QStringLiteral("client-1.apps.example"), QStringLiteral("GOCSPX-secret_0123456789abcdefghijk"),
                                 QUrl(QStringLiteral("https://accounts.example.org/o/oauth2/v2/auth")), token};
    }

    // The opener and the timers are shared with the fixture, so a test can still read the opened
    // addresses and the live timers after the provider has ended its sign-in.
    std::unique_ptr<GoogleLoopbackSignIn> makeProvider(GoogleOAuthClient oauth)
    {
        GoogleLoopbackSignIn::Services services;
        services.client = std::move(oauth);
        services.opener = browser;
        services.pageTexts = [] { return texts; };
        services.timers = timers;
        return std::make_unique<GoogleLoopbackSignIn>(std::move(services));
    }
    std::unique_ptr<GoogleLoopbackSignIn> makeProvider() { return makeProvider(client()); }

    // Queues one answer of the token endpoint. It must be queued before the redirect arrives,
    // since the exchange follows at once.
    void answerTokens(const QByteArray& body, int status = 200)
    {
        tokenServer.addFault(CloudFault::answer("POST", tokenPath, status, body));
    }

    std::pair<QSslCertificate, QSslKey> certificate;
    LocalCloudServer tokenServer;
    QSslConfiguration saved;
    std::shared_ptr<BrowserDouble> browser = std::make_shared<BrowserDouble>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
};

TEST_F(GoogleLoopbackSignInTest, TheAuthorisationAddressCarriesPkceAndStateInOrder)
{
    int calls = 0;
    GoogleLoopbackSignIn::Services services;
    services.client = client();
    // The first call makes the state and the second the verifier, and different bytes show which
    // is which. Three bytes of 0xfb encode as "-_v7", which uses both characters that set the URL
    // alphabet apart from plain base64. 32 bytes are ten such groups and two bytes more, which
    // give "-_s": 43 characters.
    services.randomBytes = [&calls](int n) {
        ++calls;
        return QByteArray(n, char(calls == 1 ? 0xfb : 0x01));
    };
    services.opener = browser;
    services.timers = timers;
    GoogleLoopbackSignIn seeded(std::move(services));
    // Cancels from inside the opener, before signIn has returned to its caller. The sign-in must
    // notice this and not start a wait that nobody ends.
    browser->onOpen = [&](const QUrl&) { seeded.cancel(); };
    EXPECT_EQ(waitForTask(seeded.signIn()), SignInAttempt::failed(SignInFailure::canceled));

    ASSERT_EQ(browser->opened.size(), 1u);
    const QUrl address = browser->opened[0];
    EXPECT_EQ(address.scheme(), QStringLiteral("https"));
    EXPECT_EQ(address.host(), QStringLiteral("accounts.example.org"));
    EXPECT_EQ(address.path(), QStringLiteral("/o/oauth2/v2/auth"));
    const QUrlQuery query(address);
    QStringList keys;
    for (const auto& [key, value] : query.queryItems())
        keys << key;
    // The names are compared as a list, so a changed order fails as well as a missing or doubled
    // one.
    EXPECT_EQ(keys, (QStringList{"client_id", "redirect_uri", "response_type", "scope", "state", "code_challenge",
                                 "code_challenge_method", "prompt"}));
    const auto value = [&](const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    EXPECT_EQ(value("client_id"), QStringLiteral("client-1.apps.example"));
    const QUrl redirect(value("redirect_uri"));
    EXPECT_EQ(redirect.scheme(), QStringLiteral("http"));
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    // The address must carry the port the system assigned; 0, the usual way to ask for a free
    // port, would lead the browser nowhere.
    EXPECT_GT(redirect.port(), 0);
    EXPECT_EQ(redirect.path(), QStringLiteral("/callback"));
    EXPECT_EQ(value("response_type"), QStringLiteral("code"));
    EXPECT_EQ(value("scope"), QStringLiteral("openid email profile"));
    // The spaces have to go out as %20. The decoded comparison above doesn't show how they were
    // written.
    EXPECT_TRUE(address.toString(QUrl::FullyEncoded).contains(QLatin1String("scope=openid%20email%20profile")));
    // 32 random bytes for the state, 48 for the verifier.
    EXPECT_EQ(value("state"), QStringLiteral("-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_s"));
    // 48 bytes divide evenly into groups of three, giving 64 characters without padding, so there
    // is no "=" to strip here.
    const QString verifier = QString::fromLatin1(QByteArray(48, 1).toBase64(QByteArray::Base64UrlEncoding));
    EXPECT_EQ(verifier.size(), 64);
    // The address carries the hash of the verifier and not the verifier itself, which first
    // appears in the code exchange.
    EXPECT_EQ(value("code_challenge"), codeChallengeFor(verifier));
    // The 32 bytes of a SHA-256 hash take 43 base64 characters once the padding is left off.
    EXPECT_EQ(value("code_challenge").size(), 43);
    EXPECT_EQ(value("code_challenge_method"), QStringLiteral("S256"));
    EXPECT_EQ(value("prompt"), QStringLiteral("select_account"));
}

TEST_F(GoogleLoopbackSignInTest, PkceChallengeAndRandomTextsFollowTheKnownVector)
{
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(codeChallengeFor(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // The empty second argument means no source of random bytes is given, and a built-in one is
    // used. 32 bytes become 43 characters and 48 become 64.
    EXPECT_EQ(randomUrlSafe(32, {}).size(), 43);
    EXPECT_EQ(randomUrlSafe(48, {}).size(), 64);
    // Guards against a built-in source that repeats itself, with which one sign-in's state could
    // be foretold from another's.
    EXPECT_NE(randomUrlSafe(32, {}), randomUrlSafe(32, {}));
}

TEST_F(GoogleLoopbackSignInTest, AGoodRedirectIsExchangedForTheIdTokenAndThenShowsDone)
{
    auto provider = makeProvider();
    const QString idToken = idTokenWith(R"({"sub":"1","picture":"https://lh3.example.com/a.png"})");
    // The access token is extra: it must neither disturb the exchange nor show up in the result.
    answerTokens(QByteArray::fromStdString(nlohmann::json{{"id_token", idToken.toStdString()}, {"access_token", "x"}}.dump()));
    std::shared_ptr<BrowserAnswer> page;
    // The code is chosen for its encoding: %2F stands for a slash and the plus for a space, so the
    // provider has to decode it to "4/0Ab-c d" before sending it on.
    browser->onOpen = [&](const QUrl& address) { page = browser->callback(address, QStringLiteral("code=4%2F0Ab-c+d")); };

    const SignInAttempt attempt = waitForTask(provider->signIn());
    EXPECT_EQ(attempt, SignInAttempt::success(SignInCredential{QStringLiteral("google"), idToken,
                                                               QStringLiteral("https://lh3.example.com/a.png")}));
    EXPECT_FALSE(provider->isWaiting());
    // The sign-in may end before the browser has read its page, so the page is waited for
    // separately.
    ASSERT_TRUE(page && finished(page));
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->contentType, QByteArray("text/html; charset=utf-8"));
    EXPECT_EQ(page->cacheControl, QByteArray("no-store"));
    // The page is compared with the escaped text, since the raw one contains characters that HTML
    // would read as markup.
    EXPECT_TRUE(page->body.contains(htmlEscaped(texts.doneText))) << page->body.toStdString();

    // The exchange: a form in the documented order, with the verifier behind the challenge.
    const auto exchanges = tokenServer.requestsTo(tokenPath);
    ASSERT_EQ(exchanges.size(), 1);
    const auto& request = exchanges[0].request;
    EXPECT_EQ(request.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QStringList keys;
    QMap<QString, QString> fields;
    // Split by hand to keep the order of the fields and to insist on exactly one "=" in each pair:
    // one inside a value has to be percent-encoded.
    for (const QByteArray& pair : request.body.split('&')) {
        const auto parts = pair.split('=');
        ASSERT_EQ(parts.size(), 2) << pair.toStdString();
        keys << QUrl::fromPercentEncoding(parts[0]);
        // fromPercentEncoding leaves a plus sign alone, so the expected space in the code appears
        // only if the provider sent it as %20.
        fields[keys.back()] = QUrl::fromPercentEncoding(parts[1]);
    }
    EXPECT_EQ(keys, (QStringList{"client_id", "client_secret", "code", "code_verifier", "redirect_uri", "grant_type"}));
    EXPECT_EQ(fields["client_id"], client().clientId);
    EXPECT_EQ(fields["client_secret"], client().clientSecret);
    EXPECT_EQ(fields["code"], QStringLiteral("4/0Ab-c d"));
    EXPECT_EQ(fields["grant_type"], QStringLiteral("authorization_code"));
    const QUrlQuery authorization(browser->opened[0]);
    // OAuth has the token endpoint compare this address with the one in the authorisation request,
    // so both must be the same down to the port.
    EXPECT_EQ(fields["redirect_uri"], authorization.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    // Ties the two requests together: hashing the verifier sent here must give the challenge sent
    // before.
    EXPECT_EQ(codeChallengeFor(fields["code_verifier"]), authorization.queryItemValue(QStringLiteral("code_challenge")));
    EXPECT_EQ(fields["code_verifier"].size(), 64);

    // The listener is gone with the sign-in.
    const auto late = browser->callback(browser->opened[0], QStringLiteral("code=again"));
    ASSERT_TRUE(finished(late));
    // Refused at the socket, so the port is closed and not just answering 404.
    EXPECT_EQ(late->error, QNetworkReply::ConnectionRefusedError);
}

TEST_F(GoogleLoopbackSignInTest, RequestsThatAreNotTheRedirectGet404AndTheSignInWaitsOn)
{
    auto provider = makeProvider();
    answerTokens(QByteArray::fromStdString(nlohmann::json{{"id_token", "a.b.c"}}.dump()));
    std::vector<std::shared_ptr<BrowserAnswer>> strays;
    browser->onOpen = [&](const QUrl& address) {
        // Each stray breaks the rule in its own way: a foreign path, a wrong state, no state, and
        // the right state on the wrong path. Path and state both have to match.
        strays.push_back(browser->get(address, QStringLiteral("/favicon.ico"), {}));
        strays.push_back(browser->get(address, QStringLiteral("/callback"), QStringLiteral("state=forged&code=evil")));
        strays.push_back(browser->get(address, QStringLiteral("/callback"), QStringLiteral("code=no-state")));
        strays.push_back(browser->get(address, QStringLiteral("/"), QStringLiteral("state=") + BrowserDouble::stateOf(address)));
    };
    // The task starts at once and opens the browser before it first suspends. The loop below
    // depends on that: were the opener called later, `strays` would still be empty and nothing
    // would be checked.
    auto signIn = provider->signIn();
    for (const auto& stray : strays) {
        ASSERT_TRUE(finished(stray));
        EXPECT_EQ(stray->status, 404);
        EXPECT_TRUE(stray->body.isEmpty());
    }
    // None of them ended it, none reached the token endpoint.
    EXPECT_TRUE(provider->isWaiting());
    // Both are checked because they could part: the listener might be open though the task had
    // already ended, or the other way round.
    EXPECT_FALSE(signIn.isReady());
    EXPECT_TRUE(tokenServer.requestsTo(tokenPath).isEmpty());

    const auto page = browser->callback(browser->opened[0], QStringLiteral("code=good"));
    // The middle part of this token is no JSON, and the sign-in still succeeds: the picture is
    // optional and failing to read it doesn't spoil the credential.
    EXPECT_EQ(waitForTask(std::move(signIn)).credential->idToken, QStringLiteral("a.b.c"));
    ASSERT_TRUE(finished(page));
    EXPECT_EQ(page->status, 200);
}

TEST_F(GoogleLoopbackSignInTest, OnlyTheFirstRedirectIsHandled)
{
    auto provider = makeProvider();
    CloudFault slow = CloudFault::answer("POST", tokenPath, 200, R"({"id_token":"x.y.z"})");
    // Holds the exchange open long enough for the second redirect to arrive in the middle of it.
    slow.delay = 300ms;
    tokenServer.addFault(slow);
    std::shared_ptr<BrowserAnswer> first;
    browser->onOpen = [&](const QUrl& address) { first = browser->callback(address, QStringLiteral("code=one")); };
    auto signIn = provider->signIn();
    // From here on the first code has been taken, so the next redirect meets a sign-in that is
    // already exchanging.
    ASSERT_TRUE(testing::waitUntil([&] { return !tokenServer.requestsTo(tokenPath).isEmpty(); }));
    const auto second = browser->callback(browser->opened[0], QStringLiteral("code=two"));
    ASSERT_TRUE(finished(second));
    // The second redirect has the right path and state, and is turned away because the first was
    // accepted.
    EXPECT_EQ(second->status, 404);
    EXPECT_EQ(waitForTask(std::move(signIn)).credential->idToken, QStringLiteral("x.y.z"));
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first->status, 200);
    // The second code must not reach the token endpoint at all.
    EXPECT_EQ(tokenServer.requestsTo(tokenPath).size(), 1);
}

TEST_F(GoogleLoopbackSignInTest, ARedirectWithoutACodeIsACancellation)
{
    auto provider = makeProvider();
    // An explicit refusal and an empty code end alike. One provider serves both rounds, which
    // shows that a canceled sign-in leaves it ready for the next.
    for (const QString& extra : {QStringLiteral("error=access_denied"), QStringLiteral("code=")}) {
        std::shared_ptr<BrowserAnswer> page;
        browser->onOpen = [&](const QUrl& address) { page = browser->callback(address, extra); };
        EXPECT_EQ(waitForTask(provider->signIn()), SignInAttempt::failed(SignInFailure::canceled));
        ASSERT_TRUE(page && finished(page));
        // A cancellation is an orderly end, so the page comes with 200; a failed exchange gives
        // 502.
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->cacheControl, QByteArray("no-store"));
        EXPECT_TRUE(page->body.contains(htmlEscaped(texts.canceledText)));
    }
    EXPECT_TRUE(tokenServer.requestsTo(tokenPath).isEmpty());
}

TEST_F(GoogleLoopbackSignInTest, ARefusedOrEmptyExchangeFailsAndNeverShowsDone)
{
    struct Case {
        int status;
        QByteArray body;
    };
    // To succeed, an answer needs status 200 and a JSON object whose "id_token" is a string that
    // isn't empty. Each case breaks one of these: even 201 with a good token is refused, and so is
    // a number where the string should be.
    const std::vector<Case> cases = {
        {400, R"({"error":"invalid_grant"})"},
        {200, R"({"access_token":"only"})"},
        {200, R"({"id_token":""})"},
        {200, R"({"id_token":7})"},
        {200, R"(["id_token"])"},
        {200, "not json"},
        {201, R"({"id_token":"a.b.c"})"},
        // A redirect is not followed: the secret stays with the configured endpoint.
        {307, R"({"id_token":"a.b.c"})"},
    };
    auto provider = makeProvider();
    for (const Case& c : cases) {
        CloudFault fault = CloudFault::answer("POST", tokenPath, c.status, c.body);
        // The location points at the token server itself, so a followed redirect would show up
        // there as a request to "/elsewhere".
        if (c.status == 307)
            fault.withHeader("location", tokenServer.baseUrl().toString().toUtf8() + "/elsewhere");
        tokenServer.addFault(fault);
        std::shared_ptr<BrowserAnswer> page;
        browser->onOpen = [&](const QUrl& address) { page = browser->callback(address, QStringLiteral("code=c")); };
        // These end as failed and not as canceled: the user agreed, and it was the exchange that
        // went wrong.
        EXPECT_EQ(waitForTask(provider->signIn()), SignInAttempt::failed(SignInFailure::failed)) << c.body.toStdString();
        ASSERT_TRUE(page && finished(page));
        // The browser's answer is held back until the exchange is over. Had the page been sent
        // when the redirect came in, it could only have promised a success that didn't follow.
        EXPECT_EQ(page->status, 502);
        EXPECT_FALSE(page->body.contains(htmlEscaped(texts.doneText)));
        EXPECT_TRUE(page->body.contains(htmlEscaped(texts.canceledText)));
    }
    EXPECT_TRUE(tokenServer.requestsTo(QStringLiteral("/elsewhere")).isEmpty());
}

TEST_F(GoogleLoopbackSignInTest, TheWaitEndsAfterThreeHundredSecondsOrOnCancel)
{
    auto provider = makeProvider();
    auto signIn = provider->signIn();
    // The wait begins within signIn itself, so it can be cancelled or timed out from the moment
    // the call returns.
    EXPECT_TRUE(provider->isWaiting());
    // Earlier than the limit nothing fires.
    EXPECT_FALSE(timers->fire(299s));
    ASSERT_TRUE(timers->fire(GoogleLoopbackSignIn::waitLimit));
    // Running out of time counts as canceled, the same as a user who walks away.
    EXPECT_EQ(waitForTask(std::move(signIn)), SignInAttempt::failed(SignInFailure::canceled));
    EXPECT_FALSE(provider->isWaiting());
    const auto late = browser->callback(browser->opened[0], QStringLiteral("code=late"));
    ASSERT_TRUE(finished(late));
    EXPECT_EQ(late->error, QNetworkReply::ConnectionRefusedError);

    // The same provider starts again after a time-out, with a new listener and a new limit.
    auto cancelled = provider->signIn();
    provider->cancel();
    EXPECT_EQ(waitForTask(std::move(cancelled)), SignInAttempt::failed(SignInFailure::canceled));
    EXPECT_TRUE(timers->live().empty()); // the limit went with the sign-in
    provider->cancel();                  // nothing waits: nothing happens

    // A second sign-in ends the first as canceled and waits itself.
    auto first = provider->signIn();
    // Starting again replaces the waiting sign-in instead of being refused, so a user who closed
    // the browser tab can simply try once more.
    auto second = provider->signIn();
    EXPECT_EQ(waitForTask(std::move(first)), SignInAttempt::failed(SignInFailure::canceled));
    EXPECT_TRUE(provider->isWaiting());
    answerTokens(R"({"id_token":"p.q.r"})");
    // The last opened address is used because the first belongs to the sign-in that was replaced,
    // whose state and listener no longer count.
    browser->callback(browser->opened.back(), QStringLiteral("code=2"));
    EXPECT_EQ(waitForTask(std::move(second)).credential->idToken, QStringLiteral("p.q.r"));
}

TEST_F(GoogleLoopbackSignInTest, ATokenEndpointThatDripsItsAnswerIsCutOffAtTheExchangeLimit)
{
    auto provider = makeProvider();
    // A good answer, one byte every two seconds: whole only after minutes.
    CloudFault dripping = CloudFault::answer("POST", tokenPath, 200, R"({"id_token":"p.q.r","access_token":"x"})");
    // Bytes keep arriving, so a time-out that restarts with each one would never end this. Only a
    // limit on the exchange as a whole does.
    dripping.drip = 2s;
    tokenServer.addFault(dripping);
    std::shared_ptr<BrowserAnswer> page;
    browser->onOpen = [&](const QUrl& address) { page = browser->callback(address, QStringLiteral("code=slow")); };
    auto signIn = provider->signIn();
    // The exchange limit has to be running before it can be fired, so the request must have
    // reached the server first.
    ASSERT_TRUE(testing::waitUntil([&] { return tokenServer.requestsTo(tokenPath).size() == 1; }));
    EXPECT_EQ(GoogleLoopbackSignIn::exchangeTimeout, 30s);
    ASSERT_TRUE(timers->fire(GoogleLoopbackSignIn::exchangeTimeout)) << "no limit on the exchange";

    // Unlike the wait for the user, which ends as canceled, an exchange that runs out of time is a
    // failure.
    EXPECT_EQ(waitForTask(std::move(signIn)), SignInAttempt::failed(SignInFailure::failed));
    EXPECT_FALSE(provider->isWaiting());
    // The browser still gets its page: cutting off the exchange must not leave the tab loading.
    ASSERT_TRUE(page && finished(page));
    EXPECT_NE(page->status, 200);
    EXPECT_TRUE(page->body.contains(htmlEscaped(texts.canceledText)));
    // The request was aborted, not left to drip on.
    EXPECT_TRUE(testing::waitUntil([&] { return tokenServer.openConnectionCount() == 0; }));
    // Neither the wait limit nor the exchange limit may stay behind, where it could fire into a
    // later sign-in.
    EXPECT_TRUE(timers->live().empty());
}

TEST_F(GoogleLoopbackSignInTest, ATokenAnswerLargerThanAnyIsCutOffAtItsBound)
{
    auto provider = makeProvider();
    // Filler without a length, far more than the sockets can hold: read in full, it would only then
    // fail to parse.
    const qint64 inFlight = LocalCloudServer::bytesInFlightBound();
    // With F for the bytes in flight, the whole body is 65,536 + 2F bytes. A provider that stops
    // at its bound lets fewer than 65,536 + F out, so reading everything would overshoot the last
    // check by F.
    const qint64 size = 2 * inFlight + GoogleLoopbackSignIn::maxTokenAnswerBytes;
    // No length is announced, so the provider can't refuse from the headers and has to count what
    // arrives.
    tokenServer.addFault(CloudFault::streamed("POST", tokenPath, size, false));
    browser->onOpen = [&](const QUrl& address) { browser->callback(address, QStringLiteral("code=big")); };
    EXPECT_EQ(waitForTask(provider->signIn()), SignInAttempt::failed(SignInFailure::failed));
    EXPECT_EQ(GoogleLoopbackSignIn::maxTokenAnswerBytes, 64 * 1024);
    // Refused once past the bound: what the sockets held on top of it is all that went out.
    EXPECT_GT(tokenServer.streamedBytes(), GoogleLoopbackSignIn::maxTokenAnswerBytes);
    // The sockets go on taking data for a while after the provider stops reading, which is why the
    // upper limit allows for the bytes in flight.
    EXPECT_LT(tokenServer.streamedBytes(), GoogleLoopbackSignIn::maxTokenAnswerBytes + inFlight);
}

TEST_F(GoogleLoopbackSignInTest, ABrowserThatDoesNotOpenFails)
{
    auto provider = makeProvider();
    browser->succeeds = false;
    EXPECT_EQ(waitForTask(provider->signIn()), SignInAttempt::failed(SignInFailure::failed));
    // The listener was opened before the browser, so a browser that fails to open has to close it
    // again.
    EXPECT_FALSE(provider->isWaiting());
}

TEST_F(GoogleLoopbackSignInTest, WithoutAClientOrWithPlainHttpEndpointsNothingIsOpened)
{
    GoogleOAuthClient none = client();
    // A missing client ID is enough to count as not configured, and it has a failure of its own,
    // apart from the general one.
    none.clientId.clear();
    auto unconfigured = makeProvider(none);
    EXPECT_FALSE(unconfigured->isConfigured());
    EXPECT_EQ(waitForTask(unconfigured->signIn()), SignInAttempt::failed(SignInFailure::notConfigured));

    GoogleOAuthClient plainAuth = client();
    plainAuth.authorizationEndpoint = QUrl(QStringLiteral("http://accounts.example.org/auth"));
    // The temporary provider lives until the end of the whole expression, and so through the wait.
    EXPECT_EQ(waitForTask(makeProvider(plainAuth)->signIn()), SignInAttempt::failed(SignInFailure::failed));
    GoogleOAuthClient plainToken = client();
    plainToken.tokenEndpoint.setScheme(QStringLiteral("http"));
    auto provider = makeProvider(plainToken);
    // isConfigured tells whether a client is set, not whether its addresses are acceptable; those
    // are judged when a sign-in starts.
    EXPECT_TRUE(provider->isConfigured());
    EXPECT_EQ(waitForTask(provider->signIn()), SignInAttempt::failed(SignInFailure::failed));
    // Both endpoints are checked before the browser opens, so a bad token address is found before
    // the user has gone through the consent page.
    EXPECT_TRUE(browser->opened.empty());
    // Nor does a code ever go to a plain-text token endpoint.
    EXPECT_EQ(waitForTask(provider->exchangeCode(QStringLiteral("c"), QStringLiteral("http://127.0.0.1:1/callback"),
                                                 QStringLiteral("v"))),
              SignInAttempt::failed(SignInFailure::failed));
    EXPECT_TRUE(tokenServer.requests().isEmpty());
    // Signing out has nothing to undo.
    waitForTask(provider->signOut());
}

TEST(LoopbackBrowserOpener, GooglesPageGoesToTheSystemBrowserAndAnythingElseToTheRegisteredLauncher)
{
    // Records the links and gives the answer the test set, which the opener has to pass on.
    struct RecordingLauncher final : Launcher {
        QStringList links;
        bool answer = true;
        bool openFolder(const QString&) override { return false; }
        bool openLink(const QString& uri) override
        {
            links << uri;
            return answer;
        }
    };
    auto system = std::make_shared<RecordingLauncher>();
    auto registered = std::make_shared<RecordingLauncher>();
    // Two launchers and one host: the system launcher gets https addresses on exactly this host,
    // the registered one gets the rest.
    LauncherBrowserOpener opener(system, registered, QStringLiteral("accounts.google.com"));
    const QUrl google(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth?state=a%2Fb"));
    EXPECT_TRUE(opener.openInBrowser(google));
    EXPECT_TRUE(opener.openInBrowser(QUrl(QStringLiteral("http://accounts.google.com/o/oauth2/v2/auth"))));
    // The wanted host is only the beginning of this one. Comparing by prefix would send it to the
    // system browser, so the whole host has to match.
    EXPECT_TRUE(opener.openInBrowser(QUrl(QStringLiteral("https://accounts.google.com.example.org/"))));
    // The state keeps its %2F: the link is handed over fully encoded, since decoding it would
    // change the address.
    EXPECT_EQ(system->links, QStringList{QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth?state=a%2Fb")});
    EXPECT_EQ(registered->links.size(), 2);
    system->answer = false;
    // The launcher's refusal comes back to the caller, and this is what ends a sign-in as failed.
    EXPECT_FALSE(opener.openInBrowser(google));
}

TEST(LoopbackPicture, ThePictureComesFromTheTokensPayloadOnlyAsAnHttpsAddress)
{
    // The same encoding as in idTokenWith, used here to build tokens with too few or too many
    // parts.
    const auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    struct Case {
        QString token;
        std::optional<QString> picture;
    };
    // A picture needs a token of exactly three parts, whose middle one decodes to a JSON object
    // with an https text under "picture". A token of two parts or of four gives none, even though
    // its payload would be good. Anything unreadable gives no picture and no error.
    const std::vector<Case> cases = {
        {idTokenWith(R"({"picture":"https://lh3.example.com/p.png"})"), QStringLiteral("https://lh3.example.com/p.png")},
        // Payload lengths that need one and two "=" to decode.
        {idTokenWith(R"({"picture":"https://a.example/p"})"), QStringLiteral("https://a.example/p")},
        {idTokenWith(R"({"picture":"https://a.example/pq"})"), QStringLiteral("https://a.example/pq")},
        {idTokenWith(R"({"picture":"http://lh3.example.com/p.png"})"), std::nullopt},
        {idTokenWith(R"({"picture":7})"), std::nullopt},
        {idTokenWith(R"({"name":"Ana"})"), std::nullopt},
        {idTokenWith(R"(["https://a.example/p"])"), std::nullopt},
        {idTokenWith("\xff\xfe{}"), std::nullopt},
        {idTokenWith("not json"), std::nullopt},
        {QStringLiteral("a.") + part(R"({"picture":"https://a.example/p"})"), std::nullopt},
        {QStringLiteral("a.") + part(R"({"picture":"https://a.example/p"})") + QStringLiteral(".c.d"), std::nullopt},
        {QStringLiteral("a.!!!.c"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureFromIdToken(c.token), c.picture) << c.token.toStdString();
}

TEST(LoopbackPage, TheDocumentEscapesEveryInsertedText)
{
    // The slash is escaped along with the usual five characters, so inserted text can't form a
    // closing tag.
    EXPECT_EQ(htmlEscaped(QStringLiteral(R"(a&b<c>d"e'f/g)")), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&#39;f&#47;g"));
    // The language tag goes into an attribute, where a quote could end the value and open a new
    // element. It must be escaped just like the visible text.
    const LoopbackPageTexts hostile{QStringLiteral("x\"><script>"), QStringLiteral("Orvanta"), {}, {}};
    // The "%1" in the message looks like a placeholder of QString::arg. It has to come out
    // unchanged, which fails if the message is put in first and other values are filled in after
    // it.
    const QString page = QString::fromUtf8(loopbackResultPage(hostile, QStringLiteral("<b>hi</b> %1")));
    EXPECT_TRUE(page.startsWith(QLatin1String("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QLatin1String("<html lang=\"x&quot;&gt;&lt;script&gt;\">")));
    EXPECT_TRUE(page.contains(QLatin1String("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(page.contains(QLatin1String("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">")));
    EXPECT_TRUE(page.contains(QLatin1String("<meta name=\"color-scheme\" content=\"light dark\">")));
    EXPECT_TRUE(page.contains(QLatin1String("<title>Orvanta</title>")));
    EXPECT_TRUE(page.contains(QLatin1String(
        "<body style=\"font-family: system-ui, sans-serif; display: flex; min-height: 90vh; align-items: center; "
        "justify-content: center;\">")));
    EXPECT_TRUE(page.contains(QLatin1String("<p style=\"font-size: 1.25rem;\">&lt;b&gt;hi&lt;&#47;b&gt; %1</p>")));
    EXPECT_FALSE(page.contains(QLatin1String("<script>")));
}

TEST(LoopbackPage, TextsFollowTheLanguageAndFallBackToEnglish)
{
    // The English texts are written out in full once and serve below as the yardstick for the
    // other languages.
    const LoopbackPageTexts english = loopbackPageTexts(Locale(QStringLiteral("en")));
    EXPECT_EQ(english, (LoopbackPageTexts{QStringLiteral("en"), QStringLiteral("Orvanta"),
                                          QStringLiteral("Done. You can go back to Orvanta."),
                                          QStringLiteral("Sign-in canceled. You can go back to Orvanta.")}));
    const LoopbackPageTexts brazilian = loopbackPageTexts(Locale(QStringLiteral("pt"), QStringLiteral("BR")));
    EXPECT_EQ(brazilian.languageTag, QStringLiteral("pt-BR"));
    // The Portuguese wording is left open here; it must differ from the English one and still name
    // the program.
    EXPECT_NE(brazilian.doneText, english.doneText);
    EXPECT_TRUE(brazilian.doneText.contains(QLatin1String("Orvanta")));
    // A language without texts gets the English set as a whole, with the tag "en", so that the
    // page declares the language it is really written in.
    EXPECT_EQ(loopbackPageTexts(Locale(QStringLiteral("zu"))), english);
}

TEST(LoopbackRequest, TheRequestLineIsReadAndDecoded)
{
    // Both ways of writing special characters are mixed. A plus means a space and has to be
    // replaced before the percent-decoding; the other way round, "a%2Bb" would first become "a+b"
    // and then "a b".
    const auto request = parseLoopbackRequest("GET /callback?state=a%2Bb&code=4%2F0+x&flag HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, QStringLiteral("GET"));
    EXPECT_EQ(request->path, QStringLiteral("/callback"));
    EXPECT_EQ(request->queryValue(QStringLiteral("state")), QStringLiteral("a+b"));
    EXPECT_EQ(request->queryValue(QStringLiteral("code")), QStringLiteral("4/0 x"));
    // A name without "=" is present with an empty value. That differs from a name that is missing,
    // which gives no value at all, as the next line checks.
    EXPECT_EQ(request->queryValue(QStringLiteral("flag")), QString());
    EXPECT_FALSE(request->queryValue(QStringLiteral("other")));
    // Refused in turn: headers without the closing blank line, a path that doesn't begin with a
    // slash, a space that splits the path in two, and a request line that doesn't end in an HTTP
    // version.
    for (const QByteArray& bad : {QByteArray("GET /callback HTTP/1.1\r\n"), QByteArray("GET callback HTTP/1.1\r\n\r\n"),
                                 QByteArray("GET /a b HTTP/1.1\r\n\r\n"), QByteArray("GET /a SPDY\r\n\r\n")})
        EXPECT_FALSE(parseLoopbackRequest(bad)) << bad.toStdString();
    // Without a page the answer still states a length of 0 and closes the connection, so the
    // browser knows it is complete and doesn't wait for more.
    const QByteArray answer = loopbackResponse(404);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_TRUE(answer.contains("Content-Length: 0\r\n"));
    EXPECT_TRUE(answer.contains("Connection: close\r\n"));
}

} // namespace
} // namespace orvanta
