#pragma once
// Builders, printers and edge doubles shared by the reminder tests.
#include "events/clock.h"
#include "reminders/notification_request.h"
#include "reminders/notification_service.h"
#include "reminders/planned_notification.h"
#include "reminders/reminder_settings.h"
#include "tests/events/events_test_support.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <ostream>
#include <stdexcept>

namespace orvanta {

inline void PrintTo(const PlannedNotification& n, std::ostream* os) { *os << toString(n).toStdString(); }
inline void PrintTo(PlannedRepeat r, std::ostream* os) { *os << enumName(r).toStdString(); }
inline void PrintTo(const NotificationRequest& r, std::ostream* os)
{
    *os << "NotificationRequest(" << r.id << ", \"" << r.title.toStdString() << "\", \"" << r.body.toStdString()
        << "\", " << r.payload.toStdString() << ", "
        << (r.fireAt ? floatingIsoText(*r.fireAt).toStdString() : std::string("now")) << ", "
        << enumName(r.repeat).toStdString() << ")";
}

namespace testing {

class FixedClock final : public Clock {
public:
    explicit FixedClock(FloatingDateTime t) : current(t) {}
    FloatingDateTime now() const override
    {
        ++reads;
        if (failing)
            throw std::runtime_error("clock broken");
        return current;
    }
    Instant nowInstant() const override { return Instant{current.time_since_epoch()}; }
    FloatingDateTime current;
    mutable int reads = 0;
    bool failing = false;
};

// The settings a planning run reads, each of them able to fail.
class FakeReminderSettings final : public ReminderSettings {
public:
    QCoro::Task<bool> readRemindOnThisDevice() override
    {
        if (failRemind)
            throw std::runtime_error("preferences unreadable");
        co_return remindOnThisDevice;
    }
    QCoro::Task<int> readAllDayReminderTime() override { co_return allDayMinute; }
    QCoro::Task<AppLanguages> readAppLanguage() override
    {
        if (failLanguage)
            throw std::runtime_error("language unreadable");
        co_return language;
    }
    QCoro::Task<TimeFormat> readTimeFormat() override { co_return timeFormat; }

    bool remindOnThisDevice = true;
    int allDayMinute = 480;
    AppLanguages language = AppLanguages::english;
    TimeFormat timeFormat = TimeFormat::full;
    bool failRemind = false;
    bool failLanguage = false;
};

// The system's notification facility as far as the planner sees it: it records every call in
// order ("cancel 1000020", "schedule 1000040"), keeps the pending requests and the shown list,
// and can fail its list reads the way a back-end does (an empty answer).
class RecordingNotificationService final : public NotificationService {
public:
    QCoro::Task<> ensureStarted() override
    {
        calls << QStringLiteral("ensureStarted");
        co_return;
    }
    QCoro::Task<> prepareTimeZone() override
    {
        calls << QStringLiteral("prepareTimeZone");
        co_return;
    }
    QCoro::Task<> schedule(NotificationRequest request) override
    {
        calls << QStringLiteral("schedule %1").arg(request.id);
        scheduled << request;
        if (!refuse.contains(request.id))
            pending.insert(request.id, request);
        co_return;
    }
    QCoro::Task<> showNow(NotificationRequest request) override
    {
        calls << QStringLiteral("showNow %1").arg(request.id);
        shownNow << request;
        co_return;
    }
    QCoro::Task<> cancel(NotificationId id) override
    {
        calls << QStringLiteral("cancel %1").arg(id);
        pending.remove(id);
        for (qsizetype i = shown.size() - 1; i >= 0; --i) {
            if (shown[i].id == id)
                shown.removeAt(i);
        }
        co_return;
    }
    QCoro::Task<QSet<NotificationId>> pendingIds() override
    {
        calls << QStringLiteral("pendingIds");
        QSet<NotificationId> ids;
        if (!pendingUnreadable) {
            for (auto it = pending.cbegin(); it != pending.cend(); ++it)
                ids.insert(it.key());
        }
        co_return ids;
    }
    QCoro::Task<QList<DeliveredNotification>> delivered() override
    {
        calls << QStringLiteral("delivered");
        QList<DeliveredNotification> copy = shown; // co_return of a member would move it out
        co_return copy;
    }

    QStringList callsStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& c : calls) {
            if (c.startsWith(prefix))
                out << c;
        }
        return out;
    }

    QStringList calls;
    QList<NotificationRequest> scheduled;
    QList<NotificationRequest> shownNow;
    QHash<NotificationId, NotificationRequest> pending;
    QList<DeliveredNotification> shown;
    QSet<NotificationId> refuse; // schedules the system silently drops
    bool pendingUnreadable = false;
};

} // namespace testing
} // namespace orvanta
