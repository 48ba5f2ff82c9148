// The benchmark in the real program started over a database of 10,000 events: bench.json with
// its seven keys in order once the week is shown, and "bench" requests through orvanta-devctl.
#include "bench/calendar/bench_calendar_file.h"
#include "events/floating_time.h"
#include "tests/devtools/running_program.h"

#include <QDate>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;
using orvanta::testing::waitUntil;

// One program serves all tests of the suite, so what a test leaves on screen is what the next one
// starts with. A test that changes the view has to put it back, as ModesAnswerTheirOwnShapes does.
class DeveloperBenchmarkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The callback fills the database under the program's home folder. The calendar is laid
        // out from today's midnight instead of a fixed date, because the tests expect events in
        // the weeks around the present.
        program = new RunningProgram({}, [](const QString& home) {
            const QDate today = QDate::currentDate();
            const std::int64_t midnight = orvanta::floatingSeconds(
                orvanta::floatingDateTime(today.year(), today.month(), today.day()));
            orvanta::bench::writeCalendar(home + QStringLiteral("/data/orvanta/orvanta.sqlite"),
                                          orvanta::bench::mixedCalendar(midnight));
        });
    }
    static void TearDownTestSuite()
    {
        // Ends the shared program after the last test. The pointer is cleared so that nothing can
        // reach the deleted object before a new set-up assigns it again.
        delete program;
        program = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a program
    // that did not start.
    void SetUp() override { ASSERT_TRUE(program->ready()) << program->output().constData(); }

    // Static because the suite's set-up and tear-down are static and each test gets a fixture
    // object of its own.
    static inline RunningProgram* program = nullptr;
};

TEST_F(DeveloperBenchmarkTest, StartUpWritesBenchJsonWithItsSevenKeysInOrder)
{
    const QString path = program->outPath(QStringLiteral("bench.json"));
    // Waits up to 60 seconds, as the file appears only once the week is shown. Everything below
    // reads it, so a timeout ends the test.
    ASSERT_TRUE(waitUntil([&path] { return QFile::exists(path); }, 60000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw text is kept beside the parsed object because QJsonObject sorts its keys: the
    // written order can be seen only in the text.
    const QByteArray text = file.readAll();
    const QJsonObject bench = QJsonDocument::fromJson(text).object();
    const QStringList order = {QStringLiteral("openToWeekMs"), QStringLiteral("runAppMs"), QStringLiteral("firstFrameMs"),
                               QStringLiteral("calendarWindowMs"), QStringLiteral("weekDataMs"), QStringLiteral("events"),
                               QStringLiteral("at")};
    // Starting at -1 lets the first key pass at any position, while a key that is not found gives
    // -1 and fails. In {"openToWeekMs":12,"runAppMs":3 the first two keys are at 1 and 19, which
    // is ascending. The quotes and colon in the search keep "at" from matching inside
    // "weekDataMs".
    qsizetype previous = -1;
    for (const QString& key : order) {
        const qsizetype at = text.indexOf(QByteArray("\"") + key.toUtf8() + "\":");
        EXPECT_GT(at, previous) << key.toStdString() << " in " << text.constData();
        previous = at;
    }
    // The loop has found the seven names, so a size of seven means there is no other key.
    EXPECT_EQ(bench.size(), 7);
    // The milestones follow one another.
    const qint64 runApp = bench.value(QStringLiteral("runAppMs")).toInteger();
    EXPECT_GT(runApp, 0);
    // Neighbours may be equal, as two milestones can fall within one millisecond: 40, 55, 55 and
    // 60 pass for runAppMs, calendarWindowMs, weekDataMs and openToWeekMs.
    EXPECT_GE(bench.value(QStringLiteral("calendarWindowMs")).toInteger(), runApp);
    EXPECT_GE(bench.value(QStringLiteral("weekDataMs")).toInteger(), bench.value(QStringLiteral("calendarWindowMs")).toInteger());
    EXPECT_GE(bench.value(QStringLiteral("openToWeekMs")).toInteger(), bench.value(QStringLiteral("weekDataMs")).toInteger());
    // Checked before the comparison, because toInteger() turns a null or missing value into 0,
    // which would pass it. The first frame is held only against the end of the run, not against
    // the milestones in between.
    ASSERT_TRUE(bench.value(QStringLiteral("firstFrameMs")).isDouble());
    EXPECT_LE(bench.value(QStringLiteral("firstFrameMs")).toInteger(), bench.value(QStringLiteral("openToWeekMs")).toInteger());
    EXPECT_GT(bench.value(QStringLiteral("events")).toInteger(), 0);
    EXPECT_TRUE(QDateTime::fromString(bench.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs).isValid());
}

TEST_F(DeveloperBenchmarkTest, WeekStepsAreTimedToTheirDataAndFrames)
{
    const DevctlOutcome outcome = program->devctl({QStringLiteral("bench"), QStringLiteral("what=week"), QStringLiteral("n=4")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.constData() << QJsonDocument(outcome.answer).toJson().constData();
    const QJsonObject& answer = outcome.answer;
    EXPECT_EQ(answer.value(QStringLiteral("what")).toString(), QStringLiteral("week"));
    // Both summaries cover the same four steps. When no step's frame comes before its data, the
    // largest frame time is at least the largest data time, and so at least the data median
    // compared below.
    const QJsonObject untilData = answer.value(QStringLiteral("untilDataUs")).toObject();
    const QJsonObject untilFrame = answer.value(QStringLiteral("untilFrameUs")).toObject();
    EXPECT_EQ(untilData.value(QStringLiteral("n")).toInt(), 4);
    EXPECT_EQ(untilFrame.value(QStringLiteral("n")).toInt(), 4);
    // The frame comes after the data of the same step.
    EXPECT_GE(untilFrame.value(QStringLiteral("max")).toInteger(), untilData.value(QStringLiteral("p50")).toInteger());
    // One frame for each of the four steps is the minimum; further frames are allowed.
    EXPECT_GE(answer.value(QStringLiteral("frames")).toInt(), 4);
    // Only the presence of the percentile is checked, since the times themselves depend on the
    // machine.
    for (const char* key : {"buildUs", "rasterUs", "totalUs"})
        EXPECT_TRUE(answer.value(QLatin1String(key)).toObject().contains(QStringLiteral("p95"))) << key;
    EXPECT_GT(answer.value(QStringLiteral("events")).toInt(), 0);
    EXPECT_GT(answer.value(QStringLiteral("rssMb")).toInt(), 0);
}

TEST_F(DeveloperBenchmarkTest, ModesAnswerTheirOwnShapes)
{
    // Zero rounds are accepted, not refused: the command succeeds and both summaries stay without
    // samples.
    const DevctlOutcome none = program->devctl({QStringLiteral("bench"), QStringLiteral("what=month"), QStringLiteral("n=0")});
    ASSERT_EQ(none.exitCode, 0) << none.errors.constData();
    EXPECT_TRUE(none.answer.value(QStringLiteral("untilDataUs")).toObject().isEmpty());
    EXPECT_TRUE(none.answer.value(QStringLiteral("untilFrameUs")).toObject().isEmpty());

    // These two modes put their three samples under "untilFrameUs" and leave "untilDataUs" empty,
    // unlike the week steps, which fill both.
    for (const char* what : {"query", "layout"}) {
        const DevctlOutcome outcome =
            program->devctl({QStringLiteral("bench"), QStringLiteral("what=") + QLatin1String(what), QStringLiteral("n=3")});
        ASSERT_EQ(outcome.exitCode, 0) << what;
        EXPECT_TRUE(outcome.answer.value(QStringLiteral("untilDataUs")).toObject().isEmpty()) << what;
        EXPECT_EQ(outcome.answer.value(QStringLiteral("untilFrameUs")).toObject().value(QStringLiteral("n")).toInt(), 3) << what;
    }

    const DevctlOutcome scroll = program->devctl({QStringLiteral("bench"), QStringLiteral("what=scroll"), QStringLiteral("n=1")});
    ASSERT_EQ(scroll.exitCode, 0) << QJsonDocument(scroll.answer).toJson().constData();
    // One pass jumps to 0, 16, 32 ... up to the grid's extent: many steps, each timed.
    EXPECT_GT(scroll.answer.value(QStringLiteral("untilFrameUs")).toObject().value(QStringLiteral("n")).toInt(), 2);

    // Without the time grid on screen (month view) there is nothing to scroll.
    ASSERT_EQ(program->devctl({QStringLiteral("view"), QStringLiteral("name=month")}).exitCode, 0);
    const DevctlOutcome noGrid = program->devctl({QStringLiteral("bench"), QStringLiteral("what=scroll"), QStringLiteral("n=1")});
    // A refusal has two parts: exit code 1 and an "error" object, whose message is compared word
    // for word.
    EXPECT_EQ(noGrid.exitCode, 1);
    EXPECT_EQ(noGrid.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("sem a grade"));
    // Brings the time grid back for whatever runs next in the shared program.
    ASSERT_EQ(program->devctl({QStringLiteral("view"), QStringLiteral("name=week")}).exitCode, 0);

    // A "+" in the query stands for a space, so this searches for "equipe 12". Both rounds have to
    // show up in the query times and in the data times.
    const DevctlOutcome search = program->devctl(
        {QStringLiteral("bench"), QStringLiteral("what=search"), QStringLiteral("n=2"), QStringLiteral("q=equipe+12")});
    ASSERT_EQ(search.exitCode, 0) << QJsonDocument(search.answer).toJson().constData();
    EXPECT_EQ(search.answer.value(QStringLiteral("queryUs")).toObject().value(QStringLiteral("n")).toInt(), 2);
    EXPECT_EQ(search.answer.value(QStringLiteral("untilDataUs")).toObject().value(QStringLiteral("n")).toInt(), 2);
    EXPECT_GE(search.answer.value(QStringLiteral("results")).toInt(), 1);

    const DevctlOutcome memory = program->devctl({QStringLiteral("bench"), QStringLiteral("what=memory")});
    ASSERT_EQ(memory.exitCode, 0);
    QStringList keys = memory.answer.keys();
    // Keys come back sorted, so this is the exact set: no timing summaries in this mode. The peak
    // can never be below the present use.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("maxRssMb"), QStringLiteral("rssMb")}));
    EXPECT_GE(memory.answer.value(QStringLiteral("maxRssMb")).toInt(), memory.answer.value(QStringLiteral("rssMb")).toInt());

    // Mode names are case-sensitive: "Week" is refused with the list of modes instead of being
    // taken as "week".
    const DevctlOutcome capital = program->devctl({QStringLiteral("bench"), QStringLiteral("what=Week")});
    EXPECT_EQ(capital.exitCode, 1);
    EXPECT_EQ(capital.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("what=week|month|scroll|search|layout|memory"));
}

} // namespace
