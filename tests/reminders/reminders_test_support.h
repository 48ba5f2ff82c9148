/*
 * Turns reminder values into readable text for failed expectations, and stands in for the clock,
 * the settings and the notification system that reminder code talks to. The doubles hold their
 * whole state in public fields: a test sets values and failure switches, runs the code under test,
 * then reads back what changed. The notification double ties its methods together through shared
 * state, so a scheduled request turns up in the pending ids until it is cancelled, and an answered
 * permission request changes later status reads. Its call log keeps one sequence across the logged
 * methods, which lets a test check order as well as content.
 */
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

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads sit in orvanta beside
// the types and not in the nested testing namespace.
inline void PrintTo(const PlannedNotification& n, std::ostream* os) { *os << toString(n).toStdString(); }
inline void PrintTo(PlannedRepeat r, std::ostream* os) { *os << enumName(r).toStdString(); }
// A request without fireAt prints "now", matching its meaning of immediate display. The actions
// are not part of the text.
inline void PrintTo(const NotificationRequest& r, std::ostream* os)
{
    *os << "NotificationRequest(" << r.id << ", \"" << r.title.toStdString() << "\", \"" << r.body.toStdString()
        << "\", " << r.payload.toStdString() << ", "
        << (r.fireAt ? floatingIsoText(*r.fireAt).toStdString() : std::string("now")) << ", "
        << enumName(r.repeat).toStdString() << ")";
}

// Both fields are optional; "none" marks an absent one, while an empty action prints as nothing,
// so the two kinds of plain tap stay distinguishable.
inline void PrintTo(const NotificationResponse& r, std::ostream* os)
{
    *os << "NotificationResponse(" << (r.actionId ? r.actionId->toStdString() : std::string("none")) << ", "
        << (r.payload ? r.payload->toStdString() : std::string("none")) << ")";
}

namespace testing {

class FixedClock final : public Clock {
public:
    explicit FixedClock(FloatingDateTime t) : current(t) {}
    FloatingDateTime now() const override
    {
        // Counted before the failure check, so a read that throws is included in reads.
        ++reads;
        if (failing)
            throw std::runtime_error("clock broken");
        return current;
    }
    // Reuses the floating time's offset from the epoch unchanged, as if local time were UTC. It
    // neither counts as a read nor obeys failing.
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
        // Thrown inside a coroutine, the exception is kept in the task and reaches the caller when
        // the task is awaited, not at the call itself.
        if (failRemind)
            throw std::runtime_error("preferences unreadable");
        co_return remindOnThisDevice;
    }
    QCoro::Task<int> readAllDayReminderTime() override
    {
        if (failAllDay)
            throw std::runtime_error("preferences unreadable");
        co_return allDayMinute;
    }
    QCoro::Task<AppLanguages> readAppLanguage() override
    {
        if (failLanguage)
            throw std::runtime_error("language unreadable");
        co_return language;
    }
    QCoro::Task<TimeFormat> readTimeFormat() override { co_return timeFormat; }
    QCoro::Task<bool> readNotificationsAsked() override { co_return asked; }
    QCoro::Task<> markNotificationsAsked() override
    {
        asked = true;
        co_return;
    }
    QCoro::Task<> writeRemindOnThisDevice(bool on) override
    {
        remindOnThisDevice = on;
        co_return;
    }

    bool remindOnThisDevice = true;
    // Minutes after midnight: 480 is 08:00.
    int allDayMinute = 480;
    AppLanguages language = AppLanguages::english;
    TimeFormat timeFormat = TimeFormat::full;
    bool failRemind = false;
    bool failLanguage = false;
    bool failAllDay = false;
    bool asked = false;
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
        // The attempt is logged and added to scheduled even for a refused id; only pending shows
        // what the system kept. Scheduling an id again replaces its pending entry.
        calls << QStringLiteral("schedule %1").arg(request.id);
        scheduled << request;
        if (!refuse.contains(request.id))
            pending.insert(request.id, request);
        co_return;
    }
    QCoro::Task<bool> showNow(NotificationRequest request) override
    {
        calls << QStringLiteral("showNow %1").arg(request.id);
        // A failed display leaves its call in the log but nothing in shownNow.
        if (showFails)
            co_return false;
        shownNow << request;
        co_return true;
    }
    QCoro::Task<> cancel(NotificationId id) override
    {
        calls << QStringLiteral("cancel %1").arg(id);
        pending.remove(id);
        // Runs from the back so that removeAt does not shift entries still to be visited;
        // duplicates of the id all go.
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
        // An unreadable list gives the same empty set as having nothing pending, so the caller
        // cannot tell the two apart from the answer.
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

    QCoro::Task<std::optional<NotificationResponse>> launchResponse() override { co_return launch; }
    NotificationResponseStream& responses() override { return stream; }
    QString timeZoneName() const override { return zone; }
    QCoro::Task<NotificationPermissionStatus> permissionStatus(bool asked) override
    {
        calls << QStringLiteral("permissionStatus %1").arg(asked ? QStringLiteral("asked") : QStringLiteral("new"));
        // notAsked together with asked reads as denied: the system still reports no grant although
        // the user has been asked. The stored permission stays as it was.
        if (permission == NotificationPermissionStatus::notAsked && asked)
            co_return NotificationPermissionStatus::denied;
        co_return permission;
    }
    QCoro::Task<bool> requestPermission() override
    {
        calls << QStringLiteral("requestPermission");
        // Only the first request can change the outcome. Once granted or denied, later requests
        // return the settled answer whatever grantOnRequest says.
        if (permission == NotificationPermissionStatus::notAsked)
            permission = grantOnRequest ? NotificationPermissionStatus::granted : NotificationPermissionStatus::denied;
        co_return permission == NotificationPermissionStatus::granted;
    }
    QCoro::Task<> openSystemSettings() override
    {
        calls << QStringLiteral("openSystemSettings");
        co_return;
    }
    bool showsButtons() const override { return buttons; }
    QCoro::Task<> restore(NotificationResponse response) override
    {
        // A response without payload is logged as "restore " with nothing after it.
        calls << QStringLiteral("restore %1").arg(response.payload.value_or(QString()));
        co_return;
    }

    // Keeps call order. The match is on plain text, so the prefix "cancel 10" also finds "cancel
    // 1000020".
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
    bool showFails = false;
    std::optional<NotificationResponse> launch;
    NotificationResponseStream stream;
    QString zone = QStringLiteral("Europe/Lisbon");
    NotificationPermissionStatus permission = NotificationPermissionStatus::granted;
    bool grantOnRequest = true;
    bool buttons = true;
};

} // namespace testing
} // namespace orvanta
