/*
 * Tests a clock service on a hand-moved clock with fake zones and timers, and once on the real
 * system clock. A test starts the service at a chosen time, moves the clock or the zone, and then
 * makes the service look again through a signal, a published event or a fired timer. What the look
 * found shows in the day and minute notifiers, the count of re-plan requests and the delays of the
 * timers. The clock has to move before the signal, because the look reads it. The closing tests
 * cover the two sources that feed the service: host signals and the system zone.
 */
#include "app/clock/clock_service.h"
#include "engine/method_channel.h"
#include "tests/app/channel_test_support.h"
#include "tests/support/channel_call.h"
#include "tests/support/scoped_system_zone.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono;

namespace {

// These offsets are plain values handed to the fake, so lisbon stays at zero on 31 March 2024 too,
// the date on which real Lisbon moves to summer time.
const FakeTimeZoneSource::Zone lisbon{QStringLiteral("Europe/Lisbon"), seconds{0}};
const FakeTimeZoneSource::Zone berlin{QStringLiteral("Europe/Berlin"), hours{1}};

FloatingDateTime at(int year, int month, int day, int hour, int minute, int second, int micro = 0)
{
    return floatingDateTime(year, month, day, hour, minute, second, micro);
}

// The service is built on the clock, zones, source and timers, so it is declared after them and
// destroyed before them.
class ClockServiceTest : public ::testing::Test {
protected:
    // May be called again within one test. The old service has to go before its clock is replaced.
    // The counters are not reset here, so a loop over cases clears them itself. Listeners are
    // added before start, yet a start alone leaves the counters as they were.
    void build(FloatingDateTime now)
    {
        service.reset();
        clock = std::make_unique<FakeClock>(now);
        service = std::make_unique<ClockService>(*clock, zones, source, [this] {
            // Counted before the throw, so a request that fails still shows in replans.
            ++replans;
            if (replanThrows)
                throw std::logic_error("planner gone");
        }, &timers);
        service->dayNotifier().addListener([this] { ++dayHeard; });
        service->minuteNotifier().addListener([this] { ++minuteHeard; });
        runTask(service->start());
    }
    // Returns when the look is over, so checks can follow at once. A fired timer or a published
    // signal gives no task to wait for, which is why those tests use waitUntil.
    void look(ClockSignal s) { runTask(service->signal(s)); }

    FakeTimeZoneSource zones{lisbon};
    ClockSignalSource source;
    FakeTimers timers;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ClockService> service;
    int replans = 0;
    bool replanThrows = false;
    int dayHeard = 0;
    int minuteHeard = 0;
};

// The tests expect the minute timer first and the midnight timer second. Comparing the whole
// vector also catches an old timer that was left armed.
std::vector<microseconds> liveDelays(const FakeTimers& timers)
{
    std::vector<microseconds> out;
    for (const auto& t : timers.live())
        out.push_back(t->delay);
    return out;
}

} // namespace

TEST_F(ClockServiceTest, StartReadsTheZoneAndArmsBothTimersFromWholeSeconds)
{
    // The 750 ms are dropped before counting: 60 - 42 gives 18 s, where the exact time would give
    // 17.25 s. From 10:15:42 to midnight is 13 h 44 min 18 s, and one more second makes the 19 s
    // expected below.
    build(at(2024, 3, 10, 10, 15, 42, 750000));
    EXPECT_EQ(zones.reads, 1);
    EXPECT_TRUE(service->isStarted());
    // 10:15:42.750: the minute timer after 18 s, the midnight timer 1 s after the next midnight.
    EXPECT_EQ(liveDelays(timers), (std::vector<microseconds>{seconds{18}, hours{13} + minutes{44} + seconds{19}}));
    EXPECT_EQ(service->today(), at(2024, 3, 10, 0, 0, 0));
    EXPECT_EQ(service->minuteNotifier().value(), at(2024, 3, 10, 10, 15, 0));

    // A second start does nothing.
    runTask(service->start());
    EXPECT_EQ(zones.reads, 1);
    EXPECT_EQ(timers.armedCount(), 2u);
}

TEST_F(ClockServiceTest, DelaysBelowOneSecondBecomeOneSecond)
{
    // Counting from 23:59:59 makes the timers late rather than early: armed at 23:59:59.9, they
    // come due at about 00:00:00.9 and 00:00:01.9, both past midnight.
    build(at(2024, 3, 10, 23, 59, 59, 900000));
    // Next minute: 1 s after the whole second (also the floor); the midnight delay: 1 s + 1 s.
    EXPECT_EQ(liveDelays(timers), (std::vector<microseconds>{seconds{1}, seconds{2}}));
}

TEST_F(ClockServiceTest, MidnightTickFindsTheNewDayAndReplacesTheMidnightTimer)
{
    build(at(2024, 3, 10, 23, 59, 0));
    ASSERT_EQ(liveDelays(timers), (std::vector<microseconds>{seconds{60}, seconds{61}}));

    // The fake clock and the fake timers do not drive each other, so the test sets the time at
    // which the timer would have gone off and then fires it, picking it by its delay.
    clock->set(at(2024, 3, 11, 0, 0, 0, 300000));
    ASSERT_TRUE(timers.fire(seconds{60}));
    waitUntil([&] { return replans > 0; }, 1000);

    EXPECT_EQ(replans, 1);
    EXPECT_EQ(dayHeard, 1);
    EXPECT_EQ(service->today(), at(2024, 3, 11, 0, 0, 0));
    // The old midnight timer (due at about 00:00:01) is gone; both are armed from 00:00:00.
    EXPECT_EQ(liveDelays(timers), (std::vector<microseconds>{seconds{60}, hours{24} + seconds{1}}));

    // The midnight timer fires only when nothing looked since the minute before midnight.
    clock->set(at(2024, 3, 12, 0, 0, 1));
    // The last look was a whole day ago, so a new date and a long gap arrive together. They still
    // add up to one request, taking replans from 1 to 2.
    ASSERT_TRUE(timers.fire(hours{24} + seconds{1}));
    waitUntil([&] { return replans > 1; }, 1000);
    EXPECT_EQ(replans, 2);
    EXPECT_EQ(service->today(), at(2024, 3, 12, 0, 0, 0));
}

// The expected gap is 60 s for a tick and zero for a resume. A tick after 180 s is 120 s off and
// passes, after 240 s it is 180 s off and counts as a jump, and after -180 s it is 240 s off in
// the other direction. A changed clock or a wake asks for a re-plan whatever the gap.
TEST_F(ClockServiceTest, JumpsAreGapsOfMoreThan120SecondsBeyondTheExpectedOne)
{
    struct Case {
        const char* name;
        ClockSignal signal;
        microseconds gap;
        bool replan;
    };
    const Case cases[] = {
        {"tick 61 s later", ClockSignal::tick, seconds{61}, false},
        {"tick exactly 3 min later", ClockSignal::tick, seconds{180}, false},
        {"tick 4 min later (slept without a wake)", ClockSignal::tick, seconds{240}, true},
        {"tick after the clock went back 10 s", ClockSignal::tick, seconds{50}, false},
        {"tick after the clock went back 3 min", ClockSignal::tick, seconds{-180}, true},
        {"resume exactly 120 s later", ClockSignal::resumed, seconds{120}, false},
        {"resume 121 s later", ClockSignal::resumed, seconds{121}, true},
        {"resume 120 s earlier", ClockSignal::resumed, seconds{-120}, false},
        {"resume 121 s earlier", ClockSignal::resumed, seconds{-121}, true},
        {"clock changed without a gap", ClockSignal::clockChanged, seconds{0}, true},
        {"wake a moment later", ClockSignal::wake, seconds{5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replans = 0;
        dayHeard = 0;
        // A fresh service in each round makes 12:00:00 the last look, so the gap under test is
        // measured from there. Noon keeps the largest gap, 4 minutes, far from midnight.
        build(at(2024, 6, 5, 12, 0, 0));
        clock->advance(c.gap);
        look(c.signal);
        EXPECT_EQ(replans, c.replan ? 1 : 0);
        EXPECT_EQ(dayHeard, 0); // all within the same day
    }
}

// A day value is more than its date. With the offset going from zero to one hour, midnight of 31
// March moves from 00:00 UTC to 23:00 UTC on the 30th, so the value differs although today() is
// the same.
TEST_F(ClockServiceTest, ZoneChangeOnTheSameDateIsANewDayValueAndOneReplan)
{
    build(at(2024, 3, 31, 15, 0, 0));
    const ClockDay before = service->dayNotifier().value();

    zones.set(berlin);
    clock->advance(seconds{5});
    look(ClockSignal::timeZoneChanged);

    EXPECT_EQ(replans, 1);
    EXPECT_EQ(dayHeard, 1);
    EXPECT_EQ(service->today(), before.date);
    EXPECT_NE(service->dayNotifier().value(), before);

    // The next look finds nothing new.
    clock->advance(seconds{60});
    // This tick comes exactly 60 s after the last look and the new zone is already remembered, so
    // neither a jump nor a zone change is left to report.
    look(ClockSignal::tick);
    EXPECT_EQ(replans, 1);
}

TEST_F(ClockServiceTest, ANewZoneNameOrANewOffsetIsAZoneChange)
{
    struct Case {
        const char* name;
        FakeTimeZoneSource::Zone after;
        int replans;
        int dayHeard; // the same date's midnight is another instant only when the offset moved
    };
    const Case cases[] = {
        {"same name, same offset", lisbon, 0, 0},
        {"another name, same offset", {QStringLiteral("Europe/London"), seconds{0}}, 1, 0},
        {"same name, another offset", {QStringLiteral("Europe/Lisbon"), hours{1}}, 1, 1},
        {"another name, another offset", berlin, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replans = 0;
        dayHeard = 0;
        // The round before may have left another zone behind, and the service must start from
        // Lisbon for the change to be the one described.
        zones.set(lisbon);
        build(at(2024, 3, 31, 15, 0, 0));
        zones.set(c.after);
        // Five seconds are far below the 120 s limit for a resume, so a re-plan here can come from
        // the zone alone.
        clock->advance(seconds{5});
        look(ClockSignal::resumed);
        EXPECT_EQ(replans, c.replans);
        EXPECT_EQ(dayHeard, c.dayHeard);
        EXPECT_EQ(service->today(), at(2024, 3, 31, 0, 0, 0));
    }
}

// 9:30:10 plus 40 s is 9:30:50, still the same minute, so the wake asks for a re-plan and tells no
// listener. Another 20 s gives 9:31:10 and one minute change. That tick is 40 s early, which is
// within the limit for jumps.
TEST_F(ClockServiceTest, WakeWithinTheSameDayReplansWithoutTellingDayListeners)
{
    build(at(2024, 3, 31, 9, 30, 10));
    clock->advance(seconds{40});
    look(ClockSignal::wake);
    EXPECT_EQ(replans, 1);
    EXPECT_EQ(dayHeard, 0);
    EXPECT_EQ(minuteHeard, 0);
    clock->advance(seconds{20});
    look(ClockSignal::tick);
    EXPECT_EQ(minuteHeard, 1);
    EXPECT_EQ(service->minuteNotifier().value(), at(2024, 3, 31, 9, 31, 0));
}

TEST_F(ClockServiceTest, AFailingZoneSourceKeepsTheLastZoneAndLogs)
{
    build(at(2024, 3, 31, 9, 0, 0));
    LogCapture log;
    zones.fail = true;
    // A gap of 30 s is no jump, so a re-plan could only mean that the failed read was taken for a
    // new zone.
    clock->advance(seconds{30});
    look(ClockSignal::resumed);
    EXPECT_EQ(replans, 0); // the zone is taken as unchanged
    // The log line ends with the type of the exception, not with its message.
    EXPECT_EQ(log.matching(QStringLiteral("relógio: o fuso não respondeu: ")),
              QStringList{QStringLiteral("relógio: o fuso não respondeu: runtime_error")});
}

TEST_F(ClockServiceTest, AThrowingListenerIsLoggedAndNeverStopsTheTimersOrTheOtherListeners)
{
    build(at(2024, 3, 31, 23, 59, 0));
    struct Unusual {}; // not a std::exception
    service->minuteNotifier().addListener([] { throw std::runtime_error("minute listener"); });
    service->dayNotifier().addListener([] { throw Unusual{}; });
    int laterMinuteHeard = 0;
    // Added after the listener that throws, so its count shows that the rest of the list still
    // runs.
    service->minuteNotifier().addListener([&] { ++laterMinuteHeard; });
    LogCapture log;

    // Midnight: both notifiers change and both throwing listeners run.
    clock->set(at(2024, 4, 1, 0, 0, 0, 200000));
    ASSERT_TRUE(timers.fire(seconds{60}));
    // The re-plan request follows the listeners, so reaching it shows that the look survived both
    // failures.
    ASSERT_TRUE(waitUntil([&] { return replans == 1; }, 1000));

    EXPECT_EQ(minuteHeard, 1);
    EXPECT_EQ(laterMinuteHeard, 1);
    EXPECT_EQ(dayHeard, 1);
    EXPECT_EQ(service->today(), at(2024, 4, 1, 0, 0, 0));
    // Both timers armed again from the new minute.
    EXPECT_EQ(liveDelays(timers), (std::vector<microseconds>{seconds{60}, hours{24} + seconds{1}}));
    const QStringList failures = log.matching(QStringLiteral("relógio: um ouvinte falhou: "));
    ASSERT_EQ(failures.size(), 2) << log.lines().join(u'|').toStdString();
    // The minute listener's failure comes first because minute listeners are told before day
    // listeners.
    EXPECT_EQ(failures[0], QStringLiteral("relógio: um ouvinte falhou: runtime_error"));
    // Just the prefix is compared for the type that is not a std::exception.
    EXPECT_TRUE(failures[1].startsWith(QStringLiteral("relógio: um ouvinte falhou: "))) << failures[1].toStdString();

    // And the next minute is still looked at.
    clock->set(at(2024, 4, 1, 0, 1, 0, 100000));
    ASSERT_TRUE(timers.fire(seconds{60}));
    ASSERT_TRUE(waitUntil([&] { return laterMinuteHeard == 2; }, 1000));
    EXPECT_EQ(timers.live().size(), 2u);

    // A look that fails past its listeners (here the re-plan request) still re-arms both timers.
    replanThrows = true;
    // From 00:01:00.1 this leads to 00:01:30.1. Counted from the whole second, the next minute is
    // 30 s away and midnight 23 h 58 min 30 s, plus the extra second.
    clock->advance(seconds{30});
    look(ClockSignal::wake);
    EXPECT_EQ(replans, 2);
    EXPECT_EQ(log.matching(QStringLiteral("relógio: falha ao olhar o relógio: ")),
              QStringList{QStringLiteral("relógio: falha ao olhar o relógio: logic_error")});
    EXPECT_EQ(liveDelays(timers), (std::vector<microseconds>{seconds{30}, hours{23} + minutes{58} + seconds{31}}));
}

// Looks run one after another: a signal that arrives while a look waits for the zone is queued,
// and its look reads the clock when its turn comes, not when the signal arrived.
TEST_F(ClockServiceTest, SignalsArrivingDuringALookWaitForIt)
{
    build(at(2024, 3, 31, 9, 0, 0));
    zones.slow = true;
    std::vector<FloatingDateTime> seen;
    service->minuteNotifier().addListener([&] { seen.push_back(service->minuteNotifier().value()); });

    clock->advance(minutes{1});
    source.publish(ClockSignal::dayChanged); // reads 9:01, then waits for the zone
    source.publish(ClockSignal::timeZoneChanged);
    // The task is kept rather than run, so the clock can move while the first look is still
    // waiting. It is the last in the queue, so waiting for it later covers the two published
    // signals as well.
    auto last = service->signal(ClockSignal::resumed);
    clock->advance(minutes{1}); // the queued looks run later and see 9:02
    runTask(std::move(last));

    // One read at start and one for each of the three looks.
    EXPECT_EQ(zones.reads, 4);
    EXPECT_EQ(zones.maxInFlight, 1);
    // The third look finds 9:02 again, so the minute listeners hear two changes and not three.
    EXPECT_EQ(seen, (std::vector<FloatingDateTime>{at(2024, 3, 31, 9, 1, 0), at(2024, 3, 31, 9, 2, 0)}));
    EXPECT_EQ(replans, 0);
}

TEST_F(ClockServiceTest, DisposeStopsTimersAndSignalsUntilStartedAgain)
{
    build(at(2024, 3, 31, 9, 0, 0));
    service->dispose();
    EXPECT_TRUE(timers.live().empty());
    // 30 hours later it is 15:00 on 1 April. Without the dispose, both the date and the wake would
    // have counted.
    clock->advance(hours{30});
    source.publish(ClockSignal::wake);
    look(ClockSignal::wake);
    EXPECT_EQ(replans, 0);
    EXPECT_EQ(service->today(), at(2024, 3, 31, 0, 0, 0));

    // Unlike a second start on a running service, a start after dispose arms the timers and
    // subscribes again.
    runTask(service->start());
    EXPECT_EQ(timers.live().size(), 2u);
    source.publish(ClockSignal::wake); // subscribed again
    waitUntil([&] { return replans > 0; }, 1000);
    EXPECT_EQ(replans, 1);
    EXPECT_EQ(service->today(), at(2024, 4, 1, 0, 0, 0));
}

// Runs on real time, so the results are compared with a range instead of one fixed value.
TEST(ClockServiceOnTheSystemClock, AZoneChangeGivesTheNewDateAndMinuteAtOnceAndOneReplan)
{
    // Told by the host, or only found by a look on the return to the foreground.
    for (const ClockSignal signal : {ClockSignal::timeZoneChanged, ClockSignal::resumed}) {
        SCOPED_TRACE(signal == ClockSignal::resumed ? "resumed" : "timeZoneChanged");
        ScopedSystemZone system("Europe/Lisbon");
        // Offsets are cached, and the round before ended in another zone. Clearing them lets this
        // round begin with Lisbon's.
        forgetSystemZoneOffsets();
        SystemClock clock;
        SystemTimeZoneSource zones;
        ClockSignalSource source;
        FakeTimers timers;
        int replans = 0;
        ClockService service(clock, zones, source, [&] { ++replans; }, &timers);
        runTask(service.start());
        (void)clock.now(); // conversions now know Lisbon's offset

        ScopedSystemZone::change("America/Los_Angeles");
        const QTimeZone losAngeles("America/Los_Angeles");
        // Converts through an explicit zone, so the expected time does not depend on the system
        // zone the service has to notice.
        const auto wallClock = [&] {
            const QDateTime t = QDateTime::currentDateTime().toTimeZone(losAngeles);
            return floatingDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                    t.time().minute(), t.time().second());
        };
        // Real time runs on during the look. If it starts at 10:15:59 and ends at 10:16:00, either
        // minute is right, so the value must lie between the two readings.
        const FloatingDateTime before = wallClock();
        runTask(service.signal(signal));
        const FloatingDateTime after = wallClock();

        EXPECT_EQ(replans, 1);
        EXPECT_GE(service.minuteNotifier().value(), truncateToMinute(before));
        EXPECT_LE(service.minuteNotifier().value(), truncateToMinute(after));
        EXPECT_GE(service.today(), dateOnly(before));
        EXPECT_LE(service.today(), dateOnly(after));

        // A later look, long after any cached offset would have been looked up again, finds
        // nothing new: no jump, no second re-plan.
        forgetSystemZoneOffsets();
        // An offset still taken from Lisbon at the earlier look would show up here as a jump of
        // several hours.
        runTask(service.signal(ClockSignal::resumed));
        EXPECT_EQ(replans, 1);
    }
}

// The host's names become signals over the channel. An unknown name is still answered with
// success, but it gives no signal and leaves one log line.
TEST(ClockSignalSource, MapsHostCallsAndLogsUnknownNamesOnce)
{
    EngineMessenger engine;
    ClockSignalSource source(engine.app());
    std::vector<ClockSignal> received;
    QObject::connect(&source, &ClockSignalSource::signalled, [&](ClockSignal s) { received.push_back(s); });
    MethodChannel host(engine.host(), "orvanta/clock");
    LogCapture log;

    const auto call = [&](const std::string& method) { return callAndWait(host, method); };
    for (const char* name : {"dayChanged", "timeZoneChanged", "clockChanged", "wake"})
        EXPECT_EQ(call(name), MethodResponse::success()) << name;
    EXPECT_EQ(call("foo"), MethodResponse::success());
    // "tick" and "resumed" are the application's own signals, never the host's.
    EXPECT_EQ(call("tick"), MethodResponse::success());
    EXPECT_EQ(call("resumed"), MethodResponse::success());

    EXPECT_EQ(received, (std::vector<ClockSignal>{ClockSignal::dayChanged, ClockSignal::timeZoneChanged,
                                                  ClockSignal::clockChanged, ClockSignal::wake}));
    // One line for each of the three refused calls. The line does not carry the name that was
    // called.
    EXPECT_EQ(log.lines(), QStringList(3, QStringLiteral("relógio: sinal desconhecido")));
}

TEST(SystemTimeZoneSource, FallsBackToUnknownWhenTheSystemCannotTell)
{
    LogCapture log;
    SystemTimeZoneSource failing([]() -> QCoro::Task<QString> {
        // The co_return after the throw is what makes this lambda a coroutine. Without it the
        // exception would leave the call itself instead of coming out of the task.
        throw std::runtime_error("no zone");
        co_return QString();
    });
    EXPECT_EQ(runTask(failing.zoneName()), QStringLiteral("Etc/Unknown"));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("fuso: o sistema não respondeu: runtime_error")});

    // A well-formed name that no time zone has is treated like a missing answer.
    SystemTimeZoneSource nowhere([]() -> QCoro::Task<QString> { co_return QStringLiteral("Mars/Olympus"); });
    EXPECT_EQ(runTask(nowhere.zoneName()), QStringLiteral("Etc/Unknown"));

    SystemTimeZoneSource lisbonSource([]() -> QCoro::Task<QString> { co_return QStringLiteral("Europe/Lisbon"); });
    EXPECT_EQ(runTask(lisbonSource.zoneName()), QStringLiteral("Europe/Lisbon"));

    // "UTC" only counts while the local time really has no offset.
    SystemTimeZoneSource utc([]() -> QCoro::Task<QString> { co_return QStringLiteral("UTC"); });
    // The expected result depends on the machine running the test: with local time at zero offset
    // "UTC" is kept, otherwise it becomes "Etc/Unknown".
    const bool shifted = utc.currentOffset() != seconds{0};
    EXPECT_EQ(runTask(utc.zoneName()), shifted ? QStringLiteral("Etc/Unknown") : QStringLiteral("UTC"));
}

TEST(SystemTimeZoneSource, OffsetsFollowTheSystemZone)
{
    SystemTimeZoneSource source;
    const QString name = runTask(source.zoneName());
    EXPECT_FALSE(name.isEmpty());
    // Exact values are checked when the test runs with this TZ setting; elsewhere the name just
    // has to be non-empty. São Paulo no longer has summer time, so January gives -3 hours as well.
    if (qEnvironmentVariable("TZ") == QLatin1String("America/Sao_Paulo")) {
        EXPECT_EQ(name, QStringLiteral("America/Sao_Paulo"));
        EXPECT_EQ(source.currentOffset(), hours{-3});
        EXPECT_EQ(source.offsetAt(at(2024, 1, 10, 0, 0, 0)), hours{-3});
    }
}
