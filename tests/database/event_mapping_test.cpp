// Event rows: converters, encodings, change sets and reading rows back, in several time zones.
#include "database/event_mapping.h"
#include "events/clock.h"
#include "tests/database/store_fixture.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Follows event data through its forms: a draft becomes a companion of column values, the
// companion a stored row, and the row a calendar event again. The plain tests exercise converters,
// search text, companions and record printing without a database. Those on this fixture go through
// real rows, written either by the dao or as raw SQL for values that a draft would not produce.
// Wall-clock times are stored without regard to the zone, while the JSON form converts them to
// instants, so the two give different numbers outside UTC.
class EventRowTest : public StoreFixture {
protected:
    // Inserts a raw row (as another build or a damaged file might have written it).
    int insertRaw(const QString& columns, const QString& values) {
        // The two texts are pasted into the statement, so values must be SQL literals with their
        // own quotes, matching the columns in number and order. The random uid keeps rows inserted
        // by one test apart.
        exec(QStringLiteral("INSERT INTO event_model (uid, title, search_text, created_at, updated_at, %1) VALUES "
                            "(lower(hex(randomblob(16))), 't', 't', 0, 0, %2)")
                 .arg(columns, values));
        // Takes the highest id as that of the row just inserted, which relies on ids growing with
        // each insert.
        return int(scalar(QStringLiteral("SELECT max(id) FROM event_model")));
    }
    // Takes the same two steps as a normal read, dao and then mapping; a missing row throws here
    // instead of dereferencing an empty optional.
    CalendarEvent readBack(int id) {
        const auto row = awaitTask(dao.findById(id));
        if (!row) throw std::runtime_error("row missing");
        return calendarEventFromRow(*row);
    }
};

} // namespace

TEST(FloatingColumns, StoreTheWallClockFieldsAsUtcSecondsInEveryZone) {
    // 2024-06-01 09:00 wall clock is stored as the Unix seconds of 2024-06-01 09:00 UTC.
    const FloatingDateTime nine = at(2024, 6, 1, 9, 0);
    EXPECT_EQ(floatingSeconds(nine), 1717232400);
    EXPECT_EQ(FloatingTimeConverter::fromSeconds(1717232400), nine);
    // Sub-seconds are dropped: only the fields down to the second count, also before 1970.
    EXPECT_EQ(floatingSeconds(nine + std::chrono::microseconds(999'999)), 1717232400);
    // Half a second before 1970 is -0.5 s and must round down to -1. Cutting towards zero would
    // give 0, which is already the next day.
    EXPECT_EQ(floatingSeconds(at(1969, 12, 31, 23, 59, 59) + std::chrono::milliseconds(500)), -1);
    EXPECT_EQ(std::get<std::int64_t>(FloatingTimeConverter::toSql(nine)), 1717232400);
    EXPECT_TRUE(isSqlNull(FloatingTimeConverter::toSql(std::nullopt)));
    EXPECT_EQ(FloatingTimeConverter::fromSql(std::nullopt), std::nullopt);
    // The limit is 100,000,000 days of 86,400 seconds. The limit itself is accepted, and one
    // second beyond it on either side throws.
    EXPECT_THROW(FloatingTimeConverter::fromSeconds(8'640'000'000'001), std::range_error);
    EXPECT_THROW(FloatingTimeConverter::fromSeconds(-8'640'000'000'001), std::range_error);
    EXPECT_NO_THROW(FloatingTimeConverter::fromSeconds(8'640'000'000'000));
    EXPECT_EQ(instantSeconds(instantAt(1700000000) + std::chrono::milliseconds(999)), 1700000000);
}

// The arguments come as title, notes, location, but the text joins title, location, notes. Accents
// and case are folded and runs of white space shrink to one space; absent notes leave no trailing
// space.
TEST(SearchText, FoldsAndJoinsLocationBeforeNotes) {
    EXPECT_EQ(buildSearchText(QStringLiteral("Café  da Manhã"), QStringLiteral("Pão"), QStringLiteral("Sala 1")),
              QStringLiteral("cafe da manha sala 1 pao"));
    EXPECT_EQ(buildSearchText(QStringLiteral("Café  da Manhã"), std::nullopt, QStringLiteral("Sala 1")),
              QStringLiteral("cafe da manha sala 1"));
    EXPECT_EQ(normalizeSearchText(QStringLiteral("  A\t\nB  ")), QStringLiteral("a b"));
    // Duplicates are dropped after folding, so "Reunião" and "reunião" count as one term, kept at
    // its first position.
    EXPECT_EQ(searchTerms(QStringLiteral("  Reunião   SEMANAL \t reunião ")),
              (QStringList{QStringLiteral("reuniao"), QStringLiteral("semanal")}));
    EXPECT_EQ(searchTerms(QStringLiteral("Café café")), QStringList{QStringLiteral("cafe")});
    EXPECT_TRUE(searchTerms(QStringLiteral("  ")).isEmpty());
}

TEST(Companion, CarriesTheDraftsColumns) {
    EventDraft draft = timedDraft(QStringLiteral("Stand-up"), at(2024, 5, 8, 9), at(2024, 5, 8, 10));
    // The days are given out of order on purpose: the column must hold them sorted, as [1,3].
    draft.repeat = WeeklyRepeat({3, 1}, at(2024, 6, 30));
    draft.reminder = MinutesBeforeReminder{30};
    draft.color = EventColor::fromKey(QStringLiteral("#a1b2c3"));
    const EventModelCompanion c = toCompanion(draft);
    EXPECT_EQ(c.weekdays, Value<QString>(QStringLiteral("[1,3]")));
    EXPECT_EQ(c.repeat, Value<QString>(QStringLiteral("weekly")));
    EXPECT_EQ(c.color, Value<QString>(QStringLiteral("#A1B2C3")));
    EXPECT_EQ(c.reminderMinutes, Value<int>(30));
    // A column can hold a value, be null or be absent. The reminder kind that is not in use is
    // null, while the columns a draft knows nothing about, such as uid and createdAt, stay absent
    // for the caller to fill in.
    EXPECT_TRUE(c.reminderDaysBefore.isNull());
    EXPECT_EQ(c.repeatUntil, Value<FloatingDateTime>(at(2024, 6, 30)));
    EXPECT_FALSE(c.uid.present());
    EXPECT_FALSE(c.hlc.present());
    EXPECT_FALSE(c.createdAt.present());
    EXPECT_FALSE(c.snoozedUntil.present());

    // The same draft is reused, so the weekdays, end date and minutes of its earlier weekly rule
    // must not linger in the new companion.
    draft.repeat = DailyRepeat{};
    draft.reminder = EventReminder{};
    const EventModelCompanion daily = toCompanion(draft);
    EXPECT_TRUE(daily.weekdays.isNull());
    EXPECT_TRUE(daily.repeatUntil.isNull());
    EXPECT_TRUE(daily.reminderMinutes.isNull());
    EXPECT_TRUE(daily.reminderDaysBefore.isNull());
    EXPECT_EQ(encodeWeekdays({7, 1, 3}), QStringLiteral("[1,3,7]"));
}

// With true, required columns must be present; with false, as in the last check, an entirely empty
// companion passes. All faults are gathered into one message instead of stopping at the first.
TEST(Companion, CheckListsEveryBrokenColumn) {
    EventModelCompanion c;
    c.title = Value<QString>::null();
    c.color = Value<QString>::null();
    // A plain try block is used because the message itself is examined, not just the exception
    // type.
    try {
        checkCompanion(c, true);
        FAIL() << "accepted";
    } catch (const InvalidDataError& e) {
        const QString message = QString::fromStdString(e.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("Sorry, EventModelCompanion(id: Value.absent(), uid: Value.absent(), "
                                                      "title: Value(null)")))
            << e.what();
        // The two faults have different wording: uid was never set, whereas title was set to null.
        EXPECT_TRUE(message.contains(QStringLiteral(" cannot be used for that because: \n• uid: This value was required, but "
                                                    "isn't present\n• title: This column is not nullable and doesn't have a "
                                                    "default value. Null fields thus can't be inserted.\n")))
            << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("• color: This column is not nullable"))) << e.what();
        EXPECT_TRUE(message.endsWith(QStringLiteral("• updatedAt: This value was required, but isn't present\n"))) << e.what();
    }
    EXPECT_NO_THROW(checkCompanion(EventModelCompanion{}, false));
}

TEST_F(EventRowTest, DraftRoundTripsThroughARow) {
    // Many European zones skip from 02:00 to 03:00 on this night. Start and end must still come
    // back as 01:30 and 03:15, since no zone takes part in storing them.
    EventDraft draft = timedDraft(QStringLiteral("Consulta"), at(2024, 3, 31, 1, 30), at(2024, 3, 31, 3, 15));
    draft.notes = QStringLiteral("Levar exames");
    draft.location = QStringLiteral("Clínica");
    draft.color = EventColor::fromKey(QStringLiteral("lilac"));
    // Stored sorted as [3,7], yet the draft read back must equal this one, so the order in which
    // days are given cannot matter to equality.
    draft.repeat = WeeklyRepeat({7, 3}, at(2024, 12, 29));
    draft.reminder = MinutesBeforeReminder{1440};
    EventModelCompanion c = toCompanion(draft);
    // toCompanion leaves these columns absent, and an insert requires uid, createdAt and
    // updatedAt. The second row below omits hlc, which is optional.
    c.uid = QStringLiteral("00112233445566778899aabbccddeeff");
    c.createdAt = instantAt(1700000000);
    c.updatedAt = instantAt(1700000100);
    c.hlc = QStringLiteral("h");
    const int id = awaitTask(dao.insert(c));
    const auto row = awaitTask(dao.findById(id));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->searchText, QStringLiteral("consulta clinica levar exames"));
    // Midnight UTC of 31 March 2024 is 1711843200, and 01:30 adds 5400 seconds.
    EXPECT_EQ(scalar(QStringLiteral("SELECT start_at FROM event_model WHERE id = ?"), {std::int64_t(id)}), 1711848600);
    const CalendarEvent event = calendarEventFromRow(*row);
    // Comparing whole drafts covers every field that takes part in their equality, not only those
    // named here.
    EXPECT_EQ(EventDraft::fromEvent(event), draft);
    EXPECT_EQ(event.uid, QStringLiteral("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(event.createdAt, instantAt(1700000000));
    EXPECT_EQ(event.updatedAt, instantAt(1700000100));

    EventDraft allDay = timedDraft(QStringLiteral("Férias"), at(2024, 7, 1), at(2024, 7, 14));
    allDay.allDay = true;
    // An all-day event needs a reminder in days, because one in minutes is ignored when such a row
    // is read back.
    allDay.reminder = DaysBeforeReminder{2};
    allDay.repeat = YearlyRepeat{};
    EventModelCompanion c2 = toCompanion(allDay);
    c2.uid = QStringLiteral("ffeeddccbbaa99887766554433221100");
    c2.createdAt = instantAt(1);
    c2.updatedAt = instantAt(2);
    const int id2 = awaitTask(dao.insert(c2));
    EXPECT_EQ(EventDraft::fromEvent(readBack(id2)), allDay);
}

TEST_F(EventRowTest, OddStoredValuesReadBackWithoutFailing) {
    struct Case {
        const char* name;
        QString columns;
        QString values;
        std::function<void(const CalendarEvent&)> check;
    };
    // 2024-05-08 (a Wednesday) 09:00 wall clock.
    const QString start = QStringLiteral("1715158800");
    const QString end = QStringLiteral("1715162400");
    // A weekly rule without a usable day falls back to the weekday of the start, here 3 for
    // Wednesday.
    const auto weeklyOnStartDay = [](const CalendarEvent& e) { EXPECT_EQ(e.repeat, RepeatRule(WeeklyRepeat({3}))); };
    // Each case pairs a column list with literals for insertRaw. In '[0, 8, "1", 2.5]' nothing
    // survives: 0 and 8 lie outside 1 to 7, "1" is text and 2.5 is not whole. An unknown repeat
    // gives no repetition at all, even with weekdays and an end date beside it. A reminder counts
    // only in the column that fits the kind of event, minutes for timed and days for all-day. An
    // unknown colour reads as "none", and a hex colour comes back in upper case.
    const std::vector<Case> cases{
        {"weekdaysNull", "start_at, end_at, repeat, weekdays", start + "," + end + ",'weekly', NULL", weeklyOnStartDay},
        {"weekdaysEmptyText", "start_at, end_at, repeat, weekdays", start + "," + end + ",'weekly', ''", weeklyOnStartDay},
        {"weekdaysEmptyList", "start_at, end_at, repeat, weekdays", start + "," + end + ",'weekly', '[]'", weeklyOnStartDay},
        {"weekdaysNothingValid", "start_at, end_at, repeat, weekdays", start + "," + end + ",'weekly', '[0, 8, \"1\", 2.5]'",
         weeklyOnStartDay},
        {"weekdaysNotJson", "start_at, end_at, repeat, weekdays", start + "," + end + ",'weekly', '{oops'", weeklyOnStartDay},
        {"weekdaysOrder", "start_at, end_at, repeat, weekdays", start + "," + end + ",'weekly', '[7, 1, 3]'",
         [](const CalendarEvent& e) { EXPECT_EQ(e.repeat, RepeatRule(WeeklyRepeat({1, 3, 7}))); }},
        {"unknownRepeat", "start_at, end_at, repeat, weekdays, repeat_until",
         start + "," + end + ",'fortnightly', '[1]', 1717200000",
         [](const CalendarEvent& e) { EXPECT_EQ(e.repeat, RepeatRule(NoRepeat{})); }},
        {"allDayIgnoresMinutes", "start_at, end_at, all_day, reminder_minutes", start + "," + end + ", 1, 30",
         [](const CalendarEvent& e) { EXPECT_TRUE(e.reminder.isNone()); }},
        {"timedIgnoresDays", "start_at, end_at, reminder_days_before", start + "," + end + ", 1",
         [](const CalendarEvent& e) { EXPECT_TRUE(e.reminder.isNone()); }},
        {"unknownColour", "start_at, end_at, color", start + "," + end + ", 'Blue'",
         [](const CalendarEvent& e) { EXPECT_EQ(e.color.key(), QStringLiteral("none")); }},
        {"lowerHexColour", "start_at, end_at, color", start + "," + end + ", '#a1b2c3'",
         [](const CalendarEvent& e) { EXPECT_EQ(e.color.key(), QStringLiteral("#A1B2C3")); }},
        {"allDayAnyNonZero", "start_at, end_at, all_day", start + "," + end + ", 1",
         [](const CalendarEvent& e) { EXPECT_TRUE(e.allDay); }},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure, which would otherwise point only at a lambda shared by
        // several cases.
        SCOPED_TRACE(c.name);
        c.check(readBack(insertRaw(c.columns, c.values)));
    }
}

TEST_F(EventRowTest, OutOfRangeStoredTimeIsAReadErrorNotACrash) {
    // Both values exceed the limit of 8,640,000,000,000 seconds, so the exception comes from
    // findById itself, before the row could be mapped to an event.
    const int id = insertRaw(QStringLiteral("start_at, end_at"), QStringLiteral("9000000000000000, 9000000000000001"));
    EXPECT_THROW(awaitTask(dao.findById(id)), std::range_error);
    // The file itself stays usable.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1);
}

TEST(RowRecords, PrintTheirFieldsInOrder) {
    EventModelData row;
    row.id = 7;
    row.uid = QStringLiteral("u");
    row.startAt = at(2024, 1, 2, 3, 4, 5);
    const QString text = row.toString();
    // An empty text prints as nothing between the commas, whereas an absent one prints as null.
    EXPECT_TRUE(text.startsWith(QStringLiteral("EventModelData(id: 7, uid: u, title: , notes: null, location: null"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("startAt: 2024-01-02T03:04:05, "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("hlc: , deletedAt: null)"))) << text.toStdString();
}

TEST(RowRecords, HaveAGenericJsonFormInFieldOrder) {
    EventModelData row;
    row.id = 3;
    row.uid = QStringLiteral("u");
    row.createdAt = instantAt(1700000000);
    row.updatedAt = instantAt(1700000001);
    row.deletedAt = instantAt(1700000002);
    row.startAt = at(2024, 6, 1, 9);
    row.endAt = at(2024, 6, 1, 10);
    const std::string json = row.toJson();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(json.rfind("{\"id\":3,\"uid\":\"u\",\"title\":\"\",\"notes\":null,", 0), 0u) << json;
    // The JSON form reads the wall clock in the local zone, so the number depends on where the
    // test runs and has to be computed. The createdAt below is an instant and can be written out:
    // 1700000000 seconds become 1700000000000 milliseconds.
    const auto startMs = std::chrono::floor<std::chrono::milliseconds>(localToInstant(at(2024, 6, 1, 9)).time_since_epoch()).count();
    EXPECT_NE(json.find("\"startAt\":" + std::to_string(startMs) + ","), std::string::npos) << json;
    EXPECT_NE(json.find("\"createdAt\":1700000000000,\"updatedAt\":1700000001000,\"hlc\":\"\",\"deletedAt\":1700000002000}"),
              std::string::npos)
        << json;
}

TEST(RowRecords, TheOtherTablesPrintAndHaveJsonFormsInFieldOrder) {
    // The source is left unset on purpose, so the expected "app" checks its default. In print, the
    // occurrence carries no zone, being a wall-clock time, while doneAt ends in Z as an instant in
    // UTC.
    EventCompletionModelData completion;
    completion.id = 4;
    completion.eventId = 9;
    completion.occurrenceStartAt = at(2024, 6, 1, 9);
    completion.doneAt = instantAt(1700000000);
    const auto occurrenceMs =
        std::chrono::floor<std::chrono::milliseconds>(localToInstant(at(2024, 6, 1, 9)).time_since_epoch()).count();
    // The enqueued time is a plain integer and appears unchanged in both forms, unlike the
    // instants of other tables, which are scaled to milliseconds in JSON.
    SyncOutboxModelData outbox{QStringLiteral("event"), QStringLiteral("u1"), 1700000000123, std::nullopt, true};
    const struct {
        QString printed;
        std::string json;
        QString expectedPrinted;
        std::string expectedJson;
    } cases[] = {
        {completion.toString(), completion.toJson(),
         QStringLiteral("EventCompletionModelData(id: 4, eventId: 9, occurrenceStartAt: 2024-06-01T09:00:00, doneAt: "
                        "2023-11-14T22:13:20.000Z, source: app)"),
         "{\"id\":4,\"eventId\":9,\"occurrenceStartAt\":" + std::to_string(occurrenceMs) +
             ",\"doneAt\":1700000000000,\"source\":\"app\"}"},
        {VeradyneExecutedRequestModelData{QStringLiteral("r"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("f"),
                                          QStringLiteral("x"), 42}
             .toString(),
         VeradyneExecutedRequestModelData{QStringLiteral("r"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("f"),
                                          QStringLiteral("x"), 42}
             .toJson(),
         QStringLiteral("VeradyneExecutedRequestModelData(requestId: r, callerAppId: c, action: a, fingerprint: f, response: x, "
                        "executedAt: 42)"),
         R"({"requestId":"r","callerAppId":"c","action":"a","fingerprint":"f","response":"x","executedAt":42})"},
        {outbox.toString(), outbox.toJson(),
         QStringLiteral("SyncOutboxModelData(entity: event, uid: u1, enqueuedAt: 1700000000123, batchId: null, "
                        "changedAfterSend: true)"),
         R"({"entity":"event","uid":"u1","enqueuedAt":1700000000123,"batchId":null,"changedAfterSend":true})"},
        {SyncMetaModelData{QStringLiteral("hlc_last"), QStringLiteral("1-0")}.toString(),
         SyncMetaModelData{QStringLiteral("hlc_last"), QStringLiteral("1-0")}.toJson(),
         QStringLiteral("SyncMetaModelData(key: hlc_last, value: 1-0)"), R"({"key":"hlc_last","value":"1-0"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.printed, c.expectedPrinted);
        EXPECT_EQ(c.json, c.expectedJson);
    }
}
