// The calendar group in-process, without a calendar screen: the zone extension over the shifted
// clock, the developer time-zone source and a started clock service; its refusals; the state's
// clock keys; and the accessibility dump of the shown windows.
#include "app/clock/clock_service.h"
#include "devtools/calendar_extensions.h"
#include "devtools/developer_time_zone_source.h"
#include "events/clock.h"
#include "tests/support/fake_timers.h"
#include "tests/support/task_wait.h"

#include <QJsonArray>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::FakeTimers;
using testing::waitForTask;

// The lookup coroutine answers Europe/Lisbon on whatever machine runs the tests, so the name
// expected once an override is cleared is known beforehand.
std::shared_ptr<TimeZoneSource> fixedSystemZone()
{
    return std::make_shared<SystemTimeZoneSource>([]() -> QCoro::Task<QString> { co_return QStringLiteral("Europe/Lisbon"); });
}

class CalendarExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_shared<ShiftedClock>();
        zones = std::make_shared<DeveloperTimeZoneSource>(fixedSystemZone());
        service = std::make_shared<ClockService>(*clock, *zones, signalSource, [this] { ++replans; }, &timers);
        waitForTask(service->start());
    }
    void TearDown() override { service->dispose(); }

    // The getters read the fixture's fields when they are called, not when they are registered, so
    // a test can swap the clock, the source or the main window afterwards. Call it once per test,
    // since the registry throws on a name it already holds.
    void registerGroup()
    {
        CalendarDevServices services;
        services.window = [] { return nullptr; };
        services.clock = [this] { return registeredClock ? registeredClock : std::shared_ptr<Clock>(clock); };
        services.clockService = [this] { return service; };
        services.zones = [this] { return registeredZones ? registeredZones : std::shared_ptr<TimeZoneSource>(zones); };
        services.mainWindow = [this] { return mainWindow; };
        registerCalendarDevExtensions(registry, std::move(services));
    }
    // Goes through the registry under the full name, zone becoming ext.orvanta.dev.zone, so a
    // refusal comes back as an answer with ok false.
    DevAnswer call(const char* name, DevParams params = {})
    {
        return waitForTask(registry.call(QStringLiteral("ext.orvanta.dev.") + QLatin1String(name), std::move(params)));
    }

    // Members are destroyed in reverse order, so the service goes before the timers, the signal
    // source, the zones and the clock it was built on.
    std::shared_ptr<ShiftedClock> clock;
    std::shared_ptr<DeveloperTimeZoneSource> zones;
    ClockSignalSource signalSource;
    FakeTimers timers;
    int replans = 0;
    std::shared_ptr<ClockService> service;
    std::shared_ptr<Clock> registeredClock;         // in place of the shifted clock when set
    std::shared_ptr<TimeZoneSource> registeredZones; // in place of the developer source when set
    QWidget* mainWindow = nullptr;
    DevExtensionRegistry registry;
};

TEST_F(CalendarExtensionsTest, TheZoneMovesTheClockTheSourceAndTheClockService)
{
    registerGroup();
    clock->setNow(floatingDateTime(2030, 3, 10, 23, 30));
    // The clock moves after the service has started, so this call comes before the count is read;
    // a re-plan it causes is not credited to the zone change.
    ASSERT_TRUE(call("clock").ok);
    const int replansBefore = replans;

    const DevAnswer moved = call("zone", {{QStringLiteral("id"), QStringLiteral("Pacific/Kiritimati")}});
    ASSERT_TRUE(moved.ok) << moved.detail.toStdString();
    EXPECT_EQ(clock->timeZone(), QStringLiteral("Pacific/Kiritimati"));
    EXPECT_EQ(zones->zoneOverride(), QStringLiteral("Pacific/Kiritimati"));
    EXPECT_EQ(moved.result.value(QStringLiteral("zone")).toString(), QStringLiteral("Pacific/Kiritimati"));
    // Taken in UTC, 23:30 on 10 March is 13:30 on 11 March at UTC+14, so the watcher's day has to
    // move on by one.
    EXPECT_EQ(moved.result.value(QStringLiteral("watcherToday")).toString(), QStringLiteral("2030-03-11T00:00:00.000"));
    EXPECT_GT(replans, replansBefore);

    // An unknown zone: the error of the failure, nothing changed.
    const DevAnswer refused = call("zone", {{QStringLiteral("id"), QStringLiteral("Mars/Olympus_Mons")}});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.detail.contains(QStringLiteral("fuso horário desconhecido: Mars/Olympus_Mons")))
        << refused.detail.toStdString();
    EXPECT_EQ(clock->timeZone(), QStringLiteral("Pacific/Kiritimati"));
    EXPECT_EQ(zones->zoneOverride(), QStringLiteral("Pacific/Kiritimati"));
    EXPECT_EQ(service->zoneName(), QStringLiteral("Pacific/Kiritimati"));

    // An empty id (and no id) clears both.
    for (const DevParams& params : {DevParams{{QStringLiteral("id"), QString()}}, DevParams{}}) {
        // An override is set again in both rounds; otherwise the second would find it already
        // cleared by the first and prove nothing.
        ASSERT_TRUE(call("zone", {{QStringLiteral("id"), QStringLiteral("Asia/Tokyo")}}).ok);
        const DevAnswer cleared = call("zone", params);
        ASSERT_TRUE(cleared.ok) << cleared.detail.toStdString();
        EXPECT_FALSE(clock->timeZone().has_value());
        EXPECT_FALSE(zones->zoneOverride().has_value());
        // The answer names the zone in force, so with the override gone it is the system source's
        // name and not an empty text.
        EXPECT_EQ(cleared.result.value(QStringLiteral("zone")).toString(), QStringLiteral("Europe/Lisbon"));
    }
}

TEST_F(CalendarExtensionsTest, TheZoneNeedsTheShiftedClockAndTheDeveloperSource)
{
    registeredClock = std::make_shared<SystemClock>();
    registerGroup();
    // The developer source is still registered here, so its untouched override shows that the
    // clock is checked before the source is changed.
    const DevAnswer noClock = call("zone", {{QStringLiteral("id"), QStringLiteral("Asia/Tokyo")}});
    EXPECT_FALSE(noClock.ok);
    EXPECT_FALSE(zones->zoneOverride().has_value());

    // The extensions stay registered; the next call sees the shifted clock again and a plain
    // system source, which has no override to set.
    registeredClock.reset();
    registeredZones = fixedSystemZone();
    const DevAnswer noSource = call("zone", {{QStringLiteral("id"), QStringLiteral("Asia/Tokyo")}});
    EXPECT_FALSE(noSource.ok);
    // Refused before anything moved.
    EXPECT_FALSE(clock->timeZone().has_value());
}

TEST_F(CalendarExtensionsTest, WithoutACalendarScreenTheStateHasOnlyItsClockKeys)
{
    registerGroup();
    clock->setNow(floatingDateTime(2030, 5, 1, 9, 30));
    ASSERT_TRUE(call("clock").ok);
    const DevAnswer state = call("state");
    ASSERT_TRUE(state.ok);
    // The keys must be there with a JSON null. A missing key reads as undefined, for which
    // isNull() is false.
    for (const char* key : {"status", "view", "anchor", "today", "period", "events", "agendaEmpty", "selected",
                            "panelOpen", "search", "gridOffset"}) {
        ASSERT_TRUE(state.result.contains(QLatin1String(key))) << key;
        EXPECT_TRUE(state.result.value(QLatin1String(key)).isNull()) << key;
    }
    // Only the beginning is compared, which leaves seconds and fractions open; minute below is
    // compared whole, with its seconds at zero.
    EXPECT_TRUE(state.result.value(QStringLiteral("now")).toString().startsWith(QStringLiteral("2030-05-01T09:30")));
    EXPECT_EQ(state.result.value(QStringLiteral("minute")).toString(), QStringLiteral("2030-05-01T09:30:00.000"));
    EXPECT_EQ(state.result.value(QStringLiteral("watcherToday")).toString(), QStringLiteral("2030-05-01T00:00:00.000"));
    EXPECT_EQ(state.result.value(QStringLiteral("zone")).toString(), QStringLiteral("Europe/Lisbon"));
}

TEST_F(CalendarExtensionsTest, SemanticsReadsTheMainWindowFirstAndNeverFails)
{
    QWidget window;
    window.setAccessibleName(QStringLiteral("Janela principal"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("Novo evento")));
    layout->addWidget(new QPushButton(QStringLiteral("Hoje")));
    window.show();
    mainWindow = &window;
    registerGroup();

    const DevAnswer all = call("semantics");
    ASSERT_TRUE(all.ok);
    const QJsonArray lines = all.result.value(QStringLiteral("labels")).toArray();
    // Further lines are allowed, but the first three are fixed: the main window, then its buttons
    // in the order they were added, with their role in brackets.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0).toString(), QStringLiteral("Janela principal"));
    EXPECT_EQ(lines.at(1).toString(), QStringLiteral("Novo evento [botão]"));
    EXPECT_EQ(lines.at(2).toString(), QStringLiteral("Hoje [botão]"));

    const DevAnswer filtered = call("semantics", {{QStringLiteral("contains"), QStringLiteral("Hoje")}});
    ASSERT_TRUE(filtered.ok);
    // count stays the full number of lines while labels shrinks to the one match, so a caller can
    // tell a filter without matches from an empty dump.
    EXPECT_EQ(filtered.result.value(QStringLiteral("count")).toInt(), all.result.value(QStringLiteral("count")).toInt());
    EXPECT_EQ(filtered.result.value(QStringLiteral("labels")).toArray(), QJsonArray{QStringLiteral("Hoje [botão]")});

    // Without a main window it still answers.
    mainWindow = nullptr;
    window.hide();
    EXPECT_TRUE(call("semantics").ok);
}

} // namespace
} // namespace orvanta
