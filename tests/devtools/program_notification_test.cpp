// The reminder system of the developer variant driven through orvanta-devctl: an event with a
// reminder is planned into the file back-end, fired, snoozed, and the snooze planned again.
#include "settings/backup/backup_format.h"
#include "tests/devtools/running_program.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using orvanta::testing::DevctlOutcome;
using orvanta::testing::RunningProgram;
using orvanta::testing::waitUntil;

// Follows one reminder through the lists the program reports: planned into "scheduled", moved to
// "shown" when fired, and back to "scheduled" when snoozed. Each step needs the one before it, and
// the id and eventId read from the first plan tie them together. A second test checks how settings
// sections and permission states are accepted or refused. Each test starts its own program, so
// neither sees the other's state. This helper picks one event's entries from a list; an entry with
// no numeric eventId counts as -1.
QJsonArray entriesOf(const QJsonObject& state, const char* list, qint64 eventId)
{
    QJsonArray out;
    for (const QJsonValue& v : state.value(QLatin1String(list)).toArray())
        if (v.toObject().value(QStringLiteral("eventId")).toInteger(-1) == eventId)
            out.append(v);
    return out;
}

TEST(DeveloperNotifications, AFiredReminderSnoozedFromTheDrawerIsPlannedAgainSooner)
{
    RunningProgram program;
    ASSERT_TRUE(program.ready()) << program.output().constData();
    // For commands that must succeed. The check is not fatal and the answer is returned even after
    // a failure, so the caller's own checks still run; refusals go through program.devctl
    // directly.
    const auto call = [&program](const QStringList& words) {
        const DevctlOutcome outcome = program.devctl(words);
        EXPECT_EQ(outcome.exitCode, 0) << words.join(QLatin1Char(' ')).toStdString() << ": "
                                       << QJsonDocument(outcome.answer).toJson().constData();
        return outcome.answer;
    };

    // An event in two hours that reminds 15 minutes before.
    const QDateTime start = QDateTime::currentDateTime().addSecs(2 * 3600);
    orvanta::CalendarEvent event;
    event.uid = QStringLiteral("reminded");
    event.title = QStringLiteral("Reminded");
    event.start = orvanta::floatingDateTime(start.date().year(), start.date().month(), start.date().day(),
                                            start.time().hour(), start.time().minute());
    event.end = event.start + std::chrono::minutes(30);
    event.reminder = orvanta::MinutesBeforeReminder{15};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.json"));
    {
        // The inner scope closes the file, which flushes it to disk before the seed command hands
        // its path to the program.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(orvanta::encodeBackup({event}, orvanta::Instant{}).toUtf8());
    }
    ASSERT_EQ(call({QStringLiteral("seed"), QStringLiteral("json=") + path}).value(QStringLiteral("created")).toInt(), 1);

    const QJsonObject planned = call({QStringLiteral("replan")});
    // The default of -1 makes a missing replanMs fail the check instead of passing as 0.
    EXPECT_GE(planned.value(QStringLiteral("replanMs")).toInteger(-1), 0);
    EXPECT_EQ(planned.value(QStringLiteral("profile")).toString(), QStringLiteral("linux"));
    QJsonArray reminders;
    qint64 eventId = -1;
    // The plan may also hold entries whose eventId is null; these belong to no event and are
    // passed over. Exactly one must remain, or the id used below would be ambiguous, so the size
    // check is fatal.
    for (const QJsonValue& v : planned.value(QStringLiteral("scheduled")).toArray()) {
        if (!v.toObject().value(QStringLiteral("eventId")).isNull()) {
            eventId = v.toObject().value(QStringLiteral("eventId")).toInteger();
            reminders.append(v);
        }
    }
    ASSERT_EQ(reminders.size(), 1) << QJsonDocument(planned).toJson().constData();
    const QJsonObject reminder = reminders.first().toObject();
    const QString id = QString::number(reminder.value(QStringLiteral("id")).toInteger());

    // An id that is not in the plan is refused with its own message. This runs before the real
    // reminder is fired, while that one is still scheduled.
    const DevctlOutcome unscheduled = program.devctl({QStringLiteral("notify"), QStringLiteral("id=12345")});
    EXPECT_EQ(unscheduled.exitCode, 1);
    EXPECT_EQ(unscheduled.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("o aviso 12345 não está agendado"))
        << QJsonDocument(unscheduled.answer).toJson().constData();

    // Firing must move the entry, not copy it: once it is in "shown" it may no longer be in
    // "scheduled".
    const QJsonObject fired = call({QStringLiteral("notify"), QStringLiteral("id=") + id});
    EXPECT_EQ(entriesOf(fired, "shown", eventId).size(), 1);
    EXPECT_TRUE(entriesOf(fired, "scheduled", eventId).isEmpty());

    // Snoozing needs the reminder in the drawer, so it has to follow the firing. It takes the
    // entry out of "shown" and plans the event again.
    const QJsonObject snoozed = call({QStringLiteral("respond"), QStringLiteral("id=") + id, QStringLiteral("action=snooze")});
    EXPECT_TRUE(entriesOf(snoozed, "shown", eventId).isEmpty());
    // The event panel's state comes with the answer.
    EXPECT_TRUE(snoozed.value(QStringLiteral("panel")).toObject().contains(QStringLiteral("panelStatus")))
        << QJsonDocument(snoozed).toJson().constData();
    const QJsonArray again = entriesOf(snoozed, "scheduled", eventId);
    ASSERT_FALSE(again.isEmpty()) << QJsonDocument(snoozed).toJson().constData();
    // The snooze comes back well before the reminder's own time.
    const QString remindAt = reminder.value(QStringLiteral("wall")).toString();
    // The times are compared as text, which follows time order only while "wall" is written at
    // fixed width with the largest unit first.
    EXPECT_LT(again.first().toObject().value(QStringLiteral("wall")).toString(), remindAt)
        << QJsonDocument(snoozed).toJson().constData();

    // The same id again, now without an action: the snooze has already taken it out of the drawer,
    // so the answer is a refusal that names the id.
    const DevctlOutcome twice = program.devctl({QStringLiteral("respond"), QStringLiteral("id=") + id});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_EQ(twice.answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("o aviso ") + id + QStringLiteral(" não está na gaveta"));
}

TEST(DeveloperNotifications, SettingsOpensOneDialogAtTheNamedSection)
{
    RunningProgram program;
    ASSERT_TRUE(program.ready()) << program.output().constData();
    // The harness listens before the main window has built its calendar screen.
    ASSERT_TRUE(waitUntil([&program] { return program.devctl({QStringLiteral("panel")}).exitCode == 0; }, 30000));
    const DevctlOutcome first = program.devctl({QStringLiteral("settings"), QStringLiteral("section=formats")});
    ASSERT_EQ(first.exitCode, 0) << QJsonDocument(first.answer).toJson().constData();
    EXPECT_EQ(first.answer.value(QStringLiteral("opened")), QJsonValue(true));
    EXPECT_EQ(first.answer.value(QStringLiteral("section")).toString(), QStringLiteral("formats"));
    // A name in another case is no section; with a dialog open no second one opens.
    const DevctlOutcome second = program.devctl({QStringLiteral("settings"), QStringLiteral("section=Formats")});
    ASSERT_EQ(second.exitCode, 0) << QJsonDocument(second.answer).toJson().constData();
    EXPECT_EQ(second.answer.value(QStringLiteral("opened")), QJsonValue(true));
    EXPECT_EQ(second.answer.value(QStringLiteral("section")).toString(), QStringLiteral("appearance"));
    // Permission states are stricter than section names: a capital letter is enough for exit code
    // 1, with no fallback.
    const DevctlOutcome permission = program.devctl({QStringLiteral("permission"), QStringLiteral("state=Granted")});
    EXPECT_EQ(permission.exitCode, 1);
    const DevctlOutcome denied = program.devctl({QStringLiteral("permission"), QStringLiteral("state=denied")});
    ASSERT_EQ(denied.exitCode, 0) << QJsonDocument(denied.answer).toJson().constData();
    // The new state has to appear both at the top of the answer and inside its status object.
    EXPECT_EQ(denied.answer.value(QStringLiteral("permission")).toString(), QStringLiteral("denied"));
    EXPECT_EQ(denied.answer.value(QStringLiteral("status")).toObject().value(QStringLiteral("permission")).toString(),
              QStringLiteral("denied"));
}

} // namespace
