/*
 * Turns the stream of engine statuses into a steady value to display. Each status lands in
 * latest_, and update() decides from it, from what is shown now and from two one-shot timers;
 * show() then publishes only a value that differs. The timer callbacks run update() again rather
 * than deciding themselves, so they act on the newest status.
 */
#include "sync/coordinator/home_sync_status_controller.h"

#include "engine/one_shot_timer.h"
#include "sync/coordinator/sync_status_feed.h"

namespace orvanta {

namespace {

bool isProblem(SyncState state)
{
    return state == SyncState::offline || state == SyncState::error || state == SyncState::needsUpdate
        || state == SyncState::accountSwitchPending;
}

} // namespace

QString HomeSyncStatusValue::toString() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("HomeSyncStatusValue(shown: ") + (shown ? enumText(shown->state) : QStringLiteral("null"))
        + QStringLiteral(", canRefresh: ") + flag(canRefresh) + QStringLiteral(", pulled: ") + flag(pulled)
        + QLatin1Char(')');
}

HomeSyncStatusController::HomeSyncStatusController(std::shared_ptr<SyncStatusFeed> feed,
                                                   std::shared_ptr<TimerFactory> timers, QObject* parent)
    : QObject(parent), feed_(std::move(feed)), timers_(std::move(timers))
{
    if (!timers_)
        timers_ = std::make_shared<QtTimerFactory>();
    // The first update() runs before a listener can be connected to changed(), so a view reads
    // value() for its initial state.
    latest_ = feed_->status();
    subscription_ = feed_->subscribe(this, [this](const SyncStatus& status) { onStatus(status); });
    // A view made while the engine is offline, say, shows it from the start.
    update();
}

HomeSyncStatusController::~HomeSyncStatusController()
{
    dispose();
}

void HomeSyncStatusController::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    showDelay_.reset();
    minimumShow_.reset();
    QObject::disconnect(subscription_);
    disconnect(this, &HomeSyncStatusController::changed, nullptr, nullptr);
}

void HomeSyncStatusController::onStatus(const SyncStatus& status)
{
    if (disposed_)
        return;
    latest_ = status;
    update();
}

void HomeSyncStatusController::update()
{
    if (disposed_)
        return;
    const bool showingSyncing = value_.shown && value_.shown->state == SyncState::syncing;
    if (latest_.state != SyncState::syncing) {
        // A run that ends before the delay is over never shows: one of 300 ms cancels the timer
        // here, and the next run waits the full 500 ms again.
        showDelay_.reset();
        delayElapsed_ = false;
        if (isProblem(latest_.state)) {
            // A problem replaces the syncing indicator at once, even inside its minimum time.
            minimumShow_.reset();
            show(latest_);
        } else if (showingSyncing && minimumShow_) {
            // For a run from 0 to 700 ms, the indicator appears at 500 ms, is kept here at 700 ms,
            // and goes at 1500 ms when the timer runs update() again.
            show(value_.shown); // the syncing indicator stays for its minimum time
        } else {
            minimumShow_.reset();
            show(std::nullopt);
        }
        return;
    }
    if (showingSyncing) {
        // Newer syncing statuses replace the shown one without restarting the minimum time.
        show(latest_);
    } else if (delayElapsed_) {
        showDelay_.reset();
        minimumShow_ = timers_->start(minimumShow, [this] {
            // Cleared before update(), which takes a set timer to mean that the minimum time is
            // still running.
            minimumShow_.reset();
            update();
        });
        show(latest_);
    } else {
        // Further syncing statuses within the delay leave the timer alone; restarting it would
        // keep postponing the indicator.
        if (!showDelay_) {
            showDelay_ = timers_->start(showDelay, [this] {
                showDelay_.reset();
                if (disposed_)
                    return;
                delayElapsed_ = true;
                update();
            });
        }
        // Until the delay is over the previous value stays, so an error does not vanish briefly
        // when a retry begins.
        show(value_.shown);
    }
}

void HomeSyncStatusController::show(std::optional<SyncStatus> status)
{
    HomeSyncStatusValue next;
    next.shown = std::move(status);
    // Taken from the latest status, not the shown one, so it can change while the display stays
    // the same.
    next.canRefresh = latest_.state != SyncState::off && latest_.state != SyncState::signedOut;
    if (next == value_)
        return;
    value_ = std::move(next);
    emit changed(value_);
}

} // namespace orvanta
