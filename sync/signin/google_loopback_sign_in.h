#pragma once
// Google sign-in through the system browser: Google's authorisation page opens in the browser,
// its redirect comes back to a short-lived HTTP listener on 127.0.0.1, and the authorisation code
// is exchanged for tokens with PKCE (S256). The credential carries the ID token and the picture
// address read from it. One sign-in waits at a time, for at most 300 s.
#include "sync/account/shared_outcome.h"
#include "sync/account/sign_in_provider.h"
#include "sync/signin/loopback_page.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace orvanta {

class BrowserOpener;
class TimerFactory;

// The app's installed-app client at Google and Google's two endpoints.
struct GoogleOAuthClient {
    QString clientId;     // empty: Google sign-in is not configured in this build
    QString clientSecret; // never logged
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
};

// The client of this build: ORVANTA_GOOGLE_CLIENT_ID and ORVANTA_GOOGLE_CLIENT_SECRET, and
// Google's published endpoints.
GoogleOAuthClient configuredGoogleOAuthClient();

// `n` random bytes as base64url without the trailing "=".
QString randomUrlSafe(int n, const std::function<QByteArray(int)>& randomBytes);
// The PKCE S256 challenge of a verifier: base64url (no "=") of the SHA-256 of its ASCII bytes.
QString codeChallengeFor(const QString& verifier);
// The "picture" of an ID token's payload when it is an https address; the signature is not
// checked (the cloud service checks the token itself).
std::optional<QString> pictureFromIdToken(const QString& idToken);

class GoogleLoopbackSignIn final : public SignInProvider {
public:
    static constexpr std::chrono::seconds waitLimit{300};
    // The code exchange with the token endpoint is aborted after this long, as a failure: the
    // endpoint answers in well under a second, and a server that stalls or drips its answer must
    // not hold the sign-in until the wait limit.
    static constexpr std::chrono::seconds exchangeTimeout{30};
    // The largest token answer read (Google's is a few kilobytes of tokens).
    static constexpr qint64 maxTokenAnswerBytes = 64 * 1024;

    struct Services {
        GoogleOAuthClient client;
        std::shared_ptr<BrowserOpener> opener;
        std::function<LoopbackPageTexts()> pageTexts; // none: the app's current language
        std::function<QByteArray(int)> randomBytes;   // none: the system's secure source
        std::shared_ptr<TimerFactory> timers;         // none: the event loop's timers
    };

    explicit GoogleLoopbackSignIn(Services services);
    ~GoogleLoopbackSignIn() override;

    // Never throws. A sign-in still waiting ends as canceled first.
    QCoro::Task<SignInAttempt> signIn() override;
    // Nothing remains after a sign-in.
    QCoro::Task<> signOut() override;
    bool isConfigured() const override;
    // Ends a waiting sign-in as canceled; nothing otherwise.
    void cancel();
    bool isWaiting() const;

    // The authorisation address, its parameters in Google's documented order.
    QUrl authorizationUrl(const QString& redirect, const QString& state, const QString& challenge) const;
    // Trades the code for tokens at the token endpoint (https only).
    QCoro::Task<SignInAttempt> exchangeCode(QString code, QString redirect, QString verifier);

private:
    struct Pending;
    class Listener;

    LoopbackPageTexts pageTexts() const;
    // Exchanges the code of the accepted redirect, answers the browser and ends the sign-in.
    QCoro::Task<> finishCallback(QPointer<QTcpSocket> socket, std::shared_ptr<Pending> pending, QString code);

    Services services_;
    std::shared_ptr<Pending> pending_;
};

} // namespace orvanta
