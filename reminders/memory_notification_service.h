#pragma once
// A notification back-end that keeps the scheduled requests in memory and logs them, but shows
// nothing: the application uses it until the desktop back-end (notification server and due
// timer) exists. A request whose time has come is dropped with a log line.
#include "reminders/notification_service.h"

#include <QHash>
#include <memory>

namespace orvanta {

class Clock;

class MemoryNotificationService final : public NotificationService {
public:
    explicit MemoryNotificationService(std::shared_ptr<const Clock> clock);

    QCoro::Task<> ensureStarted() override;
    QCoro::Task<> prepareTimeZone() override;
    QCoro::Task<> schedule(NotificationRequest request) override;
    QCoro::Task<> showNow(NotificationRequest request) override;
    QCoro::Task<> cancel(NotificationId id) override;
    QCoro::Task<QSet<NotificationId>> pendingIds() override;
    QCoro::Task<QList<DeliveredNotification>> delivered() override;

private:
    void dropDue();

    std::shared_ptr<const Clock> clock_;
    QHash<NotificationId, NotificationRequest> scheduled_;
    bool started_ = false;
};

} // namespace orvanta
