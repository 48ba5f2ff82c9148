// The root view: status and home, the failing agenda with its retry, cloud services once,
// the launch response once, resume, disposal, and the scheduled theme's switch timer.
#include "app/window/desktop_app_state.h"
#include "app/window/root_view.h"
#include "app/clock/theme_switch_timer.h"
#include "design/theme/ov_theme_mode.h"
#include "design/controls/qv_button.h"

#include "category_log_capture.h"
#include "database/app_database.h"
#include "database/schema.h"
#include "settings/settings_controller.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <QLabel>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

namespace orvanta {
namespace {

// A class of its own, because the log lines name the class of the exception and the test looks for
// this name.
class DatabaseUnavailable : public std::runtime_error {
public:
    DatabaseUnavailable() : std::runtime_error("database unavailable") {}
};

// Emits `release` when a held preparation may go on.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Resumes only a coroutine that is already waiting on it; an emission with nobody waiting is
    // lost. The tests therefore emit it after run() or a retry has started the held read.
    void release();
};

// Stands in for the application's services and writes each call into one list, so tests can check
// both the order of calls and how often one was made. The flags choose which step waits or fails,
// and are set before the step they affect.
class FakeEnvironment : public DesktopAppEnvironment {
public:
    QStringList calls;
    // How many of the coming reads fail; each failure takes one off, so 1 means that the first
    // read fails and a retry succeeds.
    int failingReads = 0;
    bool launchResponse = false;
    // Makes a read wait for the gate, which keeps the preparation unfinished for as long as the
    // test wants.
    bool holdReads = false;
    Gate gate;

    bool failingStart = false;
    // Recorded before the throw, so a failed start still appears in the list.
    void start() override
    {
        calls << QStringLiteral("start");
        if (failingStart)
            throw std::runtime_error("close guard");
    }
    QString databasePath; // read through a real database when set
    // A database path takes precedence over the other switches. Without one, the read waits first
    // and only then fails, so a read that is both held and failing reports its error after the
    // release.
    QCoro::Task<> loadTodayOccurrences() override
    {
        calls << QStringLiteral("loadTodayOccurrences");
        if (!databasePath.isEmpty()) {
            // A local of the coroutine, so it stays in place across the wait until the read has
            // ended. The rows are not used; what counts is whether opening or reading throws.
            AppDatabase database(databasePath);
            QCoro::Task<std::vector<SqlRow>> read = database.select(QStringLiteral("SELECT count(*) FROM event_model"));
            co_await read;
            co_return;
        }
        if (holdReads)
            co_await qCoro(&gate, &Gate::release);
        if (failingReads > 0) {
            --failingReads;
            throw DatabaseUnavailable();
        }
    }
    QCoro::Task<> prepareTimeZone() override
    {
        calls << QStringLiteral("prepareTimeZone");
        co_return;
    }
    void startCloudServices() override { calls << QStringLiteral("startCloudServices"); }
    bool hasLaunchResponse() const override { return launchResponse; }
    void handleLaunchResponse() override { calls << QStringLiteral("handleLaunchResponse"); }
    void reloadSettings() override { calls << QStringLiteral("reloadSettings"); }
    // The flag becomes part of the recorded text. Because count() compares whole entries, counting
    // resume does not include resume+sync.
    void resume(bool cloudServicesStarted) override
    {
        calls << (cloudServicesStarted ? QStringLiteral("resume+sync") : QStringLiteral("resume"));
    }
    void stop() override { calls << QStringLiteral("stop"); }
    SettingsController* settings() override { return settingsController; }
    void rebuildApplication() override { calls << QStringLiteral("rebuildApplication"); }
    void requestReminderReplan() override { calls << QStringLiteral("requestReminderReplan"); }

    // Not owned, and null unless the RootSettings fixture fills it in.
    SettingsController* settingsController = nullptr;
    int count(const QString& call) const { return calls.count(call); }
};

// Walks one root through its whole life: held read, failure, resume while failed, retry by a mouse
// click, ready, a second preparation, resume while ready, and disposal. The call list shows at
// each stage which services were touched.
TEST(DesktopApp, FailingAgendaShowsTheFailureViewAndRetryReachesReady)
{
    testing::ShellLogCapture log;
    auto environment = std::make_shared<FakeEnvironment>();
    environment->failingReads = 1;
    environment->launchResponse = true;
    environment->holdReads = true;
    DesktopApp app(environment);
    app.resize(800, 600);
    app.show();
    EXPECT_EQ(app.currentHome()->objectName(), QStringLiteral("desktop-splash"));

    app.run();
    // The read is waiting at the gate, so the status cannot have moved on yet and the splash is
    // still the current view.
    EXPECT_EQ(app.state().status(), DesktopAppStatus::preparing);
    emit environment->gate.release();
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return app.state().status() == DesktopAppStatus::failed; }));
    EXPECT_EQ(app.currentHome()->objectName(), QStringLiteral("desktop-startup-failed"));
    EXPECT_EQ(log.count(QStringLiteral("app: falha ao preparar a agenda: DatabaseUnavailable")), 1)
        << log.taken().join(QLatin1Char('|')).toStdString();
    // Neither the cloud services nor the launch response move before a preparation succeeds;
    // the time zone is not prepared after a failed read.
    EXPECT_EQ(environment->calls, (QStringList{QStringLiteral("start"), QStringLiteral("loadTodayOccurrences")}));

    // A resume before the first success does not nudge the sync engine.
    app.state().onResume();
    // The plain entry shows that the cloud services had not started; once they have, the same call
    // is recorded as resume+sync.
    EXPECT_EQ(environment->count(QStringLiteral("resume")), 1);

    // Looked up inside the view now shown and clicked for real, so the test covers the button's
    // connection and not just retry().
    auto* retry = app.currentHome()->findChild<QvButton*>(QStringLiteral("startup-retry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(app.state().status(), DesktopAppStatus::preparing);
    EXPECT_EQ(app.currentHome()->objectName(), QStringLiteral("desktop-splash"));
    // The one planned failure is used up, so this release lets the read succeed.
    emit environment->gate.release();
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return app.state().status() == DesktopAppStatus::ready; }));
    EXPECT_EQ(app.currentHome()->objectName(), QStringLiteral("desktop-home"));
    EXPECT_EQ(environment->count(QStringLiteral("startCloudServices")), 1);
    EXPECT_EQ(environment->count(QStringLiteral("handleLaunchResponse")), 1);
    EXPECT_TRUE(app.state().cloudServicesStarted());
    EXPECT_TRUE(app.state().launchResponseHandled());

    // A later preparation neither starts the cloud services nor hands the response on again.
    app.state().retry(); // ignored once ready
    // waitFor() blocks until the preparation ends, and with reads still held nobody would be left
    // to release the gate.
    environment->holdReads = false;
    QCoro::waitFor(app.state().prepareAgenda());
    EXPECT_EQ(environment->count(QStringLiteral("startCloudServices")), 1);
    EXPECT_EQ(environment->count(QStringLiteral("handleLaunchResponse")), 1);
    EXPECT_EQ(app.state().status(), DesktopAppStatus::ready);

    app.state().onResume();
    // Checks the last two entries only: the settings are reloaded first, and then the services
    // resume with the sync included.
    EXPECT_EQ(environment->calls.mid(environment->calls.size() - 2),
              (QStringList{QStringLiteral("reloadSettings"), QStringLiteral("resume+sync")}));

    app.dispose();
    EXPECT_EQ(environment->calls.back(), QStringLiteral("stop"));
    // A second disposal must do nothing, so stop is still counted once.
    app.dispose();
    EXPECT_EQ(environment->count(QStringLiteral("stop")), 1);
}

TEST(DesktopApp, SuccessfulFirstPreparationGoesStraightToReady)
{
    auto environment = std::make_shared<FakeEnvironment>();
    // A custom home replaces the default one; its object name proves that this builder's widget is
    // the one shown.
    DesktopApp app(environment, [](QWidget* parent) {
        auto* home = new QWidget(parent);
        home->setObjectName(QStringLiteral("calendar-home"));
        return home;
    });
    app.run();
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return app.state().status() == DesktopAppStatus::ready; }));
    EXPECT_EQ(app.currentHome()->objectName(), QStringLiteral("calendar-home"));
    // The full order of a clean start: the time zone comes after the agenda has been read, and the
    // cloud services after both. No launch response is handled because there is none.
    EXPECT_EQ(environment->calls, (QStringList{QStringLiteral("start"), QStringLiteral("loadTodayOccurrences"),
                                               QStringLiteral("prepareTimeZone"), QStringLiteral("startCloudServices")}));
    // The start-up views are gone once the application is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A widget passed to deleteLater() can still be found until its DeferredDelete event is
    // delivered, which is why those events are sent just before this lookup.
    EXPECT_EQ(app.findChild<QWidget*>(QStringLiteral("desktop-splash")), nullptr);
}

// An exception from start() is logged by its class name and does not keep the agenda from being
// prepared.
TEST(DesktopApp, FailingServiceStartStillPreparesTheAgenda)
{
    testing::ShellLogCapture log;
    auto environment = std::make_shared<FakeEnvironment>();
    environment->failingStart = true;
    DesktopApp app(environment);
    app.run();
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return app.state().status() == DesktopAppStatus::ready; }));
    EXPECT_EQ(log.count(QStringLiteral("app: falha ao iniciar os serviços da interface: runtime_error")), 1);
}

// Emits the application's state signal by hand. A resume is the step from inactive to active, and
// it counts only between initState() and dispose().
TEST(DesktopApp, BecomingActiveAgainIsAResume)
{
    auto environment = std::make_shared<FakeEnvironment>();
    DesktopAppState state(environment);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(environment->count(QStringLiteral("reloadSettings")), 0); // not mounted yet

    state.initState();
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return state.status() == DesktopAppStatus::ready; }));
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); // already active: no resume
    EXPECT_EQ(environment->count(QStringLiteral("reloadSettings")), 0);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(environment->count(QStringLiteral("reloadSettings")), 1);
    // The state is ready and the cloud services have started, so this resume carries the sync.
    EXPECT_EQ(environment->count(QStringLiteral("resume+sync")), 1);

    state.dispose();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(environment->count(QStringLiteral("reloadSettings")), 1);
}

// Disposes the root while its read is held and releases the read afterwards. The resumed
// preparation must notice the disposal and leave the status, the view and the services as they
// were.
TEST(DesktopApp, PreparationEndingAfterDisposalChangesNothing)
{
    auto environment = std::make_shared<FakeEnvironment>();
    environment->holdReads = true;
    environment->launchResponse = true;
    {
        DesktopApp app(environment);
        app.run();
        app.dispose();
        emit environment->gate.release();
        QCoreApplication::processEvents();
        EXPECT_EQ(app.state().status(), DesktopAppStatus::preparing);
        EXPECT_EQ(app.currentHome()->objectName(), QStringLiteral("desktop-splash"));
    }
    // Checked after the root is gone as well; the environment outlives it because the test holds
    // its own shared pointer.
    EXPECT_EQ(environment->count(QStringLiteral("startCloudServices")), 0);
    EXPECT_EQ(environment->count(QStringLiteral("handleLaunchResponse")), 0);
    EXPECT_EQ(environment->count(QStringLiteral("prepareTimeZone")), 0);
}

// Destroys the root without calling dispose() first, so the destructor has to stop the services
// itself. The gate belongs to the environment, so it can still be released after the root has
// gone.
TEST(DesktopApp, DestroyingTheRootWhilePreparingIsSafe)
{
    auto environment = std::make_shared<FakeEnvironment>();
    environment->holdReads = true;
    {
        DesktopApp app(environment);
        app.run();
    }
    emit environment->gate.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(environment->count(QStringLiteral("stop")), 1);
    EXPECT_EQ(environment->count(QStringLiteral("prepareTimeZone")), 0);
}

// A local time on 10 March 2026, the day on which most of the theme tests take place.
QDateTime at(int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute, second, ms));
}

// The scheduled mode switches at 08:00 and 18:00. A switch time belongs to the period it starts,
// so at exactly 08:00 the next switch is 18:00, while one millisecond earlier it is still 08:00.
// From 18:00 on the target is the next day, which on 31 December also crosses into the new year.
TEST(ThemeSwitch, ArmsForTheNextSwitchOfTheScheduledMode)
{
    struct Case {
        QDateTime now;
        QDateTime expected;
    };
    const QDate day(2026, 3, 10);
    const Case cases[] = {
        {at(0, 0), QDateTime(day, QTime(8, 0))},
        {at(7, 30), QDateTime(day, QTime(8, 0))},
        {at(7, 59, 59, 999), QDateTime(day, QTime(8, 0))},
        {at(8, 0), QDateTime(day, QTime(18, 0))},
        {at(17, 59), QDateTime(day, QTime(18, 0))},
        {at(18, 0), QDateTime(day.addDays(1), QTime(8, 0))},
        {at(23, 59), QDateTime(day.addDays(1), QTime(8, 0))},
        {QDateTime(QDate(2026, 12, 31), QTime(19, 0)), QDateTime(QDate(2027, 1, 1), QTime(8, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODateWithMs).toStdString());
        QDateTime now = c.now;
        // The timer reads the time through this callback, so the test sets the clock by assigning
        // to now.
        ThemeSwitchTimer timer([] {}, [&] { return now; });
        timer.arm();
        EXPECT_EQ(timer.armedFor(), c.expected);
        EXPECT_EQ(timer.armedDelayMs(), c.now.msecsTo(c.expected));
        // It waits for the moment the scheduled mode shows the other brightness.
        EXPECT_NE(themeModeBrightness(OvThemeMode::scheduled, c.expected.time()),
                  themeModeBrightness(OvThemeMode::scheduled, c.now.time()));
        // One millisecond before the target the brightness is still the current one, so the timer
        // is not armed too late.
        EXPECT_EQ(themeModeBrightness(OvThemeMode::scheduled, c.expected.addMSecs(-1).time()),
                  themeModeBrightness(OvThemeMode::scheduled, c.now.time()));
    }
}

TEST(ThemeSwitch, ArmsForTheNextSwitchAndFollowsTheMode)
{
    QDateTime now = at(7, 30);
    int fired = 0;
    ThemeSwitchTimer timer([&] { ++fired; }, [&] { return now; });
    timer.setScheduled(true);
    ASSERT_TRUE(timer.isArmed());
    EXPECT_EQ(timer.armedFor(), at(8, 0));
    // From 07:30 to 08:00 is 30 minutes, or 1800000 ms.
    EXPECT_EQ(timer.armedDelayMs(), 30 * 60 * 1000);

    // A pending timer is kept when the mode is reported again.
    now = at(7, 45);
    timer.setScheduled(true);
    // The clock has moved on by 15 minutes, so arming anew would give 900000 ms. The unchanged
    // delay shows that the pending timer was left alone.
    EXPECT_EQ(timer.armedDelayMs(), 30 * 60 * 1000);

    now = at(17, 59);
    // Unlike setScheduled(true), arm() works the target out again even though a timer is pending.
    timer.arm();
    EXPECT_EQ(timer.armedFor(), at(18, 0));
    EXPECT_EQ(timer.armedDelayMs(), 60 * 1000);

    now = at(18, 0);
    timer.arm();
    EXPECT_EQ(timer.armedFor(), QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    // From 18:00 to 08:00 the next morning is 14 hours, or 50400000 ms.
    EXPECT_EQ(timer.armedDelayMs(), 14 * 3600 * 1000);

    // Leaving the scheduled mode drops the timer and also clears its target, which becomes an
    // invalid date.
    timer.setScheduled(false);
    EXPECT_FALSE(timer.isArmed());
    EXPECT_FALSE(timer.armedFor().isValid());
    EXPECT_EQ(fired, 0);
}

TEST(ThemeSwitch, FiringReloadsTheSettingsAndArmsAgain)
{
    // Only 40 ms before the 18:00 switch, so the real timer fires quickly.
    QDateTime now = at(17, 59, 59, 960);
    auto environment = std::make_shared<FakeEnvironment>();
    DesktopAppState state(environment, [&] { return now; });
    // Not mounted yet: the theme mode is not followed.
    state.onThemeModeChanged(true);
    EXPECT_FALSE(state.themeSwitchTimer().isArmed());

    state.initState();
    state.onThemeModeChanged(true);
    ASSERT_TRUE(state.themeSwitchTimer().isArmed());
    EXPECT_LE(state.themeSwitchTimer().armedDelayMs(), 40);
    // Moves the clock past the switch before the timer fires. Arming again reads this clock; if it
    // still stood before 18:00, the next target would be the same switch and not 08:00 on the
    // following day.
    now = at(18, 0, 0, 5);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return environment->count(QStringLiteral("reloadSettings")) == 1; }, 2000));
    // Armed again for the next switch.
    ASSERT_TRUE(state.themeSwitchTimer().isArmed());
    EXPECT_EQ(state.themeSwitchTimer().armedFor(), QDateTime(QDate(2026, 3, 11), QTime(8, 0)));

    state.onThemeModeChanged(false);
    EXPECT_FALSE(state.themeSwitchTimer().isArmed());
    state.onThemeModeChanged(true);
    // The mode is scheduled again at this point, so disposal itself has to cancel a pending timer.
    state.dispose();
    EXPECT_FALSE(state.themeSwitchTimer().isArmed());
    EXPECT_EQ(environment->count(QStringLiteral("reloadSettings")), 1);
}

// The root follows a real settings state over preferences in memory.
class RootSettings : public ::testing::Test {
protected:
    // Hands the environment a plain pointer to the fixture's controller. Each test's state is a
    // local and is destroyed before the fixture, so the pointer stays valid for it.
    RootSettings()
    {
        environment->settingsController = &controller;
    }
    // Writes straight into the stored values, behind the controller's back; the controller sees
    // the change only after a load or reload().
    void set(const char* key, const char* value)
    {
        prefs.backend->values.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    }
    // Waits until the controller has handled the reload, so a test can check the effects on the
    // next line.
    void reload() { testing::waitForTask(controller.post(SettingsReloadRequested{})); }

    // The time given to the settings controller. Noon lies between the switches at 08:00 and
    // 18:00, so the scheduled mode shows the light theme.
    QTime time{12, 0};
    testing::PreferencesFixture prefs;
    // Must be declared after prefs and time, since members are built in that order and this one
    // takes the store at once.
    SettingsController controller{prefs.store, [this] { return time; }};
    std::shared_ptr<FakeEnvironment> environment = std::make_shared<FakeEnvironment>();
};

TEST_F(RootSettings, ReminderSettingsReplanOnlyOnceLoadedAndReady)
{
    DesktopAppState state(environment);
    state.initState();
    testing::waitForTask(controller.post(SettingsStarted{})); // the first load: no re-plan
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return state.status() == DesktopAppStatus::ready; }));
    EXPECT_EQ(environment->count(QStringLiteral("requestReminderReplan")), 0);

    struct Change {
        const char* key;
        const char* value;
        bool replans;
    };
    // The settings add up from one row to the next, so each row is judged by the change in the
    // count. Reminder defaults, the time format and the language lead to a re-plan; the first
    // weekday, recent colours and the font do not.
    const Change changes[] = {
        {"default_reminder_minutes", "30", true},
        {"default_all_day_reminder_days", "none", true},
        {"all_day_reminder_time", "600", true},
        {"time_format", "half", true},
        {"app_language", "french", true},
        {"week_first_day", "monday", false},
        {"recent_colors", "[\"#112233\"]", false},
        {"font_family", "manrope", false},
    };
    for (const Change& c : changes) {
        const int before = environment->count(QStringLiteral("requestReminderReplan"));
        set(c.key, c.value);
        reload();
        EXPECT_EQ(environment->count(QStringLiteral("requestReminderReplan")) - before, c.replans ? 1 : 0) << c.key;
    }
}

TEST_F(RootSettings, TheApplicationIsRebuiltOnlyForWhatItShows)
{
    set("theme_mode", "light");
    DesktopAppState state(environment);
    state.initState();
    testing::waitForTask(controller.post(SettingsStarted{}));
    const int afterLoad = environment->count(QStringLiteral("rebuildApplication"));
    // The first load counts as one rebuild, the baseline for the rows below.
    EXPECT_EQ(afterLoad, 1);

    struct Change {
        const char* key;
        const char* value;
        bool rebuilds;
    };
    // The order of the rows matters. Going from light to scheduled changes nothing visible at
    // noon, while the last row really turns the theme dark. The dark variant causes a rebuild even
    // though the light theme is showing at that moment.
    const Change changes[] = {
        {"week_first_day", "monday", false},
        {"default_reminder_minutes", "30", false},
        {"theme_mode", "scheduled", false}, // still light at noon
        {"dark_theme_variant", "wine", true},
        {"light_theme_variant", "sage", true},
        {"font_family", "manrope", true},
        {"app_language", "japanese", true},
        {"theme_mode", "dark", true},
    };
    for (const Change& c : changes) {
        const int before = environment->count(QStringLiteral("rebuildApplication"));
        set(c.key, c.value);
        reload();
        EXPECT_EQ(environment->count(QStringLiteral("rebuildApplication")) - before, c.rebuilds ? 1 : 0) << c.key;
    }
}

TEST_F(RootSettings, TheScheduledThemeModeArmsTheSwitchTimer)
{
    DesktopAppState state(environment);
    state.initState();
    set("theme_mode", "scheduled");
    testing::waitForTask(controller.post(SettingsStarted{}));
    EXPECT_TRUE(state.themeSwitchTimer().isArmed());
    set("theme_mode", "dark");
    reload();
    EXPECT_FALSE(state.themeSwitchTimer().isArmed());
    // Disposed before the mode goes back to scheduled, so the last check fails if the state still
    // listens to the controller.
    state.dispose();
    set("theme_mode", "scheduled");
    reload(); // no longer followed once disposed
    EXPECT_FALSE(state.themeSwitchTimer().isArmed());
}

// Drives the failure view with a real database file, first marked with a schema version newer than
// the app supports and then with another version that also fails, and checks that the text follows
// the reason.
TEST(DesktopApp, TheFailureViewSaysWhenTheCalendarIsFromANewerVersion)
{
    testing::ShellLogCapture log;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvanta.sqlite"));
    {
        // Kept in its own scope so that this connection is closed before the application opens the
        // same file.
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec("CREATE TABLE event_model (x INTEGER); PRAGMA user_version = 9;");
    }
    auto environment = std::make_shared<FakeEnvironment>();
    environment->databasePath = path;
    DesktopApp app(environment);
    app.resize(800, 600);
    app.show();
    app.run();
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return app.state().status() == DesktopAppStatus::failed; }));
    EXPECT_EQ(app.state().failure(), StartupFailure::newerVersion);
    // Finds the label again at each call, because the view may be replaced between attempts. A
    // missing label gives an empty string, so waiting on the text simply goes on.
    const auto detail = [&] {
        const auto* label = app.currentHome()->findChild<QLabel*>(QStringLiteral("startup-failed-detail"));
        return label ? label->text() : QString();
    };
    EXPECT_TRUE(detail().contains(QStringLiteral("made by a newer version of Orvanta"))) << detail().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("app: falha ao preparar a agenda: DatabaseFromNewerVersionError")), 1)
        << log.taken().join(QLatin1Char('|')).toStdString();

    // Any other failure keeps the plain text; the view follows the latest reason.
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA user_version = 6;");
    }
    app.state().retry();
    // The status was already failed before the retry, so it proves nothing alone; the new reason
    // shows that the second attempt has finished.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] {
        return app.state().status() == DesktopAppStatus::failed && app.state().failure() == StartupFailure::unreadable;
    }));
    // The text is waited for separately, since the state can hold the new reason before the view
    // shows it.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return detail() == QStringLiteral("Couldn't read the calendar."); }))
        << detail().toStdString();
    app.dispose();
}

} // namespace
} // namespace orvanta

#include "root_view_test.moc"
