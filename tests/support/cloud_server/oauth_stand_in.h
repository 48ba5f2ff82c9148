#pragma once
// The provider's side of the browser sign-in, for the local cloud server: an authorisation page
// that signs in a chosen test identity at once (as a browser already signed in at the provider
// would) and redirects to the app's loopback address with a one-time code, and a token endpoint
// that trades that code, checked against its PKCE challenge, for an ID token of the form the
// server's sign-in endpoint accepts ("test:<sub>:<email>:<name>").
#include "tests/support/cloud_server/http_message.h"

#include <QString>
#include <map>
#include <optional>

namespace orvanta::testing {

// Who the authorisation page signs in.
struct TestIdentity {
    QString sub;
    QString email; // may be empty
    QString name;  // may be empty, may hold ":"

    // "test:<sub>:<email>:<name>".
    QString idToken() const;
    // "sub:email:name" as given on a command line; none without a subject.
    static std::optional<TestIdentity> parse(const QString& text);
};

class OAuthStandIn {
public:
    static constexpr const char* authorizePath = "/oauth/authorize";
    static constexpr const char* tokenPath = "/oauth/token";
    // How long a code may wait for its exchange.
    static constexpr qint64 codeLifetimeMs = 10 * 60 * 1000;

    // Whether the request is for one of the two endpoints.
    static bool handles(const HttpRequest& request);
    HttpResponse handle(const HttpRequest& request, qint64 nowMs);

    // The identity the page signs in from now on (ana@example.org at first).
    void setIdentity(TestIdentity identity) { identity_ = std::move(identity); }
    const TestIdentity& identity() const { return identity_; }
    // While set, the page answers as a user who refused: the redirect carries
    // "error=access_denied" and no code.
    void setRefusing(bool refusing) { refusing_ = refusing; }

private:
    HttpResponse authorize(const HttpRequest& request, qint64 nowMs);
    HttpResponse token(const HttpRequest& request, qint64 nowMs);

    struct Grant {
        QString clientId;
        QString redirectUri;
        QString challenge;
        TestIdentity identity;
        qint64 expiresAtMs = 0;
    };
    TestIdentity identity_{QStringLiteral("ana"), QStringLiteral("ana@example.org"), QStringLiteral("Ana")};
    bool refusing_ = false;
    std::map<QString, Grant> grants_; // by code; a code is forgotten at its first exchange
};

} // namespace orvanta::testing
