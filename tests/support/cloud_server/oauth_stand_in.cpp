/*
 * Plays the provider's half of a browser sign-in that uses an authorisation code with PKCE. The
 * authorisation step checks the query, stores a grant under a fresh random code and redirects the
 * browser to the app's loopback address with it; the token step reads a form body, takes that
 * grant out and answers with tokens. The two steps meet only in the grants map, so a code must
 * come from the same object that later exchanges it. The time is passed in, so expiry follows the
 * caller's clock.
 */
#include "tests/support/cloud_server/oauth_stand_in.h"

#include "tests/support/cloud_server/cloud_service_state.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

namespace orvanta::testing {

namespace {

HttpResponse oauthError(int status, const char* error)
{
    HttpResponse response = HttpResponse::json(status, {{"error", error}});
    response.headers.append(qMakePair(QByteArray("cache-control"), QByteArray("no-store")));
    return response;
}

// A page for a request that cannot be sent back to the app: the browser stays here.
HttpResponse errorPage(const char* text)
{
    HttpResponse response;
    response.status = 400;
    response.headers.append(qMakePair(QByteArray("content-type"), QByteArray("text/html; charset=utf-8")));
    response.body = QByteArray("<!DOCTYPE html><html><body><p>") + text + "</p></body></html>";
    return response;
}

// Only the app's loopback listener may receive a code (as the provider allows for installed apps).
bool isLoopbackRedirect(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.port() <= 0 || !url.fragment().isEmpty())
        return false;
    const QString host = url.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

HttpResponse redirectTo(QUrl target, const std::vector<std::pair<QString, QString>>& parameters)
{
    // A query already in the app's address is kept: "?a=1" with a code x becomes "?a=1&code=x".
    QByteArray query = target.query(QUrl::FullyEncoded).toLatin1();
    for (const auto& [key, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        // Encoding keeps a value in one piece: a state of "a&b" travels as "a%26b" and cannot
        // split into two parameters.
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    target.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    HttpResponse response;
    response.status = 302;
    response.headers.append(qMakePair(QByteArray("location"), target.toEncoded()));
    response.headers.append(qMakePair(QByteArray("cache-control"), QByteArray("no-store")));
    return response;
}

// RFC 7636: 43 to 128 characters of the unreserved set.
bool isPkceText(const QString& text)
{
    // Serves for verifier and challenge alike: an S256 challenge is 32 hash bytes in unpadded
    // base64url, which is exactly 43 characters.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
    return pattern.match(text).hasMatch();
}

QString s256(const QString& verifier)
{
    // The conversion to Latin-1 loses nothing as long as the verifier has passed isPkceText, which
    // token() tests first.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The fields of an application/x-www-form-urlencoded body ("+" is a space there).
std::map<QString, QString> formFields(const QByteArray& body)
{
    std::map<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Splits at the first "=" only, so "a=b=c" gives the key "a" and the value "b=c".
        const qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // Must come before the percent-decoding, or an encoded plus would turn into a space:
        // "a+b%2Bc" has to give "a b+c".
        key.replace('+', ' ');
        value.replace('+', ' ');
        fields.emplace(QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)); // the first one counts
    }
    return fields;
}

} // namespace

QString TestIdentity::idToken() const
{
    // The arg() overload with several values fills all the places in one pass, so a "%2" inside a
    // subject is left as it is.
    return QStringLiteral("test:%1:%2:%3").arg(sub, email, name);
}

std::optional<TestIdentity> TestIdentity::parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.isEmpty() || parts[0].isEmpty())
        return std::nullopt;
    TestIdentity identity;
    identity.sub = parts[0];
    identity.email = parts.size() > 1 ? parts[1] : QString();
    identity.name = parts.size() > 2 ? parts.mid(2).join(QLatin1Char(':')) : QString();
    return identity;
}

bool OAuthStandIn::handles(const HttpRequest& request)
{
    return request.path == QLatin1String(authorizePath) || request.path == QLatin1String(tokenPath);
}

HttpResponse OAuthStandIn::handle(const HttpRequest& request, qint64 nowMs)
{
    // Any path but the authorisation one is treated as the token endpoint, so ask handles() first.
    const bool authorizing = request.path == QLatin1String(authorizePath);
    const char* method = authorizing ? "GET" : "POST";
    if (request.method != QLatin1String(method))
        return HttpResponse::apiError(405, "method_not_allowed", "method_not_allowed");
    return authorizing ? authorize(request, nowMs) : token(request, nowMs);
}

HttpResponse OAuthStandIn::authorize(const HttpRequest& request, qint64 nowMs)
{
    const QString redirectText = request.queryValue(QStringLiteral("redirect_uri")).value_or(QString());
    const QUrl redirect(redirectText, QUrl::StrictMode);
    // Comes before the other checks because every later outcome, errors included, is sent to this
    // address.
    if (!isLoopbackRedirect(redirect))
        return errorPage("The redirect address must be the app's loopback address.");
    const QString state = request.queryValue(QStringLiteral("state")).value_or(QString());
    const QString clientId = request.queryValue(QStringLiteral("client_id")).value_or(QString());
    const QString challenge = request.queryValue(QStringLiteral("code_challenge")).value_or(QString());
    const QStringList scopes =
        request.queryValue(QStringLiteral("scope")).value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A missing parameter fails here too: an empty optional never equals a string.
    const bool wellFormed = !clientId.isEmpty() && !state.isEmpty()
                            && request.queryValue(QStringLiteral("response_type")) == QStringLiteral("code")
                            && scopes.contains(QStringLiteral("openid")) && isPkceText(challenge)
                            && request.queryValue(QStringLiteral("code_challenge_method")) == QStringLiteral("S256");
    if (!wellFormed)
        return redirectTo(redirect, {{QStringLiteral("error"), QStringLiteral("invalid_request")},
                                     {QStringLiteral("state"), state}});
    // Tested after the form of the request, so a malformed one still gets "invalid_request" while
    // sign-ins are being refused.
    if (refusing_)
        return redirectTo(redirect, {{QStringLiteral("error"), QStringLiteral("access_denied")},
                                     {QStringLiteral("state"), state}});
    const QString code = QStringLiteral("code_") + randomToken();
    // The grant holds its own copy of the identity, so changing the identity later does not affect
    // codes already issued.
    grants_[code] = Grant{clientId, redirectText, challenge, identity_, nowMs + codeLifetimeMs};
    return redirectTo(redirect, {{QStringLiteral("code"), code}, {QStringLiteral("state"), state}});
}

HttpResponse OAuthStandIn::token(const HttpRequest& request, qint64 nowMs)
{
    const std::map<QString, QString> fields = formFields(request.body);
    const auto field = [&fields](const char* key) {
        const auto found = fields.find(QString::fromLatin1(key));
        return found == fields.end() ? QString() : found->second;
    };
    // Returns before the lookup, so a wrong grant type does not use up the code.
    if (field("grant_type") != QLatin1String("authorization_code"))
        return oauthError(400, "unsupported_grant_type");
    const auto found = grants_.find(field("code"));
    if (found == grants_.end())
        return oauthError(400, "invalid_grant");
    // A code is good for one exchange, whatever its outcome.
    const Grant grant = found->second;
    // The grant was copied first because erasing invalidates the iterator. From here on a failed
    // check, such as a wrong client, costs the app its code.
    grants_.erase(found);
    if (field("client_id") != grant.clientId)
        return oauthError(401, "invalid_client");
    const QString verifier = field("code_verifier");
    if (nowMs > grant.expiresAtMs || field("redirect_uri") != grant.redirectUri || !isPkceText(verifier)
        || s256(verifier) != grant.challenge)
        return oauthError(400, "invalid_grant");
    // The ID token names the identity held since the authorisation step. The scope is the same
    // whatever was asked for, as the grant does not record it.
    HttpResponse response = HttpResponse::json(200, {{"access_token", (QStringLiteral("local_") + randomToken()).toStdString()},
                                                     {"expires_in", 3599},
                                                     {"token_type", "Bearer"},
                                                     {"scope", "openid email profile"},
                                                     {"id_token", grant.identity.idToken().toStdString()}});
    response.headers.append(qMakePair(QByteArray("cache-control"), QByteArray("no-store")));
    return response;
}

} // namespace orvanta::testing
