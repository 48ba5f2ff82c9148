/*
 * Answers the "account" command: without an action it reports the account state, "syncNow" runs
 * one sync and then reports the same state, and "devices" lists the account's devices. The handler
 * reaches the services through one shared context, which its coroutine keeps alive. A sync run is
 * started on its own and watched through a marker object whose destruction signals the end, so the
 * handler can stop waiting while the run goes on.
 */
#include "devtools/account_extensions.h"

#include "database/events_dao.h"
#include "devtools/dev_wait.h"
#include "settings/preferences_store.h"
#include "sync/account/account_service.h"
#include "sync/account/session_store.h"
#include "sync/coordinator/initial_sync_guard.h"
#include "sync/engine/sync_engine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QTimeZone>
#include <chrono>
#include <stdexcept>

namespace orvanta {

namespace {

using Context = std::shared_ptr<AccountDevServices>;

// A sync run that outlasts the handler's patience.
class SyncTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};


QJsonValue optionalInt(const std::optional<int>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Parts of a millisecond are dropped and the text ends in Z: 1500 ms after the epoch gives
// "1970-01-01T00:00:01.500Z".
QString utcIsoText(AccountSession::Instant instant)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Runs `task` on its own and deletes `marker` once it has ended, however it ended.
QCoro::Task<> runThenDrop(QCoro::Task<> task, QPointer<QObject> marker)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // The engine turns every failure of a run into its status; nothing is lost here.
    }
    // The deletion has to be deferred: a task that ends without ever suspending gets here before
    // endsWithin() has begun to wait, and a direct delete would destroy the marker too early for
    // its signal to be seen.
    if (marker)
        marker->deleteLater();
}

// Whether `task` ended within `timeoutMs`.
QCoro::Task<bool> endsWithin(QCoro::Task<> task, int timeoutMs)
{
    // The marker has no parent; runThenDrop() deletes it. After a timeout it therefore lives on
    // until the task ends, since the timeout gives up only the waiting and cancels nothing.
    auto* marker = new QObject;
    const QPointer<QObject> watched = marker;
    runThenDrop(std::move(task), watched); // runs on by itself
    if (watched)
        co_await nextEmission(marker, &QObject::destroyed, timeoutMs);
    // A QPointer is cleared before destroyed() is emitted, so null here means that the task ended,
    // whether it succeeded or threw.
    co_return watched.isNull();
}

// Context and engine are taken by value because this coroutine can outlast the handler that
// started it, when the handler times out. Start-up is awaited first, and skipped when no
// engineStarted function was given.
QCoro::Task<> startedThenSynced(Context context, std::shared_ptr<SyncEngine> engine)
{
    if (context->engineStarted) {
        QCoro::Task<> starting = context->engineStarted();
        co_await std::move(starting);
    }
    QCoro::Task<> syncing = engine->requestSync();
    co_await std::move(syncing);
}

QCoro::Task<DevAnswer> accountHandler(Context context, DevParams params)
{
    const QString action = params.value(QStringLiteral("do"));
    if (action.isEmpty()) {
        QCoro::Task<QJsonObject> reading = accountDevState(context);
        co_return devJsonAnswer(co_await std::move(reading));
    }
    if (action == QStringLiteral("syncNow")) {
        // Without a stored session the engine would answer at once and nothing would have run.
        const std::shared_ptr<SessionStore> sessions = context->sessions();
        QCoro::Task<std::optional<AccountSession>> stored = sessions->read();
        if (!co_await std::move(stored))
            co_return devErrorAnswer(QStringLiteral("sem sessão: entre numa conta antes de sincronizar"));
        // A run asked for before the engine has started would end at once without running.
        const std::shared_ptr<SyncEngine> engine = context->engine();
        // The limit covers the engine's start-up and the run together. A failed run isn't a
        // timeout: it counts as ended, and the state read below is answered as usual.
        QCoro::Task<bool> waiting = endsWithin(startedThenSynced(context, engine), context->syncTimeoutMs);
        // The message gives whole seconds, so the default 60000 ms reads as 60 s.
        if (!co_await std::move(waiting))
            throw SyncTimeout("the sync run did not end within " + std::to_string(context->syncTimeoutMs / 1000) + " s");
        QCoro::Task<QJsonObject> reading = accountDevState(context);
        co_return devJsonAnswer(co_await std::move(reading));
    }
    if (action == QStringLiteral("devices")) {
        const std::shared_ptr<AccountService> account = context->account();
        QCoro::Task<std::vector<AccountDevice>> listing = account->listDevices();
        const std::vector<AccountDevice> devices = co_await std::move(listing);
        // Device names are left out unless the "names" flag asks for them.
        co_return devJsonAnswer(accountDevicesMap(devices, devFlag(params, QStringLiteral("names"))));
    }
    co_return devErrorAnswer(QStringLiteral("ação de conta desconhecida: \"%1\" (syncNow ou devices)").arg(action));
}

} // namespace

// Gathers the state through several awaited reads, one after the other, so it isn't a snapshot of
// a single moment: the engine's status is taken before the database and preference reads, its
// cursor and the first download's figures after them. Values that are absent are inserted as null,
// so a script finds the same keys whether or not someone is signed in.
QCoro::Task<QJsonObject> accountDevState(std::shared_ptr<AccountDevServices> services)
{
    const std::shared_ptr<SessionStore> sessions = services->sessions();
    QCoro::Task<std::optional<AccountSession>> stored = sessions->read();
    const std::optional<AccountSession> session = co_await std::move(stored);
    // A stored session with an empty user id counts as signed out.
    const bool signedIn = session && !session->user.id.isEmpty();

    const std::shared_ptr<SyncEngine> engine = services->engine();
    const SyncStatus status = engine->status();
    const std::shared_ptr<InitialSyncGuard> guard = services->firstSync();

    const std::shared_ptr<EventsDao> events = services->events();
    QCoro::Task<QStringList> allUids = events->allEventUids();
    const qsizetype rows = (co_await std::move(allUids)).size();
    QCoro::Task<QList<std::pair<QString, Instant>>> deleted = events->listTombstones();
    const qsizetype tombstones = (co_await std::move(deleted)).size();

    const std::shared_ptr<PreferencesStore> preferences = services->preferences();
    QCoro::Task<std::optional<int>> timed = preferences->readDefaultReminderMinutes();
    const std::optional<int> timedMinutes = co_await std::move(timed);
    QCoro::Task<std::optional<int>> allDay = preferences->readDefaultAllDayReminderDays();
    const std::optional<int> allDayDays = co_await std::move(allDay);
    QCoro::Task<int> allDayTime = preferences->readAllDayReminderTime();
    const int allDayMinute = co_await std::move(allDayTime);

    QJsonObject state;
    state.insert(QStringLiteral("signedIn"), signedIn);
    state.insert(QStringLiteral("user"), signedIn ? QJsonValue(session->user.id.left(8)) : QJsonValue());
    state.insert(QStringLiteral("provider"), signedIn ? QJsonValue(session->provider) : QJsonValue());
    state.insert(QStringLiteral("state"), enumName(status.state));
    state.insert(QStringLiteral("pending"), status.pending);
    state.insert(QStringLiteral("realtime"), status.realtime);
    state.insert(QStringLiteral("lastSyncAt"),
                 status.lastSyncAt ? QJsonValue(floatingIsoText(*status.lastSyncAt)) : QJsonValue());
    state.insert(QStringLiteral("error"), status.error ? QJsonValue(status.error->reason) : QJsonValue());
    state.insert(QStringLiteral("cursor"), qint64(engine->cursor()));
    state.insert(QStringLiteral("firstPull"),
                 QJsonObject{{QStringLiteral("active"), guard->busy()}, {QStringLiteral("count"), guard->count()}});
    // The uid list is taken to include the deleted events, so these are subtracted: 12 uids with 3
    // tombstones give 9 events.
    state.insert(QStringLiteral("events"), qint64(rows - tombstones));
    state.insert(QStringLiteral("tombstones"), qint64(tombstones));
    state.insert(QStringLiteral("personKeys"),
                 QJsonObject{{QStringLiteral("defaultReminderMinutes"), optionalInt(timedMinutes)},
                             {QStringLiteral("defaultAllDayReminderDays"), optionalInt(allDayDays)},
                             {QStringLiteral("allDayReminderTime"), allDayMinute}});
    // The cloud client of this system has no read-only mode.
    state.insert(QStringLiteral("readOnly"), QJsonValue());
    co_return state;
}

// Ids that share their first 8 characters share one entry, and the device that comes last in the
// list fills it.
QJsonObject accountDevicesMap(const std::vector<AccountDevice>& devices, bool withNames)
{
    QJsonObject map;
    for (const AccountDevice& device : devices) {
        if (device.appId != QStringLiteral("orvanta"))
            continue;
        QJsonObject entry{{QStringLiteral("platform"), device.platform},
                          {QStringLiteral("current"), device.current},
                          {QStringLiteral("lastSeenAt"), utcIsoText(device.lastSeenAt)}};
        if (withNames)
            entry.insert(QStringLiteral("name"), device.name);
        map.insert(device.id.left(8), entry);
    }
    return map;
}

void registerAccountDevExtensions(DevExtensionRegistry& registry, AccountDevServices services)
{
    // The registered handler holds the services through this shared pointer and passes a copy to
    // each call, so they stay valid while a call is suspended.
    const Context context = std::make_shared<AccountDevServices>(std::move(services));
    registry.registerNamed(QStringLiteral("account"),
                           [context](DevParams params) { return accountHandler(context, std::move(params)); });
}

} // namespace orvanta
