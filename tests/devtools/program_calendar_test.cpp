// The calendar group in the real program through orvanta-devctl: the state it answers, views,
// steps, dates, selecting the day's first timed event and searching.
#include "bench/calendar/bench_calendar_file.h"
#include "settings/backup/backup_format.h"
#include "events/floating_time.h"
#include "tests/devtools/running_program.h"

#include <QElapsedTimer>
#include <QThread>
#include <QDate>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;

// In seconds, the unit of floatingSeconds(): 14 * hour is 50,400, added to midnight for 14:00.
constexpr std::int64_t hour = 3600;

// All tests share one program and one database, and events seeded by one test stay for the next.
// The tests therefore depend on their order: the first expects exactly three events and nothing
// selected, which no longer holds once others have run. Later ones go to the date they need and
// count relative to what is there.
class DeveloperCalendarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set before the program is built, because the callback reads it to place the events.
        today = QDate::currentDate();
        program = new RunningProgram({}, [](const QString& home) {
            // The tests below rely on ids 1, 2 and 3 following the order of this list. 14:00 is
            // deliberately before 09:00 in it: the earliest timed event has id 3, so choosing the
            // lowest id instead of the earliest start would be noticed.
            const std::int64_t midnight =
                orvanta::floatingSeconds(orvanta::floatingDateTime(today.year(), today.month(), today.day()));
            // Today: an all-day event first in the list, then 09:00 and 14:00.
            orvanta::bench::writeCalendar(home + QStringLiteral("/data/orvanta/orvanta.sqlite"),
                                          {orvanta::bench::Row{true, midnight, midnight},
                                           orvanta::bench::Row{false, midnight + 14 * hour, midnight + 15 * hour},
                                           orvanta::bench::Row{false, midnight + 9 * hour, midnight + 10 * hour}});
        });
    }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(program->ready()) << program->output().constData(); }

    // For commands that should succeed. It uses EXPECT because ASSERT cannot be used in a function
    // that returns a value, so the test goes on with whatever was answered. Commands that should
    // be refused go through program->devctl() directly, where the exit code can be compared with
    // 1.
    static QJsonObject call(const QStringList& words)
    {
        const DevctlOutcome outcome = program->devctl(words);
        EXPECT_EQ(outcome.exitCode, 0) << words.join(QLatin1Char(' ')).toStdString() << ": "
                                       << QJsonDocument(outcome.answer).toJson().constData();
        return outcome.answer;
    }
    // The text the program gives for midnight of a date, with milliseconds and no zone: 15 January
    // 2025 becomes "2025-01-15T00:00:00.000".
    static QString iso(const QDate& date) { return date.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"); }

    static inline RunningProgram* program = nullptr;
    static inline QDate today;
};

// Checks the state as it is after start-up, before any command has changed the view, the date, the
// selection or the search.
TEST_F(DeveloperCalendarTest, StateAnswersTheCalendarAndTheClock)
{
    // The socket answers before the first week has loaded on a slow machine: ask until the
    // calendar says it is ready (bounded), then read the whole state.
    QJsonObject state = call({QStringLiteral("state")});
    QElapsedTimer waited;
    waited.start();
    // Asks every 50 ms for up to 20 seconds. The loop also ends on the timeout, so the status is
    // checked once more after it.
    while (state.value(QStringLiteral("status")).toString() != QStringLiteral("ready") && waited.elapsed() < 20000) {
        QThread::msleep(50);
        state = call({QStringLiteral("state")});
    }
    EXPECT_EQ(state.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));
    EXPECT_EQ(state.value(QStringLiteral("view")).toString(), QStringLiteral("week"));
    EXPECT_EQ(state.value(QStringLiteral("today")).toString(), iso(today));
    EXPECT_EQ(state.value(QStringLiteral("events")).toInt(), 3);
    // The default of true makes a missing or non-boolean value fail here instead of passing as
    // false.
    EXPECT_FALSE(state.value(QStringLiteral("agendaEmpty")).toBool(true));
    EXPECT_TRUE(state.value(QStringLiteral("selected")).isNull());
    // The second date is the day after the last one shown: 13 to 20 January is 7 days, where an
    // inclusive end would give 6. left(10) cuts the time off, leaving only the date to be parsed.
    const QJsonArray period = state.value(QStringLiteral("period")).toArray();
    ASSERT_EQ(period.size(), 2);
    EXPECT_EQ(QDate::fromString(period.at(0).toString().left(10), Qt::ISODate)
                  .daysTo(QDate::fromString(period.at(1).toString().left(10), Qt::ISODate)),
              7);
    EXPECT_EQ(state.value(QStringLiteral("search")).toObject().value(QStringLiteral("status")).toString(), QStringLiteral("idle"));
    EXPECT_EQ(state.value(QStringLiteral("watcherToday")).toString(), iso(today));
    // Only the date part is compared, since the time of day moves on between the request and the
    // check.
    EXPECT_TRUE(state.value(QStringLiteral("now")).toString().startsWith(today.toString(Qt::ISODate)));
    EXPECT_TRUE(state.value(QStringLiteral("gridOffset")).isDouble());
}

// A chain of commands, each starting from the view and date the one before it left, so the steps
// cannot be reordered without changing the expected dates.
TEST_F(DeveloperCalendarTest, ViewsStepsAndDatesAnswerWhatTheCalendarShows)
{
    QJsonObject state = call({QStringLiteral("view"), QStringLiteral("name=month")});
    EXPECT_EQ(state.value(QStringLiteral("view")).toString(), QStringLiteral("month"));
    // The grid offset belongs to the time grid: a number in the week view, null in the month view.
    EXPECT_TRUE(state.value(QStringLiteral("gridOffset")).isNull());

    // A step is one period of the view shown, so here it is two months back. The expected date is
    // one jump of two months: from 31 May that is 31 March, while two single steps by way of 30
    // April would end on 30 March.
    state = call({QStringLiteral("move"), QStringLiteral("delta=-2")});
    EXPECT_EQ(state.value(QStringLiteral("anchor")).toString(), iso(today.addMonths(-2)));

    state = call({QStringLiteral("view"), QStringLiteral("name=Mês")}); // not a month name: week
    EXPECT_EQ(state.value(QStringLiteral("view")).toString(), QStringLiteral("week"));

    // The time in the parameter is dropped: the anchor is the midnight of that day.
    state = call({QStringLiteral("goto"), QStringLiteral("date=2025-01-15T10:00")});
    EXPECT_EQ(state.value(QStringLiteral("anchor")).toString(), QStringLiteral("2025-01-15T00:00:00.000"));
    // The same date again still loads (and answers).
    state = call({QStringLiteral("goto"), QStringLiteral("data=2025-01-15")});
    EXPECT_EQ(state.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));

    // Without "delta" the step is +1, and the view is the week again by now: 15 + 7 = 22 January.
    state = call({QStringLiteral("move")}); // one period forward
    EXPECT_EQ(state.value(QStringLiteral("anchor")).toString(), QStringLiteral("2025-01-22T00:00:00.000"));

    const DevctlOutcome bad = program->devctl({QStringLiteral("goto"), QStringLiteral("date=soon")});
    EXPECT_EQ(bad.exitCode, 1);
    // Leaves the shared program on today instead of January 2025.
    call({QStringLiteral("goto"), QStringLiteral("date=") + today.toString(Qt::ISODate)});
}

TEST_F(DeveloperCalendarTest, SelectWithoutParametersOpensTheDaysFirstTimedEvent)
{
    // Without parameters, "select" takes its event from the day the calendar is on, so the
    // calendar has to be on today first.
    call({QStringLiteral("goto"), QStringLiteral("date=") + today.toString(Qt::ISODate)});
    const QJsonObject state = call({QStringLiteral("select")});
    const QJsonObject selected = state.value(QStringLiteral("selected")).toObject();
    EXPECT_EQ(selected.value(QStringLiteral("id")).toInt(), 3); // 09:00 comes before 14:00; the all-day one is skipped
    EXPECT_EQ(selected.value(QStringLiteral("start")).toString(), today.toString(Qt::ISODate) + QStringLiteral("T09:00:00.000"));
    // The title is answered as its length, not its text: "Reunião de equipe 2" gives 19.
    EXPECT_EQ(selected.value(QStringLiteral("title")).toInt(), QStringLiteral("Reunião de equipe 2").size());
    EXPECT_TRUE(state.value(QStringLiteral("panelOpen")).toBool());

    const QJsonObject byId = call({QStringLiteral("select"), QStringLiteral("id=2")});
    EXPECT_EQ(byId.value(QStringLiteral("selected")).toObject().value(QStringLiteral("id")).toInt(), 2);

    // An id beyond what the suite can reach: 3 events at the start, 2 and 19 seeded by other
    // tests, 24 in all.
    const DevctlOutcome missing = program->devctl({QStringLiteral("select"), QStringLiteral("id=42")});
    EXPECT_EQ(missing.exitCode, 1);
}

// The answer to "search" already holds the finished result, so no polling is needed here as it is
// for the first state.
TEST_F(DeveloperCalendarTest, SearchWaitsForItsResultsAndBlankTextAnswersAtOnce)
{
    QJsonObject state = call({QStringLiteral("search"), QStringLiteral("q=equipe+1")});
    const QJsonObject search = state.value(QStringLiteral("search")).toObject();
    EXPECT_EQ(search.value(QStringLiteral("query")).toString(), QStringLiteral("equipe 1"));
    EXPECT_EQ(search.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));
    EXPECT_EQ(search.value(QStringLiteral("results")).toInt(), 1);
    EXPECT_TRUE(state.value(QStringLiteral("ms")).isDouble());

    // Each "+" stands for a space, so this is a query of three spaces.
    state = call({QStringLiteral("search"), QStringLiteral("q=+++")});
    // A blank query resets the search at once: nothing is searched for.
    EXPECT_EQ(state.value(QStringLiteral("search")).toObject().value(QStringLiteral("status")).toString(), QStringLiteral("idle"));
    // The default of -1 makes a missing count fail, where a plain toInt() would read it as the
    // expected 0.
    EXPECT_EQ(state.value(QStringLiteral("search")).toObject().value(QStringLiteral("results")).toInt(-1), 0);
}

TEST_F(DeveloperCalendarTest, SeedImportsABackupFileAndWaitsUntilTheCalendarShowsIt)
{
    call({QStringLiteral("goto"), QStringLiteral("date=") + today.toString(Qt::ISODate)});
    // Taken as the base for the counts below, so events left by earlier tests do not matter.
    const int before = call({QStringLiteral("state")}).value(QStringLiteral("events")).toInt();
    QList<orvanta::CalendarEvent> events;
    // Two half-hour events today, at 11:00 and 12:00. Their uids differ from each other and are
    // new to the database, so the import counts two created and none updated.
    for (int i = 0; i < 2; ++i) {
        orvanta::CalendarEvent event;
        event.uid = QStringLiteral("seeded-%1").arg(i);
        event.title = QStringLiteral("Seeded %1").arg(i);
        event.start = orvanta::floatingDateTime(today.year(), today.month(), today.day(), 11 + i);
        event.end = event.start + std::chrono::minutes(30);
        events.append(event);
    }
    // The folder is deleted with this object, so it has to live until the program has read both
    // files.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.json"));
    {
        // The inner block closes the file, and with that flushes it, before the program is asked
        // to read it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(orvanta::encodeBackup(events, orvanta::Instant{}).toUtf8());
    }
    const QJsonObject seeded = call({QStringLiteral("seed"), QStringLiteral("json=") + path});
    EXPECT_EQ(seeded.value(QStringLiteral("created")).toInt(), 2);
    EXPECT_EQ(seeded.value(QStringLiteral("updated")).toInt(), 0);
    // Showing the events comes after importing them, so its time cannot be the shorter one.
    EXPECT_GE(seeded.value(QStringLiteral("shownMs")).toInteger(), seeded.value(QStringLiteral("importMs")).toInteger());
    EXPECT_EQ(call({QStringLiteral("state")}).value(QStringLiteral("events")).toInt(), before + 2);

    const QString refusedPath = dir.filePath(QStringLiteral("refused.json"));
    {
        QFile file(refusedPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Well-formed JSON that names another app: it is refused for its content, not for its
        // syntax.
        file.write("{\"app\": \"someone else\"}");
    }
    const DevctlOutcome refused = program->devctl({QStringLiteral("seed"), QStringLiteral("json=") + refusedPath});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString().startsWith(
        QStringLiteral("o arquivo foi recusado: BackupFileError.")))
        << QJsonDocument(refused.answer).toJson().constData();
    // Without a file the command is refused as well. The count after both refusals is still before
    // + 2, so neither has added anything.
    EXPECT_EQ(program->devctl({QStringLiteral("seed")}).exitCode, 1);
    EXPECT_EQ(call({QStringLiteral("state")}).value(QStringLiteral("events")).toInt(), before + 2);
}

// The painted "+N" of the all-day band, of a crowded hour and of a month day, and the sidebar's
// rows are found by their element keys: the harness clicks them, and what they stand for shows.
TEST_F(DeveloperCalendarTest, ClickFindsThePaintedItemsByTheirKeys)
{
    // Five all-day events from Tuesday to Thursday 11-13 June 2030, fourteen calls at Friday 10:00.
    QList<orvanta::CalendarEvent> events;
    for (int i = 1; i <= 5; ++i) {
        orvanta::CalendarEvent event;
        event.uid = QStringLiteral("band-%1").arg(i);
        event.title = QStringLiteral("Fair %1").arg(i);
        event.allDay = true;
        event.start = orvanta::floatingDateTime(2030, 6, 11);
        // The end of an all-day event is its last day, included: 11 to 13 June covers three days.
        // A timed event below ends at an exact moment instead.
        event.end = orvanta::floatingDateTime(2030, 6, 13);
        events.append(event);
    }
    for (int i = 1; i <= 14; ++i) {
        orvanta::CalendarEvent event;
        event.uid = QStringLiteral("call-%1").arg(i);
        event.title = QStringLiteral("Call %1").arg(i);
        event.start = orvanta::floatingDateTime(2030, 6, 14, 10);
        event.end = event.start + std::chrono::hours(1);
        events.append(event);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crowded.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(orvanta::encodeBackup(events, orvanta::Instant{}).toUtf8());
    }
    call({QStringLiteral("seed"), QStringLiteral("json=") + path});
    call({QStringLiteral("view"), QStringLiteral("name=week")});
    // A Wednesday whose week holds both the all-day band and the crowded Friday hour.
    call({QStringLiteral("goto"), QStringLiteral("date=2030-06-12")});
    // Returns the labels the program reads out that contain the given text. The test learns what a
    // click opened by comparing the number of such labels before and after it.
    const auto lines = [](const QString& contains) {
        QStringList list;
        const QJsonObject answer = call({QStringLiteral("semantics"), QStringLiteral("contains=") + contains});
        for (const QJsonValue& value : answer.value(QStringLiteral("labels")).toArray())
            list.append(value.toString());
        return list;
    };
    // Does not stop the test when an item is not found; the label counts after it then fail too.
    const auto click = [](const QString& key) {
        const DevctlOutcome outcome = program->devctl({QStringLiteral("click"), QStringLiteral("key=") + key, QStringLiteral("reveal=true")});
        EXPECT_EQ(outcome.exitCode, 0) << key.toStdString() << ": " << QJsonDocument(outcome.answer).toJson().constData();
    };
    // Has to run before the next count: the labels of a menu left open would be counted with those
    // of the view.
    const auto closeMenu = [] { call({QStringLiteral("key"), QStringLiteral("key=escape")}); };

    // The band: each day's "+2" is read out and opens the day's five events.
    const QStringList more = lines(QStringLiteral("more events"));
    // Three of the five events fit in the band, which leaves two for each day, and the same label
    // appears once for each of the three days.
    EXPECT_EQ(more.count(QStringLiteral("2 more events [botão]")), 3) << more.join(u'|').toStdString();
    EXPECT_TRUE(lines(QStringLiteral("Fair 5")).isEmpty()) << "hidden under the count";
    click(QStringLiteral("time-grid-more-2030-06-12"));
    EXPECT_EQ(lines(QStringLiteral("Fair 5")).size(), 1);
    closeMenu();

    // The hour: its mark opens all fourteen calls.
    const qsizetype callsShown = lines(QStringLiteral("Call ")).size();
    EXPECT_LT(callsShown, 14);
    // The key of an hour's mark carries the date and time, while that of the band carries the date
    // alone.
    click(QStringLiteral("time-grid-more-2030-06-14T10:00:00"));
    // The menu lists all fourteen calls, including those the grid still shows behind it: with 3 on
    // the grid, 17 labels are expected.
    EXPECT_EQ(lines(QStringLiteral("Call ")).size(), callsShown + 14);
    closeMenu();

    // The month: the day's "+N" row opens the day's list.
    call({QStringLiteral("view"), QStringLiteral("name=month")});
    const qsizetype chips = lines(QStringLiteral("Call ")).size();
    click(QStringLiteral("month-more-2030-06-14"));
    // The list has to add at least two labels to the chips already in the month: with 2 chips, 4
    // or more. The exact number is left open.
    EXPECT_GT(lines(QStringLiteral("Call ")).size(), chips + 1);
    closeMenu();

    // The sidebar's row of today's 09:00 event opens it.
    call({QStringLiteral("view"), QStringLiteral("name=week")});
    call({QStringLiteral("goto"), QStringLiteral("date=") + today.toString(Qt::ISODate)});
    // The key is made of the event's id, 3, and its start, so it matches only this row. Today's
    // other events, the seeded ones among them, have keys of their own.
    click(QStringLiteral("sidebar-today-3-") + today.toString(Qt::ISODate) + QStringLiteral("T09:00:00"));
    const QJsonObject state = call({QStringLiteral("state")});
    EXPECT_EQ(state.value(QStringLiteral("selected")).toObject().value(QStringLiteral("id")).toInt(), 3);
    EXPECT_TRUE(state.value(QStringLiteral("panelOpen")).toBool());
}

} // namespace
