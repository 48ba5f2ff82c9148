// The drag's pure parts: reading date-time parameters and finding the named occurrence among
// the loaded events of the shown days.
#include "calendar/state/calendar_state.h"
#include "devtools/grid_drag.h"
#include "events/occurrences.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace orvanta {
namespace {

// The fraction case compares at microsecond precision: ".250" after 15 seconds must come out as
// 250000. A bare date is accepted too and reads as midnight.
TEST(ParseDevDateTime, ReadsIsoDateTimesWithoutZone)
{
    const std::vector<std::pair<QString, FloatingDateTime>> cases = {
        {QStringLiteral("2024-05-01T09:30"), floatingDateTime(2024, 5, 1, 9, 30)},
        {QStringLiteral("2024-05-01T09:30:15"), floatingDateTime(2024, 5, 1, 9, 30, 15)},
        {QStringLiteral("2024-05-01T09:30:15.250"), floatingDateTime(2024, 5, 1, 9, 30, 15, 250000)},
        {QStringLiteral("2024-05-01"), floatingDateTime(2024, 5, 1)},
        {QStringLiteral("2024-12-31T23:59"), floatingDateTime(2024, 12, 31, 23, 59)},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseDevDateTime(text), expected) << text.toStdString();
    // Each text breaks in its own way: nothing at all, words, month 13, hour 25, a time without
    // its date. All of them must throw instead of giving some default time.
    for (const char* bad : {"", "half past ten", "2024-13-01T09:00", "2024-05-01T25:00", "09:30"})
        EXPECT_THROW(parseDevDateTime(QString::fromLatin1(bad)), std::invalid_argument) << bad;
}

// The end is derived from the start, so a start at 12:00 with 60 minutes ends at 13:00.
CalendarEventPtr timed(int id, const QString& title, FloatingDateTime start, int minutes)
{
    auto event = std::make_shared<CalendarEvent>();
    event->id = id;
    event->title = title;
    event->start = start;
    event->end = start + std::chrono::minutes(minutes);
    return event;
}

class FindDevOccurrenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The week of Wednesday 2024-05-01, weeks starting on Sunday: Apr 28 .. May 4.
        state.view = CalendarView::week;
        state.anchor = floatingDateTime(2024, 5, 1);
        state.weekStart = OvWeekFirstDay::sunday;
        state.status = CalendarStatus::ready;
        // The order of this list matters: the Lunch of May 2 (id 3) stands before the Lunch of
        // April 30 (id 8), so list order and time order give different answers. Id 9 on May 6 lies
        // past the week's last day, May 4.
        state.events = {timed(3, QStringLiteral("Lunch"), floatingDateTime(2024, 5, 2, 12), 60),
                        timed(7, QStringLiteral("Standup"), floatingDateTime(2024, 4, 29, 9), 15),
                        timed(8, QStringLiteral("Lunch"), floatingDateTime(2024, 4, 30, 12), 60),
                        timed(9, QStringLiteral("Next week"), floatingDateTime(2024, 5, 6, 9), 60)};
    }

    // Reduces the occurrence to its event's id, so finding nothing can be compared as nullopt.
    std::optional<int> idOf(const DevParams& params) const
    {
        const std::optional<EventOccurrence> found = findDevOccurrence(state, params);
        return found ? std::optional<int>(found->eventPtr->id) : std::nullopt;
    }

    CalendarState state;
};

TEST_F(FindDevOccurrenceTest, AnIdWinsOverATitleAndATitleTakesTheFirstLoadedEvent)
{
    EXPECT_EQ(idOf({{QStringLiteral("id"), QStringLiteral("7")}, {QStringLiteral("title"), QStringLiteral("Lunch")}}), 7);
    EXPECT_EQ(idOf({{QStringLiteral("title"), QStringLiteral("Lunch")}}), 3); // the loader's order, not time
    EXPECT_EQ(idOf({{QStringLiteral("title"), QStringLiteral("lunch")}}), std::nullopt); // exact title only
    EXPECT_EQ(idOf({}), std::nullopt);
    // An id that is no number finds nothing and does not throw, unlike an unreadable start.
    EXPECT_EQ(idOf({{QStringLiteral("id"), QStringLiteral("x")}}), std::nullopt);
}

TEST_F(FindDevOccurrenceTest, OnlyOccurrencesOfTheShownDaysCount)
{
    EXPECT_EQ(idOf({{QStringLiteral("id"), QStringLiteral("9")}}), std::nullopt);
    // With the anchor on May 6 the shown week becomes May 5 to May 11, which brings id 9 in.
    state.anchor = floatingDateTime(2024, 5, 6);
    EXPECT_EQ(idOf({{QStringLiteral("id"), QStringLiteral("9")}}), 9);
}

TEST_F(FindDevOccurrenceTest, AStartPicksAmongTheCandidatesElseTheFirstIsTaken)
{
    EXPECT_EQ(idOf({{QStringLiteral("title"), QStringLiteral("Lunch")}, {QStringLiteral("start"), QStringLiteral("2024-04-30T12:00")}}), 8);
    // No Lunch starts at 13:00 on April 30 (id 8 ends then), so the start is dropped and the first
    // candidate, id 3, is taken.
    EXPECT_EQ(idOf({{QStringLiteral("title"), QStringLiteral("Lunch")}, {QStringLiteral("start"), QStringLiteral("2024-04-30T13:00")}}), 3);
    EXPECT_THROW(findDevOccurrence(state, {{QStringLiteral("title"), QStringLiteral("Lunch")}, {QStringLiteral("start"), QStringLiteral("soon")}}),
                 std::invalid_argument);
}

} // namespace
} // namespace orvanta
