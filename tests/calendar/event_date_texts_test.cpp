// The event date texts in several languages: the wording comes from the catalogues, the dates from
// the locale's patterns (Esperanto from the app's own data).
#include "calendar/state/event_date_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Feeds fixed dates and repeat rules to the calendar's text functions and compares the results
// with exact strings per language. Small helpers build an event and the formats for a locale tag,
// clock style and first weekday, and the table-driven tests loop over rows that combine them. The
// suite set-up prepares the date formatting and the Esperanto symbols once, before the first test
// asks for a format. The expected strings pin punctuation and spacing as well as words, so a
// change in the catalogues or the locale data shows up here.
FloatingDateTime at(int y, int m, int d, int h = 0, int mi = 0) { return floatingDateTime(y, m, d, h, mi); }

CalendarEvent event(bool allDay, FloatingDateTime start, FloatingDateTime end, RepeatRule repeat = {})
{
    CalendarEvent e;
    e.id = 1;
    // The title opens the expected strings of OccurrenceAsPlainText, so the two have to change
    // together.
    e.title = QStringLiteral("Dentista");
    e.allDay = allDay;
    e.start = start;
    e.end = end;
    e.repeat = std::move(repeat);
    return e;
}

// Describes the occurrence at the event's own start. A later occurrence of a repeating event has
// to be built with fromStart instead.
QString when(const EventTextFormats& f, const CalendarEvent& e) { return occurrenceWhenText(f, EventOccurrence::atEventStart(e)); }

class EventDateTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A failed ASSERT returns from this function at once, so the Esperanto symbols are
        // registered only after the general set-up has succeeded.
        ASSERT_TRUE(initializeDateFormatting());
        registerEsperantoDateSymbols();
    }
    // The defaults are a 24-hour clock and weeks from Monday, so a test names just what it varies.
    static EventTextFormats formats(const char* tag, TimeFormat clock = TimeFormat::full,
                                    OvWeekFirstDay weekStart = OvWeekFirstDay::monday)
    {
        return EventTextFormats::forLocale(Locale::fromTag(QString::fromLatin1(tag)), clock, weekStart);
    }
};

TEST_F(EventDateTextsTest, WhenTextsOfOccurrencesInFiveLanguages)
{
    const CalendarEvent timed = event(false, at(2026, 3, 14, 9, 5), at(2026, 3, 14, 21, 30));
    // Ends one minute past midnight, which is enough to make the text name two days.
    const CalendarEvent overnight = event(false, at(2026, 3, 14, 22), at(2026, 3, 15, 0, 1));
    // The end of an all-day event is its last day, inclusive: equal start and end mean one day,
    // not an empty range.
    const CalendarEvent allDay = event(true, at(2026, 12, 31), at(2026, 12, 31));
    // Crosses into 2027, yet the expected texts carry no year: these texts name the day and the
    // month only.
    const CalendarEvent allDays = event(true, at(2026, 12, 30), at(2027, 1, 2));
    struct Row {
        const char* locale;
        TimeFormat clock;
        const char16_t* timed;
        const char16_t* overnight;
        const char16_t* allDay;
        const char16_t* allDays;
    };
    // The clock style changes the timed texts and leaves the all-day ones alone. On the half-day
    // clock hours keep two digits and 00:01 reads 12:01, with the marker after the time in
    // Japanese too.
    const Row rows[] = {
        {"en", TimeFormat::full, u"Sat, Mar 14, 09:05–21:30", u"Sat, Mar 14, 22:00 – Sun, Mar 15, 00:01",
         u"Thu, Dec 31 · All day", u"Wed, Dec 30 – Sat, Jan 2"},
        {"en", TimeFormat::half, u"Sat, Mar 14, 09:05 AM–09:30 PM", u"Sat, Mar 14, 10:00 PM – Sun, Mar 15, 12:01 AM",
         u"Thu, Dec 31 · All day", u"Wed, Dec 30 – Sat, Jan 2"},
        {"de", TimeFormat::full, u"Sa., 14. März, 09:05–21:30", u"Sa., 14. März, 22:00 – So., 15. März, 00:01",
         u"Do., 31. Dez. · Ganztägig", u"Mi., 30. Dez. – Sa., 2. Jan."},
        // Japanese joins the day and the time with a space and ranges of times with a wave dash.
        {"ja", TimeFormat::full, u"3月14日(土) 09:05〜21:30", u"3月14日(土) 22:00 – 3月15日(日) 00:01",
         u"12月31日(木) · 終日", u"12月30日(水) – 1月2日(土)"},
        {"ja", TimeFormat::half, u"3月14日(土) 09:05 午前〜09:30 午後", u"3月14日(土) 10:00 午後 – 3月15日(日) 12:01 午前",
         u"12月31日(木) · 終日", u"12月30日(水) – 1月2日(土)"},
        {"pt_BR", TimeFormat::full, u"sáb., 14 de mar., 09:05–21:30",
         u"sáb., 14 de mar., 22:00 – dom., 15 de mar., 00:01", u"qui., 31 de dez. · Dia inteiro",
         u"qua., 30 de dez. – sáb., 2 de jan."},
        {"eo", TimeFormat::half, u"sa, 14 mar, 09:05 atm–09:30 ptm", u"sa, 14 mar, 10:00 ptm – di, 15 mar, 12:01 atm",
         u"ĵa, 31 dec · Tuttage", u"me, 30 dec – sa, 2 jan"},
    };
    for (const Row& row : rows) {
        const EventTextFormats f = formats(row.locale, row.clock);
        // English and Japanese appear with both clocks, so the locale alone would not tell which
        // row failed.
        const std::string name = std::string(row.locale) + " " + timeFormatName(row.clock).toStdString();
        EXPECT_EQ(when(f, timed), QString::fromUtf16(row.timed)) << name;
        EXPECT_EQ(when(f, overnight), QString::fromUtf16(row.overnight)) << name;
        EXPECT_EQ(when(f, allDay), QString::fromUtf16(row.allDay)) << name;
        EXPECT_EQ(when(f, allDays), QString::fromUtf16(row.allDays)) << name;
    }
}

TEST_F(EventDateTextsTest, AnOccurrenceEndingAtMidnightIsOneDay)
{
    const EventTextFormats f = formats("en");
    // An end at exactly 00:00 still belongs to the evening before, so the short form with one date
    // is used. One minute later, in the next check, the end needs its own date.
    EXPECT_EQ(when(f, event(false, at(2026, 3, 14, 22), at(2026, 3, 15))), u"Sat, Mar 14, 22:00–00:00");
    EXPECT_EQ(when(f, event(false, at(2026, 3, 14, 22), at(2026, 3, 15, 0, 1))), u"Sat, Mar 14, 22:00 – Sun, Mar 15, 00:01");
    // A repeating event's later occurrence names its own day.
    const CalendarEvent weekly = event(false, at(2026, 3, 2, 8), at(2026, 3, 2, 9), WeeklyRepeat({1}));
    // The series starts on Monday, March 2; its occurrence two weeks later must show March 16 and
    // keep the event's one-hour length, hence 09:00 as the end.
    EXPECT_EQ(occurrenceWhenText(f, EventOccurrence::fromStart(weekly, at(2026, 3, 16, 8))), u"Mon, Mar 16, 08:00–09:00");
}

TEST_F(EventDateTextsTest, RepeatTexts)
{
    // The start supplies what the rules leave out: "day 14" for monthly, "Mar 14" for yearly. Its
    // year also decides whether an until date shows one: June 30, 2026 does not, February 1, 2027
    // does.
    const FloatingDateTime start = at(2026, 3, 14, 9);
    struct Row {
        const char* locale;
        OvWeekFirstDay weekStart;
        RepeatRule rule;
        const char16_t* text;
    };
    // Weekdays count from 1 for Monday to 7 for Sunday, and the week's first day only reorders
    // them: {1, 3, 7} reads Sun, Mon, Wed or Mon, Wed, Sun. A rule that does not repeat gives an
    // empty text, and a weekly rule without days gives the bare "Every week".
    const Row rows[] = {
        {"en", OvWeekFirstDay::monday, RepeatRule(), u""},
        {"en", OvWeekFirstDay::monday, DailyRepeat{}, u"Every day"},
        // Sunday first or last depending on the week's first day.
        {"en", OvWeekFirstDay::sunday, WeeklyRepeat({1, 3, 7}), u"Every week · Sun, Mon and Wed"},
        {"en", OvWeekFirstDay::monday, WeeklyRepeat({1, 3, 7}), u"Every week · Mon, Wed and Sun"},
        {"en", OvWeekFirstDay::monday, WeeklyRepeat({5}), u"Every week · Fri"},
        {"en", OvWeekFirstDay::monday, WeeklyRepeat({4, 5}), u"Every week · Thu and Fri"},
        // Every day of the week reads like daily; its last date in the start's year has no year.
        {"en", OvWeekFirstDay::monday, WeeklyRepeat({1, 2, 3, 4, 5, 6, 7}, at(2026, 6, 30)), u"Every day · until Jun 30"},
        {"en", OvWeekFirstDay::monday, WeeklyRepeat({1, 2, 3, 4, 5, 6}), u"Every week · Mon, Tue, Wed, Thu, Fri and Sat"},
        {"en", OvWeekFirstDay::monday, WeeklyRepeat(QList<int>{}), u"Every week"},
        {"en", OvWeekFirstDay::monday, MonthlyRepeat{at(2027, 2, 1)}, u"Monthly on day 14 · until Feb 1, 2027"},
        {"en", OvWeekFirstDay::monday, YearlyRepeat{}, u"Every year on Mar 14"},
        {"de", OvWeekFirstDay::monday, WeeklyRepeat({1, 3, 7}, at(2026, 6, 30)), u"Jede Woche · Mo, Mi und So · bis 30. Juni"},
        {"de", OvWeekFirstDay::monday, MonthlyRepeat{}, u"Jeden Monat am 14."},
        {"ja", OvWeekFirstDay::monday, WeeklyRepeat({1, 3, 7}), u"毎週 · 月、水、日"},
        {"ja", OvWeekFirstDay::monday, MonthlyRepeat{at(2027, 2, 1)}, u"毎月14日 · 2027年2月1日まで"},
        {"ja", OvWeekFirstDay::monday, YearlyRepeat{}, u"毎年3月14日"},
        {"pt_BR", OvWeekFirstDay::sunday, WeeklyRepeat({1, 3, 7}, at(2026, 6, 30)), u"Toda semana · dom., seg. e qua. · até 30 de jun."},
        {"pt_BR", OvWeekFirstDay::monday, MonthlyRepeat{at(2027, 2, 1)}, u"Todo dia 14 · até 1 de fev. de 2027"},
        {"eo", OvWeekFirstDay::monday, WeeklyRepeat({1, 3, 7}, at(2026, 6, 30)), u"Ĉiusemajne · lu, me kaj di · ĝis 30 jun"},
        {"eo", OvWeekFirstDay::monday, MonthlyRepeat{}, u"Ĉiumonate je la 14-a"},
    };
    for (const Row& row : rows) {
        const EventTextFormats f = formats(row.locale, TimeFormat::full, row.weekStart);
        // The rule goes into the message because many rows share a locale.
        EXPECT_EQ(repeatRuleText(f, row.rule, start), QString::fromUtf16(row.text)) << row.locale << " " << row.rule.toString().toStdString();
    }
    // The summary takes the rule and the start from the event itself, unlike repeatRuleText, which
    // gets them separately.
    const CalendarEvent e = event(false, start, start + std::chrono::hours{1}, DailyRepeat{});
    EXPECT_EQ(repeatSummaryText(formats("en"), e), u"Every day");
}

TEST_F(EventDateTextsTest, DayButtonsAndClockTimes)
{
    // Only the year of this day matters to the rows below: December 31, 2025 shows its year
    // although it is less than three months back.
    const FloatingDateTime today = at(2026, 3, 14, 11);
    struct Row {
        const char* locale;
        FloatingDateTime date;
        const char16_t* text;
    };
    const Row rows[] = {
        {"en", at(2026, 1, 4), u"Sun, Jan 4"},
        {"en", at(2027, 1, 4), u"Mon, Jan 4, 2027"},
        {"en", at(2025, 12, 31), u"Wed, Dec 31, 2025"},
        {"de", at(2027, 1, 4), u"Mo., 4. Jan. 2027"},
        {"ja", at(2026, 1, 4), u"1月4日(日)"},
        // The first letter is upper-cased where the locale writes it in lower case.
        {"pt_BR", at(2026, 1, 4), u"Dom., 4 de jan."},
        {"eo", at(2027, 1, 4), u"Lu, 4 jan 2027"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(dayButtonText(QString::fromLatin1(row.locale), row.date, today), QString::fromUtf16(row.text)) << row.locale;

    // Clock times are given as minutes from midnight: 13 * 60 + 7 is 787, or 13:07.
    EXPECT_EQ(clockTimeText(QStringLiteral("en"), TimeFormat::full, 13 * 60 + 7), u"13:07");
    EXPECT_EQ(clockTimeText(QStringLiteral("en"), TimeFormat::half, 13 * 60 + 7), u"01:07 PM");
    // Minute 0 is 12:00 AM on the half-day clock, not 00:00 AM.
    EXPECT_EQ(clockTimeText(QStringLiteral("en"), TimeFormat::half, 0), u"12:00 AM");
    EXPECT_EQ(clockTimeText(QStringLiteral("ja"), TimeFormat::half, 13 * 60 + 7), u"01:07 午後");
    EXPECT_EQ(clockTimeText(QStringLiteral("eo"), TimeFormat::half, 23 * 60 + 59), u"11:59 ptm");
    EXPECT_EQ(formats("de", TimeFormat::full).time(at(2026, 3, 14, 7, 45)), u"07:45");

    // An empty string has no first letter to change and comes back empty.
    EXPECT_EQ(capitalizeFirst(QString()), QString());
    // The first letter lies outside ASCII, so an ASCII-only conversion would leave it in lower
    // case.
    EXPECT_EQ(capitalizeFirst(QStringLiteral("ĵa, 31 dec")), u"Ĵa, 31 dec");
    // A leading digit has no upper case, so the text stays as it is.
    EXPECT_EQ(capitalizeFirst(QStringLiteral("1月4日")), u"1月4日");
}

TEST_F(EventDateTextsTest, OccurrenceAsPlainText)
{
    const EventTextFormats f = formats("en");
    const std::shared_ptr<const AppLocalizations> texts = lookupAppLocalizations(Locale(QStringLiteral("en")));
    // The same event is filled in step by step, so each expected text builds on the fields set
    // before it.
    CalendarEvent e = event(false, at(2026, 3, 14, 9), at(2026, 3, 14, 10));
    EXPECT_EQ(occurrenceText(*texts, f, EventOccurrence::atEventStart(e)), u"Dentista — Sat, Mar 14, 09:00–10:00");
    // The line break inside the notes must survive, and a blank line separates the notes from what
    // precedes them.
    e.notes = QStringLiteral("Bring the card\nand the form");
    EXPECT_EQ(occurrenceText(*texts, f, EventOccurrence::atEventStart(e)),
              u"Dentista — Sat, Mar 14, 09:00–10:00\n\nBring the card\nand the form");
    e.location = QStringLiteral("Clinic");
    // Day 6 is Saturday, the weekday of March 14. The rule joins the first line, while the
    // location gets a line of its own above the notes.
    e.repeat = WeeklyRepeat({6});
    EXPECT_EQ(occurrenceText(*texts, f, EventOccurrence::atEventStart(e)),
              u"Dentista — Sat, Mar 14, 09:00–10:00 · Every week · Sat\nLocation: Clinic\n\nBring the card\nand the form");
    // With notes and location cleared, neither the location label nor trailing blank lines may
    // remain.
    e.notes = QString();
    e.location = QString();
    EXPECT_EQ(occurrenceText(*texts, f, EventOccurrence::atEventStart(e)), u"Dentista — Sat, Mar 14, 09:00–10:00 · Every week · Sat");
}

} // namespace
} // namespace orvanta
