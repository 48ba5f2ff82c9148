// The real orvanta program, built with the sanitizers, through scripted sessions over a small
// calendar: open the panel, create and edit an event, switch views, open settings, quit; close
// the window with a dialog open, then end; and quit right after start. Any sanitizer report (a
// leak at exit included) makes the program fail, and so this test.
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "events/event_draft.h"
#include "sync/hlc/hlc_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>

namespace orvanta {
namespace {

using testing::waitForTask;

// Each step the session driver writes when it gets there, in order.
const QStringList kSteps = {
    QStringLiteral("window shown"),   QStringLiteral("panel open"),      QStringLiteral("title typed"),
    QStringLiteral("event created"),  QStringLiteral("title field clicked"), QStringLiteral("title edited"),
    QStringLiteral("edit saved"),     QStringLiteral("panel closed"),    QStringLiteral("day view"),
    QStringLiteral("month view"),     QStringLiteral("week view"),       QStringLiteral("settings open"),
    QStringLiteral("settings closed"),
};

const QStringList kSanitizerReports = {
    QStringLiteral("ERROR: AddressSanitizer"),
    QStringLiteral("ERROR: LeakSanitizer"),
    QStringLiteral("runtime error:"),
};

FloatingDateTime todayAt(int hour, int minute = 0)
{
    const QDate today = QDate::currentDate();
    return floatingDateTime(today.year(), today.month(), today.day(), hour, minute);
}

EventDraft draft(const QString& title, FloatingDateTime start, FloatingDateTime end, bool allDay = false)
{
    EventDraft d;
    d.title = title;
    d.start = start;
    d.end = end;
    d.allDay = allDay;
    return d;
}

// The events of the database file, by title.
QStringList storedTitles(const QString& path)
{
    AppDatabase db(path);
    HlcClock hlc;
    ChangeRecorder recorder(db);
    LocalChangeTracker tracker(hlc, recorder);
    EventsDao dao(db);
    EventStore store(dao, tracker);
    QStringList titles;
    for (const CalendarEvent& event : waitForTask(store.all()))
        titles << event.title;
    titles.sort();
    return titles;
}

void seedCalendar(const QString& path)
{
    AppDatabase db(path);
    HlcClock hlc;
    ChangeRecorder recorder(db);
    LocalChangeTracker tracker(hlc, recorder);
    EventsDao dao(db);
    EventStore store(dao, tracker);
    const Instant now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const std::vector<EventDraft> drafts = {
        draft(QStringLiteral("Standup"), todayAt(9), todayAt(9, 15)),
        draft(QStringLiteral("Dentist"), todayAt(15), todayAt(16)),
        draft(QStringLiteral("Conference"), todayAt(0), todayAt(0), true),
    };
    for (const EventDraft& d : drafts)
        waitForTask(store.create(d, now));
}

// The program over a small calendar in `home`, driven by the session script `script` (empty:
// the default one); its exit status, its standard error and the steps it reached.
struct SessionRun {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString err;
    QStringList reached;
    QString database;
};

SessionRun runSession(const QTemporaryDir& home, const QString& script)
{
    SessionRun run;
    const QDir dir(home.path());
    for (const char* sub : {"config", "data/orvanta", "runtime"})
        EXPECT_TRUE(dir.mkpath(QLatin1String(sub)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    run.database = dir.filePath(QStringLiteral("data/orvanta/orvanta.sqlite"));
    seedCalendar(run.database);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SESSION_DRIVER));
    if (!script.isEmpty())
        env.insert(QStringLiteral("ORVANTA_SESSION"), script);
    // Leaks are looked for at exit; whatever the caller set, a report must fail the program.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=1"));

    QProcess orvanta;
    orvanta.setProcessEnvironment(env);
    orvanta.start(QStringLiteral(ORVANTA_EXECUTABLE), {});
    EXPECT_TRUE(orvanta.waitForStarted());
    run.finished = orvanta.waitForFinished(480000);
    if (!run.finished) {
        orvanta.kill();
        orvanta.waitForFinished();
    }
    run.err = QString::fromLocal8Bit(orvanta.readAllStandardError());
    run.exitStatus = orvanta.exitStatus();
    run.exitCode = orvanta.exitCode();
    for (const QString& line : run.err.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("session: ")) && !line.startsWith(QStringLiteral("session:  ")))
            run.reached << line.mid(9);
    return run;
}

// The program ended by itself, with status 0 and without a sanitizer report.
void expectCleanEnd(const SessionRun& run)
{
    ASSERT_TRUE(run.finished) << qPrintable(run.err);
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << qPrintable(run.err);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    for (const QString& report : kSanitizerReports)
        EXPECT_FALSE(run.err.contains(report)) << qPrintable(run.err);
}

TEST(SanitizedSession, CreatesEditsSwitchesViewsOpensSettingsAndQuitsWithoutAReport)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const SessionRun run = runSession(home, QString());
    expectCleanEnd(run);
    EXPECT_EQ(run.reached, kSteps) << qPrintable(run.err);

    // The edit changed the event the session created; the calendar it started with is intact.
    EXPECT_EQ(storedTitles(run.database),
              (QStringList{QStringLiteral("Conference"), QStringLiteral("Dentist"), QStringLiteral("Scripted lunch with Ana"),
                           QStringLiteral("Standup")}));
}

// The main window closed while the shortcuts dialog is open with the focus in its filter field,
// then the program ended as at a logout: the window, the dialog and the field go without a report.
TEST(SanitizedSession, ClosingTheWindowWithADialogOpenThenEndingGivesNoReport)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const SessionRun run = runSession(home, QStringLiteral("dialog-close"));
    expectCleanEnd(run);
    EXPECT_EQ(run.reached, (QStringList{QStringLiteral("window shown"), QStringLiteral("shortcuts open"),
                                        QStringLiteral("window closed")}))
        << qPrintable(run.err);
}

// Quit at once after start: what the start-up still waits for (the host's answers among it)
// ends with the program and leaves nothing behind.
TEST(SanitizedSession, AQuitRightAfterStartGivesNoReport)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const SessionRun run = runSession(home, QStringLiteral("quick-quit"));
    expectCleanEnd(run);
    EXPECT_EQ(run.reached, QStringList{QStringLiteral("window up")}) << qPrintable(run.err);
}

} // namespace
} // namespace orvanta
