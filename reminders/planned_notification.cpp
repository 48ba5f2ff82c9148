#include "reminders/planned_notification.h"

#include <climits>

namespace orvanta {

namespace {

constexpr NotificationId kSmallBase = 1'000'000;
constexpr int kSmallEventIds = 100'000;
// A multiple of 20 far above every small id and the test id, and far enough from 0 that the
// ids of every int event id stay positive.
constexpr NotificationId kWideBase = 1'000'000'000'000;

} // namespace

QString enumName(PlannedKind kind)
{
    return kind == PlannedKind::snoozed ? QStringLiteral("snoozed") : QStringLiteral("reminder");
}

QString enumName(PlannedRepeat repeat)
{
    switch (repeat) {
    case PlannedRepeat::none:
        return QStringLiteral("none");
    case PlannedRepeat::daily:
        return QStringLiteral("daily");
    case PlannedRepeat::weekly:
        return QStringLiteral("weekly");
    case PlannedRepeat::monthly:
        return QStringLiteral("monthly");
    case PlannedRepeat::yearly:
        return QStringLiteral("yearly");
    }
    return {};
}

NotificationId notificationId(int eventId, int slot)
{
    const NotificationId offset = NotificationId(eventId) * kSlotsPerEvent + slot;
    if (eventId >= 0 && eventId < kSmallEventIds)
        return kSmallBase + offset;
    return kWideBase + offset;
}

bool isPlannerNotificationId(NotificationId id)
{
    if (id >= kSmallBase && id < kSmallBase + NotificationId(kSmallEventIds) * kSlotsPerEvent)
        return true;
    const NotificationId wideFirst = kWideBase + NotificationId(INT_MIN) * kSlotsPerEvent;
    const NotificationId wideLast = kWideBase + NotificationId(INT_MAX) * kSlotsPerEvent + kSlotsPerEvent - 1;
    if (id < wideFirst || id > wideLast)
        return false;
    // The small event ids never take a wide id.
    const NotificationId eventId = (id - kWideBase - notificationSlot(id)) / kSlotsPerEvent;
    return eventId < 0 || eventId >= kSmallEventIds;
}

int notificationSlot(NotificationId id)
{
    // Both bases are multiples of 20, so the slot is the id's non-negative remainder.
    const NotificationId r = id % kSlotsPerEvent;
    return int(r < 0 ? r + kSlotsPerEvent : r);
}

bool comparePlanned(const PlannedNotification& a, const PlannedNotification& b)
{
    if (a.fireAt != b.fireAt)
        return a.fireAt < b.fireAt;
    return a.id < b.id;
}

QString toString(const PlannedNotification& n)
{
    return QStringLiteral("PlannedNotification(id: %1, event: %2, %3, fireAt: %4, occurrence: %5, %6)")
        .arg(n.id)
        .arg(n.eventId)
        .arg(enumName(n.kind), floatingIsoText(n.fireAt), floatingIsoText(n.occurrenceStart), enumName(n.repeat));
}

} // namespace orvanta
