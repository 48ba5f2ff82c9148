// The developer build's movable clock through orvanta-devctl: moving it to a date-time or by
// minutes, a wake after hours of sleep, and the dock icon drawn for a day into the output folder.
#include "tests/devtools/running_program.h"

#include <QDateTime>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;

class DeveloperClockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new RunningProgram(); }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(program->ready()) << program->output().constData(); }

    static QJsonObject call(const QStringList& words)
    {
        const DevctlOutcome outcome = program->devctl(words);
        EXPECT_EQ(outcome.exitCode, 0) << words.join(QLatin1Char(' ')).toStdString() << ": "
                                       << QJsonDocument(outcome.answer).toJson().constData();
        return outcome.answer;
    }
    static QDateTime now(const QJsonObject& state)
    {
        return QDateTime::fromString(state.value(QStringLiteral("now")).toString(), Qt::ISODateWithMs);
    }

    static inline RunningProgram* program = nullptr;
};

TEST_F(DeveloperClockTest, TheClockMovesByMinutesAndToADateTime)
{
    const QDateTime before = now(call({QStringLiteral("state")}));
    ASSERT_TRUE(before.isValid());
    const QDateTime advanced = now(call({QStringLiteral("clock"), QStringLiteral("advance=90")}));
    EXPECT_NEAR(double(before.secsTo(advanced)), 90 * 60.0, 30.0);

    // "to" wins over "advance".
    const QJsonObject moved = call({QStringLiteral("clock"), QStringLiteral("to=2030-01-02T10:00"), QStringLiteral("advance=600")});
    EXPECT_TRUE(moved.value(QStringLiteral("now")).toString().startsWith(QStringLiteral("2030-01-02T10:00")))
        << moved.value(QStringLiteral("now")).toString().toStdString();
    // The clock service follows: a new day and minute.
    EXPECT_EQ(moved.value(QStringLiteral("watcherToday")).toString(), QStringLiteral("2030-01-02T00:00:00.000"));
    EXPECT_TRUE(moved.value(QStringLiteral("minute")).toString().startsWith(QStringLiteral("2030-01-02T10:0")));

    const DevctlOutcome bad = program->devctl({QStringLiteral("clock"), QStringLiteral("to=later")});
    EXPECT_EQ(bad.exitCode, 1);
}

TEST_F(DeveloperClockTest, AWakeMovesTheClockByTheHoursSlept)
{
    struct Case {
        const char* param;
        double minutes;
    };
    const std::vector<Case> cases = {{"horas=1.5", 90}, {"hours=2", 120}, {"horas=x", 480}};
    for (const Case& c : cases) {
        const QDateTime before = now(call({QStringLiteral("state")}));
        const QDateTime after = now(call({QStringLiteral("wake"), QLatin1String(c.param)}));
        EXPECT_NEAR(double(before.secsTo(after)), c.minutes * 60, 30.0) << c.param;
    }
}

TEST_F(DeveloperClockTest, TheDockIconOfADayIsWrittenToTheOutputFolder)
{
    const QJsonObject answer = call({QStringLiteral("dock"), QStringLiteral("day=7")});
    EXPECT_EQ(answer.value(QStringLiteral("day")).toInt(), 7);
    const QString path = answer.value(QStringLiteral("path")).toString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/dock-07.png"))) << path.toStdString();
    EXPECT_EQ(path, program->outPath(QStringLiteral("dock-07.png")));
    EXPECT_FALSE(QImage(path).isNull());
    const int deliveries = answer.value(QStringLiteral("deliveries")).toInt();
    EXPECT_GE(deliveries, 1);
    // The count grows with each icon (the app's own redraws, after a clock change, count too).
    EXPECT_GT(call({QStringLiteral("dock"), QStringLiteral("dia=12")}).value(QStringLiteral("deliveries")).toInt(), deliveries);
    EXPECT_TRUE(QFile::exists(program->outPath(QStringLiteral("dock-12.png"))));
}

} // namespace
