// The notification state and the user's actions around it, over a real database file: what a
// refresh reads, when the permission is asked, and the test notification's honest answer.
#include "reminders/notification_state.h"
#include "reminders/reminder_planner.h"
#include "reminders_test_support.h"
#include "tests/app/category_log_capture.h"
#include "tests/database/store_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using testing::RecordingNotificationService;

// The events below are placed relative to this moment, and the fixed clock of the fixture stands
// at it too.
const FloatingDateTime kNow = testing::at(2024, 3, 6, 12, 0);

// Joins a real event store with fake settings, a recording notification service and a fixed clock.
// The platform is chosen when the objects are built, so each test calls make() before it touches
// the planner or the controller.
class NotificationStateTest : public testing::StoreFixture {
protected:
    void make(DesktopReminderSystem system)
    {
        environment = std::make_shared<ReminderEnvironment>(system);
        // The aliasing constructor with an empty owner gives a shared pointer that points at the
        // store without owning it. Dropping the last copy deletes nothing, so the store must
        // outlive the planner and the controller.
        std::shared_ptr<EventStore> storeRef(std::shared_ptr<void>(), &store); // owned by the fixture
        // Planner and controller get the same environment, settings, notifications and clock, so
        // both work from the same facts.
        planner = ReminderPlanner::create(storeRef, settings, notifications, clock, environment);
        controller = std::make_unique<NotificationStateController>(environment, notifications, settings, planner,
                                                                   storeRef, clock);
        // Counts how often the controller announces a change, which lets a test prove that nothing
        // was announced.
        controller->listen([this] { ++changes; });
    }
    int add(FloatingDateTime start, EventReminder reminder)
    {
        // Stores an event of one hour and returns its id. Adding an event here does not start a
        // planning run, so a test that needs one asks for it.
        EventDraft d = testing::timedDraft(QStringLiteral("Dentist"), start, start + hours{1});
        d.reminder = reminder;
        return testing::awaitTask(store.create(d, testing::instantAt(1709700000)));
    }
    // Counts planning runs by the prepareTimeZone calls they leave in the recorded log. This holds
    // as long as a run makes that call exactly once.
    int runs() const { return notifications->callsStartingWith(QStringLiteral("prepareTimeZone")).size(); }

    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(kNow);
    std::shared_ptr<testing::FakeReminderSettings> settings = std::make_shared<testing::FakeReminderSettings>();
    std::shared_ptr<RecordingNotificationService> notifications = std::make_shared<RecordingNotificationService>();
    std::shared_ptr<ReminderEnvironment> environment;
    std::shared_ptr<ReminderPlanner> planner;
    std::unique_ptr<NotificationStateController> controller;
    int changes = 0;
};

TEST_F(NotificationStateTest, OnLinuxTheStateIsReadyGrantedAndFollowsEveryPlanningRun)
{
    make(DesktopReminderSystem::linux);
    EXPECT_FALSE(controller->state().ready);
    // Set before the start, because the state read there takes the value over.
    notifications->buttons = false;
    testing::awaitTask(controller->start());
    NotificationState want;
    want.system = DesktopReminderSystem::linux;
    want.permission = NotificationPermissionStatus::granted;
    want.showsButtons = false;
    want.timeZoneName = QStringLiteral("Europe/Lisbon");
    want.ready = true;
    EXPECT_EQ(controller->state(), want);
    // The start announces the state once, not once for each value read.
    EXPECT_EQ(changes, 1);

    add(kNow + hours{2}, MinutesBeforeReminder{10});
    testing::awaitTask(planner->requestReplan());
    // The controller picks up the outcome of a run in a step of its own, which need not be
    // finished when the replan task is.
    ASSERT_TRUE(testing::waitUntil([&] { return controller->state().lastOutcome.has_value(); }));
    EXPECT_EQ(controller->state().lastOutcome->planned, 1);
    EXPECT_FALSE(controller->state().needsPermission()); // no permission to ask on Linux

    // Stopped, it no longer follows the runs; a failing read keeps the state as it was.
    controller->stop();
    // Taken after the stop, so the final check covers both the unfollowed run and the failed
    // refresh.
    const int before = changes;
    add(kNow + hours{3}, MinutesBeforeReminder{10});
    testing::awaitTask(planner->requestReplan());
    // Two events now have an upcoming reminder, so a followed run would have changed this value.
    // It stays at 1 because the controller has stopped listening.
    EXPECT_EQ(controller->state().lastOutcome->planned, 1);
    // Makes the settings throw when they are read. The refresh must swallow that, log the kind of
    // exception and leave the state alone.
    settings->failRemind = true;
    testing::CategoryLogCapture log("orvanta.reminders");
    testing::awaitTask(controller->refresh());
    EXPECT_EQ(log.taken(), QStringList{QStringLiteral("avisos: o estado não foi lido: runtime_error")});
    EXPECT_EQ(changes, before);
}

TEST_F(NotificationStateTest, TurningRemindersOffHereStoresItReplansAndRefreshes)
{
    make(DesktopReminderSystem::linux);
    testing::awaitTask(controller->start());
    add(kNow + hours{2}, MinutesBeforeReminder{10});
    testing::awaitTask(controller->setRemindOnThisDevice(false));
    EXPECT_FALSE(settings->remindOnThisDevice);
    // Exactly one run: neither the start nor adding the event planned anything, so this one comes
    // from changing the setting.
    EXPECT_EQ(runs(), 1);
    EXPECT_FALSE(controller->state().remindHere);
    // The event still has a reminder ahead, but with reminders off on this device the run plans
    // none of them.
    EXPECT_EQ(controller->state().lastOutcome->planned, 0);
    // The retry of the settings page: one more run, and the state read again.
    testing::awaitTask(controller->replanAndRefresh());
    EXPECT_EQ(runs(), 2);
}

TEST_F(NotificationStateTest, TheTestNotificationShowsAtOnceAndAFailedShowIsNotReportedAsSent)
{
    make(DesktopReminderSystem::linux);
    testing::awaitTask(controller->start());
    settings->remindOnThisDevice = false; // the test is shown also then
    // Succeeds although reminders are off here, since the user asked for this notification
    // directly.
    EXPECT_TRUE(testing::awaitTask(controller->sendTest()));
    ASSERT_EQ(notifications->shownNow.size(), 1);
    EXPECT_EQ(notifications->shownNow.front().id, testNotificationId);
    notifications->showFails = true;
    // The failure arrives as false, so a caller can tell the user that nothing was shown.
    EXPECT_FALSE(testing::awaitTask(controller->sendTest()));
    // Nothing to ask on Linux after a save.
    const int id = add(kNow + hours{2}, MinutesBeforeReminder{10});
    // The event does have a reminder to come, so it is the platform and not the event that keeps
    // the request from being made.
    testing::awaitTask(controller->askAfterSave(id));
    EXPECT_TRUE(notifications->callsStartingWith(QStringLiteral("requestPermission")).isEmpty());
    EXPECT_FALSE(settings->asked);
}

TEST_F(NotificationStateTest, OnMacosTheFirstSaveThatWouldRemindAsksOnce)
{
    make(DesktopReminderSystem::macos);
    // The permission is still open, and the fake user will decline when asked. This way one test
    // covers both the question and its refusal.
    notifications->permission = NotificationPermissionStatus::notAsked;
    notifications->grantOnRequest = false;
    testing::awaitTask(controller->start());
    EXPECT_EQ(controller->state().permission, NotificationPermissionStatus::notAsked);

    // No reminder, and a reminder already past: nothing asked.
    testing::awaitTask(controller->askAfterSave(add(kNow + hours{2}, EventReminder{})));
    // The event starts at 12:05 with a reminder ten minutes before, at 11:55, which is already
    // past at 12:00. Asking now would gain nothing.
    testing::awaitTask(controller->askAfterSave(add(kNow + minutes{5}, MinutesBeforeReminder{10})));
    testing::awaitTask(controller->askAfterSave(std::nullopt));
    EXPECT_TRUE(notifications->callsStartingWith(QStringLiteral("requestPermission")).isEmpty());

    const int dentist = add(kNow + hours{2}, MinutesBeforeReminder{10});
    testing::awaitTask(controller->askAfterSave(dentist));
    EXPECT_EQ(notifications->callsStartingWith(QStringLiteral("requestPermission")).size(), 1);
    // The answer is remembered in the settings, and the later save below must not lead to a second
    // question.
    EXPECT_TRUE(settings->asked);
    // Asking is followed by a planning run, whose outcome reaches the state a little later.
    ASSERT_TRUE(testing::waitUntil([&] { return controller->state().lastOutcome.has_value(); }));
    EXPECT_EQ(controller->state().permission, NotificationPermissionStatus::denied);
    // The same call is false on Linux. Here a refusal keeps it true, so the interface can go on
    // pointing at the missing permission.
    EXPECT_TRUE(controller->state().needsPermission());
    // Declined once: later saves do not ask again, and the test notification is refused.
    testing::awaitTask(controller->askAfterSave(dentist));
    EXPECT_EQ(notifications->callsStartingWith(QStringLiteral("requestPermission")).size(), 1);
    // Refused before anything is shown, which the empty list in the next check confirms.
    EXPECT_FALSE(testing::awaitTask(controller->sendTest()));
    EXPECT_TRUE(notifications->shownNow.isEmpty());
}

} // namespace
} // namespace orvanta
