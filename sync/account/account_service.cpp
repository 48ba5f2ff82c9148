/*
 * Keeps the signed-in account's session in memory, mirrors it to the session store and turns it
 * into access tokens, renewing them when little life is left. Sign-in, sign-out and loading a
 * stored session each raise generation_; work that was suspended compares the number it started
 * with and drops its result when they differ. Writes and removals of the stored session pass one
 * at a time through writeChain_, and most check again there that they still apply. Other code
 * learns of a new or ended session through the signals sent by publish().
 */
#include "sync/account/account_service.h"

#include "engine/one_shot_timer.h"
#include "sync/account/session_store.h"
#include "sync/cloud/cloud_api_client.h"

#include <QLoggingCategory>

// A `co_return` of a member gives a copy (QString(...)): the coroutine library moves from any
// lvalue handed to co_return, which would empty the session's own token.

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcAccount, "orvanta.sync.account")

using std::chrono::system_clock;

// One provider's sign-out, every error ignored; `finished` runs when it ends.
QCoro::Task<> signOutOf(std::shared_ptr<SignInProvider> provider, std::function<void()> finished)
{
    // The catch-all lets finished() run after a failure too; startProvidersSignOut counts on that
    // call to reach zero.
    try {
        co_await provider->signOut();
    } catch (...) {
    }
    finished();
}

// The type of the error in flight, for a log line that never carries its text.
QString errorKind()
{
    // Rethrowing is how the type of the current exception is found, so this may be called only
    // inside a catch block; with no exception in flight, `throw;` ends the program.
    try {
        throw;
    } catch (const SyncException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QString::fromLatin1(typeid(error).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace

QString enumName(SignInStatus status)
{
    // offline leaves the switch and shares the final return, so a value outside the enum also
    // reads as "offline" and every path returns a text.
    switch (status) {
    case SignInStatus::ok:
        return QStringLiteral("ok");
    case SignInStatus::canceled:
        return QStringLiteral("canceled");
    case SignInStatus::notConfigured:
        return QStringLiteral("notConfigured");
    case SignInStatus::failed:
        return QStringLiteral("failed");
    case SignInStatus::offline:
        break;
    }
    return QStringLiteral("offline");
}

// services.cloud must be set: it is dereferenced here to build api_. The timers and the clock may
// be left empty and get defaults.
AccountService::AccountService(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), api_(*services_.cloud)
{
    if (!services_.timers)
        services_.timers = std::make_shared<QtTimerFactory>();
    // Qt needs these types registered by the time a queued connection carries them as signal
    // arguments.
    qRegisterMetaType<std::optional<AccountUser>>();
    qRegisterMetaType<std::optional<AccountProfile>>();
}

AccountService::~AccountService() = default;

AccountService::Instant AccountService::now() const
{
    if (services_.now)
        return services_.now();
    return std::chrono::time_point_cast<std::chrono::microseconds>(system_clock::now());
}

// The comparison is strict: a token with exactly renewalMargin left already counts as due for
// renewal.
bool AccountService::validBeyondMargin(const AccountSession& session) const
{
    return session.accessExpiresAt - now() > renewalMargin;
}

// Call this after a co_await, before touching session_: during the wait the user may have signed
// out or signed in again, and the optional may be empty.
void AccountService::ensureCurrent(quint64 generation) const
{
    if (generation != generation_ || !session_)
        throw SyncSignedOutException();
}

std::optional<AccountProfile> AccountService::profile() const
{
    if (!session_)
        return std::nullopt;
    return AccountProfile{session_->user, session_->photoUrl, session_->photoHidden};
}

// Without a session both signals carry nullopt, which is how listeners learn of a sign-out. Set
// session_ before calling.
void AccountService::publish()
{
    emit userChanges(session_ ? std::optional<AccountUser>(session_->user) : std::nullopt);
    emit profileChanges(profile());
}

QCoro::Task<> AccountService::loadSession()
{
    if (loaded_)
        co_return;
    std::optional<AccountSession> stored = co_await services_.store->read();
    // A sign-in that finished meanwhile has the newer word.
    if (loaded_)
        co_return;
    // Set only after the read succeeded, so a read that throws leaves the next call free to try
    // again. An empty store counts as loaded.
    loaded_ = true;
    if (!stored)
        co_return;
    ++generation_;
    session_ = std::move(stored);
    publish();
}

QCoro::Task<QString> AccountService::deviceId()
{
    co_return co_await services_.store->deviceId();
}

// Returns the token in hand when it lasts beyond the margin, otherwise joins or starts a renewal.
// `force` skips the first choice but still joins a renewal under way. For example, three calls
// that find the token due send one refresh request and get the same token.
QCoro::Task<QString> AccountService::accessToken(bool force)
{
    if (!session_)
        throw SyncSignedOutException();
    if (!force && validBeyondMargin(*session_))
        co_return QString(session_->accessToken);

    // The local pointer keeps the flight alive while this call waits, even if refresh_ is reset
    // meanwhile. A flight of an older generation belongs to another session and is not joined.
    std::shared_ptr<RefreshFlight> flight = refresh_;
    if (flight && flight->generation == generation_)
        co_return co_await flight->outcome;

    flight = std::make_shared<RefreshFlight>(RefreshFlight{generation_, {}});
    // Published before the first suspension, so that a call arriving during the renewal finds this
    // flight instead of starting a second one.
    refresh_ = flight;
    std::exception_ptr error;
    QString token;
    try {
        token = co_await runRefresh(*session_, flight->generation);
    } catch (...) {
        error = std::current_exception();
    }
    // A sign-out or sign-in may have put another flight, or none, in its place; only this call's
    // own flight is removed.
    if (refresh_ == flight)
        refresh_.reset();
    if (error) {
        // Those waiting on the flight get the same error as the caller that started it.
        flight->outcome.fail(error);
        std::rethrow_exception(error);
    }
    flight->outcome.resolve(token);
    co_return token;
}

QCoro::Task<QString> AccountService::refreshSession(AccountSession asked)
{
    co_return co_await runRefresh(std::move(asked), generation_);
}

// Renews in three steps: adopt newer tokens from the store if there are any, otherwise ask the
// server, then store the answer and make it current. Each wait is followed by a generation check,
// so a session that ended meanwhile is not brought back.
QCoro::Task<QString> AccountService::runRefresh(AccountSession asked, quint64 generation)
{
    AccountSession inHand = std::move(asked);

    // Another process of this app may have renewed the tokens already.
    const std::optional<AccountSession> stored = co_await services_.store->read();
    ensureCurrent(generation);
    // A different refresh token for the same user means the stored session is the one to use. If
    // memory holds token A and the store holds B, B becomes current; when B's access token is
    // still good it is returned without a request, otherwise B is what gets refreshed.
    if (stored && stored->user.id == inHand.user.id && stored->refreshToken != inHand.refreshToken) {
        AccountSession merged = mergeStoredSession(*stored);
        session_ = merged;
        // The stored copy has an older picture flag than memory, so it is written back. A failure
        // is only logged, because the tokens themselves are already in the store.
        if (merged.photoHidden != stored->photoHidden) {
            try {
                co_await storeIfCurrent(merged.refreshToken, generation);
            } catch (...) {
                qCWarning(lcAccount).noquote() << QStringLiteral("conta: falha ao gravar a sessão: ") + errorKind();
            }
            ensureCurrent(generation);
        }
        if (validBeyondMargin(merged))
            co_return merged.accessToken;
        inHand = merged;
    }

    std::optional<TokenRefresh> renewal;
    std::optional<SyncApiException> refused;
    try {
        renewal = co_await api_.refresh(inHand.refreshToken);
    } catch (const SyncApiException& error) {
        // Only 401 means that the refresh token was refused. Any other status, such as 503, goes
        // to the caller and leaves the session in place.
        if (error.status() != 401)
            throw;
        refused = error;
    }
    if (refused) {
        // A refusal of a session that is gone already changes nothing here.
        ensureCurrent(generation);
        // This call ends by throwing, so `renewal` holds a value whenever the code below it is
        // reached.
        loseSession(refused->message(), generation);
    }
    ensureCurrent(generation);

    AccountSession renewed = inHand;
    renewed.accessToken = renewal->accessToken;
    renewed.refreshToken = renewal->refreshToken;
    // Counted from the moment the answer is handled: 3600 seconds received at 10:00:00 give an
    // expiry of 11:00:00.
    renewed.accessExpiresAt = now() + renewal->expiresIn;
    renewed = mergeStoredSession(std::move(renewed));
    // The check runs when the step gets its turn, not when it is queued: a sign-out in between
    // must not be followed by a write that restores the session.
    std::function<QCoro::Task<>()> storeRenewed = [this, renewed, generation]() -> QCoro::Task<> {
        if (generation == generation_ && session_)
            co_await services_.store->write(renewed);
    };
    co_await serialWrite(std::move(storeRenewed));
    ensureCurrent(generation);
    // Picture flags changed during the write stay as the user set them.
    session_ = mergeStoredSession(std::move(renewed));
    co_return QString(session_->accessToken);
}

// Carries the picture state of the live session over to a candidate of the same user; a candidate
// of another user comes back unchanged. The hidden flag is taken from memory every time, the URL
// only when the candidate has not resolved one and memory has. A resolved but empty URL becomes
// nullopt and still counts as resolved.
AccountSession AccountService::mergeStoredSession(AccountSession candidate) const
{
    if (!session_ || session_->user.id != candidate.user.id)
        return candidate;
    candidate.photoHidden = session_->photoHidden;
    if (!candidate.photoResolved && session_->photoResolved) {
        candidate.photoUrl = session_->photoUrl && !session_->photoUrl->isEmpty() ? session_->photoUrl : std::nullopt;
        candidate.photoResolved = true;
    }
    return candidate;
}

// Runs one step while holding the gate's pass, which is released when this coroutine ends, also by
// an exception. `step` is a parameter and so lives in the coroutine's frame; its captures stay
// valid while it is suspended.
QCoro::Task<> AccountService::serialWrite(std::function<QCoro::Task<>()> step)
{
    const SerialGate::Pass pass = co_await writeChain_.enter();
    co_await step();
}

// Writes the session as it is at its turn, not a copy from the time of the call. The refresh token
// is compared as well because a renewal replaces it without raising the generation.
QCoro::Task<> AccountService::storeIfCurrent(QString refreshToken, quint64 generation)
{
    std::function<QCoro::Task<>()> step = [this, refreshToken, generation]() -> QCoro::Task<> {
        if (generation == generation_ && session_ && session_->refreshToken == refreshToken)
            co_await services_.store->write(*session_);
    };
    co_await serialWrite(std::move(step));
}

// Returns normally for "token_expired", which a renewal can cure; any other refusal ends the
// session and throws.
void AccountService::onFirstRefusal(const SyncApiException& refusal, quint64 generation)
{
    if (refusal.message() != QLatin1String("token_expired"))
        loseSession(refusal.message(), generation);
}

// Never returns normally. With an outdated generation it throws but leaves the newer session
// alone.
void AccountService::loseSession(const QString& message, quint64 generation)
{
    if (generation == generation_)
        expireSession(message);
    throw SyncSessionLostException(message);
}

// Goes from the provider's credential to a server grant, then ends the previous session, then
// stores and publishes the new one. Until the grant is there nothing of the current session
// changes, so a canceled or refused sign-in leaves the user signed in as before.
QCoro::Task<SignInResult> AccountService::signIn(SignInProvider& provider)
{
    const SignInAttempt attempt = co_await provider.signIn();
    if (!attempt.credential) {
        // An attempt with neither a credential nor a reason counts as failed.
        switch (attempt.failure.value_or(SignInFailure::failed)) {
        case SignInFailure::canceled:
            co_return SignInResult{SignInStatus::canceled, std::nullopt, std::nullopt};
        case SignInFailure::notConfigured:
            co_return SignInResult{SignInStatus::notConfigured, std::nullopt, std::nullopt};
        case SignInFailure::failed:
            break;
        }
        co_return SignInResult{SignInStatus::failed, std::nullopt, std::nullopt};
    }
    const SignInCredential credential = *attempt.credential;

    const QString device = co_await services_.store->deviceId();
    std::optional<AuthGrant> grant;
    try {
        grant = co_await api_.signInWithGoogle(services_.identity, device, credential.idToken);
    } catch (const SyncNetworkException& error) {
        co_return SignInResult{SignInStatus::offline, std::nullopt, error.reason()};
    } catch (const SyncApiException& error) {
        // A 503 with "google_not_configured" gives notConfigured; a 503 with another message, or
        // that message with another status, gives failed.
        const bool notConfigured = error.status() == 503 && error.message().endsWith(QLatin1String("_not_configured"));
        co_return SignInResult{notConfigured ? SignInStatus::notConfigured : SignInStatus::failed, std::nullopt,
                               error.message()};
    }

    // The session being replaced ends at the server too, so its refresh token does not stay
    // live; its failures change nothing here, and a server that does not answer holds the new
    // session up for serverLogoutLimit at most.
    const std::optional<QString> previousUser = session_ ? std::optional<QString>(session_->user.id) : std::nullopt;
    if (session_)
        co_await logoutAtServer();

    AccountSession fresh;
    fresh.accessToken = grant->accessToken;
    fresh.refreshToken = grant->refreshToken;
    fresh.accessExpiresAt = now() + grant->expiresIn;
    fresh.user = grant->user;
    fresh.provider = QStringLiteral("google");
    fresh.photoUrl = credential.photoUrl;
    fresh.photoResolved = true;
    fresh.photoHidden = false;

    // The user id was copied before the logout because logging out may itself drop session_.
    // Signing in again as the same user keeps the avatars.
    if (previousUser && *previousUser != fresh.user.id && services_.clearAvatars)
        services_.clearAvatars();

    // From here on, results of renewals of the previous session are dropped.
    const quint64 generation = ++generation_;
    refresh_.reset();
    std::function<QCoro::Task<>()> storeFresh = [this, fresh, generation]() -> QCoro::Task<> {
        if (generation == generation_)
            co_await services_.store->write(fresh);
    };
    // session_ is set only after this write, so if the write throws, the new session is neither
    // current nor published.
    co_await serialWrite(std::move(storeFresh));
    if (generation != generation_) {
        // Signed out while the session was being stored: that sign-out stands.
        co_return SignInResult{SignInStatus::canceled, std::nullopt, std::nullopt};
    }
    session_ = fresh;
    loaded_ = true;
    pictureCheck_.reset();
    publish();
    co_return SignInResult{SignInStatus::ok, fresh.user, std::nullopt};
}

// Starts the sign-out of the providers that are set and returns without waiting. `done` becomes
// true when the last one ends, at once when there are none, or false when the limit passes. The
// caller must keep the returned struct, which holds the timer, until it has awaited `done`.
AccountService::ProvidersSignOut AccountService::startProvidersSignOut()
{
    ProvidersSignOut started;
    SharedOutcome<bool> done = started.done;
    std::vector<std::shared_ptr<SignInProvider>> providers;
    for (const auto& provider : {services_.google, services_.apple})
        if (provider)
            providers.push_back(provider);
    // The full count is set before any sign-out starts, since one may finish immediately. With two
    // providers it goes from 2 to 1 to 0; counting up while starting them could reach zero after
    // the first.
    auto remaining = std::make_shared<std::size_t>(providers.size());
    if (providers.empty())
        done.resolve(true);
    for (const auto& provider : providers) {
        signOutOf(provider, [done, remaining]() mutable {
            if (--*remaining == 0)
                done.resolve(true);
        });
    }
    started.limit = services_.timers->start(providersSignOutLimit, [done]() mutable { done.resolve(false); });
    return started;
}

QCoro::Task<> AccountService::signOut()
{
    if (!session_)
        co_return;
    const quint64 generation = generation_;
    // Started before the server logout so that the two waits overlap instead of adding up.
    ProvidersSignOut providers = startProvidersSignOut();

    // Offline, refused, silent or already lost at the server, the local sign-out below still
    // happens.
    std::exception_ptr unexpected;
    try {
        co_await logoutAtServer();
    } catch (...) {
        unexpected = std::current_exception();
    }

    // The server logout may already have ended this session, or a new sign-in may have replaced
    // it; neither may be signed out again.
    if (generation == generation_ && session_)
        co_await signOutLocally();
    co_await providers.done;
    // Rethrown last, so an unexpected error reaches the caller only after the local sign-out and
    // the providers' wait.
    if (unexpected)
        std::rethrow_exception(unexpected);
}

QCoro::Task<> AccountService::logoutAtServer()
{
    // The server's logout is waited for serverLogoutLimit at most: a server that does not answer
    // never holds the caller up.
    SharedOutcome<bool> logout;
    // The request may outlive the wait: it keeps its own hold on the client.
    [](AccountService* self, std::shared_ptr<CloudApiClient> cloud, SharedOutcome<bool> done) -> QCoro::Task<> {
        try {
            // May renew the token first, and a refusal there ends the session locally, so callers
            // must look at session_ again afterwards.
            const QString token = co_await self->accessToken();
            AccountApi api(*cloud);
            co_await api.logout(token, serverLogoutLimit);
        } catch (const SyncException&) {
        } catch (...) {
            done.fail(std::current_exception());
        }
        done.resolve(true);
    }(this, services_.cloud, logout);
    // Whichever comes first, the request's end or this limit, releases the wait below.
    const std::unique_ptr<OneShotTimer> logoutLimit =
        services_.timers->start(serverLogoutLimit, [logout]() mutable { logout.resolve(false); });
    co_await logout;
}

// Memory is cleared and listeners are told before the first suspension; the stored copy follows.
// Raising the generation makes renewals in flight and queued writes of the old session drop out,
// and the removal waits its turn so that it cannot overlap a write in progress.
QCoro::Task<> AccountService::signOutLocally()
{
    ++generation_;
    session_.reset();
    pictureCheck_.reset();
    refresh_.reset();
    if (services_.clearAvatars)
        services_.clearAvatars();
    publish();
    std::function<QCoro::Task<>()> removeStored = [this]() -> QCoro::Task<> { co_await services_.store->remove(); };
    co_await serialWrite(std::move(removeStored));
}

// Not awaited: a QCoro task starts running at once, so the session has left memory before this
// returns and before loseSession throws.
void AccountService::expireSession(const QString& message)
{
    if (!session_)
        return;
    qCInfo(lcAccount).noquote() << QStringLiteral("conta: sessão recusada pelo servidor: ") + message;
    // The stored session's deletion runs on the chain; its failure is only logged here.
    [](AccountService* self) -> QCoro::Task<> {
        try {
            co_await self->signOutLocally();
        } catch (...) {
            qCWarning(lcAccount).noquote() << QStringLiteral("conta: falha ao apagar a sessão: ") + errorKind();
        }
    }(this);
}

QCoro::Task<QString> AccountService::deleteAccount(QString confirmation)
{
    if (!session_)
        throw SyncSignedOutException();
    const quint64 generation = generation_;
    std::function<QCoro::Task<QString>(QString)> call = [this, confirmation](QString token) {
        return api_.deleteAccount(std::move(token), confirmation);
    };
    // If the request fails, the exception leaves here, before the providers and the local session
    // are signed out.
    const QString jobId = co_await authorized<QString>(std::move(call));
    ProvidersSignOut providers = startProvidersSignOut();
    co_await providers.done;
    if (generation == generation_ && session_)
        co_await signOutLocally();
    co_return jobId;
}

QCoro::Task<std::vector<AccountDevice>> AccountService::listDevices()
{
    // The token is a parameter rather than a capture, so authorized() decides which one each
    // request carries.
    std::function<QCoro::Task<std::vector<AccountDevice>>(QString)> call = [this](QString token) {
        return api_.listDevices(std::move(token));
    };
    co_return co_await authorized<std::vector<AccountDevice>>(std::move(call));
}

QCoro::Task<> AccountService::revokeDevice(QString deviceId)
{
    std::function<QCoro::Task<>(QString)> call = [this, deviceId](QString token) {
        return api_.deleteDevice(std::move(token), deviceId);
    };
    co_await authorized<void>(std::move(call));
}

// The change shows at once and is stored in the background; a failed write is logged and the new
// value stays in memory.
void AccountService::setPhotoHidden(bool hidden)
{
    if (!session_ || session_->photoHidden == hidden)
        return;
    session_->photoHidden = hidden;
    emit profileChanges(profile());
    const QString userId = session_->user.id;
    // The pointer and the id are passed as arguments, not captured: arguments are copied into the
    // coroutine's frame, while the lambda object is gone after this statement.
    [](AccountService* self, QString userId) -> QCoro::Task<> {
        try {
            // The session current at this turn: a renewal meanwhile keeps its new tokens.
            std::function<QCoro::Task<>()> step = [self, userId]() -> QCoro::Task<> {
                // Compares the user, not the generation, so the flag is still stored if the same
                // user has signed in again, but not into another user's session.
                if (self->session_ && self->session_->user.id == userId)
                    co_await self->services_.store->write(*self->session_);
            };
            co_await self->serialWrite(std::move(step));
        } catch (...) {
            qCWarning(lcAccount).noquote() << QStringLiteral("conta: falha ao gravar a sessão: ") + errorKind();
        }
    }(this, userId);
}

// Runs once per session: later calls wait for the first or, when it has finished, return. Sign-in
// and sign-out reset pictureCheck_, which allows a new check.
QCoro::Task<> AccountService::checkGooglePhoto()
{
    if (!session_)
        co_return;
    if (pictureCheck_) {
        const SharedOutcome<bool> pending = *pictureCheck_;
        co_await pending;
        co_return;
    }
    pictureCheck_ = SharedOutcome<bool>();
    // A local copy, because pictureCheck_ may be reset during the wait below while earlier callers
    // still need this outcome resolved.
    SharedOutcome<bool> check = *pictureCheck_;
    const AccountSession session = *session_;
    const auto& google = services_.google;
    // A missing email and one made only of spaces both count as blank.
    const bool blankEmail = !session.user.email || session.user.email->trimmed().isEmpty();
    if (!session.photoResolved && session.provider == QLatin1String("google") && google && google->usesPlatformClient()
        && google->isConfigured() && !blankEmail) {
        try {
            co_await google->ensureInitialized();
        } catch (...) {
        }
    }
    // Reached after a failed or skipped initialization too, so those waiting are released in
    // either case.
    check.resolve(true);
}

} // namespace orvanta
