// The settings page controllers: loads with their fallbacks, edits, saves that write only the
// changed keys in order (and stop at a failing one), loads that yield to edits and saves,
// dropping changes, and a closed controller that ignores what completes later.
#include "settings/dialog/settings_page_controller.h"

#include "settings/app_settings.h"
#include "tests/app/category_log_capture.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;

// Captures only the "orvanta.settings" category. A test creates it before the call that fails, so
// that the message it counts is logged within its lifetime.
class SettingsLog : public testing::CategoryLogCapture {
public:
    SettingsLog() : CategoryLogCapture("orvanta.settings") {}
};

// The theme mode, both variants and the language differ from the fallbacks that
// AppearanceReadsTheSettingsWithItsFallbacks expects (light against system, ocean and midnight
// against standard, english against french). A load that fell back instead of reading would
// therefore fail its comparison.
AppSettings loadedSettings()
{
    AppSettings s;
    s.status = AppStateStatus::loaded;
    s.themeMode = OvThemeMode::light;
    s.lightVariant = OvThemeVariant::ocean;
    s.darkVariant = OvThemeVariant::midnight;
    s.language = AppLanguages::english;
    s.fontFamily = OvFontFamily::notoSans;
    s.timeFormat = TimeFormat::full;
    s.weekFirstDay = OvWeekFirstDay::sunday;
    return s;
}

// Member order matters here: the controllers take prefs.store and capture this, so prefs, settings
// and localeLanguage are declared before them and are destroyed after them. GoogleTest builds a
// new fixture for each test, so stored keys and recorded writes do not carry over.
class PageControllerTest : public ::testing::Test {
protected:
    testing::PreferencesFixture prefs;
    // Handed out by copy through the controllers' callables at the time of the call. Changing this
    // member between two loads changes what the second load would see, which
    // ALoadYieldsToAnEditThatCameInDuringTheRead relies on.
    AppSettings settings = loadedSettings();
    AppLanguages localeLanguage = AppLanguages::french;
    AppearancePageController appearance{prefs.store, [this] { return settings; }, [this] { return localeLanguage; }};
    FormatsPageController formats{prefs.store, [this] { return settings; }};
    QList<bool> remindHereCalls;
    // The callback first records the value and then writes it through the store, so a test can
    // check both that the switch was handed over and where its key falls in the write order. Being
    // a coroutine lambda, it reaches this through the closure, which has to outlive a suspended
    // call.
    EventDefaultsPageController events{prefs.store, [this](bool on) -> QCoro::Task<> {
                                           remindHereCalls << on;
                                           co_await prefs.store->writeRemindOnThisDevice(on);
                                       }};

    // Puts the value straight into the backend's map instead of going through the store, so
    // seeding does not count as a write. Call it before the load that should find the value.
    void store(const char* key, const char* value)
    {
        prefs.backend->values.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    }
    // A key that was never written gives a null string, which differs from every text the tests
    // expect.
    QString stored(const char* key) const { return prefs.backend->values.value(QString::fromLatin1(key)); }
};

// Before the first load there is no value for an edit to change, so the edit is dropped rather
// than applied to a default. The save after it still returns a task that completes, with nothing
// written.
TEST_F(PageControllerTest, NewControllersHoldNothingUntilLoaded)
{
    EXPECT_EQ(appearance.state(), SettingsPageState<AppearanceSettings>{});
    EXPECT_FALSE(appearance.isModified());
    // Nothing to edit or save yet.
    appearance.edit([](AppearanceSettings v) {
        v.font = OvFontFamily::manrope;
        return v;
    });
    waitForTask(appearance.save());
    EXPECT_FALSE(appearance.hasValue());
    EXPECT_TRUE(prefs.backend->writes.isEmpty());
}

TEST_F(PageControllerTest, AppearanceReadsTheSettingsWithItsFallbacks)
{
    waitForTask(appearance.load());
    EXPECT_EQ(appearance.state().stored, (AppearanceSettings{OvThemeMode::light, OvThemeVariant::ocean,
                                                             OvThemeVariant::midnight, AppLanguages::english,
                                                             OvFontFamily::notoSans}));
    EXPECT_EQ(appearance.state().value, appearance.state().stored);
    EXPECT_FALSE(appearance.isModified());

    // Settings that hold nothing yet: system, the standard variants, the locale's language, Noto Sans.
    AppearancePageController bare{prefs.store, [] { return AppSettings{}; }, [this] { return localeLanguage; }};
    // The language must come from the third callable here: french, not the english of the
    // fixture's settings.
    waitForTask(bare.load());
    EXPECT_EQ(bare.state().value, (AppearanceSettings{OvThemeMode::system, OvThemeVariant::standard,
                                                      OvThemeVariant::standard, AppLanguages::french,
                                                      OvFontFamily::notoSans}));
    FormatsPageController bareFormats{prefs.store, [] { return AppSettings{}; }};
    waitForTask(bareFormats.load());
    EXPECT_EQ(bareFormats.state().value, (FormatSettings{TimeFormat::full, OvWeekFirstDay::sunday}));
}

// Being modified follows from comparing the value with the stored one, not from having been
// edited: light to dark counts as a change, and dark back to light cancels it.
TEST_F(PageControllerTest, AnEditBackToTheStoredValueWritesNothing)
{
    waitForTask(appearance.load());
    appearance.edit([](AppearanceSettings v) {
        v.themeMode = OvThemeMode::dark;
        return v;
    });
    EXPECT_TRUE(appearance.isModified());
    appearance.edit([](AppearanceSettings v) {
        v.themeMode = OvThemeMode::light;
        return v;
    });
    EXPECT_FALSE(appearance.isModified());
    waitForTask(appearance.save());
    EXPECT_TRUE(prefs.backend->writes.isEmpty());
    // The count goes up when a save that had something to write ends, whether it worked or failed.
    // It stays at 0 here, and also for a save whose controller was closed before it ended.
    EXPECT_EQ(appearance.saveCount(), 0) << "no save attempt without a change";
}

TEST_F(PageControllerTest, SavingWritesOnlyTheChangedKeysInOrder)
{
    waitForTask(appearance.load());
    appearance.edit([](AppearanceSettings v) {
        v.font = OvFontFamily::manrope;
        return v;
    });
    // Created after the edit, so that only the signals of the save are counted.
    QSignalSpy spy(&appearance, &SettingsPageNotifier::stateChanged);
    waitForTask(appearance.save());
    EXPECT_EQ(prefs.backend->writes, QStringList{QStringLiteral("font_family")});
    EXPECT_EQ(prefs.sink->keys, QStringList{QStringLiteral("font_family")}) << "one sync notice";
    EXPECT_EQ(stored("font_family"), QStringLiteral("manrope"));
    EXPECT_EQ(appearance.status(), SettingsSaveStatus::saved);
    EXPECT_EQ(appearance.saveCount(), 1);
    EXPECT_EQ(appearance.state().stored->font, OvFontFamily::manrope);
    EXPECT_FALSE(appearance.isModified());
    EXPECT_EQ(spy.count(), 2) << "saving, then saved";

    // All five in the page's order.
    prefs.backend->writes.clear();
    // Each field differs from what the save above left stored (light, ocean, midnight, english,
    // manrope), so all five keys are due.
    appearance.edit([](AppearanceSettings v) {
        return AppearanceSettings{OvThemeMode::scheduled, OvThemeVariant::sage, OvThemeVariant::wine,
                                  AppLanguages::deutsch, OvFontFamily::ibmPlexSans};
    });
    waitForTask(appearance.save());
    EXPECT_EQ(prefs.backend->writes,
              (QStringList{QStringLiteral("theme_mode"), QStringLiteral("light_theme_variant"),
                           QStringLiteral("dark_theme_variant"), QStringLiteral("app_language"),
                           QStringLiteral("font_family")}));
    EXPECT_EQ(appearance.saveCount(), 2);

    waitForTask(formats.load());
    formats.edit([](FormatSettings) { return FormatSettings{TimeFormat::half, OvWeekFirstDay::monday}; });
    prefs.backend->writes.clear();
    waitForTask(formats.save());
    EXPECT_EQ(prefs.backend->writes, (QStringList{QStringLiteral("time_format"), QStringLiteral("week_first_day")}));
    EXPECT_EQ(stored("time_format"), QStringLiteral("half"));
    EXPECT_EQ(stored("week_first_day"), QStringLiteral("monday"));
}

// The two variants share one type, so swapped keys would still compile. Giving them different
// values, sage and wine, makes a swap show up in the stored texts.
TEST_F(PageControllerTest, EachThemeVariantIsStoredUnderItsOwnKey)
{
    waitForTask(appearance.load());
    appearance.edit([](AppearanceSettings v) {
        v.lightVariant = OvThemeVariant::sage;
        v.darkVariant = OvThemeVariant::wine;
        return v;
    });
    waitForTask(appearance.save());
    EXPECT_EQ(prefs.backend->writes,
              (QStringList{QStringLiteral("light_theme_variant"), QStringLiteral("dark_theme_variant")}));
    EXPECT_EQ(stored("light_theme_variant"), QStringLiteral("sage"));
    EXPECT_EQ(stored("dark_theme_variant"), QStringLiteral("wine"));
    EXPECT_EQ(appearance.state().stored->lightVariant, OvThemeVariant::sage);
    EXPECT_EQ(appearance.state().stored->darkVariant, OvThemeVariant::wine);

    // Only the dark one changed: only its key is written, with its own value.
    prefs.backend->writes.clear();
    // midnight is also the dark variant that was first loaded. It is written only because the
    // earlier save moved the stored value on to wine; compared with the value from the load, it
    // would count as no change.
    appearance.edit([](AppearanceSettings v) {
        v.darkVariant = OvThemeVariant::midnight;
        return v;
    });
    waitForTask(appearance.save());
    EXPECT_EQ(prefs.backend->writes, QStringList{QStringLiteral("dark_theme_variant")});
    EXPECT_EQ(stored("light_theme_variant"), QStringLiteral("sage"));
    EXPECT_EQ(stored("dark_theme_variant"), QStringLiteral("midnight"));
}

// The failing key is the third of five: theme_mode and light_theme_variant are written before it,
// while app_language and font_family after it are not attempted. The failing key itself does not
// appear among the writes.
TEST_F(PageControllerTest, AFailingKeyEndsTheSaveWithTheKeysBeforeItWritten)
{
    SettingsLog log;
    waitForTask(appearance.load());
    prefs.backend->failingWrites.insert(QStringLiteral("dark_theme_variant"));
    const AppearanceSettings edited{OvThemeMode::dark, OvThemeVariant::sage, OvThemeVariant::wine,
                                    AppLanguages::deutsch, OvFontFamily::manrope};
    appearance.edit([&](AppearanceSettings) { return edited; });
    // A copy taken before the save. The stored value is replaced only when the whole save
    // succeeds, so it stays as it was even though two of the new values have already reached the
    // backend.
    const auto before = appearance.state().stored;
    waitForTask(appearance.save());
    EXPECT_EQ(prefs.backend->writes, (QStringList{QStringLiteral("theme_mode"), QStringLiteral("light_theme_variant")}));
    EXPECT_FALSE(prefs.backend->values.contains(QStringLiteral("app_language")));
    EXPECT_EQ(appearance.status(), SettingsSaveStatus::failed);
    EXPECT_EQ(appearance.saveCount(), 1);
    EXPECT_EQ(appearance.state().stored, before) << "the stored value stays";
    EXPECT_EQ(appearance.state().value, edited) << "the edits stay";
    EXPECT_TRUE(appearance.isModified());
    EXPECT_EQ(log.count(QStringLiteral("configurações: falha ao gravar uma seção: ")), 1);

    // An edit after the failure returns the page to ready.
    appearance.edit([](AppearanceSettings v) { return v; });
    // The edit returned its value unchanged, so it is the edit itself, not a difference in value,
    // that clears the failed status.
    EXPECT_EQ(appearance.status(), SettingsSaveStatus::ready);
}

TEST_F(PageControllerTest, EventDefaultsWithNothingStoredAndNoReminderSaved)
{
    waitForTask(events.load());
    const EventDefaults& loaded = *events.state().value;
    EXPECT_EQ(loaded.timedReminder, EventReminder(MinutesBeforeReminder{10}));
    EXPECT_EQ(loaded.allDayReminder, EventReminder(DaysBeforeReminder{1}));
    EXPECT_EQ(loaded.allDayReminderMinute, 480);
    EXPECT_TRUE(loaded.remindOnThisDevice);

    events.edit([](EventDefaults v) {
        v.timedReminder = NoReminder{};
        v.allDayReminder = NoReminder{};
        return v;
    });
    waitForTask(events.save());
    // Having no reminder is stored as the text "none", not by leaving the key out. A missing key
    // already has another meaning: it loads as 10 minutes or 1 day, as seen above.
    EXPECT_EQ(stored("default_reminder_minutes"), QStringLiteral("none"));
    EXPECT_EQ(stored("default_all_day_reminder_days"), QStringLiteral("none"));
    EXPECT_EQ(prefs.backend->writes, (QStringList{QStringLiteral("default_reminder_minutes"),
                                                  QStringLiteral("default_all_day_reminder_days")}));
    // The switch was loaded as true and left so, hence the callback is not called.
    EXPECT_TRUE(remindHereCalls.isEmpty());
}

// All four fields change: none to 30 minutes, 1 to 2 days, 480 to 570, and true to false. The last
// key is written by the fixture's callback, not by the controller itself, and comes after the
// other three.
TEST_F(PageControllerTest, EventDefaultsWriteEveryFieldAndHandTheSwitchOver)
{
    store("default_reminder_minutes", "none");
    waitForTask(events.load());
    EXPECT_TRUE(events.state().value->timedReminder.isNone());
    events.edit([](EventDefaults) {
        return EventDefaults{MinutesBeforeReminder{30}, DaysBeforeReminder{2}, 570, false};
    });
    waitForTask(events.save());
    EXPECT_EQ(prefs.backend->writes,
              (QStringList{QStringLiteral("default_reminder_minutes"), QStringLiteral("default_all_day_reminder_days"),
                           QStringLiteral("all_day_reminder_time"), QStringLiteral("remind_on_this_device")}));
    EXPECT_EQ(stored("default_reminder_minutes"), QStringLiteral("30"));
    EXPECT_EQ(stored("default_all_day_reminder_days"), QStringLiteral("2"));
    EXPECT_EQ(stored("all_day_reminder_time"), QStringLiteral("570"));
    EXPECT_EQ(remindHereCalls, QList<bool>{false});

    // A failing time write stops before the switch.
    prefs.backend->failingWrites.insert(QStringLiteral("all_day_reminder_time"));
    // The save above made 570 and false the stored values, so 600 and true are both changes. The
    // time comes first and fails, which leaves remindHereCalls with its single earlier entry.
    events.edit([](EventDefaults v) {
        v.allDayReminderMinute = 600;
        v.remindOnThisDevice = true;
        return v;
    });
    waitForTask(events.save());
    EXPECT_EQ(events.status(), SettingsSaveStatus::failed);
    EXPECT_EQ(remindHereCalls, QList<bool>{false});
}

TEST_F(PageControllerTest, ALoadYieldsToAnEditThatCameInDuringTheRead)
{
    waitForTask(events.load());
    // Makes reads wait for the gate, so the load below is still under way when the edit arrives.
    prefs.backend->holdReads = true;
    // Three different values tell the outcomes apart: 480 was loaded, 600 is what the pending read
    // would bring, and 540 is the edit.
    store("all_day_reminder_time", "600");
    // A QCoro task starts running when it is called, so the read is already pending here. The task
    // is kept in order to be awaited after the release.
    auto loading = events.load();
    events.edit([](EventDefaults v) {
        v.allDayReminderMinute = 540;
        return v;
    });
    // Cleared before the release, so that a read started afterwards does not wait for a signal
    // that is not sent again.
    prefs.backend->holdReads = false;
    emit prefs.backend->gate.released();
    waitForTask(std::move(loading));
    EXPECT_EQ(events.state().value->allDayReminderMinute, 540) << "the edit is kept";
    EXPECT_EQ(events.state().stored->allDayReminderMinute, 480) << "the read did not land";

    // While modified a load does not even read; settings that change under an edit stay away.
    prefs.backend->reads.clear();
    waitForTask(events.load());
    EXPECT_TRUE(prefs.backend->reads.isEmpty());
    waitForTask(formats.load());
    formats.edit([](FormatSettings v) {
        v.weekFirstDay = OvWeekFirstDay::monday;
        return v;
    });
    settings.timeFormat = TimeFormat::half;
    waitForTask(formats.load());
    // The time format is still full although the settings now say half: the load was skipped as a
    // whole, not merged with the edited week day.
    EXPECT_EQ(*formats.state().value, (FormatSettings{TimeFormat::full, OvWeekFirstDay::monday}));
}

TEST_F(PageControllerTest, WhileSavingLoadsEditsAndDropsAreIgnored)
{
    // A switch hand-over that waits keeps the page saving.
    testing::ReadGate gate;
    // The gate is captured by reference and declared first, so it outlives the controller and the
    // suspended callback.
    EventDefaultsPageController slow{prefs.store, [&gate](bool) -> QCoro::Task<> {
                                         auto released = qCoro(&gate, &testing::ReadGate::released);
                                         co_await released;
                                     }};
    waitForTask(slow.load());
    // The switch has to change, true to false, because only then does the save reach the callback
    // and wait at the gate.
    slow.edit([](EventDefaults v) {
        v.remindOnThisDevice = false;
        return v;
    });
    auto saving = slow.save();
    EXPECT_EQ(slow.status(), SettingsSaveStatus::saving);
    // A copy, so that the comparison below would show a change made by the edit, the drop or the
    // load.
    const auto during = slow.state();
    slow.edit([](EventDefaults v) {
        v.allDayReminderMinute = 0;
        return v;
    });
    slow.dropChanges();
    prefs.backend->reads.clear();
    waitForTask(slow.load());
    EXPECT_EQ(slow.state(), during) << "edits, drops and loads wait for the save";
    EXPECT_TRUE(prefs.backend->reads.isEmpty());
    emit gate.released();
    waitForTask(std::move(saving));
    EXPECT_EQ(slow.status(), SettingsSaveStatus::saved);
    EXPECT_FALSE(slow.state().stored->remindOnThisDevice);
}

// Dropping works on the page's state alone: the value goes back to the stored one, and no save
// attempt is counted.
TEST_F(PageControllerTest, DroppingChangesRestoresTheStoredValue)
{
    waitForTask(formats.load());
    formats.edit([](FormatSettings v) {
        v.weekFirstDay = OvWeekFirstDay::monday;
        return v;
    });
    formats.dropChanges();
    EXPECT_EQ(formats.state().value, formats.state().stored);
    EXPECT_EQ(formats.status(), SettingsSaveStatus::ready);
    EXPECT_EQ(formats.saveCount(), 0);
}

// Closing does not cancel a save that is under way. Its coroutine still runs to the end once the
// gate opens, so the task can be awaited, but its result no longer reaches the state.
TEST_F(PageControllerTest, AClosedControllerIgnoresWhatCompletesLater)
{
    testing::ReadGate gate;
    EventDefaultsPageController slow{prefs.store, [&gate](bool) -> QCoro::Task<> {
                                         auto released = qCoro(&gate, &testing::ReadGate::released);
                                         co_await released;
                                     }};
    waitForTask(slow.load());
    slow.edit([](EventDefaults v) {
        v.remindOnThisDevice = false;
        return v;
    });
    // The save must be waiting at the gate before close is called, which is why the status stays
    // at saving.
    auto saving = slow.save();
    slow.close();
    emit gate.released();
    waitForTask(std::move(saving));
    EXPECT_EQ(slow.status(), SettingsSaveStatus::saving) << "no state change after close";
    EXPECT_EQ(slow.saveCount(), 0);

    // A read that completes after close changes nothing either.
    prefs.backend->holdReads = true;
    // The callback can be empty because this controller only loads and does not save.
    EventDefaultsPageController reading{prefs.store, {}};
    auto loading = reading.load();
    reading.close();
    prefs.backend->holdReads = false;
    emit prefs.backend->gate.released();
    waitForTask(std::move(loading));
    EXPECT_FALSE(reading.hasValue());
}

TEST_F(PageControllerTest, AFailedReadKeepsThePreviousState)
{
    SettingsLog log;
    // One unreadable key is enough to fail the whole load: the other fields are not shown on their
    // own. The previous state is the empty one here, since nothing was loaded before.
    prefs.backend->failingReads.insert(QStringLiteral("all_day_reminder_time"));
    waitForTask(events.load());
    EXPECT_FALSE(events.hasValue()) << "a page that never loaded shows no value";
    // The failure ends in a single log line that names the error type, and the load task still
    // completes.
    EXPECT_EQ(log.count(QStringLiteral("configurações: falha ao ler uma seção: PreferencesError")), 1);
}

} // namespace
} // namespace orvanta
