// The panel group of the real program through orvanta-devctl: the panel state, opening events and
// new ones, dialogs, the clipboard file, another device's change written through the sync source
// and shown in the open panel, and drags on the month grid and the all-day band, with what the
// program stored read back from its own SQLite file. One program serves the whole suite; the cases
// run in the order written, each leaving the panel as the next expects it.
#include "bench/calendar/bench_calendar_file.h"
#include "events/floating_time.h"
#include "tests/devtools/running_program.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;
using orvanta::testing::waitUntil;

// Event times in this suite are floating seconds, so these steps add straight onto a day's
// midnight: midnight + 9 * hour is 09:00 on that day. Clock values such as futureMillis are in
// milliseconds and must not be mixed with them.
constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 24 * hour;
// A clock value far ahead of now (2100-01-01), stored for event 2 before the start.
constexpr std::int64_t futureMillis = 4102444800000;
// The node part that the "remote" command leaves in a row's hlc. Finding it there tells the other
// device's write apart from one the program made itself.
const QString foreignNode = QStringLiteral("beefbeefbeefbeefbeefbeefbeefbeef");

// Puts an answer on one line for failure messages.
QString json(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Seeds a calendar before the program starts, then drives that single program with devctl commands
// and checks two sides: the JSON answer and, through stored(), the row in the database file. Cases
// build on each other. The remote case leaves event 1 open and renamed "Título remoto", and the
// clock case after it expects that title's length in the panel. A case run alone, moved or
// inserted can therefore fail or upset a later one.
class DeveloperPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Taken once, so the seeded rows and the expected times come from the same day for the
        // whole suite.
        today = QDate::currentDate();
        midnight = secondsOf(today);
        // Two days of this month well away from the week shown and from the long all-day event.
        monthDay = today.day() > 11 ? QDate(today.year(), today.month(), 1) : QDate(today.year(), today.month(), 25);
        // The callback receives the program's home folder and fills the database there. It also
        // records the path in the static member that stored() opens later, so no case can read
        // rows before it has run.
        program = new RunningProgram({}, [](const QString& home) {
            database = home + QStringLiteral("/data/orvanta/orvanta.sqlite");
            using orvanta::bench::Row;
            const std::int64_t month = secondsOf(monthDay);
            // Row order gives the ids that the cases use, counted from 1, while the generated
            // titles count from 0: event 1 is "Reunião de equipe 0" and event 2 is "Reunião de
            // equipe 1". Inserting a row anywhere but at the end shifts the ids and titles of
            // those after it.
            orvanta::bench::writeCalendar(
                database, {
                              Row{false, midnight + 9 * hour, midnight + 10 * hour},              // 1 "… 0"
                              Row{false, midnight + 14 * hour, midnight + 15 * hour},             // 2
                              Row{false, midnight + 16 * hour, midnight + 17 * hour},             // 3
                              Row{false, midnight + 400 * day + 9 * hour, midnight + 400 * day + 10 * hour}, // 4
                              Row{false, midnight - 8 * day + 7 * hour, midnight - 8 * day + 7 * hour + 1800, "daily",
                                  std::nullopt, midnight + 8 * day},                              // 5
                              Row{true, midnight - 10 * day, midnight + 10 * day},                // 6
                              Row{false, month + 11 * hour, month + 11 * hour + 1800},            // 7
                              Row{false, month + 12 * hour, month + 12 * hour + 1800},            // 8
                          });
            // Runs after writeCalendar because it changes a row that must already exist. The hlc
            // text is 13 digits of milliseconds, a four-digit counter and a 32-digit node, joined
            // by hyphens; later checks cut it at those places.
            SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("UPDATE event_model SET hlc = '" + std::to_string(futureMillis)
                    + "-0000-00000000000000000000000000000000' WHERE id = 2");
        });
    }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
    }
    // A failed assertion here makes GoogleTest skip the case's body, so a program that did not
    // start fails with its own output. Waiting for the grid keeps a case from acting on a screen
    // still changing after the one before.
    void SetUp() override
    {
        ASSERT_TRUE(program->ready()) << program->output().constData();
        ASSERT_TRUE(program->waitForSettledGrid());
    }

    // Midnight of the date as a wall-clock value without a time zone, the same scale as start_at
    // and end_at in the database.
    static std::int64_t secondsOf(QDate date)
    {
        return orvanta::floatingSeconds(orvanta::floatingDateTime(date.year(), date.month(), date.day()));
    }
    // Joins date and time as given, so the caller picks the precision: parameters pass "07:00",
    // while expected answers need the full "07:00:00.000" that the program writes.
    static QString at(QDate date, const char* time)
    {
        return date.toString(Qt::ISODate) + QLatin1Char('T') + QLatin1String(time);
    }
    // Checks nothing, so cases that expect a refusal use it directly and look at the exit code
    // themselves.
    static DevctlOutcome call(const QString& name, const QStringList& params = {})
    {
        return program->devctl(QStringList{name} + params);
    }
    // The answer of a call that must succeed.
    static QJsonObject answer(const QString& name, const QStringList& params = {})
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
        // failed call the case goes on with whatever object came back, and its later checks may
        // fail as well.
        const DevctlOutcome outcome = call(name, params);
        EXPECT_EQ(outcome.exitCode, 0) << name.toStdString() << ": " << json(outcome.answer).toStdString()
                                       << outcome.errors.constData();
        return outcome.answer;
    }
    // Missing keys turn into empty values along the way, so an answer without an error gives an
    // empty string instead of failing.
    static QString errorOf(const DevctlOutcome& outcome)
    {
        return outcome.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
    // The first shown day of the calendar.
    static QDate firstShownDay()
    {
        // The period's first entry starts with an ISO date, and its first 10 characters are the
        // day. The result depends on the view now shown, so ask again after changing views.
        const QString first =
            answer(QStringLiteral("state")).value(QStringLiteral("period")).toArray().at(0).toString();
        return QDate::fromString(first.left(10), Qt::ISODate);
    }

    // The -1 defaults make a missing row fail a time comparison instead of passing for a real
    // event.
    struct Stored {
        QString title;
        std::int64_t start = -1;
        std::int64_t end = -1;
        QString hlc;
        bool deleted = false;
    };
    // Opens the file anew for this one read and closes it on return, so a repeated call sees what
    // the program has committed since, and no connection is held while the program writes.
    static Stored stored(int id)
    {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT title, start_at, end_at, hlc, deleted_at IS NOT NULL FROM event_model WHERE id = ?");
        query.bind(1, id);
        Stored row;
        if (query.executeStep()) {
            row.title = QString::fromStdString(query.getColumn(0).getString());
            row.start = query.getColumn(1).getInt64();
            row.end = query.getColumn(2).getInt64();
            row.hlc = QString::fromStdString(query.getColumn(3).getString());
            row.deleted = query.getColumn(4).getInt() != 0;
        }
        return row;
    }

    // Static because GoogleTest builds a new fixture object for each case, while the program and
    // its dates must last for the whole suite.
    static inline RunningProgram* program = nullptr;
    static inline QDate today;
    static inline QDate monthDay;
    static inline std::int64_t midnight = 0;
    static inline QString database;
};

// Has to run before any case opens the panel.
TEST_F(DeveloperPanelTest, AClosedPanelAnswersNullTimesAndNoDialogIsOpen)
{
    const QJsonObject panel = answer(QStringLiteral("panel"));
    EXPECT_EQ(panel.value(QStringLiteral("panelStatus")).toString(), QStringLiteral("closed"));
    // isNull() is false for a key that is absent, so this requires the keys to be present with a
    // null value.
    for (const char* key : {"isNew", "start", "end", "problem", "eventId", "notice", "outcome", "selected", "dialog"})
        EXPECT_TRUE(panel.value(QLatin1String(key)).isNull()) << key << ": " << json(panel).toStdString();
    // The default of true makes a missing key fail the check; a plain toBool() would read it as
    // false and pass. The same form is used for the other flags expected to be false.
    EXPECT_FALSE(panel.value(QStringLiteral("inspectorOpen")).toBool(true));
    EXPECT_FALSE(panel.value(QStringLiteral("hasUnsaved")).toBool(true));
    EXPECT_EQ(answer(QStringLiteral("dialog")), (QJsonObject{{QStringLiteral("open"), false}}));
}

TEST_F(DeveloperPanelTest, TheClipboardIsCountedFromItsFile)
{
    // With no file yet, both counts are null. An empty file is a different case below: length 0
    // and one line.
    const QJsonObject none = answer(QStringLiteral("clipboard"));
    EXPECT_TRUE(none.value(QStringLiteral("length")).isNull());
    EXPECT_TRUE(none.value(QStringLiteral("lines")).isNull());
    // Length counts characters, not bytes: "ação\n" takes 7 bytes in UTF-8 but counts 5. Lines are
    // the line breaks plus one, so "a\nb\n" has 3.
    const std::vector<std::tuple<QByteArray, int, int>> cases = {
        {"a\nb\n", 4, 3}, {"", 0, 1}, {"one line", 8, 1}, {"ação\n", 5, 2}};
    for (const auto& [bytes, length, lines] : cases) {
        QFile file(program->outPath(QStringLiteral("clipboard.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing writes out the buffered bytes. The program reads the file during the next call,
        // before the QFile would close by itself at the end of the loop body.
        file.close();
        const QJsonObject counted = answer(QStringLiteral("clipboard"));
        EXPECT_EQ(counted.value(QStringLiteral("length")).toInt(-1), length) << bytes.constData();
        EXPECT_EQ(counted.value(QStringLiteral("lines")).toInt(-1), lines) << bytes.constData();
    }
    QFile::remove(program->outPath(QStringLiteral("clipboard.txt")));
}

TEST_F(DeveloperPanelTest, OpenFindsATitleWithPlusSignsForItsSpaces)
{
    const QJsonObject panel = answer(QStringLiteral("open"), {QStringLiteral("title=Reunião+de+equipe+0")});
    EXPECT_EQ(panel.value(QStringLiteral("panelStatus")).toString(), QStringLiteral("ready")) << json(panel).toStdString();
    EXPECT_EQ(panel.value(QStringLiteral("eventId")).toInt(), 1);
    EXPECT_FALSE(panel.value(QStringLiteral("isNew")).toBool(true));
    EXPECT_FALSE(panel.value(QStringLiteral("hasUnsaved")).toBool(true));
    // The panel answers a title's length and not its text, so titles are compared by size here and
    // by content through stored().
    EXPECT_EQ(panel.value(QStringLiteral("titleLength")).toInt(), QStringLiteral("Reunião de equipe 0").size());
    EXPECT_EQ(panel.value(QStringLiteral("start")).toString(), at(today, "09:00:00.000"));
    EXPECT_EQ(panel.value(QStringLiteral("end")).toString(), at(today, "10:00:00.000"));
    EXPECT_TRUE(panel.value(QStringLiteral("problem")).isNull());
    EXPECT_TRUE(panel.value(QStringLiteral("inspectorOpen")).toBool());
    EXPECT_EQ(panel.value(QStringLiteral("selected")).toObject(),
              (QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("start"), at(today, "09:00:00.000")}}));
}

TEST_F(DeveloperPanelTest, OpenTakesTheNamedOccurrenceElseTheFirstShownAndRefusesEventsNotShown)
{
    // The panel edits the whole series; the selection names the occurrence.
    const auto selectedStart = [](const QJsonObject& panel) {
        return panel.value(QStringLiteral("selected")).toObject().value(QStringLiteral("start")).toString();
    };
    // Event 5 repeats daily at 07:00 from 8 days before today to 8 days after, so it has an
    // occurrence today that this start names exactly.
    const QJsonObject named =
        answer(QStringLiteral("open"), {QStringLiteral("id=5"), QStringLiteral("start=") + at(today, "07:00")});
    EXPECT_EQ(selectedStart(named), at(today, "07:00:00.000")) << json(named).toStdString();
    EXPECT_EQ(named.value(QStringLiteral("eventId")).toInt(), 5);
    // No occurrence begins at 08:00, so the start is passed over without an error and the first
    // one shown is selected.
    const QJsonObject first =
        answer(QStringLiteral("open"), {QStringLiteral("id=5"), QStringLiteral("start=") + at(today, "08:00")});
    EXPECT_EQ(selectedStart(first), at(firstShownDay(), "07:00:00.000")) << json(first).toStdString();

    // Event 4 lies 400 days ahead, outside the shown period. It exists in the database, yet "open"
    // refuses it.
    const DevctlOutcome notShown = call(QStringLiteral("open"), {QStringLiteral("id=4")});
    EXPECT_EQ(notShown.exitCode, 1) << json(notShown.answer).toStdString();
    EXPECT_EQ(call(QStringLiteral("open"), {}).exitCode, 1);
    // Event 1 is shown, so the refusal comes from the start text alone. A start that cannot be
    // read is an error, unlike a readable one that matches no occurrence.
    const DevctlOutcome badStart = call(QStringLiteral("open"), {QStringLiteral("id=1"), QStringLiteral("start=noon")});
    EXPECT_TRUE(errorOf(badStart).startsWith(QStringLiteral("invalid_argument: "))) << errorOf(badStart).toStdString();
    // The three refused calls left the earlier selection in place.
    EXPECT_EQ(selectedStart(answer(QStringLiteral("panel"))), at(firstShownDay(), "07:00:00.000"));
}

TEST_F(DeveloperPanelTest, ARemoteTitleChangeShowsInTheOpenPanel)
{
    // Opened first because the "remote" call below names no event and so works on the one in the
    // panel.
    answer(QStringLiteral("open"), {QStringLiteral("id=1")});
    // The two readings bracket the call. Program and test share one machine's clock, so the stamp
    // written in between must fall within them.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QJsonObject changed = answer(QStringLiteral("remote"), {QStringLiteral("title=Título+remoto")});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_TRUE(changed.value(QStringLiteral("applied")).toBool()) << json(changed).toStdString();
    EXPECT_EQ(changed.value(QStringLiteral("id")).toInt(), 1);
    // The panel had no edits, so it takes the other device's version.
    EXPECT_EQ(changed.value(QStringLiteral("titleLength")).toInt(), QStringLiteral("Título remoto").size());
    EXPECT_EQ(changed.value(QStringLiteral("eventId")).toInt(), 1);
    EXPECT_TRUE(changed.value(QStringLiteral("notice")).isNull());
    EXPECT_FALSE(changed.value(QStringLiteral("hasUnsaved")).toBool(true));

    const Stored row = stored(1);
    EXPECT_EQ(row.title, QStringLiteral("Título remoto"));
    EXPECT_EQ(row.start, midnight + 9 * hour);
    // Section 1 onwards drops the milliseconds and leaves the counter and node, "0000-" followed
    // by the foreign node.
    EXPECT_EQ(row.hlc.section(QLatin1Char('-'), 1), QStringLiteral("0000-") + foreignNode);
    // The first 13 characters are the milliseconds part.
    const qint64 millis = row.hlc.left(13).toLongLong();
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);
}

TEST_F(DeveloperPanelTest, AChangeAfterALaterClockValueGoesOneMillisecondPastItAndShiftsWallClockTime)
{
    // Event 2 is not the open one: the answer's title length is the open panel's.
    const QJsonObject shifted = answer(QStringLiteral("remote"), {QStringLiteral("id=2"), QStringLiteral("shift=30")});
    EXPECT_TRUE(shifted.value(QStringLiteral("applied")).toBool()) << json(shifted).toStdString();
    EXPECT_EQ(shifted.value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(shifted.value(QStringLiteral("titleLength")).toInt(), QStringLiteral("Título remoto").size());
    const Stored row = stored(2);
    // The stored value is already ahead of the real clock, so a stamp taken from now would sort
    // before it. The new one is the stored milliseconds plus one, with the counter at 0000.
    EXPECT_EQ(row.hlc, QString::number(futureMillis + 1) + QStringLiteral("-0000-") + foreignNode);
    EXPECT_EQ(row.start, midnight + 14 * hour + 1800);
    EXPECT_EQ(row.end, midnight + 15 * hour + 1800);
    EXPECT_EQ(row.title, QStringLiteral("Reunião de equipe 1"));

    // "of" names the event by its title.
    answer(QStringLiteral("remote"), {QStringLiteral("of=Reunião+de+equipe+1"), QStringLiteral("shift=-30")});
    // Shifting by -30 brings the start back to 14:00, but the clock value still moves forward, to
    // futureMillis + 2.
    EXPECT_EQ(stored(2).start, midnight + 14 * hour);
    EXPECT_EQ(stored(2).hlc, QString::number(futureMillis + 2) + QStringLiteral("-0000-") + foreignNode);
}

TEST_F(DeveloperPanelTest, ARemoteChangeNeedsAnExistingEvent)
{
    const DevctlOutcome unknown = call(QStringLiteral("remote"), {QStringLiteral("id=999"), QStringLiteral("title=x")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(errorOf(unknown), QStringLiteral("DevStateError: o compromisso não existe"));
    // An id that is not a number and a title that no event has. Just a non-empty message is
    // required here, not its wording.
    for (const QString& id : {QStringLiteral("id=abc"), QStringLiteral("of=Ninguém")}) {
        const DevctlOutcome missing = call(QStringLiteral("remote"), {id, QStringLiteral("title=x")});
        EXPECT_EQ(missing.exitCode, 1) << id.toStdString();
        EXPECT_FALSE(errorOf(missing).isEmpty());
    }
}

TEST_F(DeveloperPanelTest, NewStartsAnEventWithTheGivenTimes)
{
    const QJsonObject timed = answer(QStringLiteral("new"), {QStringLiteral("start=") + at(today, "10:00"),
                                                             QStringLiteral("end=") + at(today, "11:30")});
    EXPECT_EQ(timed.value(QStringLiteral("panelStatus")).toString(), QStringLiteral("ready")) << json(timed).toStdString();
    EXPECT_TRUE(timed.value(QStringLiteral("isNew")).toBool());
    // The panel is ready but has no event id, because nothing has been stored yet.
    EXPECT_TRUE(timed.value(QStringLiteral("eventId")).isNull());
    EXPECT_EQ(timed.value(QStringLiteral("start")).toString(), at(today, "10:00:00.000"));
    EXPECT_EQ(timed.value(QStringLiteral("end")).toString(), at(today, "11:30:00.000"));
    EXPECT_FALSE(timed.value(QStringLiteral("allDay")).toBool(true));
    // The times are valid; the problem reported is the title, which a new event starts without.
    EXPECT_EQ(timed.value(QStringLiteral("problem")).toString(), QStringLiteral("emptyTitle"));
    // Starting a new event clears the selection that the earlier cases left on event 1.
    EXPECT_TRUE(timed.value(QStringLiteral("selected")).isNull());

    // A date without a time is accepted as the start of an all-day event and reads back as
    // midnight.
    const QJsonObject allDay = answer(QStringLiteral("new"), {QStringLiteral("start=") + today.toString(Qt::ISODate),
                                                              QStringLiteral("allDay=true")});
    EXPECT_TRUE(allDay.value(QStringLiteral("allDay")).toBool()) << json(allDay).toStdString();
    EXPECT_EQ(allDay.value(QStringLiteral("start")).toString(), at(today, "00:00:00.000"));

    // A day without times: the panel's own times on that day.
    const QDate later = today.addDays(2);
    const QJsonObject onDay = answer(QStringLiteral("new"), {QStringLiteral("day=") + later.toString(Qt::ISODate)});
    EXPECT_TRUE(onDay.value(QStringLiteral("start")).toString().startsWith(later.toString(Qt::ISODate)))
        << json(onDay).toStdString();
    EXPECT_FALSE(onDay.value(QStringLiteral("allDay")).toBool(true));
    EXPECT_EQ(call(QStringLiteral("new"), {QStringLiteral("day=tomorrow")}).exitCode, 1);
}

TEST_F(DeveloperPanelTest, ADeletionElsewhereUnderUnsavedEditsKeepsTheDraftAndLeavingAsks)
{
    answer(QStringLiteral("open"), {QStringLiteral("id=3")});
    // Typing goes to the focused field, so the title input is clicked first. "Minha versão" is 12
    // characters, the plus sign standing for the space.
    answer(QStringLiteral("click"), {QStringLiteral("key=event-panel-title-input")});
    EXPECT_EQ(answer(QStringLiteral("type"), {QStringLiteral("text=Minha+versão")}).value(QStringLiteral("typed")).toInt(), 12);
    // The rest of the case depends on this: in the earlier remote case a panel without edits
    // simply took over the other device's version.
    EXPECT_TRUE(answer(QStringLiteral("panel")).value(QStringLiteral("hasUnsaved")).toBool());

    // A deletion ignores the title.
    const QJsonObject deleted =
        answer(QStringLiteral("remote"), {QStringLiteral("delete=true"), QStringLiteral("title=Ignorado")});
    EXPECT_TRUE(deleted.value(QStringLiteral("deleted")).toBool()) << json(deleted).toStdString();
    EXPECT_EQ(deleted.value(QStringLiteral("id")).toInt(), 3);
    EXPECT_EQ(deleted.value(QStringLiteral("notice")).toString(), QStringLiteral("deletedElsewhere"));
    // The stored event is gone, so the kept draft turns into a new event without an id.
    EXPECT_TRUE(deleted.value(QStringLiteral("eventId")).isNull());
    EXPECT_TRUE(deleted.value(QStringLiteral("isNew")).toBool());
    EXPECT_TRUE(deleted.value(QStringLiteral("hasUnsaved")).toBool());
    // 12 is the length of the typed text alone: it replaced the old title, and "Ignorado", with 8
    // characters, did not reach the draft.
    EXPECT_EQ(deleted.value(QStringLiteral("titleLength")).toInt(), 12);
    EXPECT_TRUE(stored(3).deleted); // a tombstone, not an update with the title
    // The panel no longer shows a stored event, so "open" names none.
    EXPECT_EQ(call(QStringLiteral("remote"), {QStringLiteral("title=x")}).exitCode, 1);

    // Opening another event asks first; the answer already sees the question.
    const QJsonObject asking = answer(QStringLiteral("open"), {QStringLiteral("id=1")});
    // In the panel's answer "dialog" is the length of the open question's title, null when there
    // is none. The "dialog" command below gives the title itself, and the two must agree.
    EXPECT_GT(asking.value(QStringLiteral("dialog")).toInt(), 0) << json(asking).toStdString();
    const QJsonObject dialog = answer(QStringLiteral("dialog"));
    EXPECT_TRUE(dialog.value(QStringLiteral("open")).toBool());
    EXPECT_EQ(dialog.value(QStringLiteral("title")).toString().size(), asking.value(QStringLiteral("dialog")).toInt());
    const QJsonArray actions = dialog.value(QStringLiteral("actions")).toArray();
    // Asserted, not expected, because the loop below checks these actions one by one and exactly
    // one of them must be the default.
    ASSERT_EQ(actions.size(), 3) << json(dialog).toStdString();
    int defaults = 0;
    for (const QJsonValue& action : actions) {
        EXPECT_FALSE(action.toObject().value(QStringLiteral("label")).toString().isEmpty());
        defaults += action.toObject().value(QStringLiteral("default")).toBool() ? 1 : 0;
    }
    EXPECT_EQ(defaults, 1);
    // Escape dismisses the question and the edits stay.
    answer(QStringLiteral("key"), {QStringLiteral("key=escape")});
    EXPECT_FALSE(answer(QStringLiteral("dialog")).value(QStringLiteral("open")).toBool(true));
    // The notice still stands, so the panel stayed on the draft and did not go on to event 1.
    const QJsonObject kept = answer(QStringLiteral("panel"));
    EXPECT_EQ(kept.value(QStringLiteral("notice")).toString(), QStringLiteral("deletedElsewhere"));
    EXPECT_TRUE(kept.value(QStringLiteral("dialog")).isNull());
}

TEST_F(DeveloperPanelTest, AMonthGridDragMovesAnEventByWholeDaysKeepingItsTime)
{
    answer(QStringLiteral("view"), {QStringLiteral("name=month")});
    // The month's 1st moves to the 2nd, or the 25th to the 26th, so the target is always in the
    // same month.
    const QDate target = monthDay.addDays(1);
    const DevctlOutcome moved =
        call(QStringLiteral("drag"), {QStringLiteral("id=7"), QStringLiteral("to=") + target.toString(Qt::ISODate)});
    ASSERT_EQ(moved.exitCode, 0) << json(moved.answer).toStdString();
    // A number here means the drag was saved; the cancelled drag below answers null.
    EXPECT_TRUE(moved.answer.value(QStringLiteral("savedMs")).isDouble());
    // The panel state's keys follow the drag's.
    EXPECT_TRUE(moved.answer.contains(QStringLiteral("panelStatus")));
    const std::int64_t targetMidnight = secondsOf(target);
    // Polls the database for up to 10 seconds. The 11:00 start must survive the move, and the end
    // is read once the new start is there.
    EXPECT_TRUE(waitUntil([&] { return stored(7).start == targetMidnight + 11 * hour; }, 10000));
    EXPECT_EQ(stored(7).end, targetMidnight + 11 * hour + 1800);

    // With escape=true the drag is given up before it counts, so event 8 must keep its day and its
    // 12:00 start.
    const DevctlOutcome cancelled = call(QStringLiteral("drag"), {QStringLiteral("id=8"),
                                                                  QStringLiteral("to=") + target.toString(Qt::ISODate),
                                                                  QStringLiteral("escape=true")});
    ASSERT_EQ(cancelled.exitCode, 0) << json(cancelled.answer).toStdString();
    EXPECT_TRUE(cancelled.answer.value(QStringLiteral("savedMs")).isNull());
    EXPECT_EQ(stored(8).start, secondsOf(monthDay) + 12 * hour);
}

TEST_F(DeveloperPanelTest, AnAllDayBandDragTakesABarThatBeganEarlierAtTheFirstShownDay)
{
    answer(QStringLiteral("view"), {QStringLiteral("name=week")});
    // Asked after the switch to the week view, since the month view before it can begin on another
    // day.
    const QDate first = firstShownDay();
    const DevctlOutcome moved =
        call(QStringLiteral("drag"), {QStringLiteral("id=6"), QStringLiteral("to=") + first.addDays(2).toString(Qt::ISODate)});
    ASSERT_EQ(moved.exitCode, 0) << json(moved.answer).toStdString();
    // The path holds [x, y] points. Equal y values and a growing x show a drag straight to the
    // right.
    const QJsonArray path = moved.answer.value(QStringLiteral("path")).toArray();
    EXPECT_EQ(path.at(0).toArray().at(1), path.at(1).toArray().at(1)); // along the band
    EXPECT_LT(path.at(0).toArray().at(0).toDouble(), path.at(1).toArray().at(0).toDouble());
    // Taken at the first shown day and let go two days later: two days later as a whole.
    EXPECT_TRUE(waitUntil([] { return stored(6).start == midnight - 8 * day; }, 10000)) << json(moved.answer).toStdString();
    EXPECT_EQ(stored(6).end, midnight + 12 * day);
}

} // namespace
