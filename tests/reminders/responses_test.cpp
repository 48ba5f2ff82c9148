// Taps and snooze presses over a real database file: what each response does to the data,
// which signal the main window gets, and how the handler queues, holds and survives failures.
#include "events/usecases/event_use_cases.h"
#include "reminders/notification_payload.h"
#include "reminders/notification_responses.h"
#include "reminders/reminder_environment.h"
#include "reminders/reminder_planner.h"
#include "reminders_test_support.h"
#include "tests/app/category_log_capture.h"
#include "tests/database/store_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace orvanta {

inline void PrintTo(const NotificationOutcome& o, std::ostream* os)
{
    // Indexed by the variant's index(), so the names must follow the order of its alternatives and
    // grow with them.
    static const char* names[] = {"OpenOccurrence", "Snoozed", "EventGone", "Ignored"};
    *os << names[o.index()];
    if (const auto* s = std::get_if<Snoozed>(&o))
        *os << "(" << s->eventId << ", until " << floatingIsoText(s->until).toStdString() << ")";
}

namespace {

using namespace std::chrono;
using testing::RecordingNotificationService;

// The 40 seconds are deliberate input: they show that a snooze counts from the whole minute,
// 08:56.
const FloatingDateTime kNow = testing::at(2024, 3, 25, 8, 56, 40); // a Monday

// A trigger that runs the planner, as the application's does (without the long task).
class PlannerTrigger final : public ReminderReplanTrigger {
public:
    // Stays null until the fixture assigns it, and replanAsLongTask dereferences it, so it has to
    // be set before any snooze runs.
    std::shared_ptr<ReminderPlanner> planner;
    QCoro::Task<void> replanAsLongTask() override { co_await planner->requestReplan(); }
};

// Wires the real planner, use cases and handler to the real store; only clock, settings and
// notification service are doubles. Tests feed responses in through respond(), or through the
// service's stream once the handler is started.
class ResponsesTest : public testing::StoreFixture {
protected:
    ResponsesTest()
    {
        // Aliasing an empty shared_ptr gives a non-null pointer without a control block. Copies
        // handed to the planner and the use case never delete the store, and must not be used
        // after the fixture is gone.
        std::shared_ptr<EventStore> storeRef(std::shared_ptr<void>(), &store); // owned by the fixture
        planner = ReminderPlanner::create(storeRef, settings, notifications, clock, environment);
        trigger.planner = planner;
        auto snooze = std::make_shared<SnoozeOccurrenceUseCase>(store, trigger, *clock);
        auto respond = std::make_shared<RespondToNotificationUseCase>(storeRef, settings, snooze, planner, clock);
        handler = std::make_shared<NotificationResponseHandler>(notifications, respond);
    }

    // Stores a 15 minute event with a reminder 10 minutes ahead: a 09:05 start is due at 08:55,
    // just before kNow. Writing straight to the store bypasses the trigger, so adding an event
    // does not raise runs().
    int add(FloatingDateTime start, RepeatRule repeat = {})
    {
        EventDraft d = testing::timedDraft(QStringLiteral("Standup"), start, start + minutes{15});
        d.reminder = MinutesBeforeReminder{10};
        d.repeat = std::move(repeat);
        return testing::awaitTask(store.create(d, testing::instantAt(1709700000)));
    }
    // Calls the handler directly and waits for the outcome, so neither start() nor the service's
    // stream is involved.
    NotificationOutcome respond(std::optional<QString> action, std::optional<QString> payload)
    {
        return testing::awaitTask(handler->handle(NotificationResponse{std::move(action), std::move(payload)}));
    }
    static QString payload(int id, FloatingDateTime occurrence, bool repeats = false)
    {
        return reminderPayload({id, occurrence, repeats});
    }
    // Dereferences the lookup result unchecked, so the event must still exist.
    CalendarEvent stored(int id) { return *testing::awaitTask(store.findById(id)); }
    // Counts planner runs by their prepareTimeZone call, which relies on a run making that call
    // exactly once.
    int runs() const { return notifications->callsStartingWith(QStringLiteral("prepareTimeZone")).size(); }
    // Without this call, signals are held in the handler for takePending() and never reach
    // received.
    void listen()
    {
        handler->listen([this](const NotificationSignal& s) { received << s; });
    }

    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(kNow);
    std::shared_ptr<testing::FakeReminderSettings> settings = std::make_shared<testing::FakeReminderSettings>();
    std::shared_ptr<RecordingNotificationService> notifications = std::make_shared<RecordingNotificationService>();
    std::shared_ptr<ReminderEnvironment> environment =
        std::make_shared<ReminderEnvironment>(DesktopReminderSystem::linux);
    std::shared_ptr<ReminderPlanner> planner;
    PlannerTrigger trigger;
    std::shared_ptr<NotificationResponseHandler> handler;
    QList<NotificationSignal> received;
};

TEST_F(ResponsesTest, ATapOpensTheOccurrenceWithoutReplanning)
{
    listen();
    const int id = add(testing::at(2024, 3, 25, 9, 5));
    EXPECT_EQ(respond(std::nullopt, payload(id, testing::at(2024, 3, 25, 9, 5))),
              NotificationOutcome(OpenOccurrence{id, testing::at(2024, 3, 25, 9, 5)}));
    // An empty action string counts as a plain tap, just like no action at all.
    EXPECT_EQ(respond(QString(), payload(id, testing::at(2024, 3, 25, 9, 5))),
              NotificationOutcome(OpenOccurrence{id, testing::at(2024, 3, 25, 9, 5)}));
    EXPECT_EQ(received, (QList<NotificationSignal>{OpenEventSignal{id, testing::at(2024, 3, 25, 9, 5)},
                                                   OpenEventSignal{id, testing::at(2024, 3, 25, 9, 5)}}));
    // A tap only reads: no planner run and no snooze written.
    EXPECT_EQ(runs(), 0);
    EXPECT_FALSE(stored(id).snoozedUntil.has_value());
}

TEST_F(ResponsesTest, SnoozeStoresTenMinutesFromTheCurrentMinuteAndReplansSilently)
{
    listen();
    const int id = add(testing::at(2024, 3, 25, 9, 5));
    const FloatingDateTime occurrence = testing::at(2024, 3, 25, 9, 5);
    // 08:56:40 is cut to 08:56, and ten minutes on is 09:06. Adding to the unrounded time would
    // give 09:06:40.
    const FloatingDateTime until = testing::at(2024, 3, 25, 9, 6);
    EXPECT_EQ(respond(QStringLiteral("snooze"), payload(id, occurrence)),
              NotificationOutcome(Snoozed{id, occurrence, until}));
    // The snooze is stored with the occurrence it belongs to, so both fields have to be checked
    // together.
    const CalendarEvent event = stored(id);
    EXPECT_EQ(event.snoozedUntil, until);
    EXPECT_EQ(event.snoozedOccurrenceStart, occurrence);
    EXPECT_TRUE(received.isEmpty());
    // The re-plan scheduled the snooze notification.
    EXPECT_TRUE(notifications->pending.contains(notificationId(id, kSnoozeSlot)));
    EXPECT_EQ(notifications->pending.value(notificationId(id, kSnoozeSlot)).fireAt, until);
}

TEST_F(ResponsesTest, SnoozeOfARepeatingNotificationTakesTheLatestDueOccurrenceOnItsWeekday)
{
    // A weekly Monday and Wednesday standup that began three weeks ago; the system repeats the
    // Monday notification, whose payload still names the first Monday.
    const int id = add(testing::at(2024, 3, 4, 9, 5), WeeklyRepeat({1, 3}));
    // The reminder for Monday 25 March was due at 08:55, so at 08:56:40 that day's 09:05 is the
    // latest due Monday. Taking the payload literally would snooze 4 March, three weeks back;
    // ignoring its weekday could pick a Wednesday.
    const NotificationOutcome outcome = respond(QStringLiteral("snooze"), payload(id, testing::at(2024, 3, 4, 9, 5), true));
    EXPECT_EQ(outcome, NotificationOutcome(Snoozed{id, testing::at(2024, 3, 25, 9, 5), testing::at(2024, 3, 25, 9, 6)}));
}

TEST_F(ResponsesTest, OtherActionsAndPayloadsWithoutAnEventAreIgnored)
{
    listen();
    const int id = add(testing::at(2024, 3, 25, 9, 5));
    struct Case {
        const char* name;
        std::optional<QString> action;
        std::optional<QString> payload;
        bool plainTap;
    };
    // All cases end as Ignored, but the signal depends on the action: a plain tap still sends
    // PlainTapSignal, whereas a button press sends nothing. The action is compared exactly, so
    // "Snooze" is not "snooze".
    const Case cases[] = {
        {"tap on the test notification", std::nullopt, QStringLiteral("test"), true},
        {"tap without payload", QString(), std::nullopt, true},
        {"tap on an unreadable payload", std::nullopt, QStringLiteral("event:x:1"), true},
        {"another action on a reminder", QStringLiteral("open"), payload(id, testing::at(2024, 3, 25, 9, 5)), false},
        {"a snooze spelled otherwise", QStringLiteral("Snooze"), payload(id, testing::at(2024, 3, 25, 9, 5)), false},
        {"snooze of the test notification", QStringLiteral("snooze"), QStringLiteral("test"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        EXPECT_EQ(respond(c.action, c.payload), NotificationOutcome(Ignored{}));
        EXPECT_EQ(received, c.plainTap ? QList<NotificationSignal>{PlainTapSignal{}} : QList<NotificationSignal>{});
    }
    EXPECT_EQ(runs(), 0);
    EXPECT_FALSE(stored(id).snoozedUntil.has_value());
}

TEST_F(ResponsesTest, AGoneEventOrOccurrenceReplansAndTellsTheWindow)
{
    listen();
    int forward = 0;
    handler->setTapReaction([&] { ++forward; });
    const int deleted = add(testing::at(2024, 3, 25, 9, 5));
    // Deleted through the store alone, so no planner run happens before the response arrives.
    testing::awaitTask(store.deleteEvent(deleted, testing::instantAt(1709700000)));
    const int moved = add(testing::at(2024, 3, 25, 9, 30)); // the payload names its old time
    // Starts at the very time the out-of-range payload names, so an id cut to 32 bits would find a
    // matching occurrence here and open it.
    const int other = add(testing::at(2024, 3, 25, 9, 5));
    struct Case {
        const char* name;
        std::optional<QString> action;
        QString payload;
        qint64 gone;
    };
    // The added 4294967296 is 2 to the power of 32: narrowed to 32 bits, the last id would become
    // other. The outcome carries the full 64-bit id.
    const Case cases[] = {
        {"tap on a deleted event", std::nullopt, payload(deleted, testing::at(2024, 3, 25, 9, 5)), deleted},
        {"snooze of a deleted event", QStringLiteral("snooze"), payload(deleted, testing::at(2024, 3, 25, 9, 5)), deleted},
        {"tap on a moved occurrence", std::nullopt, payload(moved, testing::at(2024, 3, 25, 9, 5)), moved},
        // An id past the store's range is no event of ours, not one it would wrap onto.
        {"an id beyond the range", std::nullopt,
         QStringLiteral("event:%1:%2").arg(4294967296LL + other).arg(floatingMinutes(testing::at(2024, 3, 25, 9, 5))),
         4294967296LL + other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        // Runs and tap reactions add up over the cases, so each case is measured against the count
        // just before it.
        const int before = runs();
        const int forwardBefore = forward;
        EXPECT_EQ(respond(c.action, c.payload), NotificationOutcome(EventGone{c.gone}));
        EXPECT_EQ(received, QList<NotificationSignal>{EventUnavailableSignal{}});
        EXPECT_EQ(runs(), before + 1);
        // The window comes forward once, tap or snooze, so what happened is seen.
        EXPECT_EQ(forward, forwardBefore + 1);
    }
    EXPECT_FALSE(stored(other).snoozedUntil.has_value());
}

TEST_F(ResponsesTest, ASignalWithoutListenerIsHeldReplacedAndTakenOnce)
{
    const int id = add(testing::at(2024, 3, 25, 9, 5));
    // Nobody listens yet, so this open signal is held. The next response replaces it, since there
    // is room for one signal and the latest wins.
    respond(std::nullopt, payload(id, testing::at(2024, 3, 25, 9, 5)));
    respond(std::nullopt, QStringLiteral("test"));
    EXPECT_EQ(handler->takePending(), std::optional<NotificationSignal>(PlainTapSignal{}));
    // Taking the signal clears it, so a second take finds nothing.
    EXPECT_EQ(handler->takePending(), std::nullopt);
    // While the window listens nothing is held.
    listen();
    respond(std::nullopt, QStringLiteral("test"));
    EXPECT_EQ(handler->takePending(), std::nullopt);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(ResponsesTest, AFailedSnoozeIsLoggedAndPutsTheReminderBack)
{
    listen();
    int taps = 0;
    handler->setTapReaction([&] { ++taps; });
    const int id = add(testing::at(2024, 3, 25, 9, 5));
    const QString p = payload(id, testing::at(2024, 3, 25, 9, 5));
    // This one switch makes the snooze and the later tap both fail, as each ends up awaiting a
    // settings read that throws.
    settings->failAllDay = true;
    testing::CategoryLogCapture log("orvanta.reminders");
    // The exception does not escape handle(): the outcome is Ignored, and restore receives the
    // original payload. No signal is sent and the window stays where it is.
    EXPECT_EQ(respond(QStringLiteral("snooze"), p), NotificationOutcome(Ignored{}));
    EXPECT_EQ(notifications->callsStartingWith(QStringLiteral("restore")), QStringList{QStringLiteral("restore ") + p});
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(taps, 0);
    // A failed tap still brings the window forward.
    EXPECT_EQ(respond(std::nullopt, p), NotificationOutcome(Ignored{}));
    EXPECT_EQ(received, QList<NotificationSignal>{PlainTapSignal{}});
    EXPECT_EQ(taps, 1);
    // The log names the exception's type, not its message, so "preferences unreadable" must not
    // appear. One entry comes from the snooze and one from the tap.
    EXPECT_EQ(log.taken(), (QStringList{QStringLiteral("avisos: o toque falhou: runtime_error"),
                                        QStringLiteral("avisos: o toque falhou: runtime_error")}));
    EXPECT_FALSE(stored(id).snoozedUntil.has_value());
    // Still one after the failed tap: only a failed snooze asks for the reminder to be restored.
    EXPECT_EQ(notifications->callsStartingWith(QStringLiteral("restore")).size(), 1);
}

TEST_F(ResponsesTest, ResponsesOfTheServiceAreHandledOneAfterAnotherWhileStarted)
{
    listen();
    const int id = add(testing::at(2024, 3, 25, 9, 5));
    handler->start();
    // Starting twice must not leave a second subscription behind; a single stop() has to empty the
    // stream's listeners.
    handler->start();
    // Two quick presses: the second waits for the first, so the snooze is stored once more, not
    // raced.
    notifications->stream.add({QStringLiteral("snooze"), payload(id, testing::at(2024, 3, 25, 9, 5))});
    notifications->stream.add({std::nullopt, payload(id, testing::at(2024, 3, 25, 9, 5))});
    // A snooze sends no signal, so the one awaited belongs to the tap. As the tap is handled
    // second, its arrival means the snooze has finished and its stored time can be read.
    ASSERT_TRUE(testing::waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front(), NotificationSignal(OpenEventSignal{id, testing::at(2024, 3, 25, 9, 5)}));
    EXPECT_EQ(stored(id).snoozedUntil, testing::at(2024, 3, 25, 9, 6));
    handler->stop();
    EXPECT_FALSE(notifications->stream.hasListeners());
}

} // namespace
} // namespace orvanta
