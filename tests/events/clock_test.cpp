#include "events/clock.h"
#include "events_test_support.h"
#include "tests/support/scoped_system_zone.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::dt;
using testing::ScopedSystemZone;
using namespace std::chrono;

FloatingDateTime fieldsIn(const QDateTime& t)
{
    return dt(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
              t.time().second(), t.time().msec() * 1000);
}

auto distance(FloatingDateTime a, FloatingDateTime b)
{
    return a > b ? a - b : b - a;
}

TEST(ClockTest, SystemClockShowsTheLocalWallClock)
{
    SystemClock clock;
    const FloatingDateTime expected = fieldsIn(QDateTime::currentDateTime());
    EXPECT_LT(distance(clock.now(), expected), FloatingDuration{5s});
    const auto instantGap = clock.nowInstant() - time_point_cast<microseconds>(system_clock::now());
    EXPECT_LT(instantGap < 0us ? -instantGap : instantGap, microseconds{5s});
}

TEST(ClockTest, ShiftedClockStartsUnshifted)
{
    ShiftedClock clock;
    EXPECT_EQ(clock.offset(), 0us);
    EXPECT_FALSE(clock.timeZone().has_value());
    EXPECT_LT(distance(clock.now(), SystemClock().now()), FloatingDuration{5s});
}

TEST(ClockTest, ShiftedClockSetNowShowsTheTarget)
{
    ShiftedClock clock;
    const FloatingDateTime target = dt(2031, 7, 14, 9, 30, 15, 999);
    clock.setNow(target);
    // Only whole seconds are targeted; a little real time passes while the test runs.
    EXPECT_GE(clock.now(), dt(2031, 7, 14, 9, 30, 15));
    EXPECT_LT(clock.now(), dt(2031, 7, 14, 9, 30, 20));
    EXPECT_NE(clock.offset(), 0us);
    EXPECT_LT(distance(instantToLocal(clock.nowInstant()), clock.now()), FloatingDuration{5s});
}

TEST(ClockTest, ShiftedClockWithZoneShowsThatZonesWallClock)
{
    ShiftedClock clock;
    ASSERT_TRUE(clock.setTimeZone(QStringLiteral("Asia/Tokyo")));
    EXPECT_EQ(clock.timeZone(), QStringLiteral("Asia/Tokyo"));
    const FloatingDateTime tokyo = fieldsIn(QDateTime::currentDateTime().toTimeZone(QTimeZone("Asia/Tokyo")));
    EXPECT_LT(distance(clock.now(), tokyo), FloatingDuration{5s});
    // That zone's wall clock goes down to the millisecond, never finer.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(clock.now().time_since_epoch() % 1ms, 0us);

    clock.setNow(dt(2030, 1, 1, 8, 0));
    EXPECT_GE(clock.now(), dt(2030, 1, 1, 8, 0));
    EXPECT_LT(clock.now(), dt(2030, 1, 1, 8, 0, 5));
    // 08:00 in Tokyo is 23:00 UTC the day before.
    const auto utcNow = clock.nowInstant();
    EXPECT_GE(utcNow, Instant{sys_days{2029y / December / 31} + 23h});
    EXPECT_LT(utcNow, Instant{sys_days{2029y / December / 31} + 23h + 5s});

    EXPECT_TRUE(clock.setTimeZone(std::nullopt));
    EXPECT_FALSE(clock.timeZone().has_value());
}

TEST(ClockTest, ShiftedClockAdvancesByTheExactDuration)
{
    ShiftedClock clock;
    ASSERT_TRUE(clock.setTimeZone(QStringLiteral("Asia/Tokyo")));
    clock.setNow(dt(2030, 1, 1, 8, 0));
    const microseconds before = clock.offset();
    clock.advance(90min + 250ms);
    EXPECT_EQ(clock.offset() - before, microseconds{90min + 250ms});
    clock.advance(-(90min + 250ms));
    EXPECT_EQ(clock.offset(), before);
    clock.advance(-3h);
    EXPECT_GE(clock.now(), dt(2030, 1, 1, 5, 0));
    EXPECT_LT(clock.now(), dt(2030, 1, 1, 5, 0, 5));
}

TEST(ClockTest, WallClockTimesInAZoneAndItsSpringForwardGap)
{
    // New York jumps from 02:00 EST to 03:00 EDT (07:00 UTC) on 10 March 2030.
    const QString newYork = QStringLiteral("America/New_York");
    const auto utcAt = [](int day, hours h, minutes m = 0min) { return Instant{sys_days{2030y / March / day} + h + m}; };
    EXPECT_EQ(instantInZone(dt(2030, 3, 10, 1, 59), newYork), utcAt(10, 6h, 59min));
    EXPECT_EQ(instantInZone(dt(2030, 3, 10, 3, 0), newYork), utcAt(10, 7h));
    EXPECT_EQ(instantInZone(dt(2030, 3, 12, 12, 0, 0, 2500), newYork), utcAt(12, 16h) + 2500us);
    // 02:30 never shows on that clock: it is 03:30 EDT, after the jump.
    EXPECT_EQ(instantInZone(dt(2030, 3, 10, 2, 30), newYork), utcAt(10, 7h, 30min));

    ShiftedClock clock;
    ASSERT_TRUE(clock.setTimeZone(newYork));
    clock.setNow(dt(2030, 3, 10, 2, 30));
    EXPECT_GE(clock.nowInstant(), utcAt(10, 7h, 30min));
    EXPECT_LT(clock.nowInstant(), utcAt(10, 7h, 30min) + 5s);
    EXPECT_GE(clock.now(), dt(2030, 3, 10, 3, 30));
    EXPECT_LT(clock.now(), dt(2030, 3, 10, 3, 30, 5));
}

TEST(ClockTest, UnknownZoneIsRefusedAndChangesNothing)
{
    ShiftedClock clock;
    ASSERT_TRUE(clock.setTimeZone(QStringLiteral("Europe/Lisbon")));
    // Neither a name outside the database nor a rule text that only looks like a zone.
    for (const char* name : {"Mars/Olympus_Mons", "Nowhere", "EST5", "../zoneinfo/UTC", ""}) {
        EXPECT_FALSE(clock.setTimeZone(QString::fromUtf8(name))) << name;
        EXPECT_EQ(clock.timeZone(), QStringLiteral("Europe/Lisbon")) << name;
    }
}

TEST(ClockTest, ZonesOfTheDatabaseAreKnown)
{
    for (const char* name : {"Europe/Lisbon", "Pacific/Kiritimati", "UTC", "Etc/GMT+3", "America/Argentina/Buenos_Aires"})
        EXPECT_TRUE(isKnownTimeZone(QString::fromUtf8(name))) << name;
    for (const char* name : {"Nowhere", "abc", "Europe/Atlantis", "Europe/../Etc/UTC", "Etc/GMT+3 "})
        EXPECT_FALSE(isKnownTimeZone(QString::fromUtf8(name))) << name;
}

TEST(ClockTest, LocalAndInstantRoundTrip)
{
    ensureTimeZoneDatabase();
    for (const FloatingDateTime t : {dt(2025, 5, 10, 9, 0), dt(2025, 1, 15, 23, 59, 59, 123456), dt(1999, 12, 31, 12)}) {
        EXPECT_EQ(instantToLocal(localToInstant(t)), t);
        const QDateTime expected(QDate(fieldsOf(t).year, fieldsOf(t).month, fieldsOf(t).day),
                                 QTime(fieldsOf(t).hour, fieldsOf(t).minute, fieldsOf(t).second));
        EXPECT_EQ(duration_cast<seconds>(localToInstant(t).time_since_epoch()).count(), expected.toSecsSinceEpoch());
    }
}

TEST(ClockTest, ConversionsAgreeWithThePlatformAllYearRound)
{
    // Every 17 minutes through years holding clock changes of the zones the suite runs in
    // (Apia skipped 30 December 2011; Sao Paulo last changed its clocks in 2018-2019).
    struct Span {
        FloatingDateTime from;
        FloatingDateTime to;
    };
    for (const Span& span : {Span{dt(2025, 1, 1), dt(2026, 1, 1)}, Span{dt(2011, 12, 20), dt(2012, 1, 10)},
                             Span{dt(2018, 10, 20), dt(2019, 3, 1)}}) {
        for (FloatingDateTime t = span.from; t < span.to; t += 17min) {
            const FloatingFields f = fieldsOf(t);
            const QDateTime local(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute), Qt::LocalTime);
            // The platform's answer first: for a time that does not exist (Apia's lost day) the C
            // library's answer depends on what it was asked before, so the order is fixed here
            // rather than left to the compiler's order of evaluating the two arguments.
            const qint64 platformMs = local.toMSecsSinceEpoch();
            ASSERT_EQ(localToInstant(t).time_since_epoch().count(), platformMs * 1000)
                << floatingIsoText(t).toStdString();
            const Instant i{milliseconds{local.toMSecsSinceEpoch() + 1}};
            const QDateTime back = QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch() + 1, Qt::LocalTime);
            ASSERT_EQ(instantToLocal(i), fieldsIn(back)) << floatingIsoText(t).toStdString();
        }
    }
}

// What the platform's own local-time calls give, with the microseconds carried along.
FloatingDateTime platformLocal(Instant i)
{
    const long long micros = i.time_since_epoch().count();
    const long long ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    return fieldsIn(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)) + microseconds{micros - ms * 1000};
}

Instant platformInstant(FloatingDateTime t)
{
    const FloatingFields f = fieldsOf(t);
    const QDateTime local(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.microsecond / 1000),
                          Qt::LocalTime);
    return Instant{microseconds{local.toMSecsSinceEpoch() * 1000 + f.microsecond % 1000}};
}

TEST(ClockTest, ConversionsAroundEveryTransitionRightAfterOneAtTheTransition)
{
    // A conversion of the very moment of a transition must not teach the cache the offset of
    // the other side: each check below follows such a conversion within the same second.
    struct Zone {
        const char* name;
        QDate from;
        QDate to;
    };
    const Zone zones[] = {
        {"Europe/Berlin", QDate(2025, 1, 1), QDate(2026, 1, 1)},
        {"America/New_York", QDate(2025, 1, 1), QDate(2026, 1, 1)},
        {"Australia/Sydney", QDate(2025, 1, 1), QDate(2026, 1, 1)},
        {"Australia/Lord_Howe", QDate(2025, 1, 1), QDate(2026, 1, 1)}, // half-hour steps
        {"America/Sao_Paulo", QDate(2018, 7, 1), QDate(2019, 7, 1)},   // changes at midnight
    };
    const microseconds around[] = {-hours{25}, -hours{2}, -hours{1}, -minutes{30}, -seconds{1}, -1us, 0us,
                                   1us, seconds{1}, minutes{30}, hours{1}, hours{2}, hours{25}};
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.name);
        ScopedSystemZone system(zone.name);
        const QTimeZone tz(zone.name);
        const auto transitions = tz.transitions(QDateTime(zone.from, QTime(0, 0), Qt::UTC),
                                                QDateTime(zone.to, QTime(0, 0), Qt::UTC));
        ASSERT_EQ(transitions.size(), 2);
        for (const QTimeZone::OffsetData& transition : transitions) {
            const Instant at{milliseconds{transition.atUtc.toMSecsSinceEpoch()}};
            const FloatingDateTime wallAt = platformLocal(at);
            // Primed through either direction of conversion.
            const std::function<void()> primers[] = {[&] { (void)instantToLocal(at); },
                                                      [&] { (void)localToInstant(wallAt); }};
            for (const auto& prime : primers) {
                for (const microseconds d : around) {
                    const Instant moment = at + d;
                    const FloatingDateTime wall = platformLocal(moment);
                    SCOPED_TRACE(floatingIsoText(wall).toStdString() + " local, " + std::to_string(d.count()) +
                                 " us from the transition");
                    forgetSystemZoneOffsets();
                    prime();
                    ASSERT_EQ(instantToLocal(moment), wall);
                    forgetSystemZoneOffsets();
                    prime();
                    ASSERT_EQ(localToInstant(wall), platformInstant(wall));
                }
            }
        }
    }
}

} // namespace
} // namespace orvanta
