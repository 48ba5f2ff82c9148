#pragma once
// The notifications a planning run wants on this device: their ids, slots and order.
#include "events/floating_time.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>

namespace orvanta {

// A notification id as the planner and the back-ends know it (not the notification server's own).
using NotificationId = qint64;

enum class PlannedKind { reminder, snoozed };
// How the system repeats a notification by itself; none is a single delivery.
enum class PlannedRepeat { none, daily, weekly, monthly, yearly };

QString enumName(PlannedKind kind);
QString enumName(PlannedRepeat repeat);

struct PlannedNotification {
    NotificationId id = 0;
    int eventId = 0;
    PlannedKind kind = PlannedKind::reminder;
    // When it fires first (wall clock).
    FloatingDateTime fireAt{};
    // The occurrence it announces: a timed start, or an all-day date at 00:00.
    FloatingDateTime occurrenceStart{};
    PlannedRepeat repeat = PlannedRepeat::none;
    bool operator==(const PlannedNotification&) const = default;
};

struct PlanResult {
    QList<PlannedNotification> notifications;
    // More notifications were wanted than the platform's limit allows.
    bool truncated = false;
    bool operator==(const PlanResult&) const = default;
};

// Slots of one event's notifications: 0..6 the single reminder or the system-repeated ones,
// 9 the snooze, the rest the one-shot reminders of a repeating event in occurrence order.
inline constexpr int kSnoozeSlot = 9;
inline constexpr std::array<int, 12> oneShotSlots{7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
inline constexpr int kSlotsPerEvent = 20;

// The test notification's id; no planned id can ever equal it.
inline constexpr NotificationId testNotificationId = 70'000'000;

// 1000000 + eventId x 20 + slot for the event ids 0..99999; every other event id (including
// negative ones) gets 10^12 + eventId x 20 + slot. Distinct events never share an id, so one
// event's reminder can never replace another's.
NotificationId notificationId(int eventId, int slot);
// Whether the id is one that notificationId can give (the planner touches only those).
bool isPlannerNotificationId(NotificationId id);
// The slot folded into a planner id.
int notificationSlot(NotificationId id);

// The plan's order: fire time, then id.
bool comparePlanned(const PlannedNotification& a, const PlannedNotification& b);

// "PlannedNotification(id: 1000840, event: 42, reminder, fireAt: ..., occurrence: ..., weekly)"
QString toString(const PlannedNotification& notification);

} // namespace orvanta
