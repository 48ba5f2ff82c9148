// The developer build's movable clock through orvanta-devctl: moving it to a date-time or by
// minutes (past midnight the calendar's today follows), a wake after hours of sleep, putting the
// application in another time zone, the dock icon drawn for a day into the output folder, and
// the accessibility labels of the screen.
#include "tests/devtools/running_program.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;

class DeveloperClockTest : public ::testing::Test {
protected:
    // English texts whatever the machine's language, for the accessibility labels.
    static void SetUpTestSuite() { program = new RunningProgram({QStringLiteral("LC_ALL=C.UTF-8")}); }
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

    // Asks for the state until it passes `test` (the calendar loads the new period after the
    // answer of a clock change); the last state read.
    static QJsonObject stateWhen(const std::function<bool(const QJsonObject&)>& test)
    {
        QJsonObject state;
        for (int i = 0; i < 100; ++i) {
            state = call({QStringLiteral("state")});
            if (test(state))
                break;
            QThread::msleep(100);
        }
        return state;
    }
    static QStringList labels(const QJsonObject& answer)
    {
        QStringList list;
        for (const QJsonValue& value : answer.value(QStringLiteral("labels")).toArray())
            list.append(value.toString());
        return list;
    }
    static QString text(const QJsonObject& state, const char* key) { return state.value(QLatin1String(key)).toString(); }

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

TEST_F(DeveloperClockTest, PastMidnightTheCalendarsTodayMovesOn)
{
    const QJsonObject evening = call({QStringLiteral("clock"), QStringLiteral("to=2030-01-02T23:50")});
    ASSERT_EQ(text(evening, "today"), QStringLiteral("2030-01-02T00:00:00.000"));
    stateWhen([](const QJsonObject& s) { return s.value(QStringLiteral("anchor")).toString().startsWith(QStringLiteral("2030-01-02")); });

    const QJsonObject night = call({QStringLiteral("clock"), QStringLiteral("advance=20")});
    EXPECT_TRUE(text(night, "now").startsWith(QStringLiteral("2030-01-03T00:1"))) << text(night, "now").toStdString();
    EXPECT_EQ(text(night, "today"), QStringLiteral("2030-01-03T00:00:00.000"));
    EXPECT_EQ(text(night, "watcherToday"), QStringLiteral("2030-01-03T00:00:00.000"));
    // The calendar that showed today goes on showing it.
    const QJsonObject shown = stateWhen([](const QJsonObject& s) {
        return s.value(QStringLiteral("anchor")).toString() == QStringLiteral("2030-01-03T00:00:00.000");
    });
    EXPECT_EQ(text(shown, "anchor"), QStringLiteral("2030-01-03T00:00:00.000"));

    // And back before midnight: the previous day again.
    const QJsonObject back = call({QStringLiteral("clock"), QStringLiteral("advance=-30")});
    EXPECT_EQ(text(back, "today"), QStringLiteral("2030-01-02T00:00:00.000"));
}

TEST_F(DeveloperClockTest, AZoneChangeMovesTheWallClockTheDayAndTheTodayMark)
{
    // 23:30 on this machine's clock; at UTC+14 the same moment is a day later.
    const QJsonObject before = call({QStringLiteral("clock"), QStringLiteral("to=2030-03-10T23:30")});
    ASSERT_EQ(text(before, "today"), QStringLiteral("2030-03-10T00:00:00.000"));
    const QString systemZone = text(before, "zone");
    stateWhen([](const QJsonObject& s) { return s.value(QStringLiteral("anchor")).toString().startsWith(QStringLiteral("2030-03-10")); });
    const QStringList marked = labels(call({QStringLiteral("semantics"), QStringLiteral("contains=today")}));
    EXPECT_TRUE(marked.contains(QStringLiteral("Sunday, March 10, today"))) << marked.join(QLatin1Char('|')).toStdString();

    const QDateTime there = QDateTime(QDate(2030, 3, 10), QTime(23, 30)).toTimeZone(QTimeZone("Pacific/Kiritimati"));
    const QJsonObject moved = call({QStringLiteral("zone"), QStringLiteral("id=Pacific/Kiritimati")});
    EXPECT_EQ(text(moved, "zone"), QStringLiteral("Pacific/Kiritimati"));
    const QDateTime now = QDateTime::fromString(text(moved, "now"), Qt::ISODateWithMs);
    const QDateTime expected(there.date(), there.time());
    EXPECT_GE(now, expected) << text(moved, "now").toStdString();
    EXPECT_LT(now, expected.addSecs(60)) << text(moved, "now").toStdString();
    const QString day = expected.date().toString(Qt::ISODate) + QStringLiteral("T00:00:00.000");
    EXPECT_EQ(text(moved, "today"), day);
    EXPECT_EQ(text(moved, "watcherToday"), day);
    EXPECT_TRUE(text(moved, "minute").startsWith(expected.toString(QStringLiteral("yyyy-MM-ddTHH:mm")))) << text(moved, "minute").toStdString();
    // The calendar follows to the new today and marks that day.
    stateWhen([day](const QJsonObject& s) { return s.value(QStringLiteral("anchor")).toString() == day; });
    const QStringList remarked = labels(call({QStringLiteral("semantics"), QStringLiteral("contains=today")}));
    EXPECT_TRUE(remarked.contains(QStringLiteral("Monday, March 11, today"))) << remarked.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(remarked.contains(QStringLiteral("Sunday, March 10, today"))) << remarked.join(QLatin1Char('|')).toStdString();

    // A zone the database does not know is refused and changes nothing.
    for (const char* id : {"id=Mars/Olympus_Mons", "id=Nowhere"}) {
        const DevctlOutcome refused = program->devctl({QStringLiteral("zone"), QLatin1String(id)});
        EXPECT_EQ(refused.exitCode, 1) << id;
        EXPECT_TRUE(QJsonDocument(refused.answer).toJson().contains("fuso hor")) << QJsonDocument(refused.answer).toJson().constData();
        const QJsonObject kept = call({QStringLiteral("state")});
        EXPECT_EQ(text(kept, "zone"), QStringLiteral("Pacific/Kiritimati")) << id;
        EXPECT_EQ(text(kept, "today"), day) << id;
    }

    // No id: back to the system's zone and wall clock.
    const QJsonObject cleared = call({QStringLiteral("zone")});
    EXPECT_EQ(text(cleared, "zone"), systemZone);
    EXPECT_TRUE(text(cleared, "now").startsWith(QStringLiteral("2030-03-10T23:3"))) << text(cleared, "now").toStdString();
    EXPECT_EQ(text(cleared, "today"), QStringLiteral("2030-03-10T00:00:00.000"));
    EXPECT_EQ(text(cleared, "watcherToday"), QStringLiteral("2030-03-10T00:00:00.000"));
}

TEST_F(DeveloperClockTest, TheAccessibilityLabelsNameHeadingsAndButtons)
{
    const QJsonObject all = call({QStringLiteral("semantics")});
    const QStringList lines = labels(all);
    EXPECT_EQ(all.value(QStringLiteral("count")).toInt(), lines.size());
    EXPECT_TRUE(lines.contains(QStringLiteral("New event [botão]"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Previous period [botão]"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Today [cabeçalho]"))) << lines.join(QLatin1Char('|')).toStdString();
    // The chosen view is the selected one of the view switch.
    EXPECT_TRUE(lines.contains(QStringLiteral("Week [selecionado]"))) << lines.join(QLatin1Char('|')).toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.isEmpty());

    // The filter keeps the count of every line.
    const QJsonObject buttons = call({QStringLiteral("semantics"), QStringLiteral("contains=[botão]")});
    EXPECT_EQ(buttons.value(QStringLiteral("count")).toInt(), lines.size());
    const QStringList kept = labels(buttons);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_LT(kept.size(), lines.size());
    for (const QString& line : kept)
        EXPECT_TRUE(line.endsWith(QStringLiteral("[botão]")) || line.contains(QStringLiteral("[botão] ")))
            << line.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("New event [botão]")));
    EXPECT_TRUE(labels(call({QStringLiteral("semantics"), QStringLiteral("contains=nada-assim")})).isEmpty());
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
