// The settings state: start-up values first, the full read with its fallbacks, failing reads,
// overlapping reloads and the user's colour lists.
#include "settings/settings_controller.h"

#include "tests/app/category_log_capture.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;

class SettingsLog : public testing::CategoryLogCapture {
public:
    SettingsLog() : CategoryLogCapture("orvanta.settings") {}
};

class SettingsControllerTest : public ::testing::Test {
protected:
    testing::PreferencesFixture prefs;
    QTime now{12, 0};
    SettingsController controller{prefs.store, [this] { return now; }};

    void store(const char* key, const char* value)
    {
        prefs.backend->values.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    }
    static SettingsStarted started()
    {
        SettingsStarted s;
        s.themeMode = OvThemeMode::system;
        s.language = AppLanguages::deutsch;
        s.timeFormat = TimeFormat::half;
        s.weekFirstDay = OvWeekFirstDay::monday;
        return s;
    }
};

TEST_F(SettingsControllerTest, NothingStoredGivesTheDefaultsWithTheStartupFallbacks)
{
    prefs.backend->holdReads = true;
    QList<AppSettings> emitted;
    QObject::connect(&controller, &SettingsController::changed, [&](const AppSettings& s) { emitted << s; });
    auto running = controller.post(started());
    // The start-up formats are there at once, before anything is read.
    ASSERT_EQ(emitted.size(), 1);
    EXPECT_EQ(emitted[0].status, AppStateStatus::initial);
    EXPECT_EQ(emitted[0].timeFormat, TimeFormat::half);
    EXPECT_EQ(emitted[0].weekFirstDay, OvWeekFirstDay::monday);
    EXPECT_EQ(emitted[0].themeMode, std::nullopt);
    prefs.backend->holdReads = false;
    emit prefs.backend->gate.released();
    waitForTask(std::move(running));

    ASSERT_EQ(emitted.size(), 2);
    AppSettings expected;
    expected.status = AppStateStatus::loaded;
    expected.platformThemeMode = OvPlatformThemeMode::system;
    expected.themeMode = OvThemeMode::system;
    expected.lightVariant = OvThemeVariant::standard;
    expected.darkVariant = OvThemeVariant::standard;
    expected.language = AppLanguages::deutsch; // not stored: the start-up language
    expected.fontFamily = OvFontFamily::notoSans;
    expected.timeFormat = TimeFormat::full;    // stored none: the reader's default
    expected.weekFirstDay = OvWeekFirstDay::sunday;
    EXPECT_EQ(controller.state(), expected);
    EXPECT_EQ(controller.state().timedReminder, EventReminder(MinutesBeforeReminder{10}));
    EXPECT_EQ(controller.state().allDayReminder, EventReminder(DaysBeforeReminder{1}));
    EXPECT_EQ(controller.state().allDayReminderMinute, 480);
    EXPECT_EQ(controller.state().accountBar.actions, QStringList{QStringLiteral("sync")});
    EXPECT_TRUE(controller.state().editorBar.actions.isEmpty());
    EXPECT_EQ(emitted[1], controller.state());
    // A reload that reads the same values announces nothing.
    waitForTask(controller.post(SettingsReloadRequested{}));
    EXPECT_EQ(emitted.size(), 2);
}

TEST_F(SettingsControllerTest, StoredValuesAreRead)
{
    store("theme_mode", "scheduled");
    store("light_theme_variant", "sage");
    store("dark_theme_variant", "OvThemeVariant.wine");
    store("app_language", "japanese");
    store("font_family", "manrope");
    store("time_format", "half");
    store("week_first_day", "monday");
    store("default_reminder_minutes", "none");
    store("default_all_day_reminder_days", "2");
    store("all_day_reminder_time", "540");
    store("scrolling_hide_app_bar", "true");
    store("editor_bar_actions", "[\"ai\"]");
    store("account_bar_keep_in_menu", "true");
    store("recent_colors", "[\"#112233\",\"#aabbcc\"]");
    store("saved_colors", "[\"#0000FF\"]");
    now = QTime(7, 59);
    waitForTask(controller.post(started()));
    const AppSettings& s = controller.state();
    EXPECT_EQ(s.themeMode, OvThemeMode::scheduled);
    EXPECT_EQ(s.platformThemeMode, OvPlatformThemeMode::dark);
    EXPECT_EQ(s.lightVariant, OvThemeVariant::sage);
    EXPECT_EQ(s.darkVariant, OvThemeVariant::wine);
    EXPECT_EQ(s.language, AppLanguages::japanese);
    EXPECT_EQ(s.fontFamily, OvFontFamily::manrope);
    EXPECT_EQ(s.timeFormat, TimeFormat::half);
    EXPECT_EQ(s.weekFirstDay, OvWeekFirstDay::monday);
    EXPECT_EQ(s.timedReminder, EventReminder(NoReminder{}));
    EXPECT_EQ(s.allDayReminder, EventReminder(DaysBeforeReminder{2}));
    EXPECT_EQ(s.allDayReminderMinute, 540);
    EXPECT_EQ(s.scrolling, (ScrollingOptions{false, true}));
    EXPECT_EQ(s.editorBar.actions, QStringList{QStringLiteral("ai")});
    EXPECT_TRUE(s.accountBar.keepInMenu);
    EXPECT_EQ(s.recentColors, QStringList{QStringLiteral("#112233")});
    EXPECT_EQ(s.savedColors, QStringList{QStringLiteral("#0000FF")});
    // The scheduled mode is worked out again at each reload.
    now = QTime(8, 0);
    waitForTask(controller.post(SettingsReloadRequested{}));
    EXPECT_EQ(controller.state().platformThemeMode, OvPlatformThemeMode::light);
    // Without a reminder stored any longer, the default comes back.
    prefs.backend->values.remove(QStringLiteral("default_reminder_minutes"));
    waitForTask(controller.post(SettingsReloadRequested{}));
    EXPECT_EQ(controller.state().timedReminder, EventReminder(MinutesBeforeReminder{10}));
}

TEST_F(SettingsControllerTest, RemovedAppearanceKeysKeepTheCurrentValues)
{
    store("theme_mode", "dark");
    store("app_language", "french");
    waitForTask(controller.post(started()));
    EXPECT_EQ(controller.state().themeMode, OvThemeMode::dark);
    // The sync removed both keys: the reload keeps what is shown, not system and not the
    // start-up language.
    prefs.backend->values.clear();
    waitForTask(controller.post(SettingsReloadRequested{}));
    EXPECT_EQ(controller.state().themeMode, OvThemeMode::dark);
    EXPECT_EQ(controller.state().platformThemeMode, OvPlatformThemeMode::dark);
    EXPECT_EQ(controller.state().language, AppLanguages::french);
}

TEST_F(SettingsControllerTest, AFailingReadLogsAndKeepsItsFallbackWhileTheOthersLoad)
{
    store("time_format", "half");
    store("saved_colors", "[\"#0000FF\"]");
    store("week_first_day", "monday");
    waitForTask(controller.post(started()));
    SettingsLog log;
    prefs.backend->failingReads = {QStringLiteral("time_format"), QStringLiteral("all_day_reminder_time")};
    store("saved_colors", "[\"#FF0000\",3]");
    store("week_first_day", "sunday");
    store("all_day_reminder_time", "600");
    waitForTask(controller.post(SettingsReloadRequested{}));
    const AppSettings& s = controller.state();
    EXPECT_EQ(s.status, AppStateStatus::loaded);
    EXPECT_EQ(s.timeFormat, TimeFormat::half);                  // the current value
    EXPECT_EQ(s.allDayReminderMinute, 480);                     // the current value
    EXPECT_EQ(s.savedColors, QStringList{QStringLiteral("#0000FF")}); // array with a number
    EXPECT_EQ(s.weekFirstDay, OvWeekFirstDay::sunday);           // read normally
    EXPECT_EQ(log.count(QStringLiteral("configurações: falha ao ler uma preferência: PreferencesError")), 2)
        << log.taken().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.count(QStringLiteral("configurações: falha ao ler uma preferência: PreferenceListError")), 1);
    EXPECT_EQ(log.taken().size(), 3);
}

TEST_F(SettingsControllerTest, OnlyTheNewestOfOverlappingReloadsPublishes)
{
    waitForTask(controller.post(started()));
    store("theme_mode", "light");
    prefs.backend->heldKeys = {QStringLiteral("theme_mode")};
    auto older = controller.post(SettingsReloadRequested{}); // has read "light" and waits
    prefs.backend->heldKeys.clear();
    store("theme_mode", "dark");
    waitForTask(controller.post(SettingsReloadRequested{}));
    EXPECT_EQ(controller.state().themeMode, OvThemeMode::dark);

    QSignalSpy changes(&controller, &SettingsController::changed);
    emit prefs.backend->gate.released();
    waitForTask(std::move(older));
    EXPECT_EQ(controller.state().themeMode, OvThemeMode::dark);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(SettingsControllerTest, ColourChangesShowAtOnceAreStoredAndSurviveAReadThatStartedBefore)
{
    waitForTask(controller.post(started()));
    const QStringList chosen{QStringLiteral("#aabbcc"), QStringLiteral("#112233")};
    waitForTask(controller.post(RecentColorsChanged{chosen}));
    EXPECT_EQ(controller.state().recentColors, chosen); // as given, lower case included
    EXPECT_EQ(prefs.backend->values.value(QStringLiteral("recent_colors")),
              QStringLiteral("[\"#aabbcc\",\"#112233\"]"));
    EXPECT_EQ(prefs.sink->keys, QStringList{QStringLiteral("recent_colors")});
    // The next reload cleans the stored list.
    waitForTask(controller.post(SettingsReloadRequested{}));
    EXPECT_EQ(controller.state().recentColors, QStringList{QStringLiteral("#112233")});

    // A reload that read the saved colours before the user changed them keeps the new list.
    prefs.backend->heldKeys = {QStringLiteral("saved_colors")};
    auto reload = controller.post(SettingsReloadRequested{});
    waitForTask(controller.post(SavedColorsChanged{{QStringLiteral("#00FF00")}}));
    emit prefs.backend->gate.released();
    waitForTask(std::move(reload));
    EXPECT_EQ(controller.state().savedColors, QStringList{QStringLiteral("#00FF00")});
    EXPECT_EQ(controller.state().status, AppStateStatus::loaded);
}

TEST_F(SettingsControllerTest, AFailedColourWriteIsLoggedAndTheListStaysShown)
{
    waitForTask(controller.post(started()));
    SettingsLog log;
    prefs.backend->failingWrites.insert(QStringLiteral("saved_colors"));
    waitForTask(controller.post(SavedColorsChanged{{QStringLiteral("#123456")}}));
    EXPECT_EQ(controller.state().savedColors, QStringList{QStringLiteral("#123456")});
    EXPECT_EQ(log.count(QStringLiteral("configurações: falha ao gravar uma preferência: PreferencesError")), 1);
    EXPECT_TRUE(prefs.sink->keys.isEmpty());
}

} // namespace
} // namespace orvanta
