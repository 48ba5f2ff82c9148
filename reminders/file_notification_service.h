#pragma once
// The test build's notification back-end: it talks to no system, records every request, shown
// notification, cancellation and permission event, and mirrors the whole reminder state as one
// JSON report ("notifications.json" in a folder the build chooses) after every turn of the event
// loop that changed something. Under the Linux profile the timed service wraps it and owns what
// is scheduled.
#include "reminders/notification_presenter.h"
#include "reminders/reminder_environment.h"

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace orvanta {

class TimedNotificationService;
class TimeZoneSource;

class FileNotificationService final : public NotificationService,
                                      public std::enable_shared_from_this<FileNotificationService> {
public:
    static constexpr int kCancelledShown = 40;

    FileNotificationService(QString reportPath, std::shared_ptr<ReminderEnvironment> environment,
                            std::shared_ptr<TimeZoneSource> zones);
    ~FileNotificationService() override;

    QCoro::Task<> ensureStarted() override;
    QCoro::Task<> prepareTimeZone() override;
    QCoro::Task<> schedule(NotificationRequest request) override;
    QCoro::Task<bool> showNow(NotificationRequest request) override;
    QCoro::Task<> cancel(NotificationId id) override;
    QCoro::Task<QSet<NotificationId>> pendingIds() override;
    QCoro::Task<QList<DeliveredNotification>> delivered() override;
    QCoro::Task<std::optional<NotificationResponse>> launchResponse() override;
    NotificationResponseStream& responses() override { return responses_; }
    QString timeZoneName() const override { return zone_; }
    QCoro::Task<NotificationPermissionStatus> permissionStatus(bool asked) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> openSystemSettings() override;
    bool showsButtons() const override { return true; }
    QCoro::Task<> restore(NotificationResponse response) override;

    // What the timed service shows through, and the service whose schedule the report lists.
    std::shared_ptr<NotificationPresenter> presenter();
    void wrapIn(std::weak_ptr<TimedNotificationService> timer);

    // The developer harness answers a notification the way a user would.
    void respond(const NotificationResponse& response) { responses_.add(response); }
    // The developer harness drives the back-end as the system would. Fires the pending request
    // with the id (a repeating one stays pending); false when none is pending. Only for a
    // back-end that is not wrapped in the timed service.
    bool deliverPending(NotificationId id);
    // Takes the shown notification with the id out of the drawer; none when it is not shown.
    std::optional<NotificationRequest> takeShown(NotificationId id);
    // The permission reported from now on.
    void setPermission(NotificationPermissionStatus status);
    DesktopReminderSystem profile() const { return environment_->system(); }
    std::shared_ptr<TimedNotificationService> timer() const { return timer_.lock(); }
    // The back-end whose presenter this is; null for any other presenter.
    static std::shared_ptr<FileNotificationService> behind(const NotificationPresenter* presenter);
    // The report as it would be written now.
    QByteArray report() const;
    // Writes the report at once (also what the end of a changing turn does).
    void write();
    // Something changed: one write at the end of this turn of the event loop.
    void changed();

private:
    class Presenter;
    bool refuses() const;
    void recordShown(const NotificationRequest& request);
    void recordCancelled(NotificationId id, bool fromShown);

    QString reportPath_;
    std::shared_ptr<ReminderEnvironment> environment_;
    std::shared_ptr<TimeZoneSource> zones_;
    NotificationPermissionStatus permission_ = NotificationPermissionStatus::notAsked;
    std::map<NotificationId, NotificationRequest> scheduled_;
    QList<NotificationRequest> shown_;
    QList<NotificationId> cancelled_;
    int prompts_ = 0;
    int settingsOpened_ = 0;
    int refused_ = 0;
    int presented_ = 0;
    QString zone_;
    NotificationResponseStream responses_;
    std::weak_ptr<TimedNotificationService> timer_;
    std::optional<int> outcomeListener_;
    bool writePending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
