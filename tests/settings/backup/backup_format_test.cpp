// The backup file: the golden file written byte for byte, the round trip, every refusal of the
// reader with its message, the tolerances of one record and the two date-time text forms.
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "settings/backup/backup_json_writer.h"
#include "settings/backup/backup_workers.h"
#include "tests/events/events_test_support.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvanta {
namespace {

using testing::dt;
using namespace std::chrono;
using Json = nlohmann::json;

// Takes a zone-free date-time and reads its distance from the epoch as UTC, so the fields are the
// UTC fields whatever zone the machine uses. The micros argument exists for checks that fractions
// of a second are cut.
Instant utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int micros = 0)
{
    return Instant{floatingDateTime(y, mo, d, h, mi, s, micros).time_since_epoch()};
}

// The digit has to be one of 0-9 or a-f in lower case: the reader replaces an ill-formed uid with
// a fresh one and lower-cases a well-formed one, so any other character would break the uid
// comparison of the round trip.
QString uidOf(char digit)
{
    return QString(32, QLatin1Char(digit));
}

// The fixed calendar of the golden file: every member, every kind of rule and reminder, texts that
// need escaping, non-ASCII titles and notes of 2,000 characters.
QList<CalendarEvent> goldenEvents()
{
    QList<CalendarEvent> events;

    CalendarEvent plain;
    // The id is not among the fifteen members of a record. A round trip gives back the uid but not
    // this number.
    plain.id = 7;
    plain.uid = uidOf('a');
    plain.title = QStringLiteral("Dentist");
    plain.start = dt(2024, 3, 5, 9, 30);
    plain.end = dt(2024, 3, 5, 10, 30);
    plain.reminder = MinutesBeforeReminder{10};
    plain.snoozedUntil = dt(2024, 3, 5, 9, 40); // never written
    // One microsecond short of 08:00:01. The time has to come back as 08:00:00, so rounding
    // instead of cutting would show up here.
    plain.createdAt = utc(2024, 3, 1, 8, 0, 0, 999999);
    plain.updatedAt = utc(2024, 3, 2, 17, 45, 3);
    events.append(plain);

    CalendarEvent weekly;
    weekly.id = 8;
    weekly.uid = uidOf('b');
    weekly.title = QStringLiteral("Reunião de equipe — 東京 🗓️");
    // The space after \x01 ends the hex escape. Without it the following "a" would be taken as a
    // third hex digit and the character would change.
    weekly.notes = QStringLiteral("Line one\nline \"two\"\twith a tab and a backslash \\ and \x01 a control");
    weekly.location = QStringLiteral("Sala Ω, São Paulo");
    // Given in lower case on purpose: the record test expects the key in upper case, "#1A2B3C".
    weekly.color = EventColor::fromKey(QStringLiteral("#1a2b3c"));
    // The only start with seconds. They are written to the file, but a draft holds whole minutes,
    // so after reading it is 09:30.
    weekly.start = dt(2024, 3, 5, 9, 30, 15);
    weekly.end = dt(2024, 3, 5, 11, 0);
    // Weekdays are given out of order so that the record test can see them written sorted, as 1,
    // 3, 5.
    weekly.repeat = WeeklyRepeat({5, 1, 3}, dt(2024, 12, 31));
    weekly.reminder = MinutesBeforeReminder{1440};
    weekly.createdAt = utc(2023, 12, 31, 23, 59, 59);
    weekly.updatedAt = utc(2024, 1, 1);
    events.append(weekly);

    CalendarEvent allDay;
    allDay.id = 9;
    allDay.uid = uidOf('c');
    allDay.title = QStringLiteral("Férias");
    // 2,000 characters of two UTF-8 bytes each, so 4,000 bytes in the file. A limit counted in
    // bytes instead of characters would cut this text.
    allDay.notes = QString(2000, QChar(u'ñ'));
    allDay.color = EventColor::fromKey(QStringLiteral("green"));
    allDay.allDay = true;
    allDay.start = dt(2024, 7, 1);
    // An all-day end names the last day covered, not the day after: the repair tests give an
    // all-day event without an end its own start day.
    allDay.end = dt(2024, 7, 14);
    allDay.repeat = YearlyRepeat{};
    allDay.reminder = DaysBeforeReminder{1};
    allDay.createdAt = utc(2024, 2, 29, 12);
    allDay.updatedAt = utc(2024, 2, 29, 12);
    events.append(allDay);

    CalendarEvent monthly;
    monthly.id = 10;
    monthly.uid = uidOf('d');
    monthly.title = QStringLiteral("Пятница");
    // Two minutes long, yet it crosses a day, a month and a year. Colour and reminder stay at
    // their defaults here, which covers an event that has neither.
    monthly.start = dt(1999, 12, 31, 23, 59);
    monthly.end = dt(2000, 1, 1, 0, 1);
    monthly.repeat = MonthlyRepeat{dt(2000, 6, 30)};
    monthly.createdAt = utc(1999, 1, 2, 3, 4, 5);
    monthly.updatedAt = utc(1999, 1, 2, 3, 4, 5);
    events.append(monthly);

    CalendarEvent daily;
    daily.id = 11;
    daily.uid = uidOf('e');
    daily.title = QStringLiteral("Stand-up");
    daily.color = EventColor::fromKey(QStringLiteral("lilac"));
    daily.start = dt(2024, 3, 4, 8, 0);
    daily.end = dt(2024, 3, 4, 8, 15);
    daily.repeat = DailyRepeat{};
    // Zero minutes is a real reminder, at the start itself, and differs from no reminder. Code
    // that treated 0 as missing would fail the round trip.
    daily.reminder = MinutesBeforeReminder{0};
    daily.createdAt = utc(2024, 3, 4);
    daily.updatedAt = utc(2024, 3, 4, 0, 0, 1);
    events.append(daily);
    return events;
}

QByteArray fixture(const QString& name)
{
    // Opened without the Text flag, so line ends are not translated and the comparison sees the
    // bytes on disk. A checkout that turns the fixture's line ends into CRLF breaks the golden
    // test.
    QFile file(testing::sourceDir() + QStringLiteral("/tests/settings/backup/fixtures/") + name);
    // EXPECT is used because ASSERT can't be used in a function that returns a value. After a
    // failed open the function goes on and returns an empty array, so the caller's comparison
    // fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

TEST(BackupFormat, WritesTheGoldenFileByteForByte)
{
    // The half second has no place in the written text, since formatUtcDateTime cuts to whole
    // seconds.
    const QByteArray written = encodeBackupUtf8(goldenEvents(), utc(2024, 3, 5, 14, 7, 9, 500000));
    const QByteArray golden = fixture(QStringLiteral("golden_backup.json"));
    // Compared as std::string because GoogleTest then prints a readable line-by-line difference
    // for multi-line text.
    EXPECT_EQ(written.toStdString(), golden.toStdString());
    // The QString form has to hold the same text as the UTF-8 form, so a change to one encoder
    // must reach the other.
    EXPECT_EQ(encodeBackup(goldenEvents(), utc(2024, 3, 5, 14, 7, 9, 500000)), QString::fromUtf8(golden));
}

TEST(BackupFormat, AnEmptyCalendarWritesAnEmptyEventList)
{
    // Pins two details of the layout: an empty list stays on one line as [], and there is no line
    // break after the last brace.
    EXPECT_EQ(encodeBackupUtf8({}, utc(2024, 3, 5, 14, 7, 9)).toStdString(),
              "{\n  \"app\": \"orvanta\",\n  \"version\": 1,\n  \"exportedAt\": \"2024-03-05T14:07:09Z\",\n"
              "  \"events\": []\n}");
}

TEST(BackupFormat, RecordHasFifteenMembersInOrderAndNoLocalFields)
{
    // Event 1 is the weekly one, the only one with weekdays. The ordered type matters: plain
    // nlohmann::json sorts its keys by name, which would hide the order the writer chose.
    const nlohmann::ordered_json record = eventToBackupJson(goldenEvents()[1]);
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"uid", "title", "notes", "location", "color", "allDay", "startAt", "endAt",
                                              "repeat", "weekdays", "repeatUntil", "reminderMinutes",
                                              "reminderDaysBefore", "createdAt", "updatedAt"}));
    EXPECT_EQ(record["weekdays"], nlohmann::ordered_json({1, 3, 5}));
    EXPECT_EQ(record["color"], "#1A2B3C");
    // This event has a minutes reminder, so the days member is written as null instead of being
    // left out. That keeps the set of members the same for both kinds of reminder.
    EXPECT_TRUE(record["reminderDaysBefore"].is_null());
}

TEST(BackupFormat, RoundTripKeepsEveryFieldAndTimeToTheSecond)
{
    const QList<CalendarEvent> events = goldenEvents();
    const BackupContents contents = decodeBackup(encodeBackup(events, utc(2024, 3, 5, 14, 7, 9)));
    EXPECT_EQ(contents.version, 1);
    EXPECT_EQ(contents.exportedAt, utc(2024, 3, 5, 14, 7, 9));
    // Must be an ASSERT: the loop below indexes entries by the position in events and would run
    // past the end of a shorter list.
    ASSERT_EQ(contents.entries.size(), events.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const BackupEntry& entry = contents.entries[i];
        EXPECT_EQ(entry.uid, events[i].uid);
        // The expected side is normalized too, because the reader returns normalized drafts. The
        // weekly event starts at 09:30:15, and both sides hold 09:30 when compared.
        EXPECT_EQ(entry.draft, EventDraft::fromEvent(events[i]).normalized());
        // The floor mirrors the writer's cut: 08:00:00.999999 was written as 08:00:00, so the
        // original value with its microseconds would not match.
        EXPECT_EQ(entry.createdAt, floor<seconds>(events[i].createdAt));
        EXPECT_EQ(entry.updatedAt, floor<seconds>(events[i].updatedAt));
    }
    // The seconds of a timed start are written only when they are there, and read back.
    EXPECT_EQ(formatFloatingDateTime(dt(2024, 3, 5, 9, 30)), QStringLiteral("2024-03-05T09:30"));
    EXPECT_EQ(formatFloatingDateTime(dt(2024, 3, 5, 9, 30, 15)), QStringLiteral("2024-03-05T09:30:15"));
}

// Covers what the workers add to the plain functions: the same result, a named thread other than
// the caller's, and a refusal thrown on the worker that reaches the waiting caller with its type
// and message.
TEST(BackupFormat, WorkersRunOnTheirOwnThreadsAndPassRefusalsOn)
{
    const QList<CalendarEvent> events = goldenEvents();
    QByteArray bytes = testing::waitForTask(encodeBackupInWorker(events, utc(2024, 3, 5, 14, 7, 9)));
    EXPECT_EQ(bytes, encodeBackupUtf8(events, utc(2024, 3, 5, 14, 7, 9)));
    EXPECT_EQ(testing::waitForTask(decodeBackupInWorker(QString::fromUtf8(bytes))).entries.size(), events.size());

    QString threadName;
    const QThread* caller = QThread::currentThread();
    // Only compared by address, never followed, because a one-shot thread may already be gone when
    // the task has finished. The object name is copied inside the lambda for the same reason.
    const QThread* worker = nullptr;
    // The lambda writes to locals by reference. This relies on waitForTask returning only after
    // the lambda has run, so the task must not be left unawaited.
    testing::waitForTask(runInOneShotWorker<int>(QStringLiteral("orvanta-backup-decode"), [&] {
        threadName = QThread::currentThread()->objectName();
        worker = QThread::currentThread();
        return 0;
    }));
    EXPECT_EQ(threadName, QStringLiteral("orvanta-backup-decode"));
    EXPECT_NE(worker, caller);

    // A plain try block instead of EXPECT_THROW, because both the error kind and the message of
    // the caught exception are checked.
    try {
        testing::waitForTask(decodeBackupInWorker(QStringLiteral(R"({"app": "orvanta", "version": 2})")));
        FAIL() << "a newer version was read";
    } catch (const BackupFormatException& error) {
        EXPECT_EQ(error.error(), BackupFileError::futureVersion);
        // For a newer version the message is just the version number as text, with no sentence
        // around it.
        EXPECT_EQ(error.message(), QStringLiteral("2"));
    }
}

// One row of the refusal table: a whole file text and what decodeBackup has to throw for it. The
// name only labels a failing row.
struct Refusal {
    const char* name;
    QString text;
    BackupFileError error;
    QString message; // empty: only the error is checked (the JSON reader's own words)
};

// Wraps list elements, given without their square brackets, in an otherwise valid file. An empty
// argument gives an empty list. The fixed exportedAt is also what entries without times of their
// own fall back to.
QString envelope(const QString& events)
{
    return QStringLiteral(R"({"app": "orvanta", "version": 1, "exportedAt": "2024-03-05T10:00:00Z", "events": [%1]})")
        .arg(events);
}

// The extra members go directly after startAt, so a non-empty argument must begin with a comma.
// Title and start are valid, which leaves the added member as the only cause of a refusal.
QString recordWith(const QString& members)
{
    return envelope(QStringLiteral(R"({"title": "T", "startAt": "2024-03-05T09:30"%1})").arg(members));
}

// Besides the messages, the rows pin the order of the checks: app before version, title before
// createdAt, and the type of every list element before the content of any record. So {"title":
// "B"}, 7 complains about the 7, although the first record lacks startAt. Moving a check changes
// which message the user gets.
TEST(BackupFormat, RefusesEachBrokenFileWithItsErrorAndMessage)
{
    const QString q = QStringLiteral("\"");
    // Year limits apply after repair and zone conversion. A start of 9999-12-31T23:30 without an
    // end gets one hour more, 00:30 in year 10000, and is refused as endAt.
    // 9999-12-31T23:59:59-01:00 is 00:59:59 UTC on the next day, also past the limit, and
    // 0000-01-01T00:00:00+01:00 falls an hour before year 0. The huge version is 2^64 - 1, too
    // large for a signed 64-bit integer, yet its digits must appear unchanged. Version 1.0 is
    // refused because JSON reads it as a floating-point number, not an integer.
    const std::vector<Refusal> refusals = {
        {"syntax", QStringLiteral("{\"app\": "), BackupFileError::invalid, {}},
        {"trailing text", envelope({}) + QStringLiteral(" x"), BackupFileError::invalid, {}},
        {"root array", QStringLiteral("[]"), BackupFileError::invalid, QStringLiteral("a raiz não é um objeto")},
        {"root string", QStringLiteral("\"orvanta\""), BackupFileError::invalid, QStringLiteral("a raiz não é um objeto")},
        {"no app", QStringLiteral(R"({"version": 1})"), BackupFileError::invalid, QStringLiteral("sem \"app\"")},
        {"app null", QStringLiteral(R"({"app": null, "version": 1})"), BackupFileError::invalid, QStringLiteral("sem \"app\"")},
        {"app number", QStringLiteral(R"({"app": 1, "version": 1})"), BackupFileError::invalid, QStringLiteral("sem \"app\"")},
        {"other app", QStringLiteral(R"({"app": "calendario", "version": 1})"), BackupFileError::otherApp,
         QStringLiteral("calendario")},
        {"app in other case", QStringLiteral(R"({"app": "Orvanta", "version": 1})"), BackupFileError::otherApp,
         QStringLiteral("Orvanta")},
        {"app wins over version", QStringLiteral(R"({"app": "x", "version": 99})"), BackupFileError::otherApp,
         QStringLiteral("x")},
        {"no version", QStringLiteral(R"({"app": "orvanta"})"), BackupFileError::invalid, QStringLiteral("versão")},
        {"version 1.0", QStringLiteral(R"({"app": "orvanta", "version": 1.0})"), BackupFileError::invalid,
         QStringLiteral("versão")},
        {"version text", QStringLiteral(R"({"app": "orvanta", "version": "1"})"), BackupFileError::invalid,
         QStringLiteral("versão")},
        {"version 0", QStringLiteral(R"({"app": "orvanta", "version": 0})"), BackupFileError::invalid,
         QStringLiteral("versão")},
        {"version -1", QStringLiteral(R"({"app": "orvanta", "version": -1})"), BackupFileError::invalid,
         QStringLiteral("versão")},
        {"version 2", QStringLiteral(R"({"app": "orvanta", "version": 2})"), BackupFileError::futureVersion,
         QStringLiteral("2")},
        {"huge version", QStringLiteral(R"({"app": "orvanta", "version": 18446744073709551615})"),
         BackupFileError::futureVersion, QStringLiteral("18446744073709551615")},
        {"exportedAt number", QStringLiteral(R"({"app": "orvanta", "version": 1, "exportedAt": 5})"),
         BackupFileError::invalid, q + QStringLiteral("exportedAt\" não é uma data")},
        {"exportedAt not a date", QStringLiteral(R"({"app": "orvanta", "version": 1, "exportedAt": "2024-02-30"})"),
         BackupFileError::invalid, q + QStringLiteral("exportedAt\" não é uma data")},
        {"events object", QStringLiteral(R"({"app": "orvanta", "version": 1, "events": {}})"), BackupFileError::invalid,
         QStringLiteral("\"events\" não é uma lista")},
        {"events element text", envelope(QStringLiteral(R"({"title": "T"}, "x")")), BackupFileError::invalid,
         QStringLiteral("um item de \"events\" não é um objeto")},
        {"no startAt", envelope(QStringLiteral(R"({"title": "T"})")), BackupFileError::invalid,
         QStringLiteral("sem \"startAt\"")},
        {"startAt not a date", envelope(QStringLiteral(R"({"title": "T", "startAt": "2024-02-30"})")),
         BackupFileError::invalid, QStringLiteral("\"startAt\" não é uma data")},
        {"startAt number", envelope(QStringLiteral(R"({"title": "T", "startAt": 20240305})")), BackupFileError::invalid,
         QStringLiteral("\"startAt\" não é uma data")},
        {"endAt bad", recordWith(QStringLiteral(R"(, "endAt": "tomorrow")")), BackupFileError::invalid,
         QStringLiteral("\"endAt\" não é uma data")},
        {"allDay text", recordWith(QStringLiteral(R"(, "allDay": "yes")")), BackupFileError::invalid,
         QStringLiteral("\"allDay\" não é verdadeiro/falso")},
        {"title number", envelope(QStringLiteral(R"({"title": 5, "startAt": "2024-03-05"})")), BackupFileError::invalid,
         QStringLiteral("\"title\" não é texto")},
        {"notes list", recordWith(QStringLiteral(R"(, "notes": ["a"])")), BackupFileError::invalid,
         QStringLiteral("\"notes\" não é texto")},
        {"location bool", recordWith(QStringLiteral(R"(, "location": true)")), BackupFileError::invalid,
         QStringLiteral("\"location\" não é texto")},
        {"weekdays text", recordWith(QStringLiteral(R"(, "repeat": "weekly", "weekdays": "1,2")")),
         BackupFileError::invalid, QStringLiteral("\"weekdays\" não é uma lista")},
        {"repeatUntil bad", recordWith(QStringLiteral(R"(, "repeat": "daily", "repeatUntil": "2024-13-01")")),
         BackupFileError::invalid, QStringLiteral("\"repeatUntil\" não é uma data")},
        {"reminderMinutes fraction", recordWith(QStringLiteral(R"(, "reminderMinutes": 10.5)")), BackupFileError::invalid,
         QStringLiteral("\"reminderMinutes\" não é um número inteiro")},
        {"reminderDaysBefore text on all-day",
         envelope(QStringLiteral(R"({"title": "T", "allDay": true, "startAt": "2024-03-05", "reminderDaysBefore": "1"})")),
         BackupFileError::invalid, QStringLiteral("\"reminderDaysBefore\" não é um número inteiro")},
        {"title of spaces", envelope(QStringLiteral(R"({"title": "   ", "startAt": "2024-03-05"})")),
         BackupFileError::invalid, QStringLiteral("sem \"title\"")},
        {"no title", envelope(QStringLiteral(R"({"startAt": "2024-03-05"})")), BackupFileError::invalid,
         QStringLiteral("sem \"title\"")},
        {"title wins over createdAt", envelope(QStringLiteral(R"({"startAt": "2024-03-05", "createdAt": 1})")),
         BackupFileError::invalid, QStringLiteral("sem \"title\"")},
        {"createdAt bad", recordWith(QStringLiteral(R"(, "createdAt": "yesterday")")), BackupFileError::invalid,
         QStringLiteral("\"createdAt\" não é uma data")},
        {"updatedAt number", recordWith(QStringLiteral(R"(, "updatedAt": 1709632800)")), BackupFileError::invalid,
         QStringLiteral("\"updatedAt\" não é uma data")},
        {"end repaired past year 9999", envelope(QStringLiteral(R"({"title": "T", "startAt": "9999-12-31T23:30"})")),
         BackupFileError::invalid, QStringLiteral("\"endAt\" não é uma data")},
        {"createdAt past year 9999", recordWith(QStringLiteral(R"(, "createdAt": "9999-12-31T23:59:59-01:00")")),
         BackupFileError::invalid, QStringLiteral("\"createdAt\" não é uma data")},
        {"updatedAt before year 0", recordWith(QStringLiteral(R"(, "updatedAt": "0000-01-01T00:00:00+01:00")")),
         BackupFileError::invalid, QStringLiteral("\"updatedAt\" não é uma data")},
        {"one bad record refuses the file",
         envelope(QStringLiteral(R"({"title": "A", "startAt": "2024-03-05"}, {"title": "B"})")),
         BackupFileError::invalid, QStringLiteral("sem \"startAt\"")},
        {"non-object element wins over an earlier bad record",
         envelope(QStringLiteral(R"({"title": "B"}, 7)")), BackupFileError::invalid,
         QStringLiteral("um item de \"events\" não é um objeto")},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        try {
            decodeBackup(refusal.text);
            // Does not leave the loop, so one accepted file does not hide the results of the rows
            // after it.
            ADD_FAILURE() << "accepted";
        } catch (const BackupFormatException& error) {
            EXPECT_EQ(error.error(), refusal.error);
            // Rows without a message are those where the JSON text itself is broken. The parser
            // words that message, so only its presence is checked and a library update can't break
            // the test.
            if (!refusal.message.isEmpty())
                EXPECT_EQ(error.message(), refusal.message);
            else
                EXPECT_FALSE(error.message().isEmpty());
            // The text form is built from the enum's name, so renaming a BackupFileError value
            // changes this text.
            EXPECT_EQ(error.toString(), QStringLiteral("BackupFormatException(") + enumName(refusal.error) +
                                            QStringLiteral(": ") + error.message() + QLatin1Char(')'));
        }
    }
}

TEST(BackupFormat, ReadsAnEnvelopeWithoutEvents)
{
    // Null counts the same as a missing member for events and exportedAt, and unknown members such
    // as "extra" are skipped. App and version are the only members a file must have.
    for (const QString& text : {QStringLiteral(R"({"app": "orvanta", "version": 1})"),
                                QStringLiteral(R"({"app": "orvanta", "version": 1, "events": null, "exportedAt": null})"),
                                QStringLiteral(R"({"app": "orvanta", "version": 1, "events": [], "extra": {"x": 1}})")}) {
        const BackupContents contents = decodeBackup(text);
        EXPECT_TRUE(contents.entries.isEmpty());
        EXPECT_FALSE(contents.exportedAt);
    }
}

// Parses one record without the envelope; the members come without their braces. The fixed default
// fallback keeps entries without times independent of the clock, and passing nullopt is how a test
// asks for the current time.
BackupEntry readOne(const QString& members, std::optional<Instant> fallback = utc(2024, 1, 1))
{
    return parseBackupEntry(Json::parse(QStringLiteral("{%1}").arg(members).toStdString()), fallback);
}

// Shows the line between repair and refusal: a missing or impossible end, overlong text or an
// unknown colour is mended, while the table above refuses a present date that can't be read.
TEST(BackupFormat, RecordToleratesWhatItCanRepair)
{
    // Missing end: one hour for a timed event, the start day for an all-day one.
    BackupEntry e = readOne(QStringLiteral(R"("title": " Lunch ", "startAt": "2024-03-05 12:00")"));
    EXPECT_EQ(e.draft.title, QStringLiteral("Lunch"));
    EXPECT_EQ(e.draft.start, dt(2024, 3, 5, 12, 0));
    EXPECT_EQ(e.draft.end, dt(2024, 3, 5, 13, 0));
    EXPECT_FALSE(e.draft.allDay);
    EXPECT_TRUE(e.draft.reminder.isNone());
    e = readOne(QStringLiteral(R"("title": "Trip", "allDay": true, "startAt": "2024-03-05T15:00")"));
    // The 15:00 of the file is dropped, because an all-day event starts at midnight of its day.
    EXPECT_EQ(e.draft.start, dt(2024, 3, 5));
    EXPECT_EQ(e.draft.end, dt(2024, 3, 5));

    // End equal to start; an all-day end before the start.
    e = readOne(QStringLiteral(R"("title": "T", "startAt": "2024-03-05T09:00", "endAt": "2024-03-05T09:00")"));
    // A timed event can't have zero length. An end equal to the start gets the same one hour as a
    // missing end, so 09:00 becomes 10:00.
    EXPECT_EQ(e.draft.end, dt(2024, 3, 5, 10, 0));
    e = readOne(QStringLiteral(R"("title": "T", "allDay": true, "startAt": "2024-03-05", "endAt": "2024-03-01")"));
    EXPECT_EQ(e.draft.end, dt(2024, 3, 5));

    // Texts cut and emptied, seconds kept in the file cut to the minute in the draft.
    e = readOne(QStringLiteral(R"("title": "%1", "notes": "  ", "location": "%2", "startAt": "2024-03-05T09:30:45.123+02:00")")
                    .arg(QString(130, QLatin1Char('t')), QString(250, QLatin1Char('l'))));
    // 130 characters go in and 120 stay; the location below goes from 250 to 200. Overlong text is
    // cut, not refused.
    EXPECT_EQ(e.draft.title.size(), 120);
    // Notes made of spaces only are trimmed to nothing and stored as absent, not as an empty
    // string.
    EXPECT_FALSE(e.draft.notes);
    EXPECT_EQ(e.draft.location->size(), 200);
    // The +02:00 is ignored, since an event's start is wall-clock time: it stays 09:30 and does
    // not become 07:30. The 45.123 seconds are cut, not rounded up to 09:31.
    EXPECT_EQ(e.draft.start, dt(2024, 3, 5, 9, 30));

    // Colours and repeat kinds that name nothing fall back to none; a hex key is upper-cased.
    EXPECT_TRUE(readOne(QStringLiteral(R"("title": "T", "startAt": "2024-03-05", "color": 12)")).draft.color.isNone());
    // A colour of the wrong type or with an unknown name never refuses the file, unlike a title,
    // notes or location of the wrong type.
    EXPECT_TRUE(readOne(QStringLiteral(R"("title": "T", "startAt": "2024-03-05", "color": "teal")")).draft.color.isNone());
    EXPECT_EQ(readOne(QStringLiteral(R"("title": "T", "startAt": "2024-03-05", "color": "#a0b1c2")")).draft.color.key(),
              QStringLiteral("#A0B1C2"));
    EXPECT_EQ(readOne(QStringLiteral(R"("title": "T", "startAt": "2024-03-05", "color": "pink")")).draft.color.key(),
              QStringLiteral("pink"));
    // Repeat names are case-sensitive, so "Weekly" is unknown and the event does not repeat.
    EXPECT_EQ(readOne(QStringLiteral(R"("title": "T", "startAt": "2024-03-05", "repeat": "Weekly")")).draft.repeat,
              RepeatRule());
    EXPECT_EQ(readOne(QStringLiteral(R"("title": "T", "startAt": "2024-03-05", "repeat": 3)")).draft.repeat, RepeatRule());
}

TEST(BackupFormat, RecordRepairsRulesAndReminders)
{
    // 2024-03-05 is a Tuesday (2).
    const QString base = QStringLiteral(R"("title": "T", "startAt": "2024-03-05T09:00", )");
    // Only 3 survives: 0 and 8 lie outside 1 to 7, the second 3 is a duplicate, "4" is text and
    // 5.0 is not an integer. Bad elements are dropped one by one without refusing the record.
    EXPECT_EQ(readOne(base + QStringLiteral(R"("repeat": "weekly", "weekdays": [0, 3, 3, 8, "4", 5.0])")).draft.repeat,
              RepeatRule(WeeklyRepeat({3})));
    // A weekly rule needs at least one day. With none left it takes the weekday of the start, here
    // Tuesday.
    EXPECT_EQ(readOne(base + QStringLiteral(R"("repeat": "weekly", "weekdays": [])")).draft.repeat,
              RepeatRule(WeeklyRepeat({2})));
    // The missing weekdays again become the start's day, and the 18:00 is dropped because the end
    // of a rule is a date.
    EXPECT_EQ(readOne(base + QStringLiteral(R"("repeat": "weekly", "repeatUntil": "2024-04-01T18:00")")).draft.repeat,
              RepeatRule(WeeklyRepeat({2}, dt(2024, 4, 1))));
    // An end of the rule before the start is raised to the start day, 1 March to 5 March, so the
    // event still occurs once.
    EXPECT_EQ(readOne(base + QStringLiteral(R"("repeat": "daily", "repeatUntil": "2024-03-01")")).draft.repeat,
              RepeatRule(DailyRepeat{dt(2024, 3, 5)}));
    // Without a repeat the weekdays and the end date have no effect. Likewise, the monthly rule
    // below ignores weekdays.
    EXPECT_EQ(readOne(base + QStringLiteral(R"("repeat": "none", "weekdays": [1], "repeatUntil": "2025-01-01")")).draft.repeat,
              RepeatRule());
    EXPECT_EQ(readOne(base + QStringLiteral(R"("repeat": "monthly", "weekdays": [1])")).draft.repeat,
              RepeatRule(MonthlyRepeat{}));

    struct ReminderCase {
        QString members;
        EventReminder expected;
    };
    // Minutes move to the nearest allowed choice. 12 is 2 from 10 and 3 from 15, so it becomes 10;
    // 13 becomes 15; 45 lies halfway between 30 and 60 and goes up. The values of eleven digits
    // don't fit in 32 bits and must be compared before any narrowing, or they could wrap to a
    // choice in the middle. The "x" is harmless because a timed event does not look at the days
    // member.
    const std::vector<ReminderCase> reminders = {
        {QStringLiteral(R"("reminderMinutes": 45)"), MinutesBeforeReminder{60}},
        {QStringLiteral(R"("reminderMinutes": 7)"), MinutesBeforeReminder{5}},
        {QStringLiteral(R"("reminderMinutes": 12)"), MinutesBeforeReminder{10}},
        {QStringLiteral(R"("reminderMinutes": 13)"), MinutesBeforeReminder{15}},
        {QStringLiteral(R"("reminderMinutes": 30)"), MinutesBeforeReminder{30}},
        {QStringLiteral(R"("reminderMinutes": -20)"), MinutesBeforeReminder{0}},
        {QStringLiteral(R"("reminderMinutes": 99999999999)"), MinutesBeforeReminder{1440}},
        {QStringLiteral(R"("reminderMinutes": -99999999999)"), MinutesBeforeReminder{0}},
        {QStringLiteral(R"("reminderMinutes": null)"), NoReminder{}},
        {QStringLiteral(R"("reminderDaysBefore": 1)"), NoReminder{}}, // the other kind's member is not read
        {QStringLiteral(R"("reminderMinutes": 10, "reminderDaysBefore": "x")"), MinutesBeforeReminder{10}},
    };
    for (const ReminderCase& c : reminders) {
        SCOPED_TRACE(c.members.toStdString());
        EXPECT_EQ(readOne(base + c.members).draft.reminder, c.expected);
    }
    const QString allDay = QStringLiteral(R"("title": "T", "allDay": true, "startAt": "2024-03-05", )");
    // 2 is the largest allowed number of days, so 5 comes down to it.
    EXPECT_EQ(readOne(allDay + QStringLiteral(R"("reminderDaysBefore": 5)")).draft.reminder, EventReminder(DaysBeforeReminder{2}));
    EXPECT_EQ(readOne(allDay + QStringLiteral(R"("reminderDaysBefore": 0)")).draft.reminder, EventReminder(DaysBeforeReminder{0}));
    // The mirror of the timed case: an all-day event does not look at reminderMinutes, so even
    // text there is no error and the result is no reminder.
    EXPECT_EQ(readOne(allDay + QStringLiteral(R"("reminderMinutes": "x")")).draft.reminder, EventReminder());
}

TEST(BackupFormat, NearestAllowedValuePrefersTheLargerOnATie)
{
    const QList<int> minutes = reminderMinuteChoices;
    // 780 is 660 away from both 120 and 1440 and goes up, while 779 is nearer to 120 and goes
    // down. 90 and 89 show the same edge between 60 and 120. The two extremes guard the
    // arithmetic: a plain 64-bit n - 1440 overflows for LLONG_MIN.
    const std::vector<std::pair<long long, int>> cases = {
        {45, 60}, {7, 5}, {-1, 0}, {2, 0}, {3, 5}, {2000, 1440}, {780, 1440}, {779, 120}, {90, 120}, {89, 60},
        {LLONG_MIN, 0}, {LLONG_MAX, 1440}};
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(nearestAllowedValue(n, minutes), expected) << n;
    EXPECT_EQ(nearestAllowedValue(5, reminderDayChoices), 2);
    EXPECT_EQ(nearestAllowedValue(1, reminderDayChoices), 1);
}

// A bad uid never refuses a record; the entry gets a new one of the same form, 32 lower-case hex
// digits.
TEST(BackupFormat, UidIsKeptWhenWellFormedAndReplacedOtherwise)
{
    const QString base = QStringLiteral(R"("title": "T", "startAt": "2024-03-05", )");
    // Spaces are trimmed and letters lower-cased before the form is checked, so the same uid in
    // another case still matches.
    EXPECT_EQ(readOne(base + QStringLiteral(R"("uid": "  ABCDEF0123456789ABCDEF0123456789 ")")).uid,
              QStringLiteral("abcdef0123456789abcdef0123456789"));
    // One digit short, 31 instead of 32. It is replaced as a whole, not padded.
    const QString fresh = readOne(base + QStringLiteral(R"("uid": "abcdef0123456789abcdef012345678")")).uid;
    EXPECT_EQ(fresh.size(), 32);
    EXPECT_NE(fresh, QStringLiteral("abcdef0123456789abcdef012345678"));
    for (const QString& odd : {QStringLiteral(R"("uid": 5)"), QStringLiteral(R"("uid": "g0000000000000000000000000000000")"),
                               QStringLiteral(R"("uid": null)")}) {
        const QString uid = readOne(base + odd).uid;
        EXPECT_EQ(uid.size(), 32) << odd.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(uid).hasMatch());
    }
}

// The order of sources for a record's two times: its own value, the other of the two, the fallback
// passed in, the current time.
TEST(BackupFormat, TimesFallBackToEachOtherThenToTheExportTimeThenToNow)
{
    const QString base = QStringLiteral(R"("title": "T", "startAt": "2024-03-05")");
    BackupEntry e = readOne(base + QStringLiteral(R"(, "createdAt": "2024-03-05T09:30:00")"));
    EXPECT_EQ(e.createdAt, utc(2024, 3, 5, 9, 30)); // no zone: UTC
    EXPECT_EQ(e.updatedAt, utc(2024, 3, 5, 9, 30));
    e = readOne(base + QStringLiteral(R"(, "updatedAt": "2024-03-05T09:30:00+01:00")"));
    // Unlike startAt, these are points in time, so the offset counts: 09:30 at +01:00 is 08:30
    // UTC. The missing createdAt takes the converted value.
    EXPECT_EQ(e.createdAt, utc(2024, 3, 5, 8, 30));
    EXPECT_EQ(e.updatedAt, utc(2024, 3, 5, 8, 30));
    e = readOne(base, utc(2023, 6, 1));
    EXPECT_EQ(e.createdAt, utc(2023, 6, 1));
    EXPECT_EQ(e.updatedAt, utc(2023, 6, 1));

    // Floored because the reader may give whole seconds: with a clock at 12:00:00.7 the entry
    // could hold 12:00:00, which is earlier than the unfloored value.
    const Instant before = floor<seconds>(systemNowInstant());
    e = readOne(base, std::nullopt);
    const Instant after = systemNowInstant();
    EXPECT_GE(e.createdAt, before);
    EXPECT_LE(e.createdAt, after);
    // Both times must come from a single value. Two separate clock readings could differ, and the
    // entry would look edited after it was created.
    EXPECT_EQ(e.createdAt, e.updatedAt);
    EXPECT_EQ(eventEntryFromJson(Json::parse(QStringLiteral("{%1}").arg(base).toStdString())).draft.title,
              QStringLiteral("T"));

    // Through the file: entries without times take the file's exportedAt.
    const BackupContents contents = decodeBackup(envelope(QStringLiteral(R"({%1})").arg(base)));
    // This record has no times, so it takes the 10:00 UTC that envelope() writes as exportedAt.
    EXPECT_EQ(contents.entries.front().createdAt, utc(2024, 3, 5, 10));
}

// The strict reader for event dates. It accepts a zone but does not apply it, and cuts fractions
// of a second.
TEST(BackupFormat, WallClockTexts)
{
    // The three rows with a zone after 09:30 all give 09:30. A time needs hours and minutes, a
    // month or day needs two digits, and 2023-02-29 fails because the date is checked against the
    // calendar. The lower-case z and the form without dashes are refused here, although
    // tryParseDateTime takes both.
    const std::vector<std::pair<QString, std::optional<FloatingDateTime>>> cases = {
        {QStringLiteral("2024-03-05"), dt(2024, 3, 5)},
        {QStringLiteral("2024-03-05T09:30"), dt(2024, 3, 5, 9, 30)},
        {QStringLiteral("2024-03-05 09:30"), dt(2024, 3, 5, 9, 30)},
        {QStringLiteral(" 2024-03-05T09:30:15 "), dt(2024, 3, 5, 9, 30, 15)},
        {QStringLiteral("2024-03-05T09:30:15.123456789"), dt(2024, 3, 5, 9, 30, 15)},
        {QStringLiteral("2024-03-05T09:30+02:00"), dt(2024, 3, 5, 9, 30)},
        {QStringLiteral("2024-03-05T09:30-0230"), dt(2024, 3, 5, 9, 30)},
        {QStringLiteral("2024-03-05T09:30Z"), dt(2024, 3, 5, 9, 30)},
        {QStringLiteral("2024-03-05Z"), dt(2024, 3, 5)},
        {QStringLiteral("2024-02-29"), dt(2024, 2, 29)},
        {QStringLiteral("2023-02-29"), std::nullopt},
        {QStringLiteral("2024-02-30"), std::nullopt},
        {QStringLiteral("2024-04-31"), std::nullopt},
        {QStringLiteral("2024-00-10"), std::nullopt},
        {QStringLiteral("2024-03-05T24:00"), std::nullopt},
        {QStringLiteral("2024-03-05T09:60"), std::nullopt},
        {QStringLiteral("2024-03-05T09:30:60"), std::nullopt},
        {QStringLiteral("2024-03-05T09"), std::nullopt},
        {QStringLiteral("2024-03-05T09:30z"), std::nullopt},
        {QStringLiteral("2024-03-05T09:30:15."), std::nullopt},
        {QStringLiteral("2024-3-5"), std::nullopt},
        {QStringLiteral("20240305"), std::nullopt},
        {QStringLiteral("2024-03-05T09:30+2"), std::nullopt},
        {QStringLiteral("２０２４-03-05"), std::nullopt}, // full-width digits are not digits here
        {QString(), std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseWallClock(text), expected) << text.toStdString();
}

// The looser reader for points in time. Here the offset is applied, and a text without a zone is
// taken as UTC.
TEST(BackupFormat, InstantTexts)
{
    // The offset is subtracted: 09:30 at -0130 is 11:00 UTC, and 00:30 at +01:00 is 23:30 on the
    // day before. Fractions are kept, after a point or a comma. The form without separators is
    // accepted for the whole date, but the half-dashed 2024-0305 is not.
    const std::vector<std::pair<QString, std::optional<Instant>>> cases = {
        {QStringLiteral("2024-03-05T09:30:00Z"), utc(2024, 3, 5, 9, 30)},
        {QStringLiteral("2024-03-05T09:30:00"), utc(2024, 3, 5, 9, 30)},
        {QStringLiteral("2024-03-05T09:30:00.250Z"), utc(2024, 3, 5, 9, 30, 0, 250000)},
        {QStringLiteral("2024-03-05T09:30:00,5z"), utc(2024, 3, 5, 9, 30, 0, 500000)},
        {QStringLiteral("2024-03-05T09:30:00+02:00"), utc(2024, 3, 5, 7, 30)},
        {QStringLiteral("2024-03-05T09:30:00 -0130"), utc(2024, 3, 5, 11, 0)},
        {QStringLiteral("2024-03-05T09:30+05"), utc(2024, 3, 5, 4, 30)},
        {QStringLiteral("2024-03-05T09Z"), utc(2024, 3, 5, 9)},
        {QStringLiteral("20240305T093000Z"), utc(2024, 3, 5, 9, 30)},
        {QStringLiteral("2024-03-05"), utc(2024, 3, 5)},
        {QStringLiteral("2024-03-05 09:30"), utc(2024, 3, 5, 9, 30)},
        {QStringLiteral("2024-03-05T00:30:00+01:00"), utc(2024, 3, 4, 23, 30)},
        {QStringLiteral("2024-02-30T09:30:00Z"), std::nullopt},
        {QStringLiteral("2024-03-05T25:00:00Z"), std::nullopt},
        {QStringLiteral("2024-03-05T09:30:00+24:00"), std::nullopt},
        {QStringLiteral("2024-03-05T09:30:00Zulu"), std::nullopt},
        {QStringLiteral("yesterday"), std::nullopt},
        {QStringLiteral("2024-0305"), std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(tryParseDateTime(text), expected) << text.toStdString();
    EXPECT_EQ(formatUtcDateTime(utc(2024, 3, 5, 9, 30, 7, 999999)), QStringLiteral("2024-03-05T09:30:07Z"));
    // Half a second before 1970. Cutting toward zero would give 1970-01-01T00:00:00Z, so the
    // formatter has to round down to the earlier second.
    EXPECT_EQ(formatUtcDateTime(utc(1969, 12, 31, 23, 59, 59, 500000)), QStringLiteral("1969-12-31T23:59:59Z"));
    EXPECT_EQ(backupFileName(dt(2024, 3, 5, 23, 59)), QStringLiteral("orvanta-backup-2024-03-05.json"));
    EXPECT_EQ(padNumber(7, 4), QStringLiteral("0007"));
    // The width counts digits only, and the minus sign comes on top: -7 with width 2 has three
    // characters.
    EXPECT_EQ(padNumber(-7, 2), QStringLiteral("-07"));
}

TEST(BackupFormat, DeepNestingAndHugeNumbersAreRefusedNotFatal)
{
    // Deep enough that code recursing once per bracket could exhaust the stack and end the
    // process, which no catch would stop.
    const QString deep = QString(200000, QLatin1Char('[')) + QString(200000, QLatin1Char(']'));
    EXPECT_THROW(decodeBackup(deep), BackupFormatException);
    const QString deepInside = QStringLiteral(R"({"app": "orvanta", "version": 1, "events": [{"title": "T", "startAt": "2024-03-05", "x": %1%2}]})")
                                   .arg(QString(100000, QLatin1Char('[')), QString(100000, QLatin1Char(']')));
    // The nesting sits in a member that a record does not use, so the file is valid and its event
    // is read. Parsing, walking and freeing the tree must all cope with the depth.
    EXPECT_EQ(decodeBackup(deepInside).entries.size(), 1);
    // 1e400 is too large for a double. The JSON library reports that with an exception type other
    // than its syntax error, and both have to reach the caller as BackupFormatException.
    EXPECT_THROW(decodeBackup(QStringLiteral(R"({"app": "orvanta", "version": 1e400})")), BackupFormatException);
}

TEST(BackupFormat, PrettyWriterEscapesOnlyWhatJsonNeeds)
{
    // "z" is added before "a" and has to stay first, which shows that the writer keeps insertion
    // order.
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    // The quote, the backslash, the line break and the control character need escapes; the slash
    // and the é must pass through as they are. The slash also ends the \x1f escape in this
    // literal.
    value["z"] = "a\"b\\c\n\x1f/é";
    // The empty object and the empty list are here because they are written as {} and [] on one
    // line, while filled ones put each element on a line of its own.
    value["a"] = nlohmann::ordered_json::array({1, nullptr, true, nlohmann::ordered_json::object(),
                                                nlohmann::ordered_json::array()});
    EXPECT_EQ(prettyJson(value), "{\n  \"z\": \"a\\\"b\\\\c\\n\\u001f/é\",\n  \"a\": [\n    1,\n    null,\n    true,\n"
                                 "    {},\n    []\n  ]\n}");
}

} // namespace
} // namespace orvanta
