/*
 * Keeps one snapshot of whether reminders can be shown on this device and tells listeners when it
 * changes. refresh() gathers the settings, the permission and the last planning outcome into a new
 * snapshot, and publish() compares, stores and announces it. After start(), planning outcomes
 * trigger refresh(); the user's actions change a setting or ask the system, then re-plan or
 * refresh. The controller may be destroyed while a coroutine waits, and alive_ is the flag that
 * records this.
 */
#include "reminders/notification_state.h"

#include "database/event_store.h"
#include "events/clock.h"
#include "reminders/reminder_plan.h"
#include "reminders/reminder_planner.h"
#include "reminders/reminder_settings.h"
#include "reminders/reminders_log.h"

namespace orvanta {

bool NotificationState::needsPermission() const
{
    // Denied and not yet asked both count as lacking permission. lastOutcome is tested before it
    // is read, so the answer is false until a planning run is known.
    return system == DesktopReminderSystem::macos && remindHere && lastOutcome && lastOutcome->planned > 0
        && permission != NotificationPermissionStatus::granted;
}

NotificationStateController::NotificationStateController(std::shared_ptr<ReminderEnvironment> environment,
                                                         std::shared_ptr<NotificationService> service,
                                                         std::shared_ptr<ReminderSettings> settings,
                                                         std::shared_ptr<ReminderPlanner> planner,
                                                         std::shared_ptr<EventStore> store,
                                                         std::shared_ptr<const Clock> clock)
    : environment_(std::move(environment)),
      service_(std::move(service)),
      settings_(std::move(settings)),
      planner_(std::move(planner)),
      store_(std::move(store)),
      clock_(std::move(clock))
{
    // Set once here: refresh() copies the old snapshot and leaves this field alone, so it is right
    // even before ready turns true.
    state_.system = environment_->system();
}

// Waiting coroutines hold their own copy of the alive_ pointer, so the flag outlives the
// controller and can still tell them that it is gone.
NotificationStateController::~NotificationStateController()
{
    *alive_ = false;
    stop();
}

QCoro::Task<> NotificationStateController::start()
{
    // A repeated start() adds no second listener but still refreshes.
    if (!outcomeListener_) {
        const std::weak_ptr<bool> alive = alive_;
        // The raw this is used only after the flag was found true. If the flag is already freed,
        // lock() gives null and the callback does nothing.
        outcomeListener_ = environment_->addOutcomeListener([this, alive] {
            if (const auto a = alive.lock(); a && *a)
                refresh(); // runs on by itself
        });
    }
    // Comes after the subscription, so an outcome reported during this first refresh is not
    // missed.
    co_await refresh();
}

void NotificationStateController::stop()
{
    if (outcomeListener_)
        environment_->removeOutcomeListener(*outcomeListener_);
    outcomeListener_.reset();
}

QCoro::Task<> NotificationStateController::refresh()
{
    // These local owners keep the flag, the settings and the service alive across the waits, even
    // if the controller goes away.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ReminderSettings> settings = settings_;
    const std::shared_ptr<NotificationService> service = service_;
    try {
        const bool remindHere = co_await settings->readRemindOnThisDevice();
        const bool asked = co_await settings->readNotificationsAsked();
        const NotificationPermissionStatus permission = co_await service->permissionStatus(asked);
        // No wait lies between this test and publish(), so the one test covers every use of a
        // member below.
        if (!*alive)
            co_return;
        // Starting from the present snapshot keeps the last known outcome when the environment has
        // none to give.
        NotificationState next = state_;
        next.remindHere = remindHere;
        next.permission = permission;
        if (environment_->outcome())
            next.lastOutcome = environment_->outcome();
        next.showsButtons = service->showsButtons();
        next.timeZoneName = service->timeZoneName();
        next.ready = true;
        // Handed over only once it is complete, so a read that throws leaves no half-updated
        // snapshot.
        publish(std::move(next));
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: o estado não foi lido: ")
                + backendErrorType(std::current_exception());
    }
}

QCoro::Task<> NotificationStateController::setRemindOnThisDevice(bool on)
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ReminderSettings> settings = settings_;
    const std::shared_ptr<ReminderPlanner> planner = planner_;
    // Written before the re-plan is asked for, so that run can follow the new value. A failing
    // write reaches the caller, with no re-plan and no refresh.
    co_await settings->writeRemindOnThisDevice(on);
    co_await planner->requestReplan();
    if (*alive)
        co_await refresh();
}

QCoro::Task<bool> NotificationStateController::requestPermission()
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ReminderSettings> settings = settings_;
    const std::shared_ptr<NotificationService> service = service_;
    const std::shared_ptr<ReminderPlanner> planner = planner_;
    // A permission already granted needs no question. It is still marked as asked, which stops
    // askAfterSave() from coming back to it.
    if (co_await service->permissionStatus(false) == NotificationPermissionStatus::granted) {
        co_await settings->markNotificationsAsked();
        if (*alive)
            co_await refresh();
        co_return true;
    }
    const bool answer = co_await service->requestPermission();
    // Marked whatever the answer was, and before refresh(), which reads this flag and passes it to
    // permissionStatus().
    co_await settings->markNotificationsAsked();
    // Not awaited, so the caller gets the answer without waiting for the planning run.
    planner->requestReplan(); // runs on by itself
    if (*alive)
        co_await refresh();
    co_return answer;
}

QCoro::Task<> NotificationStateController::askAfterSave(std::optional<int> eventId)
{
    // A missing id or another system ends the call before any setting is read.
    if (!eventId || environment_->system() != DesktopReminderSystem::macos)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ReminderSettings> settings = settings_;
    const std::shared_ptr<EventStore> store = store_;
    if (co_await settings->readNotificationsAsked())
        co_return;
    if (!co_await settings->readRemindOnThisDevice())
        co_return;
    QCoro::Task<std::optional<CalendarEvent>> lookup = store->findById(*eventId);
    const std::optional<CalendarEvent> event = co_await std::move(lookup);
    // The event may have been deleted since it was saved. The flag is tested as well because the
    // next step calls a member.
    if (!event || !*alive)
        co_return;
    QCoro::Task<bool> planned = hasPlannedReminder(*event);
    // The right side of && is read after the wait has ended, so a controller destroyed meanwhile
    // asks nothing.
    if (co_await std::move(planned) && *alive)
        co_await requestPermission();
}

QCoro::Task<bool> NotificationStateController::hasPlannedReminder(CalendarEvent event)
{
    const std::shared_ptr<ReminderSettings> settings = settings_;
    const FloatingDateTime now = clock_->now();
    const int allDayMinute = co_await settings->readAllDayReminderTime();
    const ReminderRules rules = reminderRulesFor(environment_->system());
    // Plans a list holding just this event under the system's own rules; a single resulting
    // notification is enough for a yes.
    const PlanResult plan = planAllReminders(allDayMinute, rules.macos, QList<CalendarEvent>{event}, rules.limit, now,
                                             rules.allowedRepeats, std::nullopt, true);
    co_return !plan.notifications.isEmpty();
}

QCoro::Task<bool> NotificationStateController::sendTest()
{
    if (environment_->system() == DesktopReminderSystem::macos) {
        // Decides by the last published snapshot, not by a new query. Before the first successful
        // refresh it says notAsked; requestPermission() then returns true without a question if
        // the permission was already granted.
        if (state_.permission == NotificationPermissionStatus::denied)
            co_return false;
        if (state_.permission == NotificationPermissionStatus::notAsked) {
            QCoro::Task<bool> asking = requestPermission();
            if (!co_await std::move(asking))
                co_return false;
        }
    }
    const std::shared_ptr<ReminderPlanner> planner = planner_;
    co_return co_await planner->showTest();
}

QCoro::Task<> NotificationStateController::replanAndRefresh()
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ReminderPlanner> planner = planner_;
    // Awaited, so the refresh reads the state after the re-plan, even when start() was not called.
    co_await planner->requestReplan();
    if (*alive)
        co_await refresh();
}

QCoro::Task<> NotificationStateController::openSystemSettings()
{
    const std::shared_ptr<NotificationService> service = service_;
    co_await service->openSystemSettings();
}

void NotificationStateController::publish(NotificationState state)
{
    // Also keeps a listener that refreshes in reply from starting an endless round while the
    // values stay equal.
    if (state == state_)
        return;
    // Stored before anyone is told, because listeners get no argument and have to read state().
    state_ = std::move(state);
    const auto listeners = listeners_; // a listener may stop listening while it is told
    for (const auto& [id, listener] : listeners)
        listener();
}

// Adding a listener does not call it; the present values are read from state().
int NotificationStateController::listen(std::function<void()> listener)
{
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void NotificationStateController::unlisten(int id)
{
    listeners_.erase(id);
}

} // namespace orvanta
