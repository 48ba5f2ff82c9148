#pragma once
// The notification service over a facility that can only show: the scheduled requests stay in
// this process, one timer waits for the earliest, and due requests are handed to the presenter.
// A request found more than 30 minutes late (the app was not running, the machine slept) is
// dropped rather than shown out of its time. The event loop's timers stand still while the
// machine sleeps, so the owner calls showDue() at every minute and after a wake, a clock change
// and a zone change; it re-arms the timer from the clock as it is then.
#include "reminders/notification_presenter.h"

#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace orvanta {

class Clock;
class OneShotTimer;
class TimeZoneSource;
class TimerFactory;

class TimedNotificationService final : public NotificationService {
public:
    static constexpr std::chrono::minutes kLateLimit{30};
    // The timer never waits longer than this before looking at the clock again.
    static constexpr std::chrono::hours kLongestWait{1};

    // `timers` may be null: the event loop's timers.
    TimedNotificationService(std::shared_ptr<NotificationPresenter> presenter, std::shared_ptr<const Clock> clock,
                             std::shared_ptr<TimeZoneSource> zones, std::shared_ptr<TimerFactory> timers = {});
    ~TimedNotificationService() override;

    QCoro::Task<> ensureStarted() override;
    QCoro::Task<> prepareTimeZone() override;
    QCoro::Task<> schedule(NotificationRequest request) override;
    QCoro::Task<bool> showNow(NotificationRequest request) override;
    QCoro::Task<> cancel(NotificationId id) override;
    QCoro::Task<QSet<NotificationId>> pendingIds() override;
    QCoro::Task<QList<DeliveredNotification>> delivered() override;
    QCoro::Task<std::optional<NotificationResponse>> launchResponse() override;
    NotificationResponseStream& responses() override;
    QString timeZoneName() const override { return zoneName_; }
    QCoro::Task<NotificationPermissionStatus> permissionStatus(bool asked) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> openSystemSettings() override;
    bool showsButtons() const override;
    QCoro::Task<> restore(NotificationResponse response) override;

    // Takes out every request whose time has come (in fire-time order), shows those at most 30
    // minutes late, drops the others, and re-arms the timer.
    void showDue();
    // What shows the due requests.
    const NotificationPresenter* presenter() const { return presenter_.get(); }
    // The scheduled requests, earliest first.
    QList<NotificationRequest> scheduled() const;
    // Told after every change of the scheduled requests.
    void setChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }
    // Asked for a new plan when the scheduled requests are about to run out (all that are left
    // fire at the last time of the plan): a plan cut at its limit then goes on past it. Asked once
    // for each such last time.
    void setReplanRequest(std::function<void()> request) { replanRequest_ = std::move(request); }

private:
    void rearm();
    // The instant a request is due: its wall-clock time in the system zone.
    Instant fireInstant(const NotificationRequest& request) const;
    void askForReplanIfRunningOut();
    QCoro::Task<> drainShows();
    QCoro::Task<bool> present(NotificationRequest request);

    std::shared_ptr<NotificationPresenter> presenter_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<TimeZoneSource> zones_;
    std::shared_ptr<TimerFactory> timers_;
    std::map<NotificationId, NotificationRequest> scheduled_;
    std::unique_ptr<OneShotTimer> timer_;
    std::deque<NotificationRequest> toShow_;
    bool draining_ = false;
    QString zoneName_;
    std::function<void()> changeListener_;
    std::function<void()> replanRequest_;
    std::optional<Instant> replanAskedFor_;
    bool replanCheckPosted_ = false;
    class Start;
    std::shared_ptr<Start> start_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
