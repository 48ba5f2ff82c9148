// The planner over a real database file and a recording notification facility: what a run
// cancels, schedules and reports, how requests are coalesced, and how failures end a run.
#include "app/host/keep_awake.h"
#include "app/host/long_task.h"
#include "engine/binary_messenger.h"
#include "events/usecases/event_use_cases.h"
#include "reminders/notification_payload.h"
#include "reminders/planner_replan_trigger.h"
#include "reminders/reminder_environment.h"
#include "reminders/reminder_planner.h"
#include "reminders/timed_notification_service.h"
#include "app/clock/time_zone_source.h"
#include "tests/support/fake_timers.h"
#include "reminders_test_support.h"
#include "tests/app/category_log_capture.h"
#include "tests/database/store_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <coroutine>
#include <random>

namespace orvanta {
namespace {

using namespace std::chrono;
using testing::RecordingNotificationService;

// The tests state their fire times relative to this moment: a reminder 10 minutes before 15:00 on
// the same day is still ahead, while the Monday of this week, March 4, is already past.
const FloatingDateTime kNow = testing::at(2024, 3, 6, 12, 0); // a Wednesday

// Holds plan computations until opened.
class Gate {
public:
    // One-way: once opened, the gate lets later awaits through without suspending, so a test that
    // opens it for one run does not hold the runs that follow.
    void open()
    {
        // Set before the waiters resume, so a coroutine that awaits the gate again while being
        // resumed goes straight through.
        opened_ = true;
        // The list is moved out first because a resumed coroutine runs inside this loop, and a
        // push_back into the vector being iterated would invalidate its iterators.
        const auto waiters = std::exchange(waiters_, {});
        for (const auto waiter : waiters)
            waiter.resume();
    }
    auto operator co_await() noexcept
    {
        // Holds a reference to the gate, so the gate must outlive every coroutine suspended on it.
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return gate.opened_; }
            void await_suspend(std::coroutine_handle<> h) { gate.waiters_.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool opened_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// A plan worker that counts its launches, notes them in the facility's call list and can be
// held at a gate.
struct CountingWorker {
    // Counted before the gate is awaited, so a test can wait for launches == 1 and know that a run
    // is held inside the worker.
    int launches = 0;
    bool gated = false;
    Gate gate;
    // Null leaves the launches out of the call list. When set, it must point to a list that
    // outlives the runs.
    QStringList* calls = nullptr;

    // The returned callable keeps a pointer to this object, so the CountingWorker has to outlive
    // the runs that use it. The plan itself is the real planRun, so a counted run gives the same
    // results as an uncounted one.
    ReminderPlanner::PlanWorker worker()
    {
        return [this](PlanInput input) -> QCoro::Task<PlanRunResult> {
            ++launches;
            if (calls)
                *calls << QStringLiteral("worker");
            if (gated)
                co_await gate;
            // After the gate only the input is used, and as a by-value parameter it lives in the
            // coroutine frame for as long as the worker is suspended.
            co_return planRun(input);
        };
    }
};

// The event lasts one hour from the start. Without a repeat rule it gets a default-constructed
// one, which the tests use for events with a single occurrence.
EventDraft draftAt(FloatingDateTime start, EventReminder reminder, RepeatRule repeat = {})
{
    EventDraft d = testing::timedDraft(QStringLiteral("Event"), start, start + hours{1});
    d.reminder = reminder;
    d.repeat = std::move(repeat);
    return d;
}

class PlannerTest : public testing::StoreFixture {
protected:
    std::shared_ptr<ReminderPlanner> makePlanner(ReminderPlanner::PlanWorker worker = {})
    {
        // Aliasing an empty shared_ptr gives a non-null pointer without a control block, so
        // dropping the last copy deletes nothing. The fixture's store must therefore outlive every
        // planner made here.
        std::shared_ptr<EventStore> storeRef(std::shared_ptr<void>(), &store); // owned by the fixture
        return ReminderPlanner::create(storeRef, settings, notifications, clock, environment, std::move(worker));
    }
    int add(const EventDraft& draft) { return testing::awaitTask(store.create(draft, testing::instantAt(1709700000))); }
    // Blocks until the request is served, so the caller can check the outcome and the recorded
    // calls right afterwards. A failed run returns normally too: it shows in the environment's
    // outcome and in the log.
    void replan(ReminderPlanner& planner) { testing::awaitTask(planner.requestReplan()); }
    QString payloadOf(int eventId, FloatingDateTime occurrence, bool repeats = false)
    {
        return reminderPayload({eventId, occurrence, repeats});
    }

    // These are shared with the planner, so a test can change the clock, the settings or the
    // facility between two runs and the same planner sees it.
    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(kNow);
    std::shared_ptr<testing::FakeReminderSettings> settings = std::make_shared<testing::FakeReminderSettings>();
    std::shared_ptr<RecordingNotificationService> notifications = std::make_shared<RecordingNotificationService>();
    std::shared_ptr<ReminderEnvironment> environment =
        std::make_shared<ReminderEnvironment>(DesktopReminderSystem::linux);
};

TEST_F(PlannerTest, ARunCancelsWhatIsNoLongerWantedAndSchedulesThePlan)
{
    const int once = add(draftAt(testing::at(2024, 3, 6, 15), MinutesBeforeReminder{10}));
    const int weekly = add(draftAt(testing::at(2024, 3, 4, 9), MinutesBeforeReminder{10}, WeeklyRepeat({1})));
    const int gone = add(draftAt(testing::at(2024, 3, 6, 18), MinutesBeforeReminder{10}));
    testing::awaitTask(store.deleteEvent(gone, testing::instantAt(1709700000)));

    // Left by an earlier run: still wanted, no longer wanted, and ids that are not the planner's.
    notifications->pending.insert(notificationId(once, 0), {});
    // The event exists but has no snooze, so the plan does not contain this slot and the pending
    // entry is stale.
    notifications->pending.insert(notificationId(once, kSnoozeSlot), {});
    notifications->pending.insert(testNotificationId, {});
    notifications->pending.insert(5, {});
    // An occurrence that has begun still counts: March 4 is past at kNow, yet it belongs to the
    // weekly series, so its shown notification stays.
    const QString lastMonday = payloadOf(weekly, testing::at(2024, 3, 4, 9));
    // A payload that names no readable occurrence, such as "test" or "event:abc", is no ground for
    // removal, even under an id of a planner event.
    notifications->shown = {
        {notificationId(gone, 0), payloadOf(gone, testing::at(2024, 3, 6, 18))}, // its event is gone
        {notificationId(weekly, 7), lastMonday},                                  // still an occurrence
        {notificationId(weekly, 8), QStringLiteral("test")},
        {notificationId(weekly, 10), QStringLiteral("event:abc")},
        {testNotificationId, QStringLiteral("test")},
    };
    int told = 0;
    environment->addOutcomeListener([&] { ++told; });

    replan(*makePlanner());

    // The exact order is part of the check: obsolete shown notifications go first, then stale
    // pending ones, and scheduling comes last. Slot 0 of the 15:00 event is pending and still
    // wanted, so it is scheduled again without a cancel before it.
    QStringList want{QStringLiteral("prepareTimeZone"), QStringLiteral("delivered"),
                     QStringLiteral("cancel %1").arg(notificationId(gone, 0)), QStringLiteral("pendingIds"),
                     QStringLiteral("cancel %1").arg(notificationId(once, kSnoozeSlot)),
                     QStringLiteral("ensureStarted"), QStringLiteral("schedule %1").arg(notificationId(once, 0))};
    // On Linux the series is laid out as single notifications, one slot per Monday from March 11
    // on.
    for (const int slot : oneShotSlots)
        want << QStringLiteral("schedule %1").arg(notificationId(weekly, slot));
    EXPECT_EQ(notifications->calls, want);
    EXPECT_TRUE(notifications->pending.contains(testNotificationId));
    EXPECT_TRUE(notifications->pending.contains(5));
    EXPECT_EQ(notifications->shown.size(), 4) << "only the gone event's notification was removed";

    const NotificationRequest& first = notifications->scheduled.front();
    EXPECT_EQ(first.body, QStringLiteral("In 10 min · 15:00"));
    EXPECT_EQ(first.fireAt, testing::at(2024, 3, 6, 14, 50));
    EXPECT_EQ(first.payload, payloadOf(once, testing::at(2024, 3, 6, 15)));
    // The twelfth Monday counted from March 11 is May 27, and ten minutes before 09:00 is 08:50.
    EXPECT_EQ(notifications->scheduled.back().fireAt, testing::at(2024, 5, 27, 8, 50));

    ASSERT_TRUE(environment->outcome().has_value());
    ReplanOutcome outcome;
    outcome.at = kNow;
    // One notification for the 15:00 event and twelve for the Mondays.
    outcome.planned = 13;
    EXPECT_EQ(*environment->outcome(), outcome);
    EXPECT_EQ(told, 1);
}

TEST_F(PlannerTest, WithTheDeviceSwitchOffEverythingOfThePlannerGoesAndNoWorkerStarts)
{
    const int once = add(draftAt(testing::at(2024, 3, 6, 15), MinutesBeforeReminder{10}));
    settings->remindOnThisDevice = false;
    notifications->pending.insert(notificationId(once, 0), {});
    // No event with this id is in the store. The id still lies in the planner's range, so it has
    // to go along with the others.
    notifications->pending.insert(notificationId(100'005, 3), {});
    notifications->pending.insert(testNotificationId, {});
    notifications->shown = {{notificationId(once, 0), payloadOf(once, testing::at(2024, 3, 6, 15))},
                            {testNotificationId, QStringLiteral("test")}};
    CountingWorker worker;
    replan(*makePlanner(worker.worker()));

    EXPECT_EQ(worker.launches, 0);
    // The test notification is not a reminder, so the switch leaves it alone both here and among
    // the shown ones.
    EXPECT_EQ(notifications->pending.keys(), QList<NotificationId>{testNotificationId});
    EXPECT_EQ(notifications->shown, (QList<DeliveredNotification>{{testNotificationId, QStringLiteral("test")}}));
    EXPECT_TRUE(notifications->callsStartingWith(QStringLiteral("schedule")).isEmpty());
    // A run that plans nothing still reports, as a success with zero counts, so the outcome does
    // not keep an older run's numbers.
    EXPECT_EQ(environment->outcome()->planned, 0);
    EXPECT_EQ(environment->outcome()->notScheduled, 0);
    EXPECT_FALSE(environment->outcome()->failed);

    // Switched on again, the same run plans with a worker.
    settings->remindOnThisDevice = true;
    // A new planner, but the worker and environment are the same, so launches goes from 0 to 1 and
    // the outcome is that of the second run.
    replan(*makePlanner(worker.worker()));
    EXPECT_EQ(worker.launches, 1);
    EXPECT_EQ(environment->outcome()->planned, 1);
}

TEST_F(PlannerTest, ASnoozeRemovesTheShownRemindersOfItsOccurrenceButNotItself)
{
    const FloatingDateTime monday = testing::at(2024, 3, 11, 9);
    const int weekly = add(draftAt(testing::at(2024, 3, 4, 9), MinutesBeforeReminder{10}, WeeklyRepeat({1})));
    testing::awaitTask(store.setSnooze(weekly, monday, testing::at(2024, 3, 11, 9, 5)));
    // Between the ordinary reminder at 08:50, which is already shown, and the snooze that ends at
    // 09:05.
    clock->current = testing::at(2024, 3, 11, 8, 56);
    const QString payload = payloadOf(weekly, monday);
    // The first two carry the same payload, so only the slot in the id tells the snooze's own
    // notification from the ordinary reminder that it replaces. The third belongs to another
    // occurrence and is not touched by the snooze.
    notifications->shown = {{notificationId(weekly, 8), payload},
                            {notificationId(weekly, kSnoozeSlot), payload},
                            {notificationId(weekly, 7), payloadOf(weekly, testing::at(2024, 3, 4, 9))}};
    replan(*makePlanner());

    EXPECT_EQ(notifications->shown,
              (QList<DeliveredNotification>{{notificationId(weekly, kSnoozeSlot), payload},
                                            {notificationId(weekly, 7), payloadOf(weekly, testing::at(2024, 3, 4, 9))}}));
    ASSERT_FALSE(notifications->scheduled.isEmpty());
    EXPECT_EQ(notifications->scheduled.front().id, notificationId(weekly, kSnoozeSlot));
    EXPECT_EQ(notifications->scheduled.front().body, QStringLiteral("Snoozed until 09:05"));
    // March 11 is covered by the snooze, so the next ordinary reminder is that of March 18, at
    // 08:50.
    EXPECT_EQ(notifications->scheduled[1].fireAt, testing::at(2024, 3, 18, 8, 50)) << "the snoozed one is skipped";
}

TEST_F(PlannerTest, OnMacosTheLimitCutsThePlanAndRefusedSchedulesAreCounted)
{
    *environment = ReminderEnvironment(DesktopReminderSystem::macos);
    QList<int> ids;
    // One event more than the macOS plan holds: the starts run from 00:00 in one-minute steps, so
    // the 61st falls at 01:00 and is the one that gets cut.
    for (int i = 0; i < 61; ++i)
        ids << add(draftAt(testing::at(2024, 3, 7, 0, i), MinutesBeforeReminder{0}));
    // The facility still records the request it refuses, which is why 60 requests are seen below
    // while one of them counts as not scheduled.
    notifications->refuse.insert(notificationId(ids[3], 0));
    replan(*makePlanner());

    EXPECT_EQ(notifications->scheduled.size(), 60);
    EXPECT_EQ(notifications->scheduled.back().id, notificationId(ids[59], 0));
    const ReplanOutcome outcome = *environment->outcome();
    // Counts what the plan holds, refused or not; the refusal shows up in notScheduled alone.
    EXPECT_EQ(outcome.planned, 60);
    EXPECT_TRUE(outcome.truncated);
    EXPECT_EQ(outcome.notScheduled, 1);
    // Read once before scheduling to find stale entries, and once after it to see which planned
    // ids really are pending.
    EXPECT_EQ(notifications->callsStartingWith(QStringLiteral("pendingIds")).size(), 2);

    // An unreadable pending list: nothing is cancelled, everything is scheduled again, and every
    // planned id counts as not scheduled.
    notifications->pendingUnreadable = true;
    // Without a readable list the run cannot know about this entry, so it must not cancel anything
    // on a guess.
    notifications->pending.insert(notificationId(999, 0), {}); // would be stale
    // Cleared so that the counts below cover the second run alone.
    notifications->calls.clear();
    replan(*makePlanner());
    EXPECT_TRUE(notifications->callsStartingWith(QStringLiteral("cancel")).isEmpty());
    EXPECT_EQ(notifications->callsStartingWith(QStringLiteral("schedule")).size(), 60);
    EXPECT_EQ(environment->outcome()->notScheduled, 60);
}

TEST_F(PlannerTest, EventsWhoseIdsAgreeModulo100000KeepTheirOwnNotifications)
{
    const int five = add(draftAt(testing::at(2024, 3, 6, 15), MinutesBeforeReminder{10}));
    const int other = add(draftAt(testing::at(2024, 3, 6, 16), MinutesBeforeReminder{10}));
    // The store hands out the ids itself, so the row is changed directly. If the first event has
    // id 1, the second becomes 100001, and the two agree modulo 100000.
    exec(QStringLiteral("UPDATE event_model SET id = ? WHERE id = ?"), {std::int64_t(five + 100'000), std::int64_t(other)});
    replan(*makePlanner());

    // If both events mapped to one notification id, the later schedule would replace the earlier
    // one and a single entry would be left.
    ASSERT_EQ(notifications->pending.size(), 2);
    EXPECT_EQ(notifications->pending.value(notificationId(five, 0)).fireAt, testing::at(2024, 3, 6, 14, 50));
    EXPECT_EQ(notifications->pending.value(notificationId(five + 100'000, 0)).fireAt, testing::at(2024, 3, 6, 15, 50));
}

// A run reads only the events that may still remind; over a calendar of thirty years it plans,
// under the rules of every system, exactly what a pass over every live event plans.
TEST_F(PlannerTest, ARunOverALongHistoryPlansWhatAPassOverEveryEventPlans)
{
    // A fixed seed, and a plain remainder instead of a standard distribution: the engine's
    // sequence is fixed by the standard while that of the distributions is not, so each platform
    // builds the same calendar. pick(n) gives 0 to n - 1 and needs n above zero.
    std::mt19937 rng(57);
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    // Negative values put the reminder after the start: -3000 is 50 hours later, so an event that
    // began two days ago may still have its reminder ahead. At the other end, 2880 is two days
    // before.
    const QList<int> minuteChoices{0, 5, 10, 60, 1440, 2880, -30, -3000};
    for (int i = 0; i < 400; ++i) {
        const bool allDay = i % 7 == 0;
        // From thirty years ago to a year ahead; the last fortnight more densely.
        const int dayOffset = i % 4 == 0 ? pick(21) - 14 : pick(31 * 365) - 30 * 365;
        const FloatingDateTime day = addDays(dateOnly(kNow), dayOffset);
        // Timed events start from 06:00 to 19:59 and last 15 to 194 minutes, so the latest
        // possible end is 23:13 and none of them crosses midnight.
        const FloatingDateTime start = allDay ? day : day + minutes(6 * 60 + pick(14 * 60));
        EventDraft d = testing::timedDraft(QStringLiteral("Event %1").arg(i), start,
                                           allDay ? addDays(day, pick(3)) : start + minutes(15 + pick(180)));
        d.allDay = allDay;
        // A series in two of five, a third of them with a last date around now.
        OptionalDate until;
        if (pick(3) == 0)
            until = addDays(dateOnly(kNow), pick(60) - 30);
        switch (i % 5) {
        case 0:
            d.repeat = DailyRepeat{until};
            break;
        case 1:
            d.repeat = WeeklyRepeat({1, 3, 5}, until);
            break;
        default:
            break;
        }
        // Remainders 2 and 7 both fall into the default branch of the switch above, so the monthly
        // and yearly rules do not overwrite a daily or weekly one.
        if (i % 10 == 2)
            d.repeat = MonthlyRepeat{until};
        if (i % 10 == 7)
            d.repeat = YearlyRepeat{until};
        if (pick(6) == 0)
            d.reminder = EventReminder();
        else if (allDay)
            d.reminder = DaysBeforeReminder{pick(3)};
        else
            d.reminder = MinutesBeforeReminder{minuteChoices[pick(int(minuteChoices.size()))]};
        const int id = add(d);
        // Snoozes of the first occurrence, still running or over.
        if (i % 9 == 0) {
            // A snooze is tied to the start of its occurrence, which for an all-day event is
            // midnight of its day.
            const FloatingDateTime occurrence = allDay ? day : start;
            // The end lies between 20 minutes before now and 19 minutes after it, so finished and
            // running snoozes both occur.
            testing::awaitTask(store.setSnooze(id, occurrence, kNow + minutes(pick(40) - 20)));
        }
    }
    // Read once and used for all three systems, since a run changes notifications and not the
    // events in the store.
    const QList<CalendarEvent> everyEvent = testing::awaitTask(store.all());
    const int allDayMinute = settings->allDayMinute;

    for (const DesktopReminderSystem system :
         {DesktopReminderSystem::linux, DesktopReminderSystem::macos, DesktopReminderSystem::windows}) {
        SCOPED_TRACE(enumName(system).toStdString());
        // Each system gets its own recorder and environment, so nothing left pending by one
        // system's run influences the next.
        const auto recorder = std::make_shared<RecordingNotificationService>();
        const auto systemEnvironment = std::make_shared<ReminderEnvironment>(system);
        std::shared_ptr<EventStore> storeRef(std::shared_ptr<void>(), &store);
        replan(*ReminderPlanner::create(storeRef, settings, recorder, clock, systemEnvironment));

        const ReminderRules rules = reminderRulesFor(system);
        // Built by hand to match what the planner gives its worker, except that the events are
        // unfiltered. An input field added in the planner has to be set here as well, or the two
        // plans may differ for the wrong reason.
        PlanInput input;
        input.allDayReminderMinute = allDayMinute;
        input.windowsRules = rules.windows;
        input.macosRules = rules.macos;
        input.events = everyEvent;
        input.limit = rules.limit;
        input.horizon = rules.horizon;
        input.now = kNow;
        input.allowedRepeats = rules.allowedRepeats;
        const PlanRunResult whole = planRun(input);
        QStringList want;
        // Compared as text and in plan order, so a mismatch in id, time or repeat prints in
        // readable form.
        for (const PlannedNotification& n : whole.plan.notifications)
            want << QStringLiteral("%1 %2 %3").arg(n.id).arg(floatingIsoText(n.fireAt), enumName(n.repeat));
        QStringList got;
        for (const NotificationRequest& r : recorder->scheduled)
            got << QStringLiteral("%1 %2 %3").arg(r.id).arg(r.fireAt ? floatingIsoText(*r.fireAt) : QString(),
                                                             enumName(r.repeat));
        EXPECT_EQ(got, want);
        // Guards against a comparison of two empty or nearly empty lists, which would pass without
        // showing anything.
        EXPECT_GT(want.size(), 50);
        ASSERT_TRUE(systemEnvironment->outcome().has_value());
        EXPECT_EQ(systemEnvironment->outcome()->truncated, whole.plan.truncated);
        EXPECT_EQ(systemEnvironment->outcome()->coveredUntil, whole.coveredUntil);
    }
}

// A run reads the events of the notifications still shown by their ids: one of an event whose
// only occurrence began days ago stays while that occurrence does.
TEST_F(PlannerTest, AShownReminderOfAnEventThatNoLongerRemindsIsJudgedAgainstThatEvent)
{
    // Noon on March 1. Its reminder was due at 11:50 that day, so the event adds nothing to the
    // plan and has to be looked up for the sake of the shown notification.
    const FloatingDateTime start = addDays(kNow, -5);
    const int past = add(draftAt(start, MinutesBeforeReminder{10}));
    const int gone = add(draftAt(addDays(kNow, -6), MinutesBeforeReminder{10}));
    testing::awaitTask(store.deleteEvent(gone, testing::instantAt(1709700000)));
    const DeliveredNotification stays{notificationId(past, 0), payloadOf(past, start)};
    notifications->shown = {stays,
                            {notificationId(past, 7), payloadOf(past, start + hours(1))}, // not its occurrence
                            {notificationId(gone, 0), payloadOf(gone, addDays(kNow, -6))}};
    replan(*makePlanner());

    EXPECT_EQ(notifications->shown, QList<DeliveredNotification>{stays});
    // The shown notification stays, yet nothing is scheduled for it again.
    EXPECT_TRUE(notifications->scheduled.isEmpty());
}

TEST_F(PlannerTest, AFailedRunReportsTheFailureAndKeepsWhatItDid)
{
    add(draftAt(testing::at(2024, 3, 6, 15), MinutesBeforeReminder{10}));
    testing::CategoryLogCapture log("orvanta.reminders");
    settings->failRemind = true;
    // One planner serves all the runs of this test, which also shows that a failed run does not
    // keep it from taking the next request.
    auto planner = makePlanner();
    replan(*planner);
    ReplanOutcome failed;
    failed.failed = true;
    failed.at = kNow;
    EXPECT_EQ(environment->outcome(), failed);
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("notificações: falha ao replanejar: preferences unreadable")});

    // Failing after the cancellations (the texts cannot be read): they stay, nothing is scheduled.
    settings->failRemind = false;
    settings->failLanguage = true;
    // No event has this id, so it is stale. The run cancels it before it needs the texts, and the
    // later failure does not bring it back.
    notifications->pending.insert(notificationId(4242, 0), {});
    replan(*planner);
    EXPECT_FALSE(notifications->pending.contains(notificationId(4242, 0)));
    EXPECT_TRUE(notifications->callsStartingWith(QStringLiteral("schedule")).isEmpty());
    EXPECT_TRUE(environment->outcome()->failed);

    // A store that fails fails the run too; a clock that fails as well leaves the last report.
    settings->failLanguage = false;
    exec(QStringLiteral("DROP TABLE event_model"));
    // Moved on by a minute so that this run's report can be told from the earlier ones at 12:00.
    clock->current = testing::at(2024, 3, 6, 12, 1);
    replan(*planner);
    EXPECT_EQ(environment->outcome()->at, testing::at(2024, 3, 6, 12, 1));
    EXPECT_TRUE(environment->outcome()->failed);
    clock->failing = true;
    replan(*planner); // the clock throws inside the run and again for the report
    // Still the time of the previous report: without a clock there is no time to report, so the
    // old outcome is left in place.
    EXPECT_EQ(environment->outcome()->at, testing::at(2024, 3, 6, 12, 1));
    EXPECT_EQ(log.count(QStringLiteral("notificações: falha ao replanejar: ")), 4);
}

// Checks that runs never overlap: each run's first call comes after the previous run's last.
bool runsAreSerial(const QStringList& calls)
{
    // Depends on the "run ended" entry that the calling test adds through an outcome listener;
    // without it a second run would look like an overlap. "prepareTimeZone, run ended,
    // prepareTimeZone" passes, and two "prepareTimeZone" in a row do not. A last run that has not
    // ended is accepted.
    bool inRun = false;
    for (const QString& c : calls) {
        if (c == QStringLiteral("prepareTimeZone")) {
            if (inRun)
                return false;
            inRun = true;
        } else if (c == QStringLiteral("run ended")) {
            inRun = false;
        }
    }
    return true;
}

TEST_F(PlannerTest, RequestsWhileARunExecutesAreServedByOneMoreRun)
{
    add(draftAt(testing::at(2024, 3, 6, 15), MinutesBeforeReminder{10}));
    CountingWorker worker;
    worker.gated = true;
    worker.calls = &notifications->calls;
    auto planner = makePlanner(worker.worker());
    // Listeners are told when a run reports its outcome, so this entry marks the end of a run in
    // the same list as its calls.
    environment->addOutcomeListener([&] { notifications->calls << QStringLiteral("run ended"); });
    // Notes when a request is answered. The lambda must outlive its tasks because they read the
    // captured pointer after the await; the name is taken by value so that it lives in the
    // coroutine frame.
    const auto mark = [this](QCoro::Task<> request, QString name) -> QCoro::Task<> {
        co_await std::move(request);
        notifications->calls << name;
    };

    QCoro::Task<> first = mark(planner->requestReplan(), QStringLiteral("first served"));
    // From here the first run is held in the worker with its input already read, so the next two
    // requests come too late for it and need another run.
    ASSERT_TRUE(testing::waitUntil([&] { return worker.launches == 1; }));
    QCoro::Task<> a = mark(planner->requestReplan(), QStringLiteral("a served"));
    QCoro::Task<> b = mark(planner->requestReplan(), QStringLiteral("b served"));
    worker.gate.open();
    testing::awaitTask(std::move(a));
    testing::awaitTask(std::move(b));
    testing::awaitTask(std::move(first));
    // The held run and one more: a and b share the second.
    EXPECT_EQ(worker.launches, 2);
    const QStringList& calls = notifications->calls;
    EXPECT_TRUE(runsAreSerial(calls)) << calls.join(u',').toStdString();
    // The first requester is answered after its own run and does not wait for the one that the
    // later requests caused.
    EXPECT_LT(calls.indexOf(QStringLiteral("first served")), calls.lastIndexOf(QStringLiteral("prepareTimeZone")));
    // a and b must not be answered by the run that was already going, since it may have missed the
    // change they were made for.
    EXPECT_GT(calls.indexOf(QStringLiteral("a served")), calls.lastIndexOf(QStringLiteral("run ended")));
    EXPECT_GT(calls.indexOf(QStringLiteral("b served")), calls.lastIndexOf(QStringLiteral("run ended")));

    // With nothing running, a request starts a run of its own after the last one.
    testing::awaitTask(planner->requestReplan());
    EXPECT_EQ(worker.launches, 3);

    // A burst of 50 requests costs two runs: the first starts at once, the others join the next.
    std::vector<QCoro::Task<>> burst;
    // All 50 are made before one is awaited. The first starts run 4 and the other 49 wait together
    // for run 5; the gate has been open since the first part, so neither is held.
    for (int i = 0; i < 50; ++i)
        burst.push_back(planner->requestReplan());
    for (QCoro::Task<>& request : burst)
        testing::awaitTask(std::move(request));
    EXPECT_EQ(worker.launches, 5);
    EXPECT_EQ(notifications->callsStartingWith(QStringLiteral("prepareTimeZone")).size(), 5);
    EXPECT_TRUE(runsAreSerial(notifications->calls));
}

TEST_F(PlannerTest, ARunGoesOnWhenNobodyWaitsAndOutlivesItsPlanner)
{
    add(draftAt(testing::at(2024, 3, 6, 15), MinutesBeforeReminder{10}));
    {
        auto planner = makePlanner();
        // Dropping the returned task does not cancel the coroutine, and the run keeps alive what
        // it needs. The test sees the end through the environment, which it holds itself.
        planner->requestReplan(); // not awaited; the planner goes away at once
    }
    ASSERT_TRUE(testing::waitUntil([&] { return environment->outcome().has_value(); }));
    EXPECT_EQ(environment->outcome()->planned, 1);
}

TEST_F(PlannerTest, EverySavedChangeReplansThroughTheTriggerAsALongTask)
{
    EngineMessenger messenger; // nobody answers the activity channel: the long task runs without one
    // The runner is built on the service by reference, so the service is declared first and
    // destroyed after it.
    auto keepAwake = std::make_shared<KeepAwakeService>(messenger.app());
    auto longTasks = std::make_shared<LongTaskRunner>(*keepAwake);
    auto planner = makePlanner();
    PlannerReplanTrigger trigger(planner, longTasks);
    SaveEventUseCase save(store, trigger, *clock);
    DeleteEventUseCase remove(store, trigger, *clock);

    const SaveEventResult saved = testing::awaitTask(
        save.call(SaveEventRequest{draftAt(testing::at(2024, 3, 6, 15), MinutesBeforeReminder{10}), std::nullopt}));
    ASSERT_TRUE(saved.eventId.has_value());
    // The use cases ask for the re-plan without waiting for it.
    ASSERT_TRUE(testing::waitUntil([&] { return environment->outcome().has_value(); }));
    EXPECT_EQ(notifications->pending.keys(), QList<NotificationId>{notificationId(*saved.eventId, 0)});
    // Taken before the delete, as the base for recognising the second run.
    const int runs = notifications->callsStartingWith(QStringLiteral("prepareTimeZone")).size();
    testing::awaitTask(remove.call(*saved.eventId));
    // The outcome already has a value from the first run, so it cannot signal the second.
    // ensureStarted comes after the cancellations in a run, so once its count has grown the
    // deleted event's entry must be gone.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return notifications->callsStartingWith(QStringLiteral("ensureStarted")).size() == runs + 1; }));
    EXPECT_TRUE(notifications->pending.isEmpty());
}

TEST_F(PlannerTest, TheTestNotificationIsShownAtOnce)
{
    testing::CategoryLogCapture log("orvanta.reminders");
    auto planner = makePlanner();
    EXPECT_TRUE(testing::awaitTask(planner->showTest()));
    ASSERT_EQ(notifications->shownNow.size(), 1);
    EXPECT_EQ(notifications->shownNow.front().id, testNotificationId);
    EXPECT_EQ(notifications->shownNow.front().payload, QStringLiteral("test"));
    // The back-end refused it (and logged why): reported, not logged twice.
    notifications->showFails = true;
    EXPECT_FALSE(testing::awaitTask(planner->showTest()));
    EXPECT_TRUE(log.taken().isEmpty());
    // The facility is still set to fail, but the texts are read before it is asked. This failure
    // arises in the planner itself, so here the planner logs it.
    settings->failLanguage = true;
    EXPECT_FALSE(testing::awaitTask(planner->showTest()));
    EXPECT_EQ(notifications->shownNow.size(), 1);
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("notificações: falha ao mostrar o teste: language unreadable")});
}

TEST(ObsoleteDelivered, OnlyEventRemindersThatLostTheirOccurrenceOrWereSnoozed)
{
    CalendarEvent weekly = testing::timedEvent(7, testing::dt(2024, 3, 4, 9), testing::dt(2024, 3, 4, 10),
                                               WeeklyRepeat({1}));
    weekly.reminder = MinutesBeforeReminder{10};
    // The hash holds plain pointers, so the events must outlive it.
    const QHash<qint64, const CalendarEvent*> events{{7, &weekly}};
    const FloatingDateTime now = testing::dt(2024, 3, 11, 8, 56);
    const auto obsolete = [&](const QHash<qint64, const CalendarEvent*>& byId, NotificationId id,
                              std::optional<QString> p) {
        return isObsoleteDelivered(DeliveredNotification{id, p}, byId, 480, now);
    };
    const QString monday = reminderPayload({7, testing::dt(2024, 3, 11, 9), false});
    EXPECT_FALSE(obsolete(events, notificationId(7, 7), monday));
    // Without a payload, or with one that names no full occurrence, there is nothing to judge by,
    // so the notification is kept.
    EXPECT_FALSE(obsolete(events, notificationId(7, 7), std::nullopt));
    EXPECT_FALSE(obsolete(events, notificationId(7, 7), QStringLiteral("test")));
    EXPECT_FALSE(obsolete(events, notificationId(7, 7), QStringLiteral("event:7")));
    EXPECT_TRUE(obsolete({}, notificationId(7, 7), monday)) << "event gone";
    // March 12 is a Tuesday, and the series has Mondays only.
    EXPECT_TRUE(obsolete(events, notificationId(7, 7), reminderPayload({7, testing::dt(2024, 3, 12, 9), false})))
        << "not an occurrence";
    CalendarEvent snoozedEvent = weekly;
    snoozedEvent.snoozedOccurrenceStart = testing::dt(2024, 3, 11, 9);
    snoozedEvent.snoozedUntil = testing::dt(2024, 3, 11, 9, 5);
    const QHash<qint64, const CalendarEvent*> snoozed{{7, &snoozedEvent}};
    // While the snooze runs, the ordinary slots of that occurrence are obsolete and the snooze
    // slot is not, although the payload is the same.
    EXPECT_TRUE(obsolete(snoozed, notificationId(7, 0), monday));
    EXPECT_FALSE(obsolete(snoozed, notificationId(7, kSnoozeSlot), monday));
    // The hash points to this event, so the change is seen without rebuilding it. A snooze that
    // ends exactly now no longer counts as running.
    snoozedEvent.snoozedUntil = now; // ended
    EXPECT_FALSE(obsolete(snoozed, notificationId(7, 0), monday));
}

// Shows by recording; the app's own timer in front of it decides when.
class ShowingPresenter final : public NotificationPresenter {
public:
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> show(NotificationRequest request) override
    {
        shown << request.id;
        co_return;
    }
    QCoro::Task<> remove(NotificationId) override { co_return; }
    // Reports nothing as shown, so the re-plans in the test that uses this presenter find no shown
    // notification to remove.
    QList<DeliveredNotification> delivered() const override { return {}; }
    NotificationResponseStream& responses() override { return stream; }
    bool showsButtons() const override { return true; }
    QList<NotificationId> shown;
    NotificationResponseStream stream;
};

// A zero offset makes wall-clock time equal to UTC, so the timer delays follow directly from the
// fixed clock.
class UtcZone final : public TimeZoneSource {
public:
    QCoro::Task<QString> zoneName() override { co_return QStringLiteral("UTC"); }
    seconds currentOffset() override { return seconds{0}; }
    seconds offsetAt(FloatingDateTime) override { return seconds{0}; }
};

// More reminders come due within minutes than one plan holds: the plan goes on as its scheduled
// reminders run out, and every one of them rings, in virtual time.
TEST_F(PlannerTest, MoreRemindersThanOnePlanHoldsAllRing)
{
    // Fifty reminders fall due at each of the minutes 5 to 9 from now. The first plan takes 200,
    // which leaves 50 for a later one.
    const int count = 250;
    for (int i = 0; i < count; ++i)
        add(draftAt(kNow + minutes{5 + i % 5}, MinutesBeforeReminder{0}));
    auto presenter = std::make_shared<ShowingPresenter>();
    auto timers = std::make_shared<testing::FakeTimers>();
    auto timed = std::make_shared<TimedNotificationService>(presenter, clock, std::make_shared<UtcZone>(), timers);
    std::shared_ptr<EventStore> storeRef(std::shared_ptr<void>(), &store);
    const auto planner = ReminderPlanner::create(storeRef, settings, timed, clock, environment, {});
    int runs = 0;
    environment->addOutcomeListener([&] { ++runs; });
    // Weakly: the planner holds the service, which must not hold the planner in turn.
    timed->setReplanRequest([weak = std::weak_ptr(planner)] {
        if (const auto p = weak.lock())
            p->requestReplan();
    });
    replan(*planner);
    ASSERT_EQ(timed->scheduled().size(), 200) << "one plan holds 200";

    // Fire whatever is armed when its time comes, letting the re-plans it asks for finish first.
    for (int step = 0; step < 40 && presenter->shown.size() < count; ++step) {
        const int runsBefore = runs;
        testing::waitPastTimers(milliseconds{0});
        testing::waitUntil([&] { return runs == runsBefore || !timers->live().empty(); }, 200);
        // The result is ignored on purpose: not every step leads to a re-plan, and then this wait
        // simply runs out.
        testing::waitUntil([&] { return runs > runsBefore; }, 300);
        const auto live = timers->live();
        if (live.empty())
            break;
        // The clock is moved before the timer fires, so the time is already the due time when the
        // callback runs.
        clock->current = clock->current + live.front()->delay;
        ASSERT_TRUE(timers->fire(live.front()->delay));
    }
    EXPECT_EQ(presenter->shown.size(), count);
    // Both sizes are needed: the list shows that 250 were shown, and the set that no id among them
    // came twice.
    EXPECT_EQ(QSet<NotificationId>(presenter->shown.begin(), presenter->shown.end()).size(), count) << "each rings once";
}

} // namespace
} // namespace orvanta
