#pragma once
// The one way from the reminder logic to the system's notifications. Every operation catches
// its own failures, logs one "avisos: " line and gives a neutral value, so a planning run never
// fails because of the notification facility.
#include "reminders/notification_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>

namespace orvanta {

// What the planner uses: scheduling, cancelling and the system's lists.
class NotificationScheduler {
public:
    virtual ~NotificationScheduler() = default;

    // The one-time start of the facility; later calls only wait for it. Never repeats it.
    virtual QCoro::Task<> ensureStarted() = 0;
    // Reads the system's time zone again, so later schedules follow a zone change.
    virtual QCoro::Task<> prepareTimeZone() = 0;
    // Schedules the request (a request without fireAt is shown at once); a pending request with
    // the same id is replaced.
    virtual QCoro::Task<> schedule(NotificationRequest request) = 0;
    virtual QCoro::Task<> showNow(NotificationRequest request) = 0;
    // Removes the pending request and the shown notification with that id.
    virtual QCoro::Task<> cancel(NotificationId id) = 0;
    // The ids of the requests still waiting to be delivered (empty when they cannot be read).
    virtual QCoro::Task<QSet<NotificationId>> pendingIds() = 0;
    // The notifications the system still shows (empty when they cannot be read).
    virtual QCoro::Task<QList<DeliveredNotification>> delivered() = 0;
};

// The notification back-end of the application, registered under its own key and, for the
// planner, as the NotificationScheduler. Responses and the permission join with the back-ends.
class NotificationService : public NotificationScheduler {
};

} // namespace orvanta
