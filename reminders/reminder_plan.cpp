/*
 * Computes the notifications that a set of events needs, as plain values without side effects.
 * Each event yields its running snooze plus either system repeats or one-shot reminders; repeats
 * are chosen only when the system would fire at exactly the right moments, and a single doubt
 * sends the whole event to one-shots. The results of all events are then filtered by the horizon,
 * sorted and cut to the limit. Under Windows rules a last pass over the finished plan works out
 * how far it reaches.
 */
#include "reminders/reminder_plan.h"

#include <QHash>
#include <algorithm>
#include <set>

namespace orvanta {

namespace {

using namespace std::chrono;

// Whole minutes since midnight with the seconds dropped: 08:30:45 gives 510.
int minutesOfDay(FloatingDateTime t)
{
    return int(duration_cast<minutes>(t - floor<days>(t)).count());
}

// Without an expected minute every time of day is accepted.
bool matchesTimeOfDay(FloatingDateTime t, std::optional<int> expected)
{
    return !expected || minutesOfDay(t) == *expected;
}

bool sameDate(FloatingDateTime a, FloatingDateTime b)
{
    return floor<days>(a) == floor<days>(b);
}

year_month_day ymdOf(FloatingDateTime t)
{
    return year_month_day{floor<days>(t)};
}

PlannedRepeat plannedRepeatOf(RepeatKind kind)
{
    switch (kind) {
    case RepeatKind::none:
        return PlannedRepeat::none;
    case RepeatKind::daily:
        return PlannedRepeat::daily;
    case RepeatKind::weekly:
        return PlannedRepeat::weekly;
    case RepeatKind::monthly:
        return PlannedRepeat::monthly;
    case RepeatKind::yearly:
        return PlannedRepeat::yearly;
    }
    return PlannedRepeat::none;
}

// The minute of the day at which the reminder is expected to fire; for a minutes-before
// reminder that falls on an earlier day it is negative and so never matches.
std::optional<int> reminderTimeOfDay(const CalendarEvent& event, int allDayReminderMinute)
{
    if (event.reminder.is<DaysBeforeReminder>())
        return allDayReminderMinute;
    // A 09:00 start with 30 minutes before gives 540 - 30 = 510, which is 08:30. A 00:10 start
    // gives 10 - 30 = -20, and one whole day before 09:00 gives -900; neither equals a minute of
    // the day, so such events get one-shot reminders.
    if (const auto* before = event.reminder.as<MinutesBeforeReminder>())
        return minutesOfDay(event.start) - before->minutes;
    return std::nullopt;
}

// What a system repeat is anchored on: a reminder some minutes (not whole days) before the
// occurrence is measured on the wall clock, which is how the system repeats it.
ReminderFire repeatAnchor(const CalendarEvent& event, const ReminderFire& pair)
{
    // For a 09:00 start and 90 minutes before, the anchor is 07:30 on the wall clock. For 1440
    // minutes the remainder is 0 and the pair's own fire time is kept.
    if (const auto* before = event.reminder.as<MinutesBeforeReminder>(); before && before->minutes % 1440 != 0)
        return ReminderFire{addFloating(pair.start, -FloatingDuration{minutes{before->minutes}}), pair.start};
    return pair;
}

PlannedNotification repeating(const CalendarEvent& event, int slot, const ReminderFire& anchor, PlannedRepeat repeat)
{
    return PlannedNotification{notificationId(event.id, slot), event.id, PlannedKind::reminder, anchor.fireAt,
                               anchor.start, repeat};
}

// Builds one weekly notification per listed weekday, all or nothing: if one weekday cannot be
// served by the system, the caller falls back to one-shots for the whole event, so the two kinds
// are not mixed within it.
std::optional<QList<PlannedNotification>> weeklyRepeatPlan(const CalendarEvent& event, const QList<int>& weekdays,
                                                           const QList<ReminderFire>& pairs,
                                                           std::optional<int> expected, FloatingDateTime now)
{
    QList<PlannedNotification> plan;
    for (int i = 0; i < weekdays.size(); ++i) {
        // The weekday is taken from the occurrence, not from the fire time, because a reminder can
        // fire on the day before its occurrence.
        const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                       [&](const ReminderFire& p) { return weekdayOf(p.start) == weekdays[i]; });
        if (pair == pairs.end())
            return std::nullopt;
        const ReminderFire anchor = repeatAnchor(event, *pair);
        if (!matchesTimeOfDay(anchor.fireAt, expected) || !nextMatchIsFireTime(anchor.fireAt, now, PlannedRepeat::weekly))
            return std::nullopt;
        // The list position is the slot, so the seven weekdays of a daily event take slots 0 to 6
        // and stay clear of the one-shot slots, which begin at 7.
        plan.append(repeating(event, i, anchor, PlannedRepeat::weekly));
    }
    return plan;
}

// The notifications the system repeats by itself, or none when one-shot reminders must serve.
std::optional<QList<PlannedNotification>> platformRepeatPlan(const CalendarEvent& event,
                                                             const QList<ReminderFire>& pairs,
                                                             int allDayReminderMinute, bool macosRules,
                                                             FloatingDateTime now, PlannedRepeatSet allowed,
                                                             bool checkTimeOfDay,
                                                             std::optional<FloatingDateTime> snoozedStart)
{
    // With the check switched off the expectation is empty, and matchesTimeOfDay then accepts any
    // anchor.
    const std::optional<int> expected = checkTimeOfDay ? reminderTimeOfDay(event, allDayReminderMinute) : std::nullopt;
    const RepeatKind kind = event.repeat.kind();
    // The macOS rules allow weekly but not daily repeats, so a daily event is expressed as seven
    // weekly ones.
    const bool dailyAsWeekly = kind == RepeatKind::daily && macosRules && allowed.contains(PlannedRepeat::weekly);
    if (!allowed.contains(plannedRepeatOf(kind)) && !dailyAsWeekly)
        return std::nullopt;
    const ReminderFire& first = pairs.front();
    // A system repeat cannot leave out one occurrence. If the first pair is Monday's and
    // Wednesday's occurrence is snoozed, the repeat would also fire for Wednesday, beside the
    // snooze. One-shots can skip it. A snoozed occurrence earlier than the first pair does no
    // harm, as the repeat starts after it.
    if (snoozedStart && *snoozedStart > first.start)
        return std::nullopt;
    if (kind == RepeatKind::daily && macosRules)
        return weeklyRepeatPlan(event, {1, 2, 3, 4, 5, 6, 7}, pairs, expected, now);
    const ReminderFire anchor = repeatAnchor(event, first);
    switch (kind) {
    case RepeatKind::daily:
        if (matchesTimeOfDay(anchor.fireAt, expected) && nextMatchIsFireTime(anchor.fireAt, now, PlannedRepeat::daily))
            return QList<PlannedNotification>{repeating(event, 0, anchor, PlannedRepeat::daily)};
        return std::nullopt;
    case RepeatKind::weekly: {
        QList<int> weekdays;
        for (const int weekday : event.repeat.as<WeeklyRepeat>()->weekdays()) {
            if (isValidWeekday(weekday))
                weekdays.append(weekday); // already ascending
        }
        return weeklyRepeatPlan(event, weekdays, pairs, expected, now);
    }
    case RepeatKind::monthly:
        // Days 29 to 31 do not exist in every month, so they cannot repeat by day number. The
        // reminder must also fire on the occurrence's own date: one day before the 1st is the 30th
        // in one month and the 31st in another, which no fixed day expresses.
        if (unsigned(ymdOf(first.start).day()) <= 28 && matchesTimeOfDay(anchor.fireAt, expected)
            && sameDate(anchor.fireAt, first.start)
            && nextMatchIsFireTime(anchor.fireAt, now, PlannedRepeat::monthly))
            return QList<PlannedNotification>{repeating(event, 0, anchor, PlannedRepeat::monthly)};
        return std::nullopt;
    case RepeatKind::yearly: {
        const year_month_day d = ymdOf(first.start);
        // February 29 is missing in most years. The same-date condition below also matters here,
        // since the day before March 1 is the 28th or the 29th.
        const bool leapDay = d.month() == February && d.day() == day{29};
        if (!leapDay && matchesTimeOfDay(anchor.fireAt, expected) && sameDate(anchor.fireAt, first.start)
            && nextMatchIsFireTime(anchor.fireAt, now, PlannedRepeat::yearly))
            return QList<PlannedNotification>{repeating(event, 0, anchor, PlannedRepeat::yearly)};
        return std::nullopt;
    }
    case RepeatKind::none:
        break;
    }
    return std::nullopt;
}

// Windows rules: where the plan stops covering every reminder (the last kept one when the
// limit cut the plan; an event whose twelve one-shot reminders are all used up has more later).
std::optional<FloatingDateTime> coveredUntil(const PlanInput& input, const PlanResult& plan)
{
    std::optional<FloatingDateTime> covered;
    // The notifications are already sorted by fire time, so the last one kept is the latest.
    if (plan.truncated && !plan.notifications.isEmpty())
        covered = plan.notifications.last().fireAt;
    struct Kept {
        // One bit per slot number; the highest one-shot slot is 19, which fits.
        unsigned slotMask = 0;
        bool systemRepeat = false;
        FloatingDateTime latest{};
    };
    QHash<int, Kept> kept;
    for (const PlannedNotification& n : plan.notifications) {
        Kept& k = kept[n.eventId];
        if (n.repeat != PlannedRepeat::none)
            k.systemRepeat = true;
        const int slot = notificationSlot(n.id);
        if (std::find(oneShotSlots.begin(), oneShotSlots.end(), slot) != oneShotSlots.end()) {
            k.slotMask |= 1u << slot;
            k.latest = std::max(k.latest, n.fireAt);
        }
    }
    unsigned allOneShots = 0;
    for (const int slot : oneShotSlots)
        allOneShots |= 1u << slot;
    for (const CalendarEvent& event : input.events) {
        const auto k = kept.constFind(event.id);
        // Events on a system repeat go on by themselves, and an event with fewer than all twelve
        // one-shots kept has not used them up, so neither sets a bound here.
        if (k == kept.constEnd() || k->systemRepeat || k->slotMask != allOneShots)
            continue;
        std::set<FloatingDateTime> skip;
        if (const auto snoozed = activeSnoozedOccurrence(event, input.now))
            skip.insert(*snoozed);
        // Asks for one more reminder, starting from the latest kept one and skipping the snoozed
        // occurrence just as the plan did. An empty answer means the series has ended and nothing
        // is missing.
        if (reminderFireTimes(event, input.allDayReminderMinute, 1, k->latest, skip).isEmpty())
            continue;
        // The earliest bound wins: if one event runs out on May 3 and the limit cut the plan at
        // May 10, coverage ends on May 3.
        covered = covered ? std::min(*covered, k->latest) : k->latest;
    }
    return covered;
}

} // namespace

PlannedRepeatSet::PlannedRepeatSet(std::initializer_list<PlannedRepeat> repeats)
{
    // Each value sets the bit of its enum number: weekly, monthly and yearly set bits 2, 3 and 4,
    // giving 4 + 8 + 16 = 28. contains() shifts by the same number.
    for (const PlannedRepeat r : repeats)
        bits_ |= 1u << unsigned(r);
}

std::optional<FloatingDateTime> activeSnoozedOccurrence(const CalendarEvent& event, FloatingDateTime now)
{
    // A snooze that ends exactly at `now` no longer counts as running.
    if (!event.snoozedUntil || !(*event.snoozedUntil > now) || !event.snoozedOccurrenceStart)
        return std::nullopt;
    // The stored start may no longer belong to the event, for instance after its time was changed;
    // the snooze is then ignored.
    if (!event.isOccurrenceStart(*event.snoozedOccurrenceStart))
        return std::nullopt;
    return event.snoozedOccurrenceStart;
}

bool matchesRepeatComponents(FloatingDateTime candidate, FloatingDateTime fireTime, PlannedRepeat repeat)
{
    if (repeat == PlannedRepeat::none)
        return false;
    // Only hours and minutes are compared below; seconds play no part in a match.
    const hh_mm_ss<FloatingDuration> a{candidate - floor<days>(candidate)};
    const hh_mm_ss<FloatingDuration> b{fireTime - floor<days>(fireTime)};
    if (a.hours() != b.hours() || a.minutes() != b.minutes())
        return false;
    switch (repeat) {
    case PlannedRepeat::daily:
        return true;
    case PlannedRepeat::weekly:
        return weekdayOf(candidate) == weekdayOf(fireTime);
    case PlannedRepeat::monthly:
        return ymdOf(candidate).day() == ymdOf(fireTime).day();
    case PlannedRepeat::yearly: {
        const year_month_day x = ymdOf(candidate);
        const year_month_day y = ymdOf(fireTime);
        return x.month() == y.month() && x.day() == y.day();
    }
    case PlannedRepeat::none:
        break;
    }
    return false;
}

// Take a weekly 09:00 reminder and a Monday at 10:00 as now. Today's 09:00 has passed, so the next
// match is Monday in seven days: a fire time on that day gives true. A fire time in fourteen days
// gives false, because the system would already fire a week too early.
bool nextMatchIsFireTime(FloatingDateTime fireTime, FloatingDateTime now, PlannedRepeat repeat)
{
    if (repeat == PlannedRepeat::none)
        return false;
    const auto timeOfDay = floor<seconds>(fireTime - floor<days>(fireTime));
    const local_days today = floor<days>(now);
    for (int k = 0; k < kRepeatMatchDays; ++k) {
        const FloatingDateTime candidate = FloatingDateTime{today + days{k}} + timeOfDay;
        if (!(candidate > now) || !matchesRepeatComponents(candidate, fireTime, repeat))
            continue;
        return candidate == fireTime;
    }
    // No match within the window, as can happen with a yearly February 29, counts as unsuitable.
    return false;
}

QList<PlannedNotification> planEventReminders(const CalendarEvent& event, int allDayReminderMinute, bool macosRules,
                                              FloatingDateTime now, PlannedRepeatSet allowedRepeats,
                                              bool checkTimeOfDay)
{
    QList<PlannedNotification> plan;
    const std::optional<FloatingDateTime> snoozedStart = activeSnoozedOccurrence(event, now);
    // The snooze fires at its own time but still names the occurrence it was set for. Its fixed
    // slot keeps it from colliding with the event's other notifications.
    if (snoozedStart)
        plan.append(PlannedNotification{notificationId(event.id, kSnoozeSlot), event.id, PlannedKind::snoozed,
                                        *event.snoozedUntil, *snoozedStart, PlannedRepeat::none});
    if (!event.repeat.repeats()) {
        const FloatingDateTime occurrence = event.firstOccurrenceStart();
        const std::optional<FloatingDateTime> fireAt = event.reminder.fireTime(occurrence, allDayReminderMinute);
        // Fire times at or before now are dropped. A snoozed occurrence gets no ordinary reminder
        // besides the snooze; without a snooze the empty optional differs from every start.
        if (fireAt && *fireAt > now && occurrence != snoozedStart)
            plan.append(PlannedNotification{notificationId(event.id, 0), event.id, PlannedKind::reminder, *fireAt,
                                            occurrence, PlannedRepeat::none});
        return plan;
    }
    std::set<FloatingDateTime> skip;
    if (snoozedStart)
        skip.insert(*snoozedStart);
    // The snoozed occurrence is skipped during the search, so it does not use up one of the twelve
    // places.
    const QList<ReminderFire> pairs = reminderFireTimes(event, allDayReminderMinute, kOneShotReminders, now, skip);
    if (pairs.isEmpty())
        return plan;
    // A planned repeat carries no end date and would go on past the event's last occurrence, so a
    // series with an end gets one-shots.
    if (!event.repeat.until()) {
        if (auto system = platformRepeatPlan(event, pairs, allDayReminderMinute, macosRules, now, allowedRepeats,
                                             checkTimeOfDay, snoozedStart)) {
            plan.append(*system);
            return plan;
        }
    }
    // The index is bounded by kOneShotReminders, which must not exceed the size of oneShotSlots.
    // Slot 9 is left out of that table, so the second pair gets slot 8 and the third slot 10.
    for (int j = 0; j < pairs.size(); ++j)
        plan.append(PlannedNotification{notificationId(event.id, oneShotSlots[j]), event.id, PlannedKind::reminder,
                                        pairs[j].fireAt, pairs[j].start, PlannedRepeat::none});
    return plan;
}

PlanResult planAllReminders(int allDayReminderMinute, bool macosRules, const QList<CalendarEvent>& events, int limit,
                            FloatingDateTime now, PlannedRepeatSet allowedRepeats,
                            std::optional<FloatingDateTime> horizon, bool checkTimeOfDay)
{
    PlanResult result;
    for (const CalendarEvent& event : events) {
        for (const PlannedNotification& n :
             planEventReminders(event, allDayReminderMinute, macosRules, now, allowedRepeats, checkTimeOfDay)) {
            // The horizon is applied before the limit, so notifications beyond it take no places
            // and do not mark the plan as truncated.
            if (!horizon || n.fireAt < *horizon)
                result.notifications.append(n);
        }
    }
    // Sorting must come before the cut: it makes the limit drop the latest notifications, and the
    // id settles equal fire times so the same input gives the same plan.
    std::sort(result.notifications.begin(), result.notifications.end(), comparePlanned);
    // A negative limit acts as zero: nothing is kept, and the plan is truncated if anything was
    // wanted.
    const qsizetype kept = std::max(0, limit);
    if (result.notifications.size() > kept) {
        result.notifications.resize(kept);
        result.truncated = true;
    }
    return result;
}

PlanRunResult planRun(const PlanInput& input)
{
    PlanRunResult result;
    result.plan = planAllReminders(input.allDayReminderMinute, input.macosRules, input.events, input.limit, input.now,
                                   input.allowedRepeats, input.horizon, input.checkTimeOfDay);
    // For the other families the value stays absent even when the plan was truncated.
    if (input.windowsRules)
        result.coveredUntil = coveredUntil(input, result.plan);
    return result;
}

} // namespace orvanta
