/*
 * Turns three environment variables into a cloud address, a sign-in client and extra certificates,
 * and plays the browser's part of a sign-in with plain HTTP fetches. Reading collects values and
 * refusals without acting on them; the process-wide accessor then installs the certificates and
 * logs the refusals, so it has to run before the connections that need those certificates. The
 * opener starts a fetch that outlives the call and leaves its final status in a shared integer.
 * Configured addresses and redirect targets go through the same loopback check.
 */
#include "sync/signin/local_sign_in_environment.h"

#include "app/host/launcher.h"

#include <QCoro/QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace orvanta {

Q_LOGGING_CATEGORY(lcLocalSignIn, "orvanta.sync.signin")

namespace {

bool isLoopbackHost(const QString& host)
{
    // Exact comparison: other 127.x.x.x addresses and names that merely begin with "localhost" do
    // not match. QUrl gives an IPv6 host without brackets, so "[::1]" arrives as "::1".
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

bool isLoopback(const QUrl& url, bool httpsOnly)
{
    const bool scheme = url.scheme() == QLatin1String("https") || (!httpsOnly && url.scheme() == QLatin1String("http"));
    return url.isValid() && scheme && isLoopbackHost(url.host()) && url.userInfo().isEmpty();
}

// The address without a trailing "/", so that paths can be appended.
QString base(const QUrl& url)
{
    QString text = url.toString(QUrl::FullyEncoded);
    // A path is appended with its own "/", so "localhost:8080//" is first cut to "localhost:8080".
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// The parameters are taken by value because the coroutine outlives its caller: its copies keep the
// manager and the status alive even if the opener is destroyed during the fetch.
QCoro::Task<> fetchFollowingRedirects(std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<int> lastStatus,
                                      QUrl address)
{
    constexpr int maxHops = 5;
    int status = 0;
    // At most five requests. If the fifth answer is still a redirect, the loop ends and its 3xx
    // status is what gets stored.
    for (int hop = 0; hop < maxHops; ++hop) {
        QNetworkRequest request(address);
        // Qt would otherwise follow redirects itself, and a target would be contacted before the
        // loopback check below sees it.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const std::unique_ptr<QNetworkReply> reply(http->get(request));
        co_await qCoro(reply.get()).waitForFinished();
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A relative Location such as "/next" is resolved against the address just fetched.
        const QUrl next = address.resolved(reply->header(QNetworkRequest::LocationHeader).toUrl());
        const bool redirected = status >= 300 && status < 400 && reply->hasRawHeader("Location");
        if (!redirected) {
            // Without an HTTP answer the status attribute is absent and reads as 0.
            if (status == 0)
                qCWarning(lcLocalSignIn).noquote() << QStringLiteral("entrada local: sem resposta (%1)").arg(reply->errorString());
            break;
        }
        // Plain http is accepted even after an https page, since the sign-in ends at the app's own
        // HTTP listener. A refused target leaves the redirect's status as the result.
        if (!isLoopback(next, false)) {
            qCWarning(lcLocalSignIn).noquote() << QStringLiteral("entrada local: redirecionamento para fora recusado");
            break;
        }
        address = next;
    }
    qCInfo(lcLocalSignIn).noquote() << QStringLiteral("entrada local: a página respondeu %1").arg(status);
    *lastStatus = status;
}

} // namespace

LocalSignInEnvironment LocalSignInEnvironment::read(const std::function<QString(const char*)>& variable)
{
    const auto get = [&variable](const char* name) {
        // Trimming makes a variable of blanks count as unset, so it is skipped without a refusal.
        return (variable ? variable(name) : qEnvironmentVariable(name)).trimmed();
    };
    LocalSignInEnvironment environment;
    if (const QString cloud = get("ORVANTA_TEST_CLOUD_URL"); !cloud.isEmpty()) {
        const QUrl url(cloud, QUrl::StrictMode);
        if (isLoopback(url, false))
            environment.cloudBaseUrl = base(url);
        else
            environment.refused << QStringLiteral("ORVANTA_TEST_CLOUD_URL: not an http(s) address on this machine");
    }
    if (const QString signIn = get("ORVANTA_TEST_SIGN_IN_URL"); !signIn.isEmpty()) {
        const QUrl url(signIn, QUrl::StrictMode);
        // Stricter than the cloud address: the code exchange accepts an https token endpoint only.
        if (isLoopback(url, true)) {
            // The stand-in takes any secret; the client has none.
            environment.client = GoogleOAuthClient{QString::fromLatin1(localSignInClientId), QString(),
                                                   QUrl(base(url) + QStringLiteral("/oauth/authorize")),
                                                   QUrl(base(url) + QStringLiteral("/oauth/token"))};
        } else {
            environment.refused << QStringLiteral("ORVANTA_TEST_SIGN_IN_URL: not an https address on this machine");
        }
    }
    if (const QString file = get("ORVANTA_TEST_CA_FILE"); !file.isEmpty()) {
        environment.trusted = QSslCertificate::fromPath(file, QSsl::Pem);
        // A missing file and a file without PEM certificates both give an empty list and end as
        // the same refusal.
        if (environment.trusted.isEmpty())
            environment.refused << QStringLiteral("ORVANTA_TEST_CA_FILE: no PEM certificate in ") + file;
    }
    return environment;
}

const LocalSignInEnvironment& processLocalSignInEnvironment()
{
    // The static's initializer runs once, on the first call; later changes to the variables have
    // no effect.
    static const LocalSignInEnvironment environment = [] {
        LocalSignInEnvironment read = LocalSignInEnvironment::read();
        for (const QString& line : std::as_const(read.refused))
            qCWarning(lcLocalSignIn).noquote() << QStringLiteral("entrada local: ignorado: ") + line;
        if (!read.trusted.isEmpty()) {
            // Extends the current default instead of replacing it, so its other settings stay.
            // Connections already open are not affected.
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.addCaCertificates(read.trusted);
            QSslConfiguration::setDefaultConfiguration(configuration);
        }
        return read;
    }();
    return environment;
}

FetchingBrowserOpener::FetchingBrowserOpener(std::shared_ptr<Launcher> record)
    : record_(std::move(record)), http_(std::make_shared<QNetworkAccessManager>()),
      lastStatus_(std::make_shared<int>(0))
{
}

FetchingBrowserOpener::~FetchingBrowserOpener() = default;

bool FetchingBrowserOpener::openInBrowser(const QUrl& address)
{
    // Checked before recording, so a refused address does not reach the launcher.
    if (!isLoopback(address, false))
        return false;
    if (record_)
        record_->openLink(address.toString(QUrl::FullyEncoded));
    // The task starts at once and continues after its handle is dropped. True therefore means
    // started, not succeeded, and lastStatus() keeps its earlier value until the fetch ends.
    fetchFollowingRedirects(http_, lastStatus_, address); // runs on by itself
    return true;
}

} // namespace orvanta
