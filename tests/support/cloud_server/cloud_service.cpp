/*
 * Keeps accounts, devices and sessions in memory and answers the HTTP requests that touch them. A
 * request enters at handle, which serves sign-in and refresh directly and passes other known
 * routes through authorize, whose CloudCaller tells the handlers who is asking. Sessions tie the
 * tokens together: the token maps point to a session id, and the session lists its own tokens, so
 * both sides must change together. Push, pull and snapshot are only routed here; they work on the
 * scope logs held in the same accounts. Token expiry and device times come from the one clock, so
 * a test can steer them.
 */
#include "tests/support/cloud_server/cloud_service_state.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace orvanta::testing {

qint64 CloudClock::nowMs() const
{
    return fixed_ ? *fixed_ : QDateTime::currentMSecsSinceEpoch();
}

void CloudClock::advance(qint64 deltaMs)
{
    // A clock already fixed moves on from its fixed value: 1000 advanced by 500 reads 1500. Either
    // way time then stands still until it is set again.
    fixed_ = nowMs() + deltaMs;
}

QString isoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString randomToken(int bytes)
{
    // The buffer starts with undefined contents, so the generator has to fill all of it before it
    // is encoded.
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    // The URL alphabet without padding lets a token stand in a header or a path unescaped. 24
    // bytes give 32 characters, 12 bytes give 16.
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

CloudService::CloudService() = default;
CloudService::~CloudService() = default;

namespace {

nlohmann::ordered_json nullable(const std::optional<QString>& value)
{
    // A missing value becomes an explicit null, so the key is still present in the answer.
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json userJson(const CloudUser& user)
{
    return {{"id", user.id.toStdString()}, {"display_name", nullable(user.displayName)}, {"email", nullable(user.email)}};
}

// "test:<sub>:<email>:<name>": the e-mail and the name may be empty; the name may hold ":".
std::optional<std::tuple<QString, std::optional<QString>, std::optional<QString>>> readTestIdToken(const QString& token)
{
    if (!token.startsWith(QLatin1String("test:")))
        return std::nullopt;
    // With "test:u1::A:B" the parts are "u1", "", "A" and "B": the id is "u1", there is no e-mail,
    // and joining the rest restores the name "A:B".
    const QStringList parts = token.mid(5).split(QLatin1Char(':'));
    if (parts.isEmpty() || parts[0].isEmpty())
        return std::nullopt;
    auto optional = [](const QString& value) { return value.isEmpty() ? std::nullopt : std::optional<QString>(value); };
    const QString email = parts.size() > 1 ? parts[1] : QString();
    const QString name = parts.size() > 2 ? parts.mid(2).join(QLatin1Char(':')) : QString();
    return std::make_tuple(parts[0], optional(email), optional(name));
}

bool isText(const nlohmann::ordered_json& object, const char* key)
{
    // The order matters: reading a missing key through a const JSON object is undefined, so the
    // type and the key are checked before the value is touched.
    return object.is_object() && object.contains(key) && object[key].is_string();
}

const QRegularExpression& scopePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]{0,31}$"));
    return pattern;
}

} // namespace

CloudService::Account& CloudService::account(const QString& userId)
{
    // Indexing the map creates an empty slot for an unknown id, so this call makes the account
    // when it is missing. Lookups that must not create one use accounts_.find instead.
    auto& slot = accounts_[userId];
    if (!slot) {
        slot = std::make_unique<Account>();
        slot->user.id = userId;
    }
    return *slot;
}

// Registers a new session in all four maps. Sessions already open for the same device are left
// alone, so a second sign-in does not end the first.
CloudGrant CloudService::openSession(const QString& userId, const QString& deviceId)
{
    auto session = std::make_unique<Session>();
    session->id = randomToken(12);
    session->userId = userId;
    session->deviceId = deviceId;
    session->refreshToken = QStringLiteral("rt_") + randomToken();
    const QString access = QStringLiteral("at_") + randomToken();
    session->accessTokens.insert(access);
    accessTokens_[access] = session->id;
    // The lifetime is in seconds and the clock in milliseconds, so 3600 adds 3600000. The expiry
    // is stored per token, so a later change of the lifetime affects new tokens only.
    accessExpiry_[access] = clock_.nowMs() + accessLifetimeS_ * 1000;
    refreshTokens_[session->refreshToken] = session->id;
    // The grant is built before the session is moved into the map, because the local pointer is
    // empty afterwards.
    const CloudGrant grant{userId, access, session->refreshToken, accessLifetimeS_};
    sessions_[session->id] = std::move(session);
    return grant;
}

void CloudService::endSession(const QString& sessionId)
{
    const auto found = sessions_.find(sessionId);
    if (found == sessions_.end())
        return;
    // The session's own list is what finds its access tokens, including expired ones and those
    // from earlier refreshes. It must be read before the session is erased, and a token left
    // behind would make the lookup in authorize throw.
    for (const QString& token : found->second->accessTokens) {
        accessTokens_.erase(token);
        accessExpiry_.erase(token);
    }
    refreshTokens_.erase(found->second->refreshToken);
    sessions_.erase(found);
}

CloudGrant CloudService::signIn(const QString& sub, const std::optional<QString>& email,
                                const std::optional<QString>& name, const QString& deviceId)
{
    Account& owner = account(sub);
    // Each sign-in overwrites both fields, so one without an e-mail or a name clears the earlier
    // value.
    owner.user.email = email;
    owner.user.displayName = name;
    CloudDevice& device = owner.devices[deviceId];
    const qint64 now = clock_.nowMs();
    // An empty id marks an entry the map has just created. The creation time is therefore set
    // once, while the last-seen time moves with every sign-in.
    if (device.id.isEmpty()) {
        device.id = deviceId;
        device.createdAtMs = now;
    }
    device.lastSeenAtMs = now;
    return openSession(sub, deviceId);
}

void CloudService::putDevice(const QString& userId, CloudDevice device)
{
    // The key is copied out first because the device itself is moved from in the next statement.
    const QString id = device.id;
    account(userId).devices[id] = std::move(device);
}

std::variant<CloudCaller, HttpResponse> CloudService::authorize(const HttpRequest& request)
{
    const std::optional<QString> token = request.bearerToken();
    if (!token)
        return HttpResponse::apiError(401, "unauthorized", "missing_token");
    const auto found = accessTokens_.find(*token);
    if (found == accessTokens_.end())
        return HttpResponse::apiError(401, "unauthorized", "invalid_token");
    // A token is already expired at its exact expiry time. expireAccessTokens relies on this: it
    // sets the expiry to the present moment, which must count at once even on a fixed clock.
    if (accessExpiry_[*token] <= clock_.nowMs())
        return HttpResponse::apiError(401, "unauthorized", "token_expired");
    // This lookup cannot miss as long as endSession removes a session together with its tokens.
    const Session& session = *sessions_.at(found->second);
    const auto owner = accounts_.find(session.userId);
    // The device is only looked up, not created, so a request does not bring back an entry that
    // has been removed.
    if (owner != accounts_.end()) {
        const auto device = owner->second->devices.find(session.deviceId);
        if (device != owner->second->devices.end())
            device->second.lastSeenAtMs = clock_.nowMs();
    }
    return CloudCaller{session.userId, session.deviceId, session.id};
}

HttpResponse CloudService::handle(const HttpRequest& request)
{
    const QString& path = request.path;
    const QString& method = request.method;
    // These two routes come before authorize because their callers prove themselves with the
    // request body and may hold no valid access token.
    if (path == QLatin1String("/v1/auth/google") || path == QLatin1String("/v1/auth/refresh")) {
        if (method != QLatin1String("POST"))
            return HttpResponse::apiError(405, "method_not_allowed", "method_not_allowed");
        return path.endsWith(QLatin1String("google")) ? signInWithGoogle(request) : refresh(request);
    }
    const bool known = path == QLatin1String("/v1/auth/logout") || path == QLatin1String("/v1/me")
                       || path.startsWith(QLatin1String("/v1/me/devices")) || path.startsWith(QLatin1String("/v1/sync/"));
    // Unknown routes are refused before the token is looked at, so they answer 404 even without
    // one.
    if (!known)
        return HttpResponse::apiError(404, "not_found", "route_not_found");
    auto authorized = authorize(request);
    // authorize gives either a caller or a finished 401 answer, which goes back unchanged.
    if (auto* refusal = std::get_if<HttpResponse>(&authorized))
        return *refusal;
    const CloudCaller caller = std::get<CloudCaller>(authorized);
    auto wrongMethod = [] { return HttpResponse::apiError(405, "method_not_allowed", "method_not_allowed"); };

    if (path == QLatin1String("/v1/auth/logout"))
        return method == QLatin1String("POST") ? logout(caller) : wrongMethod();
    if (path == QLatin1String("/v1/me"))
        return method == QLatin1String("DELETE") ? deleteAccount(caller, request) : wrongMethod();
    if (path == QLatin1String("/v1/me/devices"))
        return method == QLatin1String("GET") ? listDevices(caller) : wrongMethod();
    if (path.startsWith(QLatin1String("/v1/me/devices/"))) {
        const QString deviceId = path.mid(QStringLiteral("/v1/me/devices/").size());
        // The id must be a single path segment; an empty one or one with a further slash is an
        // unknown route, not an unknown device.
        if (deviceId.isEmpty() || deviceId.contains(QLatin1Char('/')))
            return HttpResponse::apiError(404, "not_found", "route_not_found");
        return method == QLatin1String("DELETE") ? deleteDevice(caller, deviceId) : wrongMethod();
    }
    // /v1/sync/<scope>/<action>
    const QStringList parts = path.mid(QStringLiteral("/v1/sync/").size()).split(QLatin1Char('/'));
    // Splitting keeps empty parts, so "notes/push" has two and is accepted, while "notes/push/"
    // has three and answers 404.
    if (parts.size() != 2 || !scopePattern().match(parts[0]).hasMatch())
        return HttpResponse::apiError(404, "not_found", "route_not_found");
    const QString& scope = parts[0];
    if (parts[1] == QLatin1String("push"))
        return method == QLatin1String("POST") ? push(caller, scope, request) : wrongMethod();
    if (parts[1] == QLatin1String("pull"))
        return method == QLatin1String("GET") ? pull(caller, scope, request) : wrongMethod();
    if (parts[1] == QLatin1String("snapshot"))
        return method == QLatin1String("GET") ? snapshot(caller, scope, request) : wrongMethod();
    return HttpResponse::apiError(404, "not_found", "route_not_found");
}

HttpResponse CloudService::signInWithGoogle(const HttpRequest& request)
{
    const nlohmann::ordered_json body = request.json();
    if (!isText(body, "id_token"))
        return HttpResponse::apiError(400, "bad_request", "invalid_id_token");
    // A missing or non-text token is a malformed request (400); text that does not read as a test
    // identity is a refused sign-in (401).
    const auto identity = readTestIdToken(text(body["id_token"]));
    if (!identity)
        return HttpResponse::apiError(401, "unauthorized", "invalid_id_token");
    // A missing device becomes null, which isText refuses, so it gets the same answer as a
    // malformed one.
    const nlohmann::ordered_json device = body.contains("device") ? body["device"] : nlohmann::ordered_json();
    for (const char* key : {"id", "app_id", "platform", "name", "app_version"}) {
        if (!isText(device, key))
            return HttpResponse::apiError(400, "bad_request", "invalid_device");
    }
    const QString deviceId = text(device["id"]);
    // This is the last check before signIn changes any state, so a refused request leaves no
    // account, device or session behind.
    if (!isLowerHex32(deviceId))
        return HttpResponse::apiError(400, "bad_request", "invalid_device");
    const auto& [sub, email, name] = *identity;
    const CloudGrant grant = signIn(sub, email, name, deviceId);
    // signIn has just created or updated this entry, so both lookups succeed. It takes only the
    // device id, which is why the descriptive fields are filled in here.
    CloudDevice& stored = accounts_.at(sub)->devices.at(deviceId);
    stored.appId = text(device["app_id"]);
    stored.platform = text(device["platform"]);
    stored.name = text(device["name"]);
    stored.appVersion = text(device["app_version"]);
    return HttpResponse::json(200, {{"access_token", grant.accessToken.toStdString()},
                                    {"refresh_token", grant.refreshToken.toStdString()},
                                    {"expires_in", grant.expiresInSeconds},
                                    {"user", userJson(accounts_.at(sub)->user)}});
}

HttpResponse CloudService::refresh(const HttpRequest& request)
{
    const nlohmann::ordered_json body = request.json();
    if (!isText(body, "refresh_token"))
        return HttpResponse::apiError(400, "bad_request", "invalid_refresh_token");
    // The clock is not consulted: a refresh token works until it is used or its session ends, even
    // after the access tokens have expired.
    const auto found = refreshTokens_.find(text(body["refresh_token"]));
    if (found == refreshTokens_.end())
        return HttpResponse::apiError(401, "unauthorized", "invalid_refresh_token");
    Session& session = *sessions_.at(found->second);
    // The used token is dropped before its successor is registered, so presenting it again answers
    // 401. The session id has to be read from the entry before this erase.
    refreshTokens_.erase(found);
    // The refresh token rotates; access tokens already handed out stay valid until they expire,
    // so calls in flight during a refresh are not refused.
    session.refreshToken = QStringLiteral("rt_") + randomToken();
    refreshTokens_[session.refreshToken] = session.id;
    const QString access = QStringLiteral("at_") + randomToken();
    // The new token must also enter the session's list, or endSession would leave it in the maps.
    session.accessTokens.insert(access);
    accessTokens_[access] = session.id;
    accessExpiry_[access] = clock_.nowMs() + accessLifetimeS_ * 1000;
    return HttpResponse::json(200, {{"access_token", access.toStdString()},
                                    {"refresh_token", session.refreshToken.toStdString()},
                                    {"expires_in", accessLifetimeS_}});
}

HttpResponse CloudService::logout(const CloudCaller& caller)
{
    // Only the calling session ends; other sessions of the same user, even on the same device,
    // keep their tokens.
    endSession(caller.sessionId);
    HttpResponse response;
    response.status = 204;
    return response;
}

HttpResponse CloudService::listDevices(const CloudCaller& caller)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // The devices come as a copy in the order of their ids. The one behind the calling session is
    // marked as current.
    for (const CloudDevice& device : devices(caller.userId)) {
        list.push_back({{"id", device.id.toStdString()},
                        {"app_id", device.appId.toStdString()},
                        {"platform", device.platform.toStdString()},
                        {"name", device.name.toStdString()},
                        {"app_version", device.appVersion.toStdString()},
                        {"created_at", isoTime(device.createdAtMs).toStdString()},
                        {"last_seen_at", isoTime(device.lastSeenAtMs).toStdString()},
                        {"current", device.id == caller.deviceId}});
    }
    return HttpResponse::json(200, {{"devices", list}});
}

HttpResponse CloudService::deleteDevice(const CloudCaller& caller, const QString& deviceId)
{
    Account& owner = account(caller.userId);
    if (owner.devices.erase(deviceId) == 0)
        return HttpResponse::apiError(404, "not_found", "device_not_found");
    // Ids are collected first because endSession erases from sessions_, which would invalidate the
    // iterator of a loop still running over it.
    std::vector<QString> ended;
    for (const auto& [id, session] : sessions_) {
        if (session->userId == caller.userId && session->deviceId == deviceId)
            ended.push_back(id);
    }
    // A caller may delete the device it is calling from. Its own session then ends too, but this
    // request is still answered.
    for (const QString& id : ended)
        endSession(id);
    HttpResponse response;
    response.status = 204;
    return response;
}

HttpResponse CloudService::deleteAccount(const CloudCaller& caller, const HttpRequest& request)
{
    const nlohmann::ordered_json body = request.json();
    if (!isText(body, "confirm"))
        return HttpResponse::apiError(400, "bad_request", "confirmation_required");
    const CloudUser& user = account(caller.userId).user;
    // The text to confirm is the account's e-mail, or the user id when the account has none. The
    // comparison is exact, including case.
    if (text(body["confirm"]) != user.email.value_or(user.id))
        return HttpResponse::apiError(400, "bad_request", "confirmation_mismatch");
    // Sessions are kept outside the account, so erasing the account alone would leave their tokens
    // working, and a later sync call would create an empty account under the same id.
    revokeSessions(caller.userId);
    // The account owns its devices and scope logs, so they go with it. The user reference above is
    // invalid from here on.
    accounts_.erase(caller.userId);
    return HttpResponse::json(200, {{"job_id", (QStringLiteral("job_") + randomToken(12)).toStdString()}});
}

void CloudService::expireAccessTokens(const QString& userId)
{
    const qint64 now = clock_.nowMs();
    // Only the expiry times change; the tokens stay known, so authorize answers "token_expired"
    // and not "invalid_token".
    for (const auto& [token, sessionId] : accessTokens_) {
        if (sessions_.at(sessionId)->userId == userId)
            accessExpiry_[token] = now;
    }
}

void CloudService::revokeSessions(const QString& userId)
{
    // As in deleteDevice, the ids are gathered before any session is erased. The account, its
    // devices and its logs stay, so the user can sign in again and find them.
    std::vector<QString> ended;
    for (const auto& [id, session] : sessions_) {
        if (session->userId == userId)
            ended.push_back(id);
    }
    for (const QString& id : ended)
        endSession(id);
}

std::optional<CloudUser> CloudService::user(const QString& userId) const
{
    // Looking up with find keeps a question about an unknown user from creating an account.
    const auto found = accounts_.find(userId);
    if (found == accounts_.end())
        return std::nullopt;
    return found->second->user;
}

std::vector<CloudDevice> CloudService::devices(const QString& userId) const
{
    std::vector<CloudDevice> list;
    const auto found = accounts_.find(userId);
    if (found == accounts_.end())
        return list;
    for (const auto& [id, device] : found->second->devices)
        list.push_back(device);
    return list;
}

} // namespace orvanta::testing
