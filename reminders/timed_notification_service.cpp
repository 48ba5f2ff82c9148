/*
 * Keeps scheduled reminders in an in-process map and hands each to the presenter once its instant
 * has come. Each change of the map is followed by rearm(), which sets one timer for the earliest
 * request. The timer calls showDue(), which moves due requests into a queue that drainShows()
 * empties through present(). The service may be destroyed while a coroutine is suspended, so code
 * that touches its members afterwards checks the alive_ flag first. Failures of awaited presenter
 * calls are logged and become a plain result, except in openSystemSettings().
 */
#include "reminders/timed_notification_service.h"

#include "app/clock/time_zone_source.h"
#include "engine/one_shot_timer.h"
#include "events/clock.h"
#include "reminders/reminders_log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <coroutine>
#include <vector>

namespace orvanta {

using namespace std::chrono;

// The presenter's start, run once; every caller waits for the same one.
class TimedNotificationService::Start {
public:
    // Set before the presenter's start is awaited, so a caller arriving meanwhile joins the
    // waiters instead of starting it again.
    bool begun = false;
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish()
    {
        // The order matters: with done set and the list emptied before the first resume, a resumed
        // coroutine that awaits again passes straight through and cannot change the list being
        // walked.
        done = true;
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            waiter.resume();
    }
    auto operator co_await() noexcept
    {
        struct Awaiter {
            Start& start;
            bool await_ready() const noexcept { return start.done; }
            void await_suspend(std::coroutine_handle<> waiter) { start.waiters.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
};

TimedNotificationService::TimedNotificationService(std::shared_ptr<NotificationPresenter> presenter,
                                                   std::shared_ptr<const Clock> clock,
                                                   std::shared_ptr<TimeZoneSource> zones,
                                                   std::shared_ptr<TimerFactory> timers)
    : presenter_(std::move(presenter)),
      clock_(std::move(clock)),
      zones_(std::move(zones)),
      timers_(timers ? std::move(timers) : std::make_shared<QtTimerFactory>()),
      start_(std::make_shared<Start>())
{
}

// Suspended coroutines hold this flag by shared pointer and read false from it. Callbacks hold it
// weakly, so they must check both that it still exists and that it is true.
TimedNotificationService::~TimedNotificationService()
{
    *alive_ = false;
}

QCoro::Task<> TimedNotificationService::ensureStarted()
{
    // The local reference keeps the start and its waiter list alive across the suspension, even
    // when the service is destroyed.
    const std::shared_ptr<Start> start = start_;
    if (!start->begun) {
        start->begun = true;
        ++notificationBackendCounters().starts;
        const std::shared_ptr<NotificationPresenter> presenter = presenter_;
        try {
            co_await presenter->start();
        } catch (...) {
            qCWarning(lcReminders).noquote() << QStringLiteral("avisos: falha ao iniciar o plugin: ")
                    + backendErrorType(std::current_exception());
        }
        // Reached after a failure too, or the waiters would hang. Since begun stays true, a failed
        // start is not tried again.
        start->finish();
        co_return;
    }
    co_await *start;
}

QCoro::Task<> TimedNotificationService::prepareTimeZone()
{
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<TimeZoneSource> zones = zones_;
    try {
        const QString name = co_await zones->zoneName();
        // The name is replaced only by a successful answer; after a failure the previous one stays
        // and the timer is left as it was.
        if (*alive)
            zoneName_ = name;
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: o fuso não respondeu: ")
                + backendErrorType(std::current_exception());
        co_return;
    }
    // Fire times are wall-clock times: the new zone may put the earliest at another instant.
    if (*alive)
        rearm();
}

QCoro::Task<> TimedNotificationService::schedule(NotificationRequest request)
{
    // A request without a fire time is shown at once and never enters scheduled_. The rest of the
    // class relies on that, dereferencing fireAt of stored requests without a check.
    if (!request.fireAt) {
        QCoro::Task<bool> showing = showNow(std::move(request)); // named: GCC 12 and co_await temporaries
        co_await std::move(showing);
        co_return;
    }
    // The desktop has no repeating notifications; the planner never asks for one here.
    const NotificationId id = request.id;
    // Scheduling an id again replaces its earlier request, so an id is pending at most once.
    scheduled_.insert_or_assign(id, std::move(request));
    rearm();
    if (changeListener_)
        changeListener_();
}

QCoro::Task<bool> TimedNotificationService::showNow(NotificationRequest request)
{
    QCoro::Task<bool> showing = present(std::move(request));
    co_return co_await std::move(showing);
}

QCoro::Task<bool> TimedNotificationService::present(NotificationRequest request)
{
    // Copied first because the request is moved into the presenter, while the log line of a
    // failure still needs the id.
    const NotificationId id = request.id;
    const std::shared_ptr<NotificationPresenter> presenter = presenter_;
    try {
        QCoro::Task<> showing = presenter->show(std::move(request));
        co_await std::move(showing);
        co_return true;
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: falha ao mostrar %1: ").arg(id)
                + backendErrorType(std::current_exception());
    }
    co_return false;
}

QCoro::Task<> TimedNotificationService::cancel(NotificationId id)
{
    // The listener hears only of an id that was really scheduled. The presenter is asked to remove
    // the id either way, because its notification may already have been handed over.
    if (scheduled_.erase(id) && changeListener_)
        changeListener_();
    rearm();
    const std::shared_ptr<NotificationPresenter> presenter = presenter_;
    try {
        co_await presenter->remove(id);
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: falha ao cancelar %1: ").arg(id)
                + backendErrorType(std::current_exception());
    }
}

QCoro::Task<QSet<NotificationId>> TimedNotificationService::pendingIds()
{
    // Due requests are taken out first, so a request whose time has passed is not reported as
    // pending when the timer has not fired yet.
    showDue();
    QSet<NotificationId> ids;
    for (const auto& [id, request] : scheduled_)
        ids.insert(id);
    co_return ids;
}

QCoro::Task<QList<DeliveredNotification>> TimedNotificationService::delivered()
{
    co_return presenter_->delivered();
}

QCoro::Task<std::optional<NotificationResponse>> TimedNotificationService::launchResponse()
{
    const std::shared_ptr<NotificationPresenter> presenter = presenter_;
    try {
        co_return co_await presenter->launchResponse();
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: falha ao ler a abertura: ")
                + backendErrorType(std::current_exception());
    }
    co_return std::nullopt;
}

NotificationResponseStream& TimedNotificationService::responses()
{
    return presenter_->responses();
}

QCoro::Task<NotificationPermissionStatus> TimedNotificationService::permissionStatus(bool asked)
{
    const std::shared_ptr<NotificationPresenter> presenter = presenter_;
    try {
        co_return co_await presenter->permissionStatus(asked);
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: falha ao ler a permissão: ")
                + backendErrorType(std::current_exception());
    }
    // A permission that cannot be read counts as denied, so the caller gets an answer rather than
    // an exception.
    co_return NotificationPermissionStatus::denied;
}

QCoro::Task<bool> TimedNotificationService::requestPermission()
{
    const std::shared_ptr<NotificationPresenter> presenter = presenter_;
    try {
        co_return co_await presenter->requestPermission();
    } catch (...) {
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: falha ao pedir a permissão: ")
                + backendErrorType(std::current_exception());
    }
    co_return false;
}

QCoro::Task<> TimedNotificationService::openSystemSettings()
{
    // Nothing is caught here: a failure to open the settings reaches the caller.
    const std::shared_ptr<NotificationPresenter> presenter = presenter_;
    co_await presenter->openSystemSettings();
}

bool TimedNotificationService::showsButtons() const
{
    return presenter_->showsButtons();
}

QCoro::Task<> TimedNotificationService::restore(NotificationResponse response)
{
    if (!response.payload)
        co_return;
    // The presenter is asked for the request it showed with this payload; when it has none there
    // is nothing to show again, and the call ends quietly.
    std::optional<NotificationRequest> request = presenter_->shownWithPayload(*response.payload);
    if (!request)
        co_return;
    QCoro::Task<bool> showing = present(std::move(*request));
    co_await std::move(showing);
}

void TimedNotificationService::askForReplanIfRunningOut()
{
    // Cleared before any early return, so that a later rearm() can post the next check.
    replanCheckPosted_ = false;
    if (scheduled_.empty() || !replanRequest_)
        return;
    Instant earliest = Instant::max();
    Instant latest = Instant::min();
    for (const auto& [id, request] : scheduled_) {
        const Instant at = fireInstant(request);
        earliest = std::min(earliest, at);
        latest = std::max(latest, at);
    }
    // With requests at 09:00 and 10:00 the two ends differ and nothing is asked. Once only the
    // 10:00 ones are left they are equal, and a plan is requested. If the new plan ends at 10:00
    // again, the remembered instant stops a second request, which would otherwise repeat without
    // end.
    if (earliest != latest || replanAskedFor_ == latest)
        return;
    // Stored before the call, because the listener may schedule requests from within it and so
    // come back to rearm().
    replanAskedFor_ = latest;
    replanRequest_();
}

Instant TimedNotificationService::fireInstant(const NotificationRequest& request) const
{
    try {
        return zones_->instantAt(*request.fireAt);
    } catch (...) {
        // The zone cannot tell: the wall-clock time as far from now as it is on the wall clock.
        return clock_->nowInstant() + (*request.fireAt - clock_->now());
    }
}

void TimedNotificationService::showDue()
{
    // Compared as instants: a wall-clock time in a daylight-saving gap never comes on the wall
    // clock, but its instant does.
    const Instant now = clock_->nowInstant();
    std::vector<NotificationRequest> due;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        // Everything due leaves the map here, including what turns out too late to show, so a
        // dropped request cannot fire later.
        if (fireInstant(it->second) <= now) {
            due.push_back(std::move(it->second));
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    // The map is ordered by id, so the due requests need sorting by time; the stable sort keeps
    // those with equal times in id order.
    std::stable_sort(due.begin(), due.end(), [](const NotificationRequest& a, const NotificationRequest& b) {
        return *a.fireAt < *b.fireAt;
    });
    for (NotificationRequest& request : due) {
        // A reminder for 09:00 found at 09:30 is still shown, since the limit itself is allowed;
        // at 09:31 it is dropped.
        if (now - fireInstant(request) > kLateLimit)
            continue; // out of its time: the user no longer expects it
        toShow_.push_back(std::move(request));
    }
    rearm();
    if (!due.empty() && changeListener_)
        changeListener_();
    // A drain already under way picks up the new entries at the back of the queue. Starting a
    // second would show two at once and break the order.
    if (!toShow_.empty() && !draining_)
        drainShows(); // runs on by itself
}

QList<NotificationRequest> TimedNotificationService::scheduled() const
{
    QList<NotificationRequest> out;
    for (const auto& [id, request] : scheduled_)
        out << request;
    std::stable_sort(out.begin(), out.end(), [](const NotificationRequest& a, const NotificationRequest& b) {
        return *a.fireAt < *b.fireAt;
    });
    return out;
}

QCoro::Task<> TimedNotificationService::drainShows()
{
    // One show at a time, in the order the requests came due.
    const std::shared_ptr<bool> alive = alive_;
    // Set before the first suspension, so that a showDue() during a show does not start another
    // drain.
    draining_ = true;
    // The flag is tested before the queue, because after a show the service and its queue may be
    // gone.
    while (*alive && !toShow_.empty()) {
        NotificationRequest next = std::move(toShow_.front());
        toShow_.pop_front();
        QCoro::Task<bool> showing = present(std::move(next));
        co_await std::move(showing);
    }
    if (*alive)
        draining_ = false;
}

void TimedNotificationService::rearm()
{
    // The old timer goes first, so an empty map leaves none running and a new earliest time never
    // leaves two.
    timer_.reset();
    if (scheduled_.empty())
        return;
    // Armed on the instant: the system zone puts a time of the spring-forward gap after the gap.
    Instant earliest = Instant::max();
    Instant latest = Instant::min();
    for (const auto& [id, request] : scheduled_) {
        const Instant at = fireInstant(request);
        earliest = std::min(earliest, at);
        latest = std::max(latest, at);
    }
    microseconds delay = earliest - clock_->nowInstant();
    if (earliest == latest && replanAskedFor_ != latest && replanRequest_ && !replanCheckPosted_) {
        // What is left all fires at once: a plan cut at its limit has more after it, which a new
        // plan made now (before these fire) still finds. Looked at again once the current burst
        // of schedules and cancels is over.
        replanCheckPosted_ = true;
        const std::weak_ptr<bool> alive = alive_;
        // Queued rather than called directly, so the check sees the map after the present burst.
        // With replanCheckPosted_ set, further rearm() calls add no second check.
        QMetaObject::invokeMethod(
            qApp, [this, alive] {
                if (const auto a = alive.lock(); a && *a)
                    askForReplanIfRunningOut();
            },
            Qt::QueuedConnection);
    }
    // An overdue request gives a negative delay, raised to zero. One five hours away waits a
    // single hour; showDue() then finds nothing due and arms again from the current clock.
    delay = std::clamp<microseconds>(delay, microseconds{0}, duration_cast<microseconds>(kLongestWait));
    const std::weak_ptr<bool> alive = alive_;
    timer_ = timers_->start(delay, [this, alive] {
        if (alive.lock() && *alive.lock())
            showDue();
    });
}

} // namespace orvanta
