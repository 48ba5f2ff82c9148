#pragma once
// A notification facility that can only show: what a desktop notification server offers. The
// timed service keeps the scheduled requests and hands them over here when they are due.
#include "reminders/notification_service.h"

namespace orvanta {

class NotificationPresenter {
public:
    virtual ~NotificationPresenter() = default;

    // The one-time start; later calls do nothing.
    virtual QCoro::Task<> start() = 0;
    // Shows the request at once, replacing a shown notification with the same id. A failure
    // reaches the caller.
    virtual QCoro::Task<> show(NotificationRequest request) = 0;
    // Takes a notification this presenter showed off the screen; other ids are left alone.
    virtual QCoro::Task<> remove(NotificationId id) = 0;
    // What this presenter showed and the system still shows.
    virtual QList<DeliveredNotification> delivered() const = 0;
    virtual NotificationResponseStream& responses() = 0;
    virtual bool showsButtons() const = 0;

    // A desktop server asks no permission and cannot launch the app with a response.
    virtual QCoro::Task<NotificationPermissionStatus> permissionStatus(bool asked);
    virtual QCoro::Task<bool> requestPermission();
    virtual QCoro::Task<> openSystemSettings();
    virtual QCoro::Task<std::optional<NotificationResponse>> launchResponse();
    // The request last shown with this payload in this process, if any.
    virtual std::optional<NotificationRequest> shownWithPayload(const QString& payload) const;
};

} // namespace orvanta
