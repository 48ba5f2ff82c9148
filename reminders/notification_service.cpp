/*
 * Supplies what notification back-ends share: the texts of the permission states, the stream that
 * passes responses to its listeners, the process-wide counters, and the answers
 * NotificationPresenter gives without asking the system.
 */
#include "reminders/notification_presenter.h"
#include "reminders/notification_service.h"

namespace orvanta {

QString enumName(NotificationPermissionStatus status)
{
    switch (status) {
    case NotificationPermissionStatus::granted:
        return QStringLiteral("granted");
    case NotificationPermissionStatus::denied:
        return QStringLiteral("denied");
    case NotificationPermissionStatus::notAsked:
        break;
    }
    return QStringLiteral("notAsked");
}

std::optional<NotificationPermissionStatus> notificationPermissionByName(const QString& name)
{
    // Compares against enumName(), so both directions use the same texts. A new status must join
    // this list to be found; an unknown or differently cased name gives nullopt.
    for (const auto status : {NotificationPermissionStatus::granted, NotificationPermissionStatus::denied,
                              NotificationPermissionStatus::notAsked}) {
        if (enumName(status) == name)
            return status;
    }
    return std::nullopt;
}

int NotificationResponseStream::listen(Listener listener)
{
    // Ids rise from 1 and are not reused, so a late unlisten() cannot remove somebody else's
    // listener.
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void NotificationResponseStream::unlisten(int id)
{
    listeners_.erase(id);
}

void NotificationResponseStream::add(const NotificationResponse& response)
{
    // A copy: a listener may stop listening while it is told.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        listener(response);
}

NotificationBackendCounters& notificationBackendCounters()
{
    // Created on the first call and kept until the process ends, so the counts add up over all
    // users.
    static NotificationBackendCounters counters;
    return counters;
}

QCoro::Task<NotificationPermissionStatus> NotificationPresenter::permissionStatus(bool)
{
    co_return NotificationPermissionStatus::granted;
}

QCoro::Task<bool> NotificationPresenter::requestPermission()
{
    // Counted even though the answer is given without a question.
    ++notificationBackendCounters().permissionRequests;
    co_return true;
}

QCoro::Task<> NotificationPresenter::openSystemSettings()
{
    co_return; // a desktop server has no settings page of the app's own to open
}

QCoro::Task<std::optional<NotificationResponse>> NotificationPresenter::launchResponse()
{
    co_return std::nullopt;
}

std::optional<NotificationRequest> NotificationPresenter::shownWithPayload(const QString&) const
{
    return std::nullopt;
}

} // namespace orvanta
