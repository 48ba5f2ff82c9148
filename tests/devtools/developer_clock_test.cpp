// The developer build's time-zone source over a system source, alone and under the clock
// service with the shifted clock: putting the application in another zone changes the zone
// name, the day, the offsets and the instants it reports.
#include "app/clock/clock_service.h"
#include "devtools/developer_time_zone_source.h"
#include "events/clock.h"
#include "tests/support/fake_timers.h"
#include "tests/support/scoped_system_zone.h"
#include "tests/support/task_wait.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using testing::ScopedSystemZone;
using testing::FakeTimers;
using testing::waitForTask;

std::shared_ptr<TimeZoneSource> systemSource(const QString& name)
{
    return std::make_shared<SystemTimeZoneSource>([name]() -> QCoro::Task<QString> { co_return QString(name); });
}

Instant utc(int year, int month, int day, int hour, int minute = 0)
{
    return Instant{duration_cast<microseconds>(
        milliseconds{QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch()})};
}

TEST(DeveloperTimeZoneSourceTest, WithoutAnOverrideItIsTheSystemSource)
{
    const ScopedSystemZone lisbon("Europe/Lisbon");
    DeveloperTimeZoneSource zones(systemSource(QStringLiteral("Europe/Lisbon")));
    EXPECT_FALSE(zones.zoneOverride().has_value());
    EXPECT_EQ(waitForTask(zones.zoneName()), QStringLiteral("Europe/Lisbon"));
    // Lisbon is UTC in winter and UTC+1 in summer.
    EXPECT_EQ(zones.offsetAt(floatingDateTime(2030, 1, 15, 12)), 0s);
    EXPECT_EQ(zones.offsetAt(floatingDateTime(2030, 7, 15, 12)), 1h);
    EXPECT_EQ(zones.instantAt(floatingDateTime(2030, 7, 15, 12)), utc(2030, 7, 15, 11));
}

TEST(DeveloperTimeZoneSourceTest, AnOverrideAnswersForItsZoneUntilCleared)
{
    const ScopedSystemZone lisbon("Europe/Lisbon");
    DeveloperTimeZoneSource zones(systemSource(QStringLiteral("Europe/Lisbon")));
    zones.setZoneOverride(QStringLiteral("America/New_York"));
    EXPECT_EQ(waitForTask(zones.zoneName()), QStringLiteral("America/New_York"));
    struct Case {
        FloatingDateTime local;
        seconds offset;
        Instant instant;
    };
    const std::vector<Case> cases = {
        {floatingDateTime(2030, 1, 15, 12), -5h, utc(2030, 1, 15, 17)},
        {floatingDateTime(2030, 7, 15, 12), -4h, utc(2030, 7, 15, 16)},
        {floatingDateTime(2030, 3, 10, 1, 59), -5h, utc(2030, 3, 10, 6, 59)},
        {floatingDateTime(2030, 3, 10, 3, 0), -4h, utc(2030, 3, 10, 7)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zones.offsetAt(c.local), c.offset) << fieldsOf(c.local).month << "/" << fieldsOf(c.local).hour;
        EXPECT_EQ(zones.instantAt(c.local), c.instant) << fieldsOf(c.local).month << "/" << fieldsOf(c.local).hour;
    }
    // 02:30 never shows on New York's clock that night (02:00 EST jumps to 03:00 EDT, 07:00
    // UTC): it is read as 03:30 EDT, never as a moment before the jump.
    EXPECT_EQ(zones.instantAt(floatingDateTime(2030, 3, 10, 2, 30)), utc(2030, 3, 10, 7, 30));
    EXPECT_EQ(zones.offsetAt(floatingDateTime(2030, 3, 10, 2, 30)), -4h);
    // Microseconds below the millisecond are kept.
    EXPECT_EQ(zones.instantAt(floatingDateTime(2030, 1, 15, 12, 0, 0, 1500)), utc(2030, 1, 15, 17) + 1500us);
    const seconds nowOffset{QTimeZone("America/New_York").offsetFromUtc(QDateTime::currentDateTimeUtc())};
    EXPECT_EQ(zones.currentOffset(), nowOffset);

    zones.setZoneOverride(QStringLiteral("Asia/Kolkata"));
    EXPECT_EQ(zones.currentOffset(), 5h + 30min);

    zones.setZoneOverride(std::nullopt);
    EXPECT_EQ(waitForTask(zones.zoneName()), QStringLiteral("Europe/Lisbon"));
    EXPECT_EQ(zones.offsetAt(floatingDateTime(2030, 1, 15, 12)), 0s);
}

TEST(DeveloperTimeZoneSourceTest, AnUnknownZoneIsRefusedAndChangesNothing)
{
    DeveloperTimeZoneSource zones(systemSource(QStringLiteral("Europe/Lisbon")), QStringLiteral("Asia/Tokyo"));
    for (const char* name : {"Mars/Olympus_Mons", "Nowhere", ""}) {
        EXPECT_THROW(zones.setZoneOverride(QString::fromUtf8(name)), std::invalid_argument) << name;
        EXPECT_EQ(zones.zoneOverride(), QStringLiteral("Asia/Tokyo")) << name;
    }
    EXPECT_THROW(DeveloperTimeZoneSource(systemSource(QStringLiteral("UTC")), QStringLiteral("Nowhere")),
                 std::invalid_argument);
}

// The shifted clock and the developer source moved together, as the harness moves them: the
// clock service reads the new zone's name and day, and asks for a reminder re-plan.
TEST(DeveloperTimeZoneSourceTest, TheClockServiceFollowsTheOverriddenZone)
{
    const ScopedSystemZone utcZone("UTC");
    ShiftedClock clock;
    auto zones = std::make_shared<DeveloperTimeZoneSource>(systemSource(QStringLiteral("UTC")));
    ClockSignalSource signalSource;
    FakeTimers timers;
    int replans = 0;
    ClockService service(clock, *zones, signalSource, [&replans] { ++replans; }, &timers);
    clock.setNow(floatingDateTime(2030, 3, 10, 23, 30));
    waitForTask(service.start());
    waitForTask(service.signal(ClockSignal::clockChanged));
    ASSERT_EQ(service.today(), floatingDateTime(2030, 3, 10));
    EXPECT_EQ(service.zoneName(), QStringLiteral("UTC"));
    const int replansBefore = replans;

    // 23:30 in UTC is 13:30 of the next day at UTC+14.
    ASSERT_TRUE(clock.setTimeZone(QStringLiteral("Pacific/Kiritimati")));
    zones->setZoneOverride(QStringLiteral("Pacific/Kiritimati"));
    waitForTask(service.signal(ClockSignal::timeZoneChanged));
    EXPECT_EQ(service.zoneName(), QStringLiteral("Pacific/Kiritimati"));
    EXPECT_EQ(service.today(), floatingDateTime(2030, 3, 11));
    EXPECT_EQ(service.dayNotifier().value().utcOffset, 14h);
    EXPECT_EQ(fieldsOf(service.minuteNotifier().value()).hour, 13);
    EXPECT_GT(replans, replansBefore);

    // Back to the system's zone: the previous day again.
    ASSERT_TRUE(clock.setTimeZone(std::nullopt));
    zones->setZoneOverride(std::nullopt);
    waitForTask(service.signal(ClockSignal::timeZoneChanged));
    EXPECT_EQ(service.zoneName(), QStringLiteral("UTC"));
    EXPECT_EQ(service.today(), floatingDateTime(2030, 3, 10));
    EXPECT_EQ(service.dayNotifier().value().utcOffset, 0s);
    service.dispose();
}

} // namespace
} // namespace orvanta
