// Event interpretation: the prompt, reading the model's reply into a draft, and one run from a
// typed title through a local provider to a filled draft.
#include "ai/ai_client_factory.h"
#include "ai/interpretation/event_interpreter.h"
#include "ai/interpretation/interpret_prompt.h"
#include "ai/interpretation/interpretation_reply.h"
#include "events/clock.h"
#include "tests/support/ai_server/ai_provider_server.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;

// Checks interpretation at two depths. The parser tests hand reply texts to
// parseInterpretationReply, mostly through parse(), which starts from the fixed draft of
// requestDraft(), so a value the reply leaves out can be compared with a known one. The run tests
// join the client factory, prompt source, interpreter and use case to a scripted server on the
// same preferences fixture. There a test stores its settings, queues a reply, calls the use case,
// and then looks at both the resulting draft and the request the server recorded.
FloatingDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return floatingDateTime(y, mo, d, h, mi);
}

// Puts value and hasTime into one text, so a single comparison covers both and a failure prints
// them. Midnight as a stated time and a bare date hold the same value and differ here only in the
// suffix.
std::string show(const std::optional<ParsedDateTime>& p)
{
    return p ? floatingIsoText(p->value).toStdString() + (p->hasTime ? " timed" : " date") : "none";
}

// The draft the editor held when the user asked.
EventDraft requestDraft()
{
    EventDraft draft;
    draft.title = "dentist friday 3pm";
    draft.notes = QString("bring the card");
    draft.location = QString("Main St");
    draft.color = EventColor::fromKey("green");
    // Wednesday 4 March, two days before the Friday most replies name, so a start that was kept is
    // easy to tell from one that was read.
    draft.start = at(2026, 3, 4, 10);
    draft.end = at(2026, 3, 4, 11);
    // Five differs from the defaults of 10 and 30 used below, so a kept reminder cannot pass for
    // one filled in from the defaults.
    draft.reminder = MinutesBeforeReminder{5};
    return draft;
}

// The first value is the minutes before a timed event, the second the days before an all-day one.
// Either can be empty, which means no reminder.
const ReminderDefaults defaults{10, 1};

// The typed text becomes the title when the reply has no usable one. Its default equals the
// draft's own title, so tests about titles pass a different text to show where the result came
// from.
InterpretationResult parse(const QString& reply, const QString& typed = "dentist friday 3pm")
{
    return parseInterpretationReply(reply, requestDraft(), defaults, typed);
}

TEST(InterpretPromptTest, TheBuiltInTemplate)
{
    const QString& prompt = defaultInterpretPrompt();
    // The exact length makes a change to the wording show up here, even one that leaves the
    // opening, the ending and the placeholders intact.
    EXPECT_EQ(prompt.size(), 1172);
    // Three line breaks and none at the end make four lines.
    EXPECT_EQ(prompt.count('\n'), 3);
    EXPECT_FALSE(prompt.endsWith('\n'));
    EXPECT_TRUE(prompt.startsWith("You turn a short free-text description into a calendar event."));
    EXPECT_TRUE(prompt.endsWith("\"confidence\" is how sure you are about the date and time."));
    // Exactly one of each: a missing placeholder would leave the model without that fact, for
    // instance without today's date to resolve "friday" against.
    for (const char* placeholder : {"{now}", "{weekday}", "{language}", "{time_format}"})
        EXPECT_EQ(prompt.count(placeholder), 1) << placeholder;
}

TEST(InterpretPromptTest, PlaceholdersAreFilledEverywhere)
{
    // {now} stands at both ends to show that a repeated placeholder is filled each time. The hour
    // 9 is written as 09, and the weekday is derived from the date.
    const QString filled = fillInterpretPrompt("{now}|{weekday}|{language}|{time_format}|{now}", "pt_BR",
                                               at(2026, 3, 7, 9, 5), TimeFormat::half);
    EXPECT_EQ(filled, "2026-03-07T09:05|Saturday|pt_BR|12h|2026-03-07T09:05");
    EXPECT_EQ(fillInterpretPrompt("{weekday} {time_format}", "en", at(2026, 3, 9, 23, 59), TimeFormat::full),
              "Monday 24h");
    // A year below 1000 is written without padding, so 987 stays three digits.
    EXPECT_EQ(fillInterpretPrompt("{now}", "en", at(987, 1, 1), TimeFormat::full), "987-01-01T00:00");
    // Matching is case-sensitive: {Now} is ordinary text and passes through unchanged.
    EXPECT_EQ(fillInterpretPrompt("no placeholders {Now}", "en", at(2026, 3, 7), TimeFormat::full),
              "no placeholders {Now}");
    const QString full = fillInterpretPrompt(defaultInterpretPrompt(), "de", at(2026, 3, 8, 14, 0), TimeFormat::full);
    EXPECT_TRUE(full.contains("Now: 2026-03-08T14:00 (Sunday). The user's language: de. Time format: 24h.\n"));
}

TEST(InterpretPromptTest, LanguageTags)
{
    // The order has to follow allAppLanguages(), since the two lists are compared by position. Of
    // these tags only pt_BR carries a region, which sets it apart from pt.
    const QStringList tags{"pt", "pt_BR", "en", "fr", "es", "de", "eo", "it", "nl", "tr", "fi", "pl", "ru", "uk", "ja"};
    const auto& languages = allAppLanguages();
    // A fatal check, because the loop below indexes languages with the length of tags and would
    // run past the end of a shorter list.
    ASSERT_EQ(int(languages.size()), tags.size());
    for (int i = 0; i < tags.size(); ++i)
        EXPECT_EQ(interpretLanguageTag(languages[i]), tags[i]);
}

TEST(InterpretPromptTest, ACustomPromptUnlessBlank)
{
    testing::PreferencesFixture prefs;
    InterpretPromptSource source(prefs.store);
    // With nothing stored, the source falls back to the built-in template.
    EXPECT_EQ(waitForTask(source.prompt()), defaultInterpretPrompt());
    // Spaces and a line break alone count as blank. The value is written after the source was
    // built, so the source has to read the preference again on each call.
    prefs.backend->values.insert("ai_feature_prompt_parseEvent", "   \n ");
    EXPECT_EQ(waitForTask(source.prompt()), defaultInterpretPrompt());
    // A custom prompt comes back untouched: its outer spaces stay, and {now} is still unfilled,
    // since filling is a separate step with fillInterpretPrompt.
    prefs.backend->values.insert("ai_feature_prompt_parseEvent", "  Mine: {now} ");
    EXPECT_EQ(waitForTask(source.prompt()), "  Mine: {now} ");
    // The speech-to-text prompt is not the interpretation prompt.
    prefs.backend->values.remove("ai_feature_prompt_parseEvent");
    prefs.backend->values.insert("ai_feature_prompt_speechToText", "other");
    EXPECT_EQ(waitForTask(source.prompt()), defaultInterpretPrompt());
}

TEST(InterpretationReplyTest, CodeFences)
{
    // The text is trimmed, then a fence is taken off each end. Only a lower-case json tag goes
    // with the opening fence, so "JSON" stays in front of the object. An opening fence counts only
    // at the very start: after "Sure! " it remains while the closing one is removed. Backticks
    // inside a value survive because the text neither begins nor ends with them.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"```json\n{\"a\":1}\n```", "{\"a\":1}"},
        {"  ```\n{\"a\":1}```  ", "{\"a\":1}"},
        {"```json{\"a\":1}```", "{\"a\":1}"},
        {"```JSON\n{\"a\":1}\n```", "JSON\n{\"a\":1}"},
        {"{\"a\":1}", "{\"a\":1}"},
        {"Sure! ```json\n{}\n```", "Sure! ```json\n{}"},
        {"\n\t{\"a\": \"```\"}\n", "{\"a\": \"```\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripCodeFences(c.in), c.out) << c.in.toStdString();
}

TEST(InterpretationReplyTest, DateTimesOfTheReply)
{
    // Times are taken as written. A zone suffix is dropped without shifting the hour, and seconds
    // are cut, not rounded, so 15:00:59.999 is 15:00. "T15" keeps the hour in the value but does
    // not count as timed, because the minutes are missing. 24:00 becomes midnight of the next day,
    // while 25:00, minute 60, 30 February, a one-digit hour and a doubled Z give no value at all.
    const struct {
        QString text;
        std::optional<ParsedDateTime> parsed;
    } cases[] = {
        {"2026-03-07", ParsedDateTime{at(2026, 3, 7), false}},
        {" 2026-03-07T15:00 ", ParsedDateTime{at(2026, 3, 7, 15), true}},
        {"2026-03-07 15:45", ParsedDateTime{at(2026, 3, 7, 15, 45), true}},
        {"2026-03-07T15:00Z", ParsedDateTime{at(2026, 3, 7, 15), true}},
        {"2026-03-07T15:00:59.999+02:00", ParsedDateTime{at(2026, 3, 7, 15), true}},
        {"2026-03-07T15:00-0500", ParsedDateTime{at(2026, 3, 7, 15), true}},
        {"2026-03-07T15", ParsedDateTime{at(2026, 3, 7, 15), false}},
        {"20260307", ParsedDateTime{at(2026, 3, 7), false}},
        {"2026-03-07T24:00", ParsedDateTime{at(2026, 3, 8), true}},
        {"2026-02-30", std::nullopt},
        {"2026-13-01T10:00", std::nullopt},
        {"2026-03-07T25:00", std::nullopt},
        {"2026-03-07T10:60", std::nullopt},
        {"2026-03-07T9:00", std::nullopt},
        {"friday", std::nullopt},
        {"", std::nullopt},
        {"2026-03-07T15:00ZZ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(parseAiDateTime(c.text)), show(c.parsed)) << c.text.toStdString();
}

TEST(InterpretationReplyTest, NearestAllowedNumberTiesGoToTheLarger)
{
    // Halfway values go up: 7.5 lies between 5 and 10 and gives 10, and 90 lies between 60 and 120
    // and gives 120. The widest gap is from 120 to 1440 with its middle at 780, so 780 gives 1440
    // and 779.9 still gives 120. Values outside the list end at its nearest edge, as -5 does at 0
    // and 3000 at 1440.
    const struct {
        double x;
        int minutes;
    } cases[] = {{45, 60}, {7.5, 10}, {-5, 0}, {3000, 1440}, {12.4, 10}, {12.5, 15}, {90, 120},
                 {0, 0},   {2.5, 5},  {780, 1440}, {779.9, 120}, {1e9, 1440}};
    for (const auto& c : cases)
        EXPECT_EQ(nearestAllowedNumber(reminderMinuteChoices, c.x), c.minutes) << c.x;
    // The same rule on a short list of the kind all-day reminders use, in days.
    EXPECT_EQ(nearestAllowedNumber({0, 1, 2}, 0.5), 1);
    EXPECT_EQ(nearestAllowedNumber({0, 1, 2}, 1.5), 2);
    EXPECT_EQ(nearestAllowedNumber({0, 1, 2}, -3), 0);
}

TEST(InterpretationReplyTest, RepliesThatAreNoObjectFail)
{
    // Valid JSON is not enough: an array, a text and a number fail just as prose, an empty reply
    // and an unclosed object do. The fenced case fails because stripCodeFences leaves the word
    // JSON before the braces.
    for (const QString reply : {"[1, 2]", "\"just text\"", "I could not understand that.", "", "```JSON\n{}\n```",
                                "{\"title\": \"x\"", "42"}) {
        // Written out with try instead of EXPECT_THROW so that both message() and what() can be
        // checked on the caught exception.
        try {
            parse(reply);
            ADD_FAILURE() << "read: " << reply.toStdString();
        } catch (const EventParseException& e) {
            EXPECT_EQ(e.message(), "json");
            EXPECT_STREQ(e.what(), "EventParseException: json");
        }
    }
    // The counterpart of the failing fence above: with a lower-case tag the object is reached and
    // read.
    EXPECT_EQ(parse("```json\n{\"start\": \"2026-03-06T15:00\"}\n```").draft.start, at(2026, 3, 6, 15));
}

TEST(InterpretationReplyTest, WithoutAStartOnlyTheTitleChanges)
{
    // The start is missing, unreadable, a number or null, and all four count as no start. The
    // number 20260306 is refused although the text "20260307" is a readable date, because the
    // field has to be text.
    for (const QString reply : {R"({"title": "Dentist", "notes": "n", "location": "l", "confidence": 0.2})",
                                R"({"title": "Dentist", "start": "next friday", "allDay": true, "confidence": 0.2})",
                                R"({"title": "Dentist", "start": 20260306, "confidence": 0.2})",
                                R"({"title": "Dentist", "start": null, "reminderMinutes": 60, "confidence": 0.2})"}) {
        const InterpretationResult result = parse(reply);
        EXPECT_FALSE(result.hasDate) << reply.toStdString();
        // Comparing whole drafts shows that the notes, location, all-day flag and reminder in
        // these replies were dropped, not only that the title was taken.
        EXPECT_EQ(result.draft, requestDraft().copyWith({.title = QString("Dentist")})) << reply.toStdString();
        // Confidence is reported even when no date was found.
        EXPECT_DOUBLE_EQ(result.confidence, 0.2);
    }
}

TEST(InterpretationReplyTest, TitlesAndConfidence)
{
    EXPECT_EQ(parse(R"({"title": "  Zahnarzt  "})").draft.title, "Zahnarzt");
    // A blank title counts as missing, and the typed text that replaces it is trimmed too.
    EXPECT_EQ(parse(R"({"title": "   "})", "  typed text ").draft.title, "typed text");
    EXPECT_EQ(parse(R"({"title": 7})", "typed").draft.title, "typed");
    // Titles are cut to 120 UTF-16 units.
    EXPECT_EQ(parse(R"({"title": ")" + QString(200, 'x') + "\"}").draft.title, QString(120, 'x'));
    // A cut never splits a character made of two code units.
    const QString emoji = QString(119, 'a') + QString::fromUtf8("\U0001F600");
    EXPECT_EQ(parse(R"({"title": ")" + emoji + "\"}").draft.title, QString(119, 'a'));

    // Numbers are clamped to the range 0 to 1. Anything that is not a JSON number, including a
    // number in quotes, gives the neutral 0.5.
    const struct {
        QString value;
        double confidence;
    } cases[] = {{"1.7", 1.0}, {"-0.3", 0.0}, {"0.8", 0.8}, {"1", 1.0}, {"\"0.9\"", 0.5}, {"null", 0.5}, {"true", 0.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(parse(R"({"confidence": )" + c.value + "}").confidence, c.confidence) << c.value.toStdString();
    EXPECT_DOUBLE_EQ(parse("{}").confidence, 0.5);
}

TEST(InterpretationReplyTest, TimesAndDays)
{
    // An end that is missing, unreadable or not after the start becomes start plus one hour.
    // Seconds are cut before that comparison, so an end of 15:00:30 equals a start of 15:00 and
    // gives 16:00, while 15:01:10 is kept as 15:01. For all-day events the end is the last day
    // itself, so a one-day event has equal start and end. A start without a time makes the event
    // all-day even against allDay false.
    const struct {
        const char* what;
        QString reply;
        bool allDay;
        FloatingDateTime start;
        FloatingDateTime end;
    } cases[] = {
        {"timed with an end", R"({"start": "2026-03-06T15:00", "end": "2026-03-06T16:30"})", false, at(2026, 3, 6, 15),
         at(2026, 3, 6, 16, 30)},
        {"no end: one hour", R"({"start": "2026-03-06T15:00"})", false, at(2026, 3, 6, 15), at(2026, 3, 6, 16)},
        {"23:30 ends the next day", R"({"start": "2026-03-06T23:30"})", false, at(2026, 3, 6, 23, 30), at(2026, 3, 7, 0, 30)},
        {"end equal to start", R"({"start": "2026-03-06T15:00", "end": "2026-03-06T15:00:30"})", false, at(2026, 3, 6, 15),
         at(2026, 3, 6, 16)},
        {"end before start", R"({"start": "2026-03-06T15:00", "end": "2026-03-06T09:00"})", false, at(2026, 3, 6, 15),
         at(2026, 3, 6, 16)},
        {"seconds are dropped", R"({"start": "2026-03-06T15:00:45", "end": "2026-03-06T15:01:10"})", false,
         at(2026, 3, 6, 15), at(2026, 3, 6, 15, 1)},
        {"zones are ignored", R"({"start": "2026-03-06T15:00Z", "end": "2026-03-06T17:00+09:00"})", false,
         at(2026, 3, 6, 15), at(2026, 3, 6, 17)},
        {"a date-only start with allDay false", R"({"start": "2026-03-06", "allDay": false})", true, at(2026, 3, 6),
         at(2026, 3, 6)},
        {"allDay true drops the time", R"({"start": "2026-03-06T15:00", "end": "2026-03-08T10:00", "allDay": true})", true,
         at(2026, 3, 6), at(2026, 3, 8)},
        {"the text true is no flag", R"({"start": "2026-03-06T15:00", "allDay": "true"})", false, at(2026, 3, 6, 15),
         at(2026, 3, 6, 16)},
        {"an all-day end before the start", R"({"start": "2026-03-06", "end": "2026-03-01"})", true, at(2026, 3, 6),
         at(2026, 3, 6)},
        {"an unreadable end", R"({"start": "2026-03-06T15:00", "end": "later"})", false, at(2026, 3, 6, 15),
         at(2026, 3, 6, 16)},
    };
    for (const auto& c : cases) {
        const InterpretationResult result = parse(c.reply);
        EXPECT_TRUE(result.hasDate) << c.what;
        EXPECT_EQ(result.draft.allDay, c.allDay) << c.what;
        // Compared as ISO text, so a mismatch prints two readable times.
        EXPECT_EQ(floatingIsoText(result.draft.start), floatingIsoText(c.start)) << c.what;
        EXPECT_EQ(floatingIsoText(result.draft.end), floatingIsoText(c.end)) << c.what;
    }
}

TEST(InterpretationReplyTest, OneHourLaterOnTheClockFaceAcrossDaylightSaving)
{
    // Nights on which European and American clocks change; floating time never sees them.
    const struct {
        // The added hour is plain arithmetic on the clock face. 01:45 on 8 March gives 02:45, a
        // time that American clocks skip that night, and 02:30 on 25 October gives 03:30 although
        // European clocks pass 02:30 twice.
        QString start;
        FloatingDateTime end;
    } cases[] = {{"2026-03-29T01:30", at(2026, 3, 29, 2, 30)},
                 {"2026-03-29T02:30", at(2026, 3, 29, 3, 30)},
                 {"2026-10-25T02:30", at(2026, 10, 25, 3, 30)},
                 {"2026-03-08T01:45", at(2026, 3, 8, 2, 45)},
                 {"2026-11-01T01:15", at(2026, 11, 1, 2, 15)}};
    for (const auto& c : cases) {
        const InterpretationResult result = parse(R"({"start": ")" + c.start + "\"}");
        EXPECT_EQ(floatingIsoText(result.draft.end), floatingIsoText(c.end)) << c.start.toStdString();
    }
}

TEST(InterpretationReplyTest, Reminders)
{
    // For a timed event the minutes go to the nearest allowed choice, so 45 becomes 60. For an
    // all-day event they are first turned into days: 720 is half a day and rounds up to 1, 2160 is
    // one and a half and gives 2, and 60 gives 0. Null or quoted minutes fall back to the default
    // of the matching kind, and an empty default means no reminder.
    const struct {
        QString start;
        QString minutes;
        ReminderDefaults defaults;
        EventReminder reminder;
    } cases[] = {
        {"2026-03-06T15:00", "45", {10, 1}, MinutesBeforeReminder{60}},
        {"2026-03-06T15:00", "7.5", {10, 1}, MinutesBeforeReminder{10}},
        {"2026-03-06T15:00", "-5", {10, 1}, MinutesBeforeReminder{0}},
        {"2026-03-06T15:00", "3000", {10, 1}, MinutesBeforeReminder{1440}},
        {"2026-03-06T15:00", "120", {10, 1}, MinutesBeforeReminder{120}},
        {"2026-03-06", "720", {10, 1}, DaysBeforeReminder{1}},
        {"2026-03-06", "2160", {10, 1}, DaysBeforeReminder{2}},
        {"2026-03-06", "60", {10, 2}, DaysBeforeReminder{0}},
        {"2026-03-06T15:00", "null", {30, 1}, MinutesBeforeReminder{30}},
        {"2026-03-06T15:00", "\"15\"", {30, 1}, MinutesBeforeReminder{30}},
        {"2026-03-06T15:00", "null", {std::nullopt, 1}, NoReminder{}},
        {"2026-03-06", "null", {10, 2}, DaysBeforeReminder{2}},
        {"2026-03-06", "null", {10, std::nullopt}, NoReminder{}},
    };
    for (const auto& c : cases) {
        // The minutes are spliced in without quotes, so a row can supply a JSON number, null or
        // text.
        const QString reply = R"({"start": ")" + c.start + R"(", "reminderMinutes": )" + c.minutes + "}";
        const InterpretationResult result = parseInterpretationReply(reply, requestDraft(), c.defaults, "t");
        EXPECT_EQ(result.draft.reminder, c.reminder) << reply.toStdString() << " " << result.draft.reminder.toString().toStdString();
    }
    // A missing field acts like null: the default of 10 applies, not the 5 the draft already held.
    EXPECT_EQ(parse(R"({"start": "2026-03-06T15:00"})").draft.reminder, EventReminder(MinutesBeforeReminder{10}));
}

TEST(InterpretationReplyTest, RepeatWeekdaysAndUntil)
{
    // 2026-03-06 is a Friday (5).
    const struct {
        // Duplicate weekdays collapse. 0, 8, a quoted "2" and 3.0 are all refused, and an empty
        // result falls back to the weekday of the start. The kind is trimmed and read without
        // regard to case. Until keeps only its day and is compared by day, so 08:00 on the start
        // day is accepted although the event begins at 15:00. An unreadable or earlier until is
        // dropped while the repeat itself stays.
        const char* what;
        QString fields;
        RepeatRule repeat;
    } cases[] = {
        {"weekly on the named days", R"("repeat": "weekly", "weekdays": [3, 1, 3])", WeeklyRepeat{1, 3}},
        {"only integers 1..7 count", R"("repeat": "weekly", "weekdays": [0, 8, "2", 3.0])", WeeklyRepeat{5}},
        {"no list: the start's weekday", R"("repeat": " Weekly ", "weekdays": "mon")", WeeklyRepeat{5}},
        {"daily ignores weekdays", R"("repeat": "daily", "weekdays": [1], "until": "2026-04-01")",
         DailyRepeat{at(2026, 4, 1)}},
        {"an unknown kind repeats never", R"("repeat": "fortnightly", "until": "2026-04-01")", NoRepeat{}},
        {"a kind that is no text", R"("repeat": 7)", NoRepeat{}},
        {"until before the start is dropped", R"("repeat": "monthly", "until": "2026-03-05")", MonthlyRepeat{}},
        {"until on the start day stays", R"("repeat": "yearly", "until": "2026-03-06T08:00")", YearlyRepeat{at(2026, 3, 6)}},
        {"an unreadable until", R"("repeat": "weekly", "weekdays": [5], "until": "soon")", WeeklyRepeat{5}},
    };
    for (const auto& c : cases) {
        const InterpretationResult result = parse(R"({"start": "2026-03-06T15:00", )" + c.fields + "}");
        EXPECT_EQ(result.draft.repeat, c.repeat) << c.what << ": " << result.draft.repeat.toString().toStdString();
    }
}

TEST(InterpretationReplyTest, NotesLocationAndColour)
{
    InterpretationResult result =
        parse(R"({"start": "2026-03-06T15:00", "notes": "  ask about x  ", "location": " Dr. Weber "})");
    EXPECT_EQ(result.draft.notes, QString("ask about x"));
    EXPECT_EQ(result.draft.location, QString("Dr. Weber"));
    EXPECT_EQ(result.draft.color, requestDraft().color);

    // Blank or missing values keep what the editor had.
    result = parse(R"({"start": "2026-03-06T15:00", "notes": "  ", "location": null})");
    EXPECT_EQ(result.draft.notes, requestDraft().notes);
    EXPECT_EQ(result.draft.location, requestDraft().location);

    // Each field has its own limit: 2000 units for notes and 200 for the location, with the rest
    // cut off.
    result = parse(R"({"start": "2026-03-06T15:00", "notes": ")" + QString(3000, 'n') + R"(", "location": ")" +
                   QString(300, 'l') + "\"}");
    EXPECT_EQ(result.draft.notes->size(), 2000);
    EXPECT_EQ(result.draft.location->size(), 200);
}

// The wall clock of the run.
class FixedClock final : public Clock {
public:
    explicit FixedClock(FloatingDateTime t) : t_(t) {}
    FloatingDateTime now() const override { return t_; }
    // Reuses the wall time's distance from the epoch with no time zone applied, so both methods
    // give the same reading.
    Instant nowInstant() const override { return Instant(t_.time_since_epoch()); }

private:
    FloatingDateTime t_;
};

// Each test stores its provider and settings, queues a reply if one is needed, and then calls
// useCase. Members are destroyed in reverse order, so useCase goes before the preferences and the
// server it works with.
class InterpretationRunTest : public ::testing::Test {
protected:
    testing::AiProviderServer server;
    testing::PreferencesFixture prefs;
    std::shared_ptr<AiInterpretEventTextUseCase> useCase;

    void SetUp() override
    {
        // With overrides honoured, the client talks to the address that addProvider() stores,
        // which is the local server.
        auto factory = std::make_shared<AiClientFactory>(prefs.store, AiBaseUrlOverrides::honoured);
        // The prompt source and the interpreter read from the same store, so what a test writes to
        // the backend before the call reaches both. The clock is fixed at 14:05 on Wednesday 4
        // March, which is the time the prompts must show.
        auto interpreter = std::make_shared<EventInterpreter>(factory, std::make_shared<InterpretPromptSource>(prefs.store),
                                                              prefs.store,
                                                              std::make_shared<FixedClock>(at(2026, 3, 4, 14, 5)));
        useCase = std::make_shared<AiInterpretEventTextUseCase>(interpreter);
    }
    // A provider needs three entries: its name in the added list, its address, and a key, which
    // lives in the vault and not among the preferences. A second call with another name replaces
    // the list instead of extending it.
    void addProvider(const QString& provider)
    {
        prefs.backend->values.insert("ai_added_providers", provider);
        prefs.backend->values.insert("ai_api_base_url_" + provider, server.baseUrl());
        prefs.vault->values.insert("ai_api_key_" + provider, "key-" + provider);
    }
    InterpretationRequest request(const QString& text)
    {
        return InterpretationRequest{text, requestDraft(), std::make_shared<AiCancellation>()};
    }
    // Needs at least one recorded request, since last() must not be called on an empty list.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(server.requests().last().body).object(); }
};

TEST_F(InterpretationRunTest, FromATypedTitleToAFilledDraft)
{
    addProvider("groq");
    // Stored as the app's own name for the language; the prompt has to show the tag "de" instead.
    prefs.backend->values.insert("app_language", "deutsch");
    prefs.backend->values.insert("time_format", "half");
    prefs.backend->values.insert("default_reminder_minutes", "30");
    // The reply has to be queued before the call. It is fenced, and its end and reminder are null,
    // so the run also passes through fence removal, the one-hour default and the stored reminder
    // default of 30.
    server.enqueue(testing::ScriptedReply::chat(
        "```json\n{\"title\": \"Zahnarzt\", \"allDay\": false, \"start\": \"2026-03-06T15:00\", \"end\": null, "
        "\"repeat\": \"none\", \"weekdays\": [], \"until\": null, \"location\": \"Dr. Weber\", \"notes\": null, "
        "\"reminderMinutes\": null, \"confidence\": 0.9}\n```"));

    const InterpretationResult result = waitForTask(useCase->call(request("Zahnarzt Freitag 15 Uhr bei Dr. Weber")));
    EXPECT_TRUE(result.hasDate);
    EXPECT_DOUBLE_EQ(result.confidence, 0.9);
    // Built from the request's draft, so the notes and colour are expected to survive a reply
    // whose notes are null.
    EventDraft expected = requestDraft();
    expected.title = "Zahnarzt";
    expected.location = QString("Dr. Weber");
    expected.start = at(2026, 3, 6, 15);
    expected.end = at(2026, 3, 6, 16);
    expected.reminder = MinutesBeforeReminder{30};
    EXPECT_EQ(result.draft, expected) << result.draft.toString().toStdString();

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().last().path, "/v1/chat/completions");
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray("Bearer key-groq"));
    const QJsonArray messages = lastBody().value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    // The first message carries the filled template and the second the typed text alone.
    EXPECT_EQ(messages[0].toObject().value("content").toString(),
              fillInterpretPrompt(defaultInterpretPrompt(), "de", at(2026, 3, 4, 14, 5), TimeFormat::half));
    // Repeats the key line as literal text, because the check above uses fillInterpretPrompt
    // itself and would not notice a mistake made there.
    EXPECT_TRUE(messages[0].toObject().value("content").toString().contains(
        "Now: 2026-03-04T14:05 (Wednesday). The user's language: de. Time format: 12h."));
    EXPECT_EQ(messages[1].toObject().value("content").toString(), "Zahnarzt Freitag 15 Uhr bei Dr. Weber");
    EXPECT_EQ(lastBody().value("model").toString(), "meta-llama/llama-4-scout-17b-16e-instruct");
}

TEST_F(InterpretationRunTest, AnthropicAndACustomPrompt)
{
    addProvider("anthropic");
    prefs.backend->values.insert("ai_feature_prompt_parseEvent", "Mine at {now}, {language}.");
    prefs.backend->values.insert("app_language", "brazillianPortuguese");
    // A reply with only a title has no start, so nothing but the title may change.
    server.enqueue(testing::ScriptedReply::messages(R"({"title": "Dentista"})"));
    const InterpretationResult result = waitForTask(useCase->call(request("dentista sexta")));
    EXPECT_FALSE(result.hasDate);
    EXPECT_EQ(result.draft, requestDraft().copyWith({.title = QString("Dentista")}));
    EXPECT_EQ(server.requests().last().path, "/v1/messages");
    // This provider takes the prompt in a top-level field, not as a message. Placeholders are
    // filled in a custom prompt just as in the built-in one.
    EXPECT_EQ(lastBody().value("system").toString(), "Mine at 2026-03-04T14:05, pt_BR.");
}

TEST_F(InterpretationRunTest, FailuresReachTheEditor)
{
    // No usable provider: nothing is asked.
    try {
        waitForTask(useCase->call(request("x")));
        ADD_FAILURE() << "interpreted without a provider";
    } catch (const AiClientException& e) {
        EXPECT_EQ(e.kind(), AiClientErrorKind::noApiKey);
    }
    // The failure comes before any request is sent, not from a refused one.
    EXPECT_TRUE(server.requests().isEmpty());

    // Added after the use case was built, and the next call already finds it, so providers are
    // looked up per call.
    addProvider("openai");
    server.enqueue(testing::ScriptedReply::withStatus(401));
    try {
        waitForTask(useCase->call(request("x")));
        ADD_FAILURE() << "a rejected key was not reported";
    } catch (const AiClientException& e) {
        EXPECT_EQ(e.kind(), AiClientErrorKind::providerKeyRejected);
    }
    // The request itself succeeds here, so the failure comes from reading the reply and has a
    // different type from the client errors above.
    server.enqueue(testing::ScriptedReply::chat("I am not sure what you mean."));
    EXPECT_THROW(waitForTask(useCase->call(request("x"))), EventParseException);
}

} // namespace
} // namespace orvanta
