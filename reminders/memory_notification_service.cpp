/*
 * Stands in for a notification service by holding requests in a hash by id and writing log lines
 * in place of showing them. schedule() stores a request that has a fire time and passes one
 * without to showNow(), which only logs. No timer runs here: due requests are dropped when
 * pendingIds() is called.
 */
#include "reminders/memory_notification_service.h"

#include "events/clock.h"
#include "reminders/reminders_log.h"

namespace orvanta {

MemoryNotificationService::MemoryNotificationService(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

// The flag limits the log line to the first call; nothing else has to be set up.
QCoro::Task<> MemoryNotificationService::ensureStarted()
{
    if (!started_) {
        started_ = true;
        qCInfo(lcReminders).noquote() << QStringLiteral(
            "avisos: sem servidor de notificações; os lembretes ficam só na memória");
    }
    co_return;
}

QCoro::Task<> MemoryNotificationService::prepareTimeZone()
{
    co_return; // fire times stay wall-clock times here
}

// Scheduling an id again replaces its earlier request. Only requests with a fire time are stored,
// which dropDue() relies on when it dereferences fireAt.
QCoro::Task<> MemoryNotificationService::schedule(NotificationRequest request)
{
    if (!request.fireAt) {
        QCoro::Task<> showing = showNow(std::move(request)); // named: see the planner's note on GCC 12
        co_await std::move(showing);
        co_return;
    }
    qCDebug(lcReminders).noquote() << QStringLiteral("avisos: agendado %1 para %2")
                                          .arg(request.id)
                                          .arg(floatingIsoText(*request.fireAt));
    // The key is copied first, so it does not depend on the request that is being moved from.
    const NotificationId id = request.id;
    scheduled_.insert(id, std::move(request));
}

QCoro::Task<> MemoryNotificationService::showNow(NotificationRequest request)
{
    qCInfo(lcReminders).noquote() << QStringLiteral("avisos: não mostrado (sem servidor de notificações): %1")
                                         .arg(request.id);
    co_return;
}

// An id that is not scheduled is ignored.
QCoro::Task<> MemoryNotificationService::cancel(NotificationId id)
{
    scheduled_.remove(id);
    co_return;
}

void MemoryNotificationService::dropDue()
{
    const FloatingDateTime now = clock_->now();
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        // The bound is inclusive: a request for 09:00 is dropped when the clock reads exactly
        // 09:00.
        if (*it->fireAt <= now) {
            qCInfo(lcReminders).noquote() << QStringLiteral("avisos: não mostrado (sem servidor de notificações): %1")
                                                 .arg(it.key());
            // erase() returns the next valid iterator, so the loop advances only in the other
            // branch.
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
}

QCoro::Task<QSet<NotificationId>> MemoryNotificationService::pendingIds()
{
    // Dropping first keeps requests whose time has passed out of the answer.
    dropDue();
    QSet<NotificationId> ids;
    for (auto it = scheduled_.cbegin(); it != scheduled_.cend(); ++it)
        ids.insert(it.key());
    co_return ids;
}

QCoro::Task<QList<DeliveredNotification>> MemoryNotificationService::delivered()
{
    co_return {};
}

} // namespace orvanta
