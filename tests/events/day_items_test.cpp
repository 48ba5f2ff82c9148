/*
 * Exercises the path from event titles and times to the sorted list of a single day. Titles are
 * folded and compared first, then whole occurrences, then the lists, spans and minute ranges built
 * from them. The slower or simpler routine serves as the reference for the faster one:
 * compareOccurrences for DayOrder, dayItemsFor for dayItemsByDay, and dayItemsByDay for
 * dayItemHeadsByDay. A change of ordering therefore has to be made on both sides of each pair.
 * Loops over generated data also count what they compared, so that empty lists cannot pass
 * unnoticed.
 */
#include "events/day_items.h"
#include "events/text_fold.h"
#include "events/week_layout.h"
#include "events_test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::allDayEvent;
using testing::dt;
using testing::share;
using testing::timedEvent;
using namespace std::chrono;

TEST(FoldTextTest, FoldsAccentsAndCase)
{
    struct Case {
        const char* text;
        const char* folded;
    };
    // The literal with the combining accent is split in two because a hex escape takes in every
    // hex digit that follows: written in one piece, the c of "cole" would become part of the
    // escape. Some letters fold to two, such as Æ to ae and ß to ss, so the folded text can be
    // longer than the input.
    const Case cases[] = {
        {"Élan", "elan"},
        {"Café da Manhã", "cafe da manha"},
        {"ÆSIR œuvre Straße", "aesir oeuvre strasse"},
        {"e\xCC\x81" "cole", "ecole"},   // e + combining acute
        {"Łódź Øresund", "lodz oresund"},
        {"ıİ", "ii"},                      // dotless i; İ lower-cases to i + combining dot
        {"ŉ ĳ", "n ĳ"},                    // ĳ is not in the table
        {"ÀÁÂÃÄÅĀĂĄ", "aaaaaaaaa"},
        {"çćĉċč ďđ ĝğġģ ĥħ ĵ ķ ĺļľŀł ŕŗř śŝşš ţťŧ ŵ ýÿŷ źżž", "ccccc dd gggg hh j k lllll rrr ssss ttt w yyy zzz"},
        {"ÙÚÛÜŨŪŬŮŰŲ", "uuuuuuuuuu"},
        {"ÌÍÎÏĨĪĬĮ ÒÓÔÕÖØŌŎŐ ÈÉÊËĒĔĖĘĚ ÑŃŅŇ", "iiiiiiii ooooooooo eeeeeeeee nnnn"},
        {"Hello \xF0\x9F\x98\x80", "hello \xF0\x9F\x98\x80"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldText(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(FoldTextTest, TitleOrder)
{
    // Both directions are checked, so a comparison that answered "less" whichever way round it was
    // called would fail.
    auto before = [](const char* x, const char* y) {
        return compareTitles(QString::fromUtf8(x), QString::fromUtf8(y)) < 0
            && compareTitles(QString::fromUtf8(y), QString::fromUtf8(x)) > 0;
    };
    // The folded forms are "ecrire" and "ecrire2", and the shorter one is a prefix of the other.
    // Comparing raw code units would reverse this, since É (0xC9) is greater than E (0x45).
    EXPECT_TRUE(before("Écrire", "Ecrire2"));
    // In raw code units B (0x42) comes before a (0x61); folding the case first puts apple ahead.
    EXPECT_TRUE(before("apple", "Banana"));
    // Both titles fold to "elan", so a second step must break the tie. The expected order is that
    // of the unfolded code units: E (0x45), e (0x65), é (0xE9).
    EXPECT_TRUE(before("elan", "élan"));
    EXPECT_TRUE(before("Elan", "elan"));
    // The tie-break must not override the folded comparison: "elan" is still shorter than "elan2",
    // although É is greater than e.
    EXPECT_TRUE(before("Élan", "elan2"));
    EXPECT_EQ(compareTitles(QStringLiteral("Same"), QStringLiteral("Same")), 0);
}

TEST(FoldTextTest, TitleSortKeysOrderLikeTheTitles)
{
    // The list mixes titles that differ only after folding, titles equal once folded, an exact
    // duplicate and an empty string. The loops below try all 23 x 23 ordered pairs, each title
    // against itself included.
    const char* titles[] = {"Écrire", "Ecrire2", "ecrire", "Ecrire", "apple", "Banana", "elan", "élan", "Elan",
                            "Élan", "elan2", "Same", "Same", "Reunião", "reuniao", "Reunião de equipe 10",
                            "Reunião de equipe 9", "ŒUVRE", "oeuvre", "Straße", "strasse", "", "a"};
    // Only the sign of a comparison has a meaning; two correct functions may return different
    // magnitudes.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const char* x : titles)
        for (const char* y : titles) {
            const QString a = QString::fromUtf8(x);
            const QString b = QString::fromUtf8(y);
            // A sort key must carry the whole order, tie-break included, because keys are compared
            // here as plain case-sensitive strings with no second look at the titles.
            EXPECT_EQ(sign(QtPrivate::compareStrings(titleSortKey(a), titleSortKey(b), Qt::CaseSensitive)),
                      sign(compareTitles(a, b)))
                << x << " | " << y;
        }
}

TEST(DayItemsTest, DayOrder)
{
    const FloatingDateTime day = dt(2025, 5, 10);
    // The ids are deliberately not in the expected order, and the two Twin events are listed with
    // 6 before 5, so that neither input order nor a stable sort can produce the right answer by
    // luck.
    const auto events = share({
        timedEvent(1, dt(2025, 5, 10, 0), dt(2025, 5, 10, 1), {}, QStringLiteral("Midnight")),
        allDayEvent(2, day, day, {}, QStringLiteral("Zebra day")),
        timedEvent(3, dt(2025, 5, 10, 9), dt(2025, 5, 10, 10), {}, QStringLiteral("Ecrire2")),
        timedEvent(4, dt(2025, 5, 10, 9), dt(2025, 5, 10, 10), {}, QString::fromUtf8("Écrire")),
        timedEvent(6, dt(2025, 5, 10, 11), dt(2025, 5, 10, 12), {}, QStringLiteral("Twin")),
        timedEvent(5, dt(2025, 5, 10, 11), dt(2025, 5, 10, 12), {}, QStringLiteral("Twin")),
        timedEvent(7, dt(2025, 5, 10, 11), dt(2025, 5, 10, 12), {}, QStringLiteral("apple")),
        timedEvent(8, dt(2025, 5, 11, 9), dt(2025, 5, 11, 10), {}, QStringLiteral("Tomorrow")),
    });
    // The day is asked for at 15:30 and must be reduced to its midnight, both in day() and in the
    // choice of events.
    const DayItems items = dayItemsFor(dt(2025, 5, 10, 15, 30), events);
    EXPECT_EQ(items.day(), day);
    QList<int> ids;
    for (const DayItem& item : items.items())
        ids << item.occurrence.event().id;
    // The all-day event 2 precedes event 1, although both begin at midnight. At 09:00 the folded
    // titles put 4 before 3; at 11:00 apple comes first and the identical Twins fall back to the
    // lower id. Event 8 belongs to the next day.
    EXPECT_EQ(ids, QList<int>({2, 1, 4, 3, 7, 5, 6}));
}

// The day order that sorts whole weeks agrees with compareOccurrences on every pair: accents,
// case, equal titles and all-day items against timed ones.
TEST(DayItemsTest, TheSharedDayOrderAgreesWithCompareOccurrences)
{
    const QString titles[] = {QString::fromUtf8("Écrire"), QStringLiteral("ecrire"), QStringLiteral("Ecrire2"),
                              QStringLiteral("apple"), QStringLiteral("Banana"), QString::fromUtf8("Reunião"),
                              QStringLiteral("reuniao"), QStringLiteral("Twin")};
    std::vector<CalendarEvent> made;
    for (int id = 1; id <= 40; ++id) {
        // 3 and 8 have no common factor, so all eight titles are used and ids eight apart share
        // one: ids 1 and 9 both get index 3.
        const QString& title = titles[(id * 3) % 8];
        const FloatingDateTime day = dt(2025, 5, 10);
        // Five of the forty events are all-day. The others start at 9, 10 or 11, so timed ids 24
        // apart agree in both title and start, as 1 and 25 do, and only the id is left to separate
        // them.
        if (id % 7 == 0)
            made.push_back(allDayEvent(id, day, day, {}, title));
        else
            made.push_back(timedEvent(id, day + std::chrono::hours(9 + id % 3), day + std::chrono::hours(13), {}, title));
    }
    QList<EventOccurrence> occurrences;
    for (const CalendarEvent& e : made)
        occurrences.append(detail::occurrencesOfAll({std::make_shared<const CalendarEvent>(e)}, dt(2025, 5, 10),
                                                    dt(2025, 5, 11)));
    // Each event was expanded on its own over a one-day window and must give exactly one
    // occurrence. Without this check a lost occurrence would merely shrink the set of pairs below.
    ASSERT_EQ(occurrences.size(), 40);
    // One order object serves all 1600 comparisons, so whatever it keeps about a title from an
    // earlier pair must still be right for later ones.
    const detail::DayOrder order;
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const EventOccurrence& a : occurrences)
        for (const EventOccurrence& b : occurrences)
            ASSERT_EQ(sign(order.compare(a, b)), sign(compareOccurrences(a, b)))
                << a.event().id << " " << b.event().id;
}

// Titles decide only between occurrences that start together: sorting a day prepares only theirs.
TEST(DayItemsTest, SortingADayPreparesOnlyTheTitlesOfTies)
{
    // Events 1 and 2 share a start but not an end. Event 2 ends later and is still expected first,
    // so the title decides before the end time does.
    const auto events = share({
        timedEvent(1, dt(2025, 5, 10, 9), dt(2025, 5, 10, 10), {}, QString::fromUtf8("Écrire")),
        timedEvent(2, dt(2025, 5, 10, 9), dt(2025, 5, 10, 11), {}, QStringLiteral("apple")),
        timedEvent(3, dt(2025, 5, 10, 11), dt(2025, 5, 10, 12), {}, QString::fromUtf8("Reunião")),
        timedEvent(4, dt(2025, 5, 10, 13), dt(2025, 5, 10, 14), {}, QString::fromUtf8("Ação")),
    });
    // The order is created here and handed in, which lets the test read its counter after the
    // sort.
    const detail::DayOrder order;
    const QList<DayItems> days = detail::dayItemsAmong(
        {dt(2025, 5, 10)}, detail::occurrencesOfAll(events, dt(2025, 5, 10), dt(2025, 5, 11)), order);
    QList<int> ids;
    for (const DayItem& item : days[0].items())
        ids << item.occurrence.event().id;
    EXPECT_EQ(ids, QList<int>({2, 1, 3, 4}));
    // Only events 1 and 2 start together. Events 3 and 4 have start times of their own, so their
    // accented titles never need preparing.
    EXPECT_EQ(order.preparedTitles(), 2u);
}

TEST(DayItemsTest, SpansAndDayNumbers)
{
    const auto events = share({
        timedEvent(1, dt(2025, 5, 10, 22), dt(2025, 5, 11, 2)),
        timedEvent(2, dt(2025, 5, 10, 23), dt(2025, 5, 11, 0)),
        allDayEvent(3, dt(2025, 5, 9), dt(2025, 5, 11)),
    });
    const DayItems first = dayItemsFor(dt(2025, 5, 10), events);
    ASSERT_EQ(first.items().size(), 3);
    // The all-day event runs from the 9th to the 11th with its last day included, which makes the
    // 10th day 2 of 3.
    const DayItem& allDay = first.items()[0];
    EXPECT_EQ(allDay.span, EventDaySpan::continues);
    EXPECT_EQ(allDay.dayNumber, 2);
    EXPECT_EQ(allDay.dayCount, 3);
    // 22:00 to 02:00 lasts four hours but touches two dates, and dayCount counts dates, not
    // periods of 24 hours.
    const DayItem& night = first.items()[1];
    EXPECT_EQ(night.occurrence.event().id, 1);
    EXPECT_EQ(night.span, EventDaySpan::starts);
    EXPECT_EQ(night.dayNumber, 1);
    EXPECT_EQ(night.dayCount, 2);
    // An end at exactly 00:00 is exclusive: the item from 23:00 to midnight lies wholly within the
    // 10th.
    EXPECT_EQ(first.items()[2].span, EventDaySpan::whole);

    const DayItems second = dayItemsFor(dt(2025, 5, 11), events);
    ASSERT_EQ(second.items().size(), 2); // the 23:00-00:00 item does not reach the next day
    // The all-day item still leads on its third day, followed by the remainder of the night item
    // on its second.
    EXPECT_EQ(second.items()[0].span, EventDaySpan::ends);
    EXPECT_EQ(second.items()[0].dayNumber, 3);
    EXPECT_EQ(second.items()[1].span, EventDaySpan::ends);
    EXPECT_EQ(second.items()[1].dayNumber, 2);

    EXPECT_EQ(enumText(EventDaySpan::continues), QStringLiteral("EventDaySpan.continues"));
}

TEST(DayItemsTest, TimedPiecesOfADay)
{
    // The rule of event 5 ends on the date of its first occurrence, so it takes place once, from
    // the 9th at 20:00 to the 11th at 03:00.
    const auto events = share({
        timedEvent(1, dt(2025, 5, 10, 22), dt(2025, 5, 11, 2)),
        timedEvent(2, dt(2025, 5, 10, 23), dt(2025, 5, 11, 0)),
        timedEvent(3, dt(2025, 5, 10, 8), dt(2025, 5, 11, 8)), // exactly 24 hours: a bar
        allDayEvent(4, dt(2025, 5, 10), dt(2025, 5, 10)),
        timedEvent(5, dt(2025, 5, 9, 20), dt(2025, 5, 11, 3), DailyRepeat{dt(2025, 5, 9)}), // 31 hours: a bar
    });
    // Items of 24 hours or more and all-day items are left out here and appear as week bars
    // instead. Of the five events only 1 and 2 remain.
    const QList<TimedItem> first = timedItemsOfDay(dt(2025, 5, 10), events);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].item.occurrence.event().id, 1);
    // Minutes count from the midnight of the day shown: 22 x 60 = 1320. The piece is cut at 1440,
    // the end of the day, although the event runs on until 02:00.
    EXPECT_EQ(first[0].startMinute, 1320);
    EXPECT_EQ(first[0].endMinute, 1440);
    EXPECT_EQ(first[1].item.occurrence.event().id, 2);
    EXPECT_EQ(first[1].item.span, EventDaySpan::whole);
    EXPECT_EQ(first[1].startMinute, 1380);
    // The midnight end is given as 1440 of the same day, not as 0, so that endMinute stays greater
    // than startMinute.
    EXPECT_EQ(first[1].endMinute, 1440);

    const QList<TimedItem> second = timedItemsOfDay(dt(2025, 5, 11), events);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].item.span, EventDaySpan::ends);
    // The other half of event 1 begins at the top of the day and ends at 2 x 60 = 120.
    EXPECT_EQ(second[0].startMinute, 0);
    EXPECT_EQ(second[0].endMinute, 120);
    EXPECT_EQ(second[0].item.dayNumber, 2);
    EXPECT_EQ(second[0].item.dayCount, 2);

    const QList<WeekBar> bars = layoutWeekBars({dt(2025, 5, 10), dt(2025, 5, 11)}, events);
    QList<int> barIds;
    for (const WeekBar& bar : bars)
        barIds << bar.occurrence.event().id;
    // These are exactly the events missing from the timed lists. Event 5 began on the 9th and
    // comes first. Event 3, which covers both days, precedes the one-day event 4, although a day
    // list would put the all-day item first.
    EXPECT_EQ(barIds, QList<int>({5, 3, 4}));
}

TEST(DayItemsTest, ByDayAgreesWithSingleDays)
{
    // The occurrences fall on Wednesdays and Saturdays at 23:00 and run past midnight, so each one
    // belongs to two neighbouring days.
    CalendarEvent weekly = timedEvent(1, dt(2025, 4, 2, 23), dt(2025, 4, 3, 1), WeeklyRepeat({3, 6}));
    // Each event tests a different way to get a shared expansion wrong: a monthly span of several
    // days that crosses a month end, an item of zero length, a daily rule that stops inside the
    // range and a yearly rule that began the year before.
    const auto events = share({
        weekly,
        allDayEvent(2, dt(2025, 4, 28), dt(2025, 5, 3), MonthlyRepeat{}),
        timedEvent(3, dt(2025, 5, 14, 9), dt(2025, 5, 14, 9)),
        timedEvent(4, dt(2025, 1, 1, 7), dt(2025, 1, 1, 8), DailyRepeat{dt(2025, 5, 20)}),
        allDayEvent(5, dt(2024, 5, 31), dt(2024, 5, 31), YearlyRepeat{}),
    });
    QList<FloatingDateTime> days;
    // Six full weeks from Sunday 27 April to 7 June, the size of a month grid.
    for (int i = 0; i < 42; ++i)
        days << addDays(dt(2025, 4, 27), i);
    const std::map<FloatingDateTime, DayItems> byDay = dayItemsByDay(days, events);
    ASSERT_EQ(byDay.size(), 42u);
    int total = 0;
    for (const FloatingDateTime& day : days) {
        EXPECT_EQ(byDay.at(day), dayItemsFor(day, events)) << floatingIsoText(day).toStdString();
        total += int(byDay.at(day).items().size());
    }
    // Guards against both sides being empty and thus equal. The daily event alone supplies 24
    // items, from 27 April to 20 May.
    EXPECT_GT(total, 40);
    EXPECT_TRUE(dayItemsByDay({}, events).empty());

    // Days far apart, out of order and listed twice.
    const QList<FloatingDateTime> scattered{dt(2026, 9, 5), dt(2025, 5, 3), dt(2025, 5, 3), dt(2024, 5, 31)};
    const std::map<FloatingDateTime, DayItems> far = dayItemsByDay(scattered, events);
    // Four days are listed, one of them twice, and the map holds one entry per distinct day.
    ASSERT_EQ(far.size(), 3u);
    for (const FloatingDateTime& day : scattered)
        EXPECT_EQ(far.at(day), dayItemsFor(day, events)) << floatingIsoText(day).toStdString();
    // Here the repeated day has a close neighbour in between. Its items must not be collected once
    // per mention, which would give 6 instead of 3.
    const QList<FloatingDateTime> twice{dt(2025, 5, 3), dt(2025, 5, 2), dt(2025, 5, 3)};
    const std::map<FloatingDateTime, DayItems> near = dayItemsByDay(twice, events);
    EXPECT_EQ(near.at(dt(2025, 5, 3)), dayItemsFor(dt(2025, 5, 3), events));
    EXPECT_EQ(near.at(dt(2025, 5, 3)).items().size(), 3); // the monthly bar, the daily and the Saturday item
}

TEST(DayItemsTest, ByDayKeepsEveryOccurrenceOfYearsLongItems)
{
    // A daily all-day item ten years long: every day of 2026 meets 3653 of its occurrences.
    // Expanding it once for many days must not lose the ones a single day would list.
    const auto events = share({allDayEvent(1, dt(2016, 1, 1), dt(2025, 12, 31), DailyRepeat{})});
    QList<FloatingDateTime> days;
    // The steps give eleven days, from offset 0 to offset 370. The day added after the loop is
    // offset 389, which stretches the range.
    for (int i = 0; i < 390; i += 37)
        days << addDays(dt(2026, 1, 1), i);
    days << dt(2027, 1, 25); // 390 days in all: a walk over all of them passes 4000 starts
    const std::map<FloatingDateTime, DayItems> byDay = dayItemsByDay(days, events);
    for (const FloatingDateTime& day : days) {
        // For 1 January 2026 the matching starts run from 2 January 2016 to that day itself. The
        // occurrence that began on 1 January 2016 ended the day before. Going on to 25 January
        // 2027 adds 389 more starts, 4042 in total.
        EXPECT_EQ(byDay.at(day).items().size(), 3653) << floatingIsoText(day).toStdString();
        EXPECT_EQ(byDay.at(day), dayItemsFor(day, events)) << floatingIsoText(day).toStdString();
    }
}

// Few titles, few start times, accents and cases mixed: most comparisons are ties.
std::vector<CalendarEventPtr> crowdedWithTies()
{
    const QString titles[] = {QStringLiteral("Yoga"), QString::fromUtf8("Écrire"), QStringLiteral("ecrire"),
                              QStringLiteral("Ecrire"), QStringLiteral("yoga"), QString::fromUtf8("Reunião")};
    std::vector<CalendarEvent> made;
    for (int id = 1; id <= 120; ++id) {
        // Since 7 leaves a remainder of 1 when divided by 6, this equals id % 6, and ids six apart
        // share a title.
        const QString& title = titles[(id * 7) % 6];
        const FloatingDateTime day = dt(2025, 5, 1 + id % 9);
        // All-day items last one to three days. Those with an id divisible by 8 repeat daily
        // without end, so a long one overlaps itself: id 8 covers three days and appears three
        // times on a later day, each time with a different start.
        if (id % 4 == 0)
            made.push_back(allDayEvent(id, day, addDays(day, id % 3), id % 8 == 0 ? RepeatRule(DailyRepeat{}) : RepeatRule(), title));
        else
            made.push_back(timedEvent(id, day + std::chrono::hours(9 + id % 2), day + std::chrono::hours(11),
                                      id % 5 == 0 ? RepeatRule(WeeklyRepeat({1, 4})) : RepeatRule(), title));
    }
    std::vector<CalendarEventPtr> events;
    for (const CalendarEvent& e : made)
        events.push_back(std::make_shared<const CalendarEvent>(e));
    return events;
}

TEST(DayItemsTest, EveryDayIsInTheDayOrderEvenWithManyTies)
{
    const std::vector<CalendarEventPtr> events = crowdedWithTies();
    QList<FloatingDateTime> days;
    for (int i = 0; i < 21; ++i)
        days << addDays(dt(2025, 5, 1), i);
    int checked = 0;
    for (const auto& [day, items] : dayItemsByDay(days, events)) {
        const QList<DayItem>& list = items.items();
        for (qsizetype i = 1; i < list.size(); ++i) {
            // The comparison is strict, so two entries that compare equal fail as well, and an
            // occurrence listed twice would be caught.
            EXPECT_LT(compareOccurrences(list[i - 1].occurrence, list[i].occurrence), 0) << floatingIsoText(day).toStdString();
            ++checked;
        }
    }
    // Makes sure that the lists were long enough for the loop to have tested something.
    EXPECT_GT(checked, 300);
}

// The first items of each day are the first items of its whole list, whatever the limit falls on
// (inside a run of items that start together, on an all-day item, past the end), and the count
// is the whole list's.
TEST(DayItemsTest, HeadsAreTheFirstItemsOfTheWholeLists)
{
    const std::vector<CalendarEventPtr> events = crowdedWithTies();
    QList<FloatingDateTime> days;
    for (int i = 0; i < 21; ++i)
        days << addDays(dt(2025, 5, 1), i);
    days << dt(2025, 5, 4); // a day listed twice
    // The full lists serve as the reference, and the test before this one checks their order.
    const std::map<FloatingDateTime, DayItems> whole = dayItemsByDay(days, events);
    int cut = 0;
    for (const qsizetype limit : {0, 1, 2, 3, 4, 5, 7, 10, 1000}) {
        const std::map<FloatingDateTime, DayItemsHead> heads = dayItemHeadsByDay(days, events, limit);
        ASSERT_EQ(heads.size(), whole.size());
        for (const auto& [day, items] : whole) {
            const DayItemsHead& head = heads.at(day);
            const QList<DayItem>& all = items.items();
            // The count must be complete even for limit 0, where the list of items itself is
            // empty.
            EXPECT_EQ(head.count, all.size()) << floatingIsoText(day).toStdString();
            EXPECT_EQ(head.items.day(), items.day());
            // QList::first requires a length within the list, hence the minimum for limits such as
            // 1000.
            EXPECT_EQ(head.items.items(), all.first(std::min(limit, all.size())))
                << floatingIsoText(day).toStdString() << " limit " << limit;
            // Counts the cases where the limit really shortened a list; in the others a head and
            // its whole list are the same.
            cut += all.size() > limit ? 1 : 0;
        }
    }
    EXPECT_GT(cut, 40);

    // Items so long that a shared walk would lose occurrences take the day-by-day path.
    const auto years = share({allDayEvent(1, dt(2016, 1, 1), dt(2025, 12, 31), DailyRepeat{})});
    // The two days are 389 days apart, which makes the range as long as in the test of years-long
    // items above.
    const QList<FloatingDateTime> far{dt(2026, 1, 1), dt(2027, 1, 25)};
    const std::map<FloatingDateTime, DayItemsHead> heads = dayItemHeadsByDay(far, years, 2);
    for (const FloatingDateTime& day : far) {
        EXPECT_EQ(heads.at(day).count, 3653);
        EXPECT_EQ(heads.at(day).items.items(), dayItemsFor(day, years).items().first(2));
    }
}

} // namespace
} // namespace orvanta
