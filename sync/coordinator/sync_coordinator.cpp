/*
 * Links the sync engine with the account, the events table and the reminders. ensureStarted()
 * launches start() once and lets its callers wait on the same outcome; start() connects the
 * listeners, loads the session, starts the engine and purges. From then on engine statuses lead to
 * further purges and data changes to a delayed re-plan. The coroutines can outlive this object, so
 * start() and purgeTombstones() keep a copy of alive_ and check it after waiting, before they
 * touch a member again.
 */
#include "sync/coordinator/sync_coordinator.h"

#include "app/startup/data_change_hub.h"
#include "database/db_context.h"
#include "database/events_dao.h"
#include "engine/one_shot_timer.h"
#include "engine/type_names.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "sync/account/account_service.h"
#include "sync/account/shared_outcome.h"
#include "sync/engine/sync_engine.h"

#include <QLoggingCategory>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcCoordinator, "orvanta.sync.coordinator")

// The error's type and, where it has one, its text.
QString describe(std::exception_ptr error)
{
    QString text = errorTypeName(error);
    try {
        // Rethrowing is how the stored error's type is found. SyncException comes first because it
        // is also a std::exception; its own text already names the type and so replaces it. Other
        // errors get their what() appended, unless it is empty or merely repeats the type name.
        std::rethrow_exception(error);
    } catch (const SyncException& e) {
        text = e.toString();
    } catch (const std::exception& e) {
        if (const QString what = QString::fromUtf8(e.what()); !what.isEmpty() && what != text)
            text += QStringLiteral(": ") + what;
    } catch (...) {
    }
    return text;
}

} // namespace

SyncCoordinator::SyncCoordinator(SyncEngine& engine, AccountService& account, DataChangeHub& changes,
                                 ReminderReplanTrigger& replanTrigger, EventsDao& dao,
                                 std::shared_ptr<TimerFactory> timers, QObject* parent)
    : QObject(parent),
      engine_(engine),
      account_(account),
      changes_(changes),
      replanTrigger_(replanTrigger),
      dao_(dao),
      timers_(std::move(timers))
{
    if (!timers_)
        timers_ = std::make_shared<QtTimerFactory>();
}

// The flag is lowered first, so a coroutine that resumes later stops before using members. The
// hub's callback captures this object and has to be removed by its id.
SyncCoordinator::~SyncCoordinator()
{
    *alive_ = false;
    replanTimer_.reset();
    if (hubListener_)
        changes_.removeListener(*hubListener_);
    QObject::disconnect(statusSubscription_);
}

QCoro::Task<> SyncCoordinator::ensureStarted()
{
    if (!started_) {
        // Set before start() runs, so a call arriving while the start is in progress joins it
        // instead of starting again.
        started_ = std::make_unique<SharedOutcome<bool>>();
        start(*started_); // runs on; settles the shared outcome when done
    }
    // A local copy, because started_ goes away with this object while a caller may still be
    // waiting.
    const SharedOutcome<bool> started = *started_;
    co_await started;
}

QCoro::Task<> SyncCoordinator::start(SharedOutcome<bool> done)
{
    const std::shared_ptr<bool> alive = alive_;
    // Both listeners are in place before the session loads, so changes and statuses that arise
    // during the start are not missed.
    hubListener_ = changes_.addListener([this] { onDataChanged(); });
    statusSubscription_ =
        QObject::connect(&engine_, &SyncEngine::statusChanges, this, [this](const SyncStatus& s) { onStatus(s); });
    try {
        QCoro::Task<> loading = account_.loadSession();
        co_await std::move(loading);
        if (*alive) {
            QCoro::Task<> starting = engine_.start();
            co_await std::move(starting);
        }
    } catch (...) {
        // A session that fails to load also skips the engine's start, but the purge below still
        // runs and the waiting callers are still released.
        qCWarning(lcCoordinator).noquote() << QStringLiteral("sync: falha ao começar: ") +
                                                  describe(std::current_exception());
    }
    if (*alive) {
        QCoro::Task<> purging = purgeTombstones();
        co_await std::move(purging);
    }
    // Resolved even when the object is already gone, or callers of ensureStarted() would wait for
    // ever.
    done.resolve(true);
}

QCoro::Task<> SyncCoordinator::purgeTombstones()
{
    const std::shared_ptr<bool> alive = alive_;
    try {
        QCoro::Task<QList<std::pair<QString, Instant>>> listing = dao_.listTombstones();
        const QList<std::pair<QString, Instant>> tombstones = co_await std::move(listing);
        // An empty list ends the work before the engine is asked. The flag is read again after
        // each wait that is followed by another use of a member.
        if (tombstones.isEmpty() || !*alive)
            co_return;
        QCoro::Task<QStringList> asking = engine_.purgeableTombstones(tombstones);
        const QStringList purgeable = co_await std::move(asking);
        if (purgeable.isEmpty() || !*alive)
            co_return;
        QCoro::Task<int> purging = dao_.purgeByUids(purgeable);
        co_await std::move(purging);
    } catch (...) {
        qCWarning(lcCoordinator).noquote() << QStringLiteral("sync: falha ao purgar as lápides: ") +
                                                  describe(std::current_exception());
    }
}

void SyncCoordinator::onStatus(const SyncStatus& status)
{
    const std::optional<SyncState> previous = lastState_;
    lastState_ = status.state;
    // Only a direct step from syncing to idle counts. The first status has no predecessor, and
    // syncing, error, idle does not purge either.
    if (previous == SyncState::syncing && status.state == SyncState::idle)
        purgeTombstones(); // runs on; never fails
}

void SyncCoordinator::onDataChanged()
{
    // A burst of received changes (a page of them) re-plans once, 500 ms after the last. The
    // re-plan runs from the event loop, outside any database transaction or batch of the caller.
    replanTimer_ = timers_->start(replanDelay, [this] {
        replanTimer_.reset();
        if (!changes_.takeChanged())
            return;
        const DbContextScope outside{DbContext{}};
        replanTrigger_.request(); // runs on as its own task
    });
}

} // namespace orvanta
