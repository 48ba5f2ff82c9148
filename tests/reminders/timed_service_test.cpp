// The timed notification service: one timer for the earliest request, due requests shown in
// fire-time order, late ones dropped, and the timer re-armed after cancels and clock changes.
// Timers are fired by hand, the clock and the zone are set by the test.
#include "app/clock/time_zone_source.h"
#include "reminders/notification_presenter.h"
#include "reminders/timed_notification_service.h"
#include "reminders_test_support.h"
#include "tests/app/category_log_capture.h"
#include "tests/support/fake_timers.h"
#include "tests/support/scoped_system_zone.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace orvanta {
namespace {

using namespace std::chrono;
using testing::FakeTimers;
using testing::FixedClock;

// A show-only facility that records what it shows and removes.
class RecordingPresenter final : public NotificationPresenter {
public:
    QCoro::Task<> start() override
    {
        ++starts;
        co_return;
    }
    QCoro::Task<> show(NotificationRequest request) override
    {
        if (failIds.contains(request.id))
            throw std::runtime_error("server gone");
        shown << request.id;
        co_return;
    }
    QCoro::Task<> remove(NotificationId id) override
    {
        removed << id;
        co_return;
    }
    QList<DeliveredNotification> delivered() const override { return {}; }
    NotificationResponseStream& responses() override { return stream; }
    bool showsButtons() const override { return true; }

    int starts = 0;
    QList<NotificationId> shown;
    QList<NotificationId> removed;
    QSet<NotificationId> failIds;
    NotificationResponseStream stream;
};

// A zone at a fixed offset from UTC that the test can change.
class FixedOffsetZone final : public TimeZoneSource {
public:
    QCoro::Task<QString> zoneName() override { co_return name; }
    seconds currentOffset() override { return offset; }
    seconds offsetAt(FloatingDateTime) override { return offset; }
    QString name = QStringLiteral("Europe/Lisbon");
    seconds offset{0};
};

// The clock's instant follows its wall clock through the zone's offset.
class ZonedClock final : public Clock {
public:
    ZonedClock(FloatingDateTime t, const FixedOffsetZone& zone) : current(t), zone_(zone) {}
    FloatingDateTime now() const override { return current; }
    Instant nowInstant() const override { return Instant{current.time_since_epoch() - zone_.offset}; }
    FloatingDateTime current;

private:
    const FixedOffsetZone& zone_;
};

const FloatingDateTime kNow = testing::dt(2024, 3, 6, 12, 0);

NotificationRequest request(NotificationId id, std::optional<FloatingDateTime> fireAt)
{
    NotificationRequest r;
    r.id = id;
    r.title = QStringLiteral("Event %1").arg(id);
    r.payload = QStringLiteral("event:%1:0").arg(id);
    r.fireAt = fireAt;
    return r;
}

class TimedServiceTest : public ::testing::Test {
protected:
    TimedServiceTest()
        : zone(std::make_shared<FixedOffsetZone>()),
          clock(std::make_shared<ZonedClock>(kNow, *zone)),
          presenter(std::make_shared<RecordingPresenter>()),
          timers(std::make_shared<FakeTimers>()),
          service(presenter, clock, zone, timers)
    {
    }

    void schedule(NotificationId id, FloatingDateTime fireAt)
    {
        testing::waitForTask(service.schedule(request(id, fireAt)));
    }
    // The one live timer's delay; fails when there is not exactly one.
    microseconds armedDelay() const
    {
        const auto live = timers->live();
        EXPECT_EQ(live.size(), 1u);
        return live.empty() ? microseconds{-1} : live.front()->delay;
    }
    // Moves the clock and fires the live timer as the event loop would.
    void advanceAndFire(FloatingDateTime to)
    {
        clock->current = to;
        ASSERT_TRUE(timers->fire(armedDelay()));
    }
    QList<NotificationId> pending() { return testing::waitForTask(service.pendingIds()).values(); }

    std::shared_ptr<FixedOffsetZone> zone;
    std::shared_ptr<ZonedClock> clock;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<FakeTimers> timers;
    TimedNotificationService service;
};

TEST_F(TimedServiceTest, OneTimerWaitsForTheEarliestAndDueRequestsShowInFireTimeOrder)
{
    schedule(3, kNow + minutes{20});
    EXPECT_EQ(armedDelay(), minutes{20});
    schedule(1, kNow + minutes{10});
    schedule(2, kNow + minutes{10} + seconds{30});
    EXPECT_EQ(armedDelay(), minutes{10});

    // The timer is late (the loop was busy): both due requests come, the earlier first.
    advanceAndFire(kNow + minutes{11});
    EXPECT_EQ(presenter->shown, (QList<NotificationId>{1, 2}));
    EXPECT_EQ(armedDelay(), minutes{9});
    EXPECT_EQ(pending(), QList<NotificationId>{3});

    // A timer that fires early shows nothing and waits the rest.
    advanceAndFire(kNow + minutes{19} + seconds{59});
    EXPECT_EQ(presenter->shown.size(), 2);
    EXPECT_EQ(armedDelay(), seconds{1});
    advanceAndFire(kNow + minutes{20});
    EXPECT_EQ(presenter->shown, (QList<NotificationId>{1, 2, 3}));
    EXPECT_TRUE(timers->live().empty());
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(TimedServiceTest, ARequestMoreThanThirtyMinutesLateIsDroppedSilently)
{
    struct Case {
        const char* name;
        microseconds late;
        bool shown;
    };
    const Case cases[] = {
        {"on time", microseconds{0}, true},
        {"a minute late", minutes{1}, true},
        {"exactly thirty minutes", minutes{30}, true},
        {"a second more", minutes{30} + seconds{1}, false},
        {"after a night asleep", hours{8}, false},
    };
    NotificationId id = 1000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->shown.clear();
        clock->current = kNow;
        schedule(++id, kNow + minutes{5});
        clock->current = kNow + minutes{5} + c.late;
        testing::CategoryLogCapture log("orvanta.reminders");
        service.showDue(); // the minute tick after the wake
        // As a std::vector: Qt 6.4 compares an emptied QList of integers with an empty one
        // through memcmp with a null pointer, which the sanitizer build rejects.
        const std::vector<NotificationId> shown(presenter->shown.begin(), presenter->shown.end());
        EXPECT_EQ(shown, c.shown ? std::vector<NotificationId>{id} : std::vector<NotificationId>{});
        EXPECT_TRUE(log.taken().isEmpty());
        EXPECT_TRUE(pending().isEmpty());
    }
}

TEST_F(TimedServiceTest, CancelForgetsTheRequestRemovesItsNotificationAndRearms)
{
    schedule(1, kNow + minutes{10});
    schedule(2, kNow + minutes{40});
    testing::waitForTask(service.cancel(1));
    EXPECT_EQ(presenter->removed, QList<NotificationId>{1});
    EXPECT_EQ(armedDelay(), minutes{40});
    // Scheduling an id again replaces its request.
    schedule(2, kNow + minutes{15});
    EXPECT_EQ(armedDelay(), minutes{15});
    EXPECT_EQ(pending(), QList<NotificationId>{2});
    testing::waitForTask(service.cancel(2));
    EXPECT_TRUE(timers->live().empty());
}

TEST_F(TimedServiceTest, ClockJumpsAndZoneChangesRearmFromTheClockAsItIsThen)
{
    schedule(1, kNow + hours{3});
    // The timer never sleeps past an hour, so a clock that moves under it is seen soon.
    EXPECT_EQ(armedDelay(), hours{1});
    // The clock was set two hours and a half forward: the minute tick re-arms.
    clock->current = kNow + hours{2} + minutes{30};
    service.showDue();
    EXPECT_EQ(armedDelay(), minutes{30});
    // The zone moved an hour east: the same wall-clock time is an hour nearer.
    zone->offset = hours{1};
    service.showDue();
    EXPECT_EQ(armedDelay(), minutes{30});
    clock->current = kNow + hours{2} + minutes{40};
    service.showDue();
    EXPECT_EQ(armedDelay(), minutes{20});
    EXPECT_TRUE(presenter->shown.isEmpty());
    // A clock set back past a shown time does not show it again.
    clock->current = kNow + hours{3};
    service.showDue();
    clock->current = kNow;
    service.showDue();
    EXPECT_EQ(presenter->shown, QList<NotificationId>{1});
}

TEST_F(TimedServiceTest, WithoutFireTimeItShowsAtOnceAndAFailedShowIsLoggedAndReported)
{
    testing::CategoryLogCapture log("orvanta.reminders");
    EXPECT_TRUE(testing::waitForTask(service.showNow(request(70000000, std::nullopt))));
    testing::waitForTask(service.schedule(request(5, std::nullopt)));
    EXPECT_EQ(presenter->shown, (QList<NotificationId>{70000000, 5}));
    EXPECT_TRUE(timers->live().empty());

    presenter->failIds = {70000000, 7};
    EXPECT_FALSE(testing::waitForTask(service.showNow(request(70000000, std::nullopt))));
    schedule(7, kNow + minutes{1});
    schedule(8, kNow + minutes{2});
    advanceAndFire(kNow + minutes{2});
    // A failing show does not keep the next one from the screen.
    ASSERT_TRUE(testing::waitUntil([&] { return presenter->shown.size() == 3; }));
    EXPECT_EQ(presenter->shown.back(), 8);
    EXPECT_EQ(log.taken(), (QStringList{QStringLiteral("avisos: falha ao mostrar 70000000: runtime_error"),
                                        QStringLiteral("avisos: falha ao mostrar 7: runtime_error")}));
}

TEST_F(TimedServiceTest, StartsThePresenterOnceAndKeepsItsOwnZoneName)
{
    EXPECT_EQ(service.timeZoneName(), QString());
    const int before = notificationBackendCounters().starts;
    testing::waitForTask(service.ensureStarted());
    testing::waitForTask(service.ensureStarted());
    EXPECT_EQ(presenter->starts, 1);
    EXPECT_EQ(notificationBackendCounters().starts, before + 1);
    testing::waitForTask(service.prepareTimeZone());
    EXPECT_EQ(service.timeZoneName(), QStringLiteral("Europe/Lisbon"));
    // The desktop asks no permission and cannot launch the app with a response.
    EXPECT_EQ(testing::waitForTask(service.permissionStatus(false)), NotificationPermissionStatus::granted);
    EXPECT_TRUE(testing::waitForTask(service.requestPermission()));
    EXPECT_EQ(testing::waitForTask(service.launchResponse()), std::nullopt);
}

// The clock of the machine in virtual time: an instant, read on the wall clock of the real zone.
class InstantClock final : public Clock {
public:
    explicit InstantClock(Instant t) : current(t) {}
    FloatingDateTime now() const override { return instantToLocal(current); }
    Instant nowInstant() const override { return current; }
    Instant current;
};

Instant utcAt(int y, int mo, int d, int h, int mi)
{
    return Instant{testing::dt(y, mo, d, h, mi).time_since_epoch()};
}

// 30 March 2025 in Berlin: at 02:00 CET (01:00 UTC) the clocks go on to 03:00 CEST, so 02:00 to
// 02:59 never show on the wall clock. Reminders set there come when the zone moves them to.
TEST(TimedServiceInARealZone, RemindersInTheSpringForwardGapArmOnTheirInstantsAndFireOnce)
{
    testing::ScopedSystemZone berlin("Europe/Berlin");
    forgetSystemZoneOffsets();
    auto clock = std::make_shared<InstantClock>(utcAt(2025, 3, 30, 0, 30)); // 01:30 CET
    auto presenter = std::make_shared<RecordingPresenter>();
    auto timers = std::make_shared<FakeTimers>();
    TimedNotificationService service(presenter, clock, std::make_shared<SystemTimeZoneSource>(), timers);
    for (const auto& [id, fireAt] : {std::pair{1, testing::dt(2025, 3, 30, 2, 10)}, std::pair{2, testing::dt(2025, 3, 30, 2, 30)},
                                     std::pair{3, testing::dt(2025, 3, 30, 3, 30)}, std::pair{4, testing::dt(2025, 3, 30, 4, 0)}})
        testing::waitForTask(service.schedule(request(id, fireAt)));

    const auto armed = [&] {
        const auto live = timers->live();
        EXPECT_EQ(live.size(), 1u);
        return live.empty() ? microseconds{-1} : live.front()->delay;
    };
    // 02:10 is moved on to 03:10 CEST, 01:10 UTC.
    EXPECT_EQ(armed(), minutes{40});
    int firings = 0;
    const auto advanceAndFire = [&](Instant to) {
        clock->current = to;
        ++firings;
        ASSERT_TRUE(timers->fire(armed()));
    };
    advanceAndFire(utcAt(2025, 3, 30, 1, 10));
    EXPECT_EQ(presenter->shown, QList<NotificationId>{1});
    // 02:30 (moved to 03:30 CEST) and 03:30 CEST are one instant.
    EXPECT_EQ(armed(), minutes{20});
    advanceAndFire(utcAt(2025, 3, 30, 1, 30));
    EXPECT_EQ(presenter->shown, (QList<NotificationId>{1, 2, 3}));
    EXPECT_EQ(armed(), minutes{30});
    advanceAndFire(utcAt(2025, 3, 30, 2, 0));
    EXPECT_EQ(presenter->shown, (QList<NotificationId>{1, 2, 3, 4}));
    EXPECT_TRUE(timers->live().empty());
    EXPECT_EQ(firings, 3) << "one firing for each instant, no re-arming in between";
}

TEST_F(TimedServiceTest, AsksForANewPlanOnceWhenWhatIsLeftFiresAtTheLastTime)
{
    int asked = 0;
    service.setReplanRequest([&] { ++asked; });
    schedule(1, kNow + minutes{10});
    schedule(2, kNow + minutes{20});
    schedule(3, kNow + minutes{20});
    testing::waitPastTimers(milliseconds{0});
    EXPECT_EQ(asked, 0);

    advanceAndFire(kNow + minutes{10});
    EXPECT_EQ(presenter->shown, QList<NotificationId>{1});
    ASSERT_TRUE(testing::waitUntil([&] { return asked == 1; }, 2000));
    // Re-arming for the same last time (a re-plan that found nothing more) does not ask again.
    testing::waitForTask(service.schedule(request(3, kNow + minutes{20})));
    testing::waitPastTimers(milliseconds{0});
    EXPECT_EQ(asked, 1);
    // A later last time asks once more.
    schedule(4, kNow + minutes{30});
    advanceAndFire(kNow + minutes{20});
    EXPECT_EQ(presenter->shown, (QList<NotificationId>{1, 2, 3}));
    ASSERT_TRUE(testing::waitUntil([&] { return asked == 2; }, 2000));
}

} // namespace
} // namespace orvanta
