// Drags on the real program's time grid through orvanta-devctl: a move down by an hour and a
// half, a shorter end, a drag cancelled by Escape, and the saved result read back from the
// program's own SQLite file.
#include "bench/calendar/bench_calendar_file.h"
#include "events/floating_time.h"
#include "tests/devtools/running_program.h"

#include <QDate>
#include <QJsonArray>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;
using orvanta::testing::waitUntil;

// Runs one program for the whole suite over a database seeded with two events, sends it drag
// commands, then checks the pointer path in the answer and the row that ends up in the file. The
// tests share that program and its data: event 1 stays moved after the first test, while event 2
// must still be 14:00-15:00 when its end is dragged. The expected distances all come from 48
// pixels an hour.
constexpr std::int64_t hour = 3600;

class DeveloperDragTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The date is read once and kept, so the seeded rows, the drag targets and the expected
        // values share one day. Both statics must be set before the program is built, because the
        // seeding callback captures nothing and reads midnight directly.
        today = QDate::currentDate();
        midnight = orvanta::floatingSeconds(orvanta::floatingDateTime(today.year(), today.month(), today.day()));
        program = new RunningProgram({}, [](const QString& home) {
            database = home + QStringLiteral("/data/orvanta/orvanta.sqlite");
            // Event 1 at 09:00-10:00, event 2 at 14:00-15:00, both today.
            orvanta::bench::writeCalendar(database, {orvanta::bench::Row{false, midnight + 9 * hour, midnight + 10 * hour},
                                                     orvanta::bench::Row{false, midnight + 14 * hour, midnight + 15 * hour}});
        });
    }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(program->ready()) << program->output().constData();
        // The grid settles before a drag aims at it.
        ASSERT_TRUE(program->waitForSettledGrid());
    }

    static QString at(const char* time) { return today.toString(Qt::ISODate) + QLatin1Char('T') + QLatin1String(time); }

    // The stored start and end of an event, as the program wrote them.
    static std::pair<std::int64_t, std::int64_t> stored(int id)
    {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT start_at, end_at FROM event_model WHERE id = ?");
        query.bind(1, id);
        if (!query.executeStep())
            return {-1, -1};
        return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64()};
    }

    // Takes y of the second path point minus y of the first, so down is positive. An answer
    // without a path yields 0, which fails each distance expected here.
    static double verticalMove(const DevctlOutcome& outcome)
    {
        const QJsonArray path = outcome.answer.value(QStringLiteral("path")).toArray();
        return path.at(1).toArray().at(1).toDouble() - path.at(0).toArray().at(1).toDouble();
    }

    static inline RunningProgram* program = nullptr;
    static inline QDate today;
    static inline std::int64_t midnight = 0;
    static inline QString database;
};

TEST_F(DeveloperDragTest, MovingFromNineToHalfPastTenGoesDown72PixelsAndIsSaved)
{
    const DevctlOutcome outcome =
        program->devctl({QStringLiteral("drag"), QStringLiteral("id=1"), QStringLiteral("to=") + at("10:30")});
    ASSERT_EQ(outcome.exitCode, 0) << QJsonDocument(outcome.answer).toJson().constData();
    // 09:00 to 10:30 is 1.5 hours, and 1.5 * 48 = 72.
    EXPECT_EQ(verticalMove(outcome), 72);
    EXPECT_TRUE(outcome.answer.value(QStringLiteral("savedMs")).isDouble());
    // The row is polled for up to ten seconds rather than read once. The end must keep the
    // one-hour length: 10:00 becomes 11:30.
    EXPECT_TRUE(waitUntil([] { return stored(1).first == midnight + 10 * hour + 1800; }, 10000));
    EXPECT_EQ(stored(1).second, midnight + 11 * hour + 1800);
}

TEST_F(DeveloperDragTest, EscapeBeforeTheReleaseCancelsTheDrag)
{
    const DevctlOutcome outcome = program->devctl({QStringLiteral("drag"), QStringLiteral("id=2"),
                                                   QStringLiteral("to=") + at("16:00"), QStringLiteral("escape=true")});
    ASSERT_EQ(outcome.exitCode, 0) << QJsonDocument(outcome.answer).toJson().constData();
    // The pointer did travel the two hours, 2 * 48 = 96, so the null savedMs and the unchanged
    // start show a cancelled drag, not one that never moved.
    EXPECT_EQ(verticalMove(outcome), 96);
    EXPECT_TRUE(outcome.answer.value(QStringLiteral("savedMs")).isNull());
    EXPECT_EQ(stored(2).first, midnight + 14 * hour);
}

TEST_F(DeveloperDragTest, AnEarlierEndMovesTheBottomEdgeUp24PixelsAndIsSaved)
{
    const DevctlOutcome outcome =
        program->devctl({QStringLiteral("drag"), QStringLiteral("id=2"), QStringLiteral("end=") + at("14:30")});
    ASSERT_EQ(outcome.exitCode, 0) << QJsonDocument(outcome.answer).toJson().constData();
    // From 15:00 up to 14:30 is half an hour, hence -24. This holds only while the stored end is
    // still 15:00.
    EXPECT_EQ(verticalMove(outcome), -24);
    EXPECT_TRUE(outcome.answer.value(QStringLiteral("savedMs")).isDouble());
    EXPECT_TRUE(waitUntil([] { return stored(2).second == midnight + 14 * hour + 1800; }, 10000));
    EXPECT_EQ(stored(2).first, midnight + 14 * hour);
}

TEST_F(DeveloperDragTest, DragsThatCannotBeMadeAreRefused)
{
    // Compared with its own earlier value, not with fixed times, so the test holds whether or not
    // event 1 has already been moved.
    const auto before = stored(1);
    const DevctlOutcome unknown =
        program->devctl({QStringLiteral("drag"), QStringLiteral("id=99"), QStringLiteral("to=") + at("10:00")});
    EXPECT_EQ(unknown.exitCode, 1);
    const DevctlOutcome badTime =
        program->devctl({QStringLiteral("drag"), QStringLiteral("id=1"), QStringLiteral("to=half past ten")});
    EXPECT_EQ(badTime.exitCode, 1);
    EXPECT_TRUE(badTime.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString().startsWith(
        QStringLiteral("invalid_argument: ")));
    EXPECT_EQ(stored(1), before);
}

} // namespace
