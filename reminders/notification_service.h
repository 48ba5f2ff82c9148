#pragma once
// The one way from the reminder logic to the system's notifications. Every operation catches
// its own failures, logs one "avisos: " line and gives a neutral value, so a planning run, a
// settings page or the start-up never fails because of the notification facility.
#include "app/startup/startup_notification_response.h"
#include "reminders/notification_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <functional>
#include <map>
#include <optional>

namespace orvanta {

enum class NotificationPermissionStatus { granted, denied, notAsked };
QString enumName(NotificationPermissionStatus status);
std::optional<NotificationPermissionStatus> notificationPermissionByName(const QString& name);

// Taps and actions as the facility reports them, to every listener of the moment. Nothing is
// replayed: a response that arrives while nobody listens is lost.
class NotificationResponseStream {
public:
    using Listener = std::function<void(const NotificationResponse&)>;
    int listen(Listener listener);
    void unlisten(int id);
    bool hasListeners() const { return !listeners_.empty(); }
    void add(const NotificationResponse& response);

private:
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

// Initialisations and permission requests of any back-end in this process (the test build's
// report reads them).
struct NotificationBackendCounters {
    int starts = 0;
    int permissionRequests = 0;
};
NotificationBackendCounters& notificationBackendCounters();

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
    // Shows the request at once; true when the system took it.
    virtual QCoro::Task<bool> showNow(NotificationRequest request) = 0;
    // Removes the pending request and the shown notification with that id.
    virtual QCoro::Task<> cancel(NotificationId id) = 0;
    // The ids of the requests still waiting to be delivered (empty when they cannot be read).
    virtual QCoro::Task<QSet<NotificationId>> pendingIds() = 0;
    // The notifications the system still shows (empty when they cannot be read).
    virtual QCoro::Task<QList<DeliveredNotification>> delivered() = 0;
};

// The notification back-end of the application, registered under its own key and, for the
// planner, as the NotificationScheduler.
class NotificationService : public NotificationScheduler {
public:
    // The response through which the system launched the app; the same on every call.
    virtual QCoro::Task<std::optional<NotificationResponse>> launchResponse() = 0;
    // Every later tap or action.
    virtual NotificationResponseStream& responses() = 0;
    // The zone name of the last preparation ("" before the first).
    virtual QString timeZoneName() const = 0;
    // `asked`: whether the app has asked for the permission before.
    virtual QCoro::Task<NotificationPermissionStatus> permissionStatus(bool asked) = 0;
    // The system's answer (false when it gives none).
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<> openSystemSettings() = 0;
    // Whether shown notifications carry the snooze button.
    virtual bool showsButtons() const = 0;
    // Shows again the notification that gave this response, when the system took it away but
    // the response could not be carried out.
    virtual QCoro::Task<> restore(NotificationResponse response) = 0;
};

} // namespace orvanta
