// The settings dialog as a person sees it: opened once over the window, the appearance page's
// groups and sample and its controls held while saving, the events page's choices, the
// notifications page over a real notification state and database, the update button, closing
// with and without edits through the kit's discard dialog; pictures of every page in light and
// dark and of the appearance page in German and Japanese (build/screenshots/settings/).
#include "settings/dialog/settings_dialog.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "design/interaction/qv_interaction.h"
#include "design/theme/ov_theme_variant.h"
#include "settings/dialog/settings_pages.h"

#include "design/controls/ov_text.h"
#include "design/theme/ov_theme.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/lists/qv_empty_state.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/controls/qv_select.h"
#include "design/overlays/qv_settings_dialog.h"
#include "design/lists/qv_settings_layout.h"
#include "design/lists/qv_settings_row.h"
#include "design/fields/qv_time_field.h"
#include "design/lists/qv_list_rows.h"
#include "l10n/app_languages.h"
#include "l10n/localizations.h"
#include "settings/dialog/settings_section.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "reminders/notification_state.h"
#include "reminders/reminder_planner.h"
#include "settings/settings_controller.h"
#include "tests/database/store_fixture.h"
#include "tests/reminders/reminders_test_support.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;

// A fixed number of passes, enough for steps that queue one another. Work that waits for something
// longer needs waitUntil, and objects given to deleteLater need their deletion events sent
// separately.
void settle()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

// Over a real database: the notification state follows real planning runs of its events.
class DialogViewTest : public testing::StoreFixture {
protected:
    void SetUp() override
    {
        // Without animations an overlay opens and closes within the passes of settle(). The switch
        // is global, so TearDown turns it back.
        setPlatformAnimationsDisabled(true);
        // An empty owner with a plain pointer makes a shared_ptr that counts nothing and deletes
        // nothing; an ordinary one would delete the fixture's store. It has no use count, so a
        // weak_ptr made from it counts as expired.
        std::shared_ptr<EventStore> storeRef(std::shared_ptr<void>(), &store); // owned by the fixture
        const auto environment = std::make_shared<ReminderEnvironment>(DesktopReminderSystem::linux);
        // The planner comes first because the notification state is built on it. Both get the same
        // environment, settings, service and clock, so a planning run and the state shown on the
        // page cannot disagree about them.
        planner = ReminderPlanner::create(storeRef, reminderSettings, notifications, reminderClock, environment);
        notificationState = std::make_shared<NotificationStateController>(environment, notifications, reminderSettings,
                                                                          planner, storeRef, reminderClock);
        // Waited for before any dialog opens, so the pages begin with a state that has been
        // started.
        waitForTask(notificationState->start());
        waitForTask(settings.post(SettingsReloadRequested{}));
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        // The theme has to be on the window before a dialog is opened in it, since the dialog's
        // widgets take their colours from there.
        OvTheme::install(window.get(), {OvBrightness::light, OvThemeTokens::defaultLight()});
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    void TearDown() override
    {
        // Overlays are taken down while the window, the settings and the notification state still
        // exist. A test that opened no overlay has no layer, hence the check.
        if (auto* layer = QvOverlayLayer::existing(window.get()))
            layer->popAll();
        window.reset();
        settle();
        setPlatformAnimationsDisabled(false);
    }

    // Only the toast hook is filled. The discard hook stays empty, so questions come up in the
    // dialog's own way and the tests press real buttons.
    SettingsDialogServices services()
    {
        SettingsDialogServices s;
        s.preferences = prefs.store;
        s.notifications = notificationState;
        s.hooks.showToast = [this](SettingsToastKind, const QString& message) { toasts << message; };
        return s;
    }

    // The dialog is looked up in the window because opening may do nothing: with one already open
    // this returns that one, at its old section. It belongs to the window's widgets and must not
    // be deleted by the test.
    SettingsDialog* open(SettingsSectionId section = SettingsSectionId::appearance)
    {
        openSettings(window.get(), &settings, services(), section);
        settle();
        return window->findChild<SettingsDialog*>();
    }

    testing::PreferencesFixture prefs;
    // Built from prefs.store, so it must stay declared after prefs. Its clock stands at noon.
    SettingsController settings{prefs.store, [] { return QTime(12, 0); }};
    std::unique_ptr<QWidget> window;
    // Planning starts from this fixed moment, so the reminders planned do not depend on the day
    // the test runs.
    std::shared_ptr<testing::FixedClock> reminderClock =
        std::make_shared<testing::FixedClock>(testing::at(2024, 3, 6, 12, 0));
    std::shared_ptr<testing::FakeReminderSettings> reminderSettings = std::make_shared<testing::FakeReminderSettings>();
    std::shared_ptr<testing::RecordingNotificationService> notifications =
        std::make_shared<testing::RecordingNotificationService>();
    std::shared_ptr<ReminderPlanner> planner;
    std::shared_ptr<NotificationStateController> notificationState;
    QStringList toasts;
};

// Matches the type as well as the object name and gives null when either differs, so a test
// asserts the result before using it.
template <class T> T* find(QWidget* root, const char* key)
{
    return root->findChild<T*>(QLatin1String(key));
}

TEST_F(DialogViewTest, OpensOnceAtItsSectionInTheFrame)
{
    SettingsDialog* dialog = open(SettingsSectionId::formats);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(SettingsDialogState::openDialogCount(), 1);
    EXPECT_EQ(dialog->layout()->currentId(), QStringLiteral("formats"));
    auto* frame = window->findChild<QvSettingsDialog*>();
    ASSERT_TRUE(frame);
    // The window is 1000 by 700, so there is room for the full frame and the size is the frame's
    // own.
    EXPECT_EQ(frame->size(), QSize(880, 600));
    EXPECT_EQ(dialog->layout()->sections().size(), 8u);
    EXPECT_EQ(dialog->layout()->sections().front().id, QStringLiteral("appearance"));
    EXPECT_EQ(dialog->layout()->sections().back().id, QStringLiteral("more"));

    // A second open does nothing, not even a change of section.
    open(SettingsSectionId::data);
    // Children are counted over the whole window, so a second dialog hidden behind the first would
    // be found too.
    EXPECT_EQ(window->findChildren<SettingsDialog*>().size(), 1);
    EXPECT_EQ(dialog->layout()->currentId(), QStringLiteral("formats"));

    // The sections whose pages come later show the kit's empty state under their name.
    waitForTask(dialog->state().selectSection(QStringLiteral("account")));
    settle();
    // The page is replaced with the section, so it is fetched after the change and not kept from
    // before.
    auto* empty = qobject_cast<QvEmptyState*>(dialog->page());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleText()->text(), QStringLiteral("Account"));
    // This section has nothing to save, so there is no button at all, not one that is switched
    // off. Callers must expect null.
    EXPECT_EQ(dialog->updateButton(), nullptr);
}

TEST_F(DialogViewTest, ASuppliedPageReplacesTheSectionsOwnEachTimeItIsShown)
{
    SettingsDialogServices s = services();
    int built = 0;
    // The factory gives its page the dialog as parent, so Qt deletes the page with the dialog at
    // the latest.
    s.pages[SettingsSectionId::ai] = [&built](const SettingsPageContext& context) -> QWidget* {
        ++built;
        auto* page = new QWidget(&context.dialog);
        page->setObjectName(QStringLiteral("supplied-ai-page"));
        return page;
    };
    openSettings(window.get(), &settings, s, SettingsSectionId::ai);
    settle();
    auto* dialog = window->findChild<SettingsDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->page());
    EXPECT_EQ(dialog->page()->objectName(), QStringLiteral("supplied-ai-page"));
    EXPECT_EQ(built, 1);

    waitForTask(dialog->state().selectSection(QStringLiteral("account")));
    settle();
    EXPECT_TRUE(qobject_cast<QvEmptyState*>(dialog->page())); // the others keep their own pages
    waitForTask(dialog->state().selectSection(QStringLiteral("ai")));
    settle();
    EXPECT_EQ(dialog->page()->objectName(), QStringLiteral("supplied-ai-page"));
    // Pages are not kept for later: going to account and back calls the factory again, from 1 to
    // 2. A supplied page must therefore keep nothing in its widgets that has to survive a change
    // of section.
    EXPECT_EQ(built, 2);
}

TEST_F(DialogViewTest, AppearanceGroupsFollowTheModeAndTheSampleTheLanguage)
{
    SettingsDialog* dialog = open();
    auto* page = qobject_cast<AppearancePage*>(dialog->page());
    ASSERT_TRUE(page);
    auto* theme = find<QvSelect>(page, "settings-theme");
    auto* sample = find<OvText>(page, "settings-font-sample");
    ASSERT_TRUE(theme && sample);
    // Asks whether the group is shown within the page, so the result does not depend on whether
    // the page itself is on screen.
    auto groupShown = [&](OvBrightness b) { return page->picker(b)->isVisibleTo(page); };
    EXPECT_TRUE(groupShown(OvBrightness::light) && groupShown(OvBrightness::dark)) << "system shows both";
    // Positions are compared in the page's coordinates, because a y within each picker's own
    // parent would say nothing about their order.
    EXPECT_LT(page->picker(OvBrightness::light)->mapTo(page, QPoint()).y(),
              page->picker(OvBrightness::dark)->mapTo(page, QPoint()).y()) << "light first";

    dialog->state().appearancePage().edit([](AppearanceSettings v) {
        v.themeMode = OvThemeMode::dark;
        return v;
    });
    // Checked without settling: the page follows an edit at once, while edit() is still running.
    EXPECT_FALSE(groupShown(OvBrightness::light));
    EXPECT_TRUE(groupShown(OvBrightness::dark));
    EXPECT_EQ(page->picker(OvBrightness::dark)->tile(OvThemeVariant::midnight)->objectName(),
              QStringLiteral("settings-variant-dark-midnight"));

    struct Case {
        AppLanguages language;
        const char* sample;
    };
    for (const Case& c : {Case{AppLanguages::brazillianPortuguese, "A raposa marrom pula sobre o cachorro preguiçoso."},
                          Case{AppLanguages::japanese, "いろはにほへと ちりぬるを わかよたれそ つねならむ"},
                          Case{AppLanguages::deutsch, "Der schnelle braune Fuchs springt über den faulen Hund."}}) {
        // Each edit builds on the last, so the language changes three times while the mode stays
        // dark. None of it is saved, and the sample already follows.
        dialog->state().appearancePage().edit([&](AppearanceSettings v) {
            v.language = c.language;
            return v;
        });
        // The samples are UTF-8 text with letters outside Latin-1, so the Latin-1 conversion used
        // for object names would garble them.
        EXPECT_EQ(sample->text(), QString::fromUtf8(c.sample));
    }
    // The Esperanto sample uses every letter with a diacritic.
    for (QChar letter : QStringLiteral("ĉĝĥĵŝŭ"))
        EXPECT_TRUE(fontSampleText(AppLanguages::esperanto).toLower().contains(letter)) << int(letter.unicode());

    // Choosing the variant already selected leaves nothing to save.
    auto* update = dialog->updateButton();
    ASSERT_TRUE(update);
    // The edits above left dark mode and German behind. Going back to the loaded values is needed
    // so that only the variant decides whether there is something to save.
    dialog->state().appearancePage().dropChanges();
    page->picker(OvBrightness::light)->tile(OvThemeVariant::standard)->activate();
    // Modified means different from the loaded value, not touched: standard is what was loaded, so
    // pressing it changes nothing, while ocean below does.
    EXPECT_FALSE(dialog->state().appearancePage().isModified());
    // A button of the kit is on when it has a handler, so this is how the tests ask whether it can
    // be pressed.
    EXPECT_FALSE(update->hasOnPressed());
    page->picker(OvBrightness::light)->tile(OvThemeVariant::ocean)->activate();
    EXPECT_TRUE(update->hasOnPressed());
}

TEST_F(DialogViewTest, TheScheduledDescriptionUsesTheLocaleClock)
{
    const auto en = lookupAppLocalizations(Locale(QStringLiteral("en")));
    // The clock's locale is passed apart from the texts: the sentence stays English while the
    // hours follow en_US here and German below.
    const QString us = themeModeDescription(*en, OvThemeMode::scheduled, QStringLiteral("en_US"));
    EXPECT_TRUE(us.contains(QStringLiteral("AM")) && us.contains(QStringLiteral("PM"))) << us.toStdString();
    const QString de = themeModeDescription(*en, OvThemeMode::scheduled, QStringLiteral("de"));
    // The same evening hour that has a PM in en_US is written on the 24-hour clock for German.
    EXPECT_TRUE(de.contains(QStringLiteral("18:00"))) << de.toStdString();
}

TEST_F(DialogViewTest, UpdateSavesAndTheToastFollows)
{
    SettingsDialog* dialog = open(SettingsSectionId::formats);
    QvButton* update = dialog->updateButton();
    ASSERT_TRUE(update);
    EXPECT_FALSE(update->hasOnPressed()) << "nothing to save yet";
    auto* time = find<QvSelect>(dialog->page(), "settings-time-format");
    ASSERT_TRUE(time);
    ASSERT_EQ(time->options().size(), 2);
    time->setValue(int(TimeFormat::half));
    // The edit is made on the page's state, which the update button follows, so the test does not
    // depend on what the select reports for a value set by code.
    dialog->state().formatsPage().edit([](FormatSettings v) {
        v.timeFormat = TimeFormat::half;
        return v;
    });
    ASSERT_TRUE(update->hasOnPressed());
    update->activate();
    // Writes are not held in this test, so the save, the reload and the toast all finish within
    // these passes.
    settle();
    // The choice is stored under its name and not as the number that the select uses.
    EXPECT_EQ(prefs.backend->values.value(QStringLiteral("time_format")), QStringLiteral("half"));
    EXPECT_EQ(toasts.size(), 1);
    // After the reload the shown value equals the stored one, so the button is off again and a
    // second press cannot save twice.
    EXPECT_FALSE(update->hasOnPressed());
    EXPECT_EQ(settings.state().timeFormat, TimeFormat::half);
}

TEST_F(DialogViewTest, EventsPageChoicesFollowTheEditedTime)
{
    SettingsDialog* dialog = open(SettingsSectionId::events);
    auto* timed = find<QvSelect>(dialog->page(), "settings-default-timed");
    auto* allDay = find<QvSelect>(dialog->page(), "settings-default-all-day");
    auto* time = find<QvTimeField>(dialog->page(), "settings-all-day-time");
    ASSERT_TRUE(timed && allDay && time);
    const auto core = lookupOrvantaCoreLocalizations(Locale(QStringLiteral("en")));
    ASSERT_EQ(timed->options().size(), 9);
    EXPECT_EQ(timed->options().front().label, core->reminderNone());
    // "None" comes first in both lists, so the entries that name a time start at index 1.
    ASSERT_EQ(allDay->options().size(), 4);
    EXPECT_EQ(allDay->options().front().label, core->reminderNone());
    EXPECT_EQ(time->value(), (QvTimeValue{8, 0, 0})) << "480 minutes";
    // The labels below rely on this: on the 24-hour clock half past nine is written 09:30.
    EXPECT_TRUE(time->use24HourFormat());
    dialog->state().eventsPage().edit([](EventDefaults v) {
        // 9 * 60 + 30 is 570 minutes after midnight, which the field splits into 9 hours and 30
        // minutes.
        v.allDayReminderMinute = 9 * 60 + 30;
        return v;
    });
    // The all-day choices carry the time in their labels, so an edit of the time has to rebuild
    // the options of the select that is already there.
    EXPECT_TRUE(allDay->options()[2].label.contains(QStringLiteral("09:30"))) << allDay->options()[2].label.toStdString();
    EXPECT_EQ(time->value(), (QvTimeValue{9, 30, 0}));
    // The remind switch edits the page value, and the page shows the edit.
    auto* remind = find<QvSwitchRow>(dialog->page(), "settings-remind-here");
    ASSERT_TRUE(remind);
    EXPECT_TRUE(remind->value());
    remind->toggle();
    // The toggle goes through the page's state and comes back to the row; checking both shows that
    // the row does not merely flip itself.
    EXPECT_FALSE(dialog->state().eventsPage().state().value->remindOnThisDevice);
    EXPECT_FALSE(remind->value());
}

TEST_F(DialogViewTest, ControlsAreHeldWhileTheSaveRuns)
{
    SettingsDialog* dialog = open();
    auto* page = qobject_cast<AppearancePage*>(dialog->page());
    ASSERT_TRUE(page);
    auto* tile = page->picker(OvBrightness::light)->tile(OvThemeVariant::ocean);
    // Makes the one edit that gives the update button something to save.
    tile->activate();
    QvButton* update = dialog->updateButton();
    ASSERT_TRUE(update && update->hasOnPressed());
    // Collected before the save and checked again after it, so the page has to keep these widgets
    // while its status changes.
    const QList<QvSelect*> selects = page->findChildren<QvSelect*>();
    ASSERT_EQ(selects.size(), 3) << "theme, font, language";

    // Makes the writes wait for the gate. Without it the save would be over before the saving
    // status could be seen.
    prefs.backend->holdWrites = true;
    update->activate();
    settle();
    ASSERT_EQ(dialog->state().appearancePage().status(), SettingsSaveStatus::saving);
    EXPECT_FALSE(update->hasOnPressed());
    for (QvSelect* select : selects)
        EXPECT_FALSE(select->hasOnPressed()) << select->objectName().toStdString();
    // The dark picker was not edited, but it is held as well: a change made during the save could
    // otherwise be mixed up with what is being written.
    EXPECT_FALSE(page->picker(OvBrightness::dark)->tile(OvThemeVariant::midnight)->hasOnPressed());

    // Cleared before the gate opens, so that writes begun after the release are not held again.
    prefs.backend->holdWrites = false;
    emit prefs.backend->gate.released();
    // The number of passes that the rest of the save takes is not known here, so the status is
    // awaited.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return dialog->state().appearancePage().status() != SettingsSaveStatus::saving; }));
    settle();
    EXPECT_EQ(prefs.backend->values.value(QStringLiteral("light_theme_variant")), QStringLiteral("ocean"));
    for (QvSelect* select : selects)
        EXPECT_TRUE(select->hasOnPressed()) << select->objectName().toStdString();
    // The tile outlives the save too; its handler is given back once the status is no longer
    // saving.
    EXPECT_TRUE(tile->hasOnPressed());
}

TEST_F(DialogViewTest, NoticesOfTheNotificationState)
{
    const auto en = lookupAppLocalizations(Locale(QStringLiteral("en")));
    using Action = SettingsNotice::Action;
    // Expected in each Linux case and in no macOS case, so it is built once.
    const SettingsNotice whileOpen{false, en->linuxRemindersWhileOpen()};
    // Fills a run's result in one line for the table: planned, not scheduled, truncated, failed.
    // With (10, 3, false, false) three of ten reminders are missing.
    auto outcome = [](int planned, int notScheduled, bool truncated, bool failed) {
        ReplanOutcome o;
        o.planned = planned;
        o.notScheduled = notScheduled;
        o.truncated = truncated;
        o.failed = failed;
        return o;
    };
    struct Case {
        const char* name;
        DesktopReminderSystem system;
        bool remindHere;
        // Empty stands for no planning run yet, which must give no notice about scheduling.
        std::optional<ReplanOutcome> last;
        bool showsButtons;
        QList<SettingsNotice> expected;
    };
    // The expected lists are in order: what concerns this computer or the last run comes first,
    // then the Linux notice, then the one about the snooze button. The failed run has the same 10
    // and 3 as the case after it, so only the failure can be what hides the count.
    const Case cases[] = {
        {"all well", DesktopReminderSystem::linux, true, outcome(4, 0, false, false), true, {whileOpen}},
        {"off here, before any run", DesktopReminderSystem::linux, false, std::nullopt, true,
         {{false, en->remindersOffOnThisComputer(), Action::turnOnHere}, whileOpen}},
        {"failed run hides the missing count", DesktopReminderSystem::linux, true, outcome(10, 3, false, true), true,
         {{true, en->remindersScheduleFailed(), Action::retry}, whileOpen}},
        {"missing from the system", DesktopReminderSystem::linux, true, outcome(10, 3, false, false), true,
         {{true, en->remindersPartlyScheduled(3, 10)}, whileOpen}},
        {"limit on linux", DesktopReminderSystem::linux, true, outcome(200, 0, true, false), true,
         {{false, en->remindersScheduleCap(200)}, whileOpen}},
        {"limit on macos", DesktopReminderSystem::macos, true, outcome(60, 0, true, false), true,
         {{false, en->remindersScheduleCap(60)}}},
        {"no snooze button", DesktopReminderSystem::linux, true, std::nullopt, false,
         {whileOpen, {false, en->remindersNoSnoozeButton()}}},
    };
    for (const Case& c : cases) {
        // A new state for each case, so nothing set for one case reaches the next. Fields not
        // named keep their defaults.
        NotificationState state;
        state.system = c.system;
        state.remindHere = c.remindHere;
        state.lastOutcome = c.last;
        state.showsButtons = c.showsButtons;
        // Computed from the state and the texts alone, so no dialog has to be open.
        const QList<SettingsNotice> notices = settingsNotices(state, *en);
        // Must stop the test on a difference, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(notices.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < notices.size(); ++i)
            EXPECT_EQ(notices[i], c.expected[i]) << c.name << " #" << i << ": " << notices[i].text.toStdString();
    }
    NotificationState denied;
    denied.system = DesktopReminderSystem::macos;
    denied.permission = NotificationPermissionStatus::denied;
    EXPECT_FALSE(canSendTestReminder(denied));
    // Only the system changes between the two checks: the same denied permission stops the test
    // reminder on macOS and does not on Linux.
    denied.system = DesktopReminderSystem::linux;
    EXPECT_TRUE(canSendTestReminder(denied));
}

TEST_F(DialogViewTest, NotificationsPageActsThroughTheNotificationState)
{
    reminderSettings->remindOnThisDevice = false;
    notifications->zone = QStringLiteral("Etc/Unknown");
    notifications->buttons = false;
    // The values set above reach the notification state only through a refresh, so it has to come
    // before the dialog opens.
    waitForTask(notificationState->refresh());
    SettingsDialog* dialog = open(SettingsSectionId::notifications);
    const auto en = lookupAppLocalizations(Locale(QStringLiteral("en")));
    // Collected anew at each call because notices come and go, and without the hidden texts, which
    // a person would not read.
    auto texts = [&] {
        QStringList all;
        for (OvText* text : dialog->page()->findChildren<OvText*>())
            if (text->isVisibleTo(dialog->page()))
                all << text->text();
        return all;
    };
    // For the zone "Etc/Unknown" the page says that the system's time zone is used and does not
    // show the raw name.
    EXPECT_TRUE(texts().contains(en->reminderTimeZoneSystem()));
    EXPECT_TRUE(texts().contains(en->remindersOffOnThisComputer()));
    EXPECT_TRUE(texts().contains(en->linuxRemindersWhileOpen()));
    EXPECT_TRUE(texts().contains(en->remindersNoSnoozeButton()));
    EXPECT_EQ(dialog->page()->findChild<QvButton*>(QStringLiteral("settings-permission-action")), nullptr)
        << "no permission row on Linux";
    auto* test = find<QvButton>(dialog->page(), "settings-test-reminder");
    ASSERT_TRUE(test);
    EXPECT_FALSE(test->hasOnPressed()) << "off on this device: no test";

    // Turning reminders on here stores it, re-plans, and the page follows the new state.
    auto* turnOn = find<QvButton>(dialog->page(), "settings-remind-here-on");
    ASSERT_TRUE(turnOn && turnOn->hasOnPressed());
    turnOn->activate();
    // The press starts work that stores the switch and plans again, so the state is awaited before
    // anything on the page is checked.
    ASSERT_TRUE(testing::waitUntil([&] { return notificationState->state().remindHere; }));
    settle();
    EXPECT_TRUE(reminderSettings->remindOnThisDevice);
    EXPECT_FALSE(texts().contains(en->remindersOffOnThisComputer()));
    // findChild also finds hidden widgets, so null means that the button is gone and not just out
    // of sight.
    EXPECT_EQ(find<QvButton>(dialog->page(), "settings-remind-here-on"), nullptr);
    // Looked up again after the new state, so the check is on the button the page has now.
    test = find<QvButton>(dialog->page(), "settings-test-reminder");
    ASSERT_TRUE(test && test->hasOnPressed());
    test->activate();
    ASSERT_TRUE(testing::waitUntil([&] { return notifications->shownNow.size() == 1; }));
    // The id is the one reserved for test reminders, so this is not a planned reminder that
    // happened to be shown.
    EXPECT_EQ(notifications->shownNow.front().id, testNotificationId);
}

TEST_F(DialogViewTest, NotificationsPageKeepsItsWidgetsAndTheFocusAcrossStates)
{
    notifications->buttons = false;
    waitForTask(notificationState->refresh());
    window->activateWindow();
    // A widget has the keyboard focus only in the active window, so the focus checks below would
    // fail without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    SettingsDialog* dialog = open(SettingsSectionId::notifications);
    ASSERT_TRUE(dialog);
    const auto en = lookupAppLocalizations(Locale(QStringLiteral("en")));
    // Gives the widget that holds a visible notice, or null when there is none. The QPointer turns
    // null when that widget is deleted, so a kept result can later show whether the line survived.
    auto lineOf = [&](const QString& text) -> QPointer<QWidget> {
        for (OvText* t : dialog->page()->findChildren<OvText*>())
            if (t->text() == text && t->isVisibleTo(dialog->page()))
                return t->parentWidget();
        return nullptr;
    };
    // QPointers turn null on deletion. A page rebuilt with equal-looking widgets would therefore
    // fail the checks below, which need these same objects to live on.
    QPointer<QvButton> test = find<QvButton>(dialog->page(), "settings-test-reminder");
    QPointer<OvText> zone = find<OvText>(dialog->page(), "settings-time-zone");
    ASSERT_TRUE(test && zone);
    const QPointer<QWidget> whileOpen = lineOf(en->linuxRemindersWhileOpen());
    ASSERT_TRUE(whileOpen);
    ASSERT_TRUE(lineOf(en->remindersNoSnoozeButton()));

    // From the keyboard: the test button takes the focus and Space sends the test.
    test->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(test->hasFocus());
    // Sent to whatever has the focus and not to the button by name, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return notifications->shownNow.size() == 1; }));

    // A new state (another zone, the snooze button now shown) changes the widgets that are there.
    notifications->zone = QStringLiteral("Europe/Berlin");
    // The service can now show the button, so the snooze notice has to go while the other one
    // stays.
    notifications->buttons = true;
    waitForTask(notificationState->refresh());
    settle();
    ASSERT_TRUE(test) << "the test button outlives the new state";
    ASSERT_TRUE(zone);
    EXPECT_TRUE(test->hasFocus()) << "the focus stays on the button";
    // The application's focus widget is compared as well, so the focus may not have moved to a
    // child or a replacement of the button.
    EXPECT_EQ(QApplication::focusWidget(), test.data());
    EXPECT_EQ(zone->text(), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(find<QvButton>(dialog->page(), "settings-test-reminder"), test.data());
    EXPECT_TRUE(whileOpen && whileOpen->isVisible()) << "a notice still shown keeps its line";
    EXPECT_FALSE(lineOf(en->remindersNoSnoozeButton())) << "a notice that went away takes its line";

    // The notice of reminders off here comes with its button; Tab reaches it after the test button.
    reminderSettings->remindOnThisDevice = false;
    // Turns reminders off behind the page, which takes away the test button's handler and adds a
    // notice with a button.
    waitForTask(notificationState->refresh());
    settle();
    QPointer<QvButton> turnOn = find<QvButton>(dialog->page(), "settings-remind-here-on");
    ASSERT_TRUE(turnOn && turnOn->isVisible());
    ASSERT_TRUE(test);
    EXPECT_FALSE(test->hasOnPressed());
    turnOn->setFocus(Qt::TabFocusReason);
    settle();
    // Going backwards from "Turn on" would land on the test button if it still took the focus, so
    // this shows that keyboard navigation skips it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settle();
    EXPECT_NE(QApplication::focusWidget(), test.data()) << "the test button is off while reminders are off here";

    // Space on "Turn on": the notice goes with its button and the focus stays on the page, on the
    // test button that is now on.
    turnOn->setFocus(Qt::TabFocusReason);
    settle();
    // This press removes the very button that has the focus. The page has to hand the focus on, or
    // it would leave the page with the deleted widget.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return notificationState->state().remindHere; }));
    settle();
    EXPECT_EQ(find<QvButton>(dialog->page(), "settings-remind-here-on"), nullptr);
    ASSERT_TRUE(test);
    EXPECT_TRUE(test->hasOnPressed());
    // The test button could not take the focus until the new state gave it a handler, so the focus
    // has to move after the button is switched on.
    EXPECT_EQ(QApplication::focusWidget(), test.data());
    EXPECT_TRUE(whileOpen && whileOpen->isVisible());
}

TEST_F(DialogViewTest, ThemeTilesShowTheKeyboardFocusApartFromTheSelection)
{
    // Dark tiles in the light theme and light tiles in the dark one, selected or not: the focused
    // tile differs clearly from the same tile without the focus along its preview's edge.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // This state is shared by the process, so it is switched back at the end for the tests that
    // follow.
    QvInputModality::instance()->setKeyboardNavigationActive(true);
    // page is the brightness of the surroundings and tile that of the preview. The five cases mix
    // them so that a focus colour that only shows on one background is found.
    const struct {
        const char* name;
        OvBrightness page;
        OvBrightness tile;
        bool selected;
    } cases[] = {
        {"dark tile on light", OvBrightness::light, OvBrightness::dark, false},
        {"selected dark tile on light", OvBrightness::light, OvBrightness::dark, true},
        {"selected light tile on light", OvBrightness::light, OvBrightness::light, true},
        {"light tile on dark", OvBrightness::dark, OvBrightness::light, false},
        {"selected dark tile on dark", OvBrightness::dark, OvBrightness::dark, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A child of the window that lives on the stack: it goes at the end of each round, before
        // its parent, and takes the button and the tile with it.
        QWidget host(window.get());
        // Installed on the host, so each case has its own theme and the window's stays as it was.
        OvTheme::install(&host, {c.page, c.page == OvBrightness::light ? OvThemeTokens::defaultLight()
                                                                       : OvThemeTokens::defaultDark()});
        host.setGeometry(0, 0, 400, 300);
        host.show();
        // Holds the focus for the first picture, so the two pictures differ in where the focus is
        // and not in whether the window has one.
        auto* other = new QvButton(QStringLiteral("Other"), [] {}, QvButtonKind::secondary, &host);
        other->setGeometry(10, 200, 100, 32);
        other->show();
        auto* tile = new ThemeVariantTile(c.tile, OvThemeVariant::standard, QStringLiteral("Default"), &host);
        // Does nothing, but a tile without a handler counts as switched off, as during a save.
        tile->setOnPressed([] {});
        tile->setSelected(c.selected);
        tile->setGeometry(QRect(QPoint(10, 10), tile->sizeHint()));
        tile->show();
        // Paints the tile over the page's background colour, because with DrawChildren alone the
        // widget's own background is left out and clear parts would stay unfilled. Both pictures
        // have the tile's size, so they can be compared pixel by pixel.
        auto grab = [&] {
            QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(OvThemeTokens::of(tile)->background.toQColor());
            QPainter p(&image);
            tile->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        other->setFocus(Qt::TabFocusReason);
        settle();
        const QImage plain = grab();
        tile->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(tile->hasFocus());
        const QImage focused = grab();
        int changed = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const QColor a = plain.pixelColor(x, y);
                const QColor b = focused.pixelColor(x, y);
                // The differences of red, green and blue are added up, at most 765. A change of 41
                // in each gives 123 and counts; 40 in each gives 120 and does not, so faint
                // shading is ignored.
                if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 120)
                    ++changed;
            }
        // A single line across the tile changes at most as many pixels as it is wide and is not
        // enough; a line on all sides gives clearly more.
        EXPECT_GT(changed, plain.width()) << "a line of clearly other colour round the preview";
    }
    QvInputModality::instance()->setKeyboardNavigationActive(false);
}

TEST_F(DialogViewTest, ClosingAsksThroughTheDiscardDialogOnlyWithEdits)
{
    SettingsDialog* dialog = open();
    // Closing deletes the frame later, so a plain pointer could be left pointing at nothing.
    QPointer<QvSettingsDialog> frame = window->findChild<QvSettingsDialog*>();
    ASSERT_TRUE(frame);
    // Two stages count as closed: the frame has left the overlay layer but still exists, or it is
    // deleted already.
    auto closed = [&] { return !frame || !frame->entry(); };
    auto* layer = QvOverlayLayer::existing(window.get());
    ASSERT_TRUE(layer);
    // Looks only in the topmost entry. With just the settings dialog open that entry holds no
    // QvDialog, so the result is null, as it is with no entry at all.
    auto question = [&]() -> QvDialog* {
        const QList<QvOverlayEntry*> open = layer->entries();
        return open.isEmpty() ? nullptr : open.last()->findChild<QvDialog*>();
    };
    dialog->state().appearancePage().edit([](AppearanceSettings v) {
        v.font = OvFontFamily::manrope;
        return v;
    });
    // Keep Editing: the dialog stays with its edit.
    frame->requestClose();
    settle();
    QvDialog* asked = question();
    ASSERT_TRUE(asked);
    ASSERT_EQ(asked->actionButtons().size(), 2);
    // The buttons are told apart by their place: 0 leaves without saving, 1 keeps editing.
    asked->actionButtons()[1]->activate();
    settle();
    EXPECT_FALSE(closed()) << "kept editing";
    EXPECT_TRUE(dialog->state().appearancePage().isModified());
    // Leave Without Saving: the dialog closes and nothing was written.
    frame->requestClose();
    settle();
    // Each request brings up a new question, so the one answered before must not be used again.
    asked = question();
    ASSERT_TRUE(asked);
    asked->actionButtons()[0]->activate();
    settle();
    EXPECT_TRUE(closed());
    EXPECT_FALSE(prefs.backend->values.contains(QStringLiteral("font_family")));
    // processEvents leaves deleteLater to a running event loop, so the deletion events are sent by
    // hand. Until the dialog is deleted its state may still count as open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(SettingsDialogState::openDialogCount(), 0);

    // Without edits it closes at once, no question.
    open();
    // closed() captures this variable by reference, so it now speaks of the new dialog.
    frame = window->findChild<QvSettingsDialog*>();
    frame->requestClose();
    settle();
    EXPECT_TRUE(closed());
    EXPECT_EQ(question(), nullptr);
}

// Needs no settings or database, only a themed window as parent, so it does without the fixture.
// Each language is tried with each section, since one long word in one language is enough to
// overflow the list.
TEST(SettingsSectionLabels, EachFitsTheSectionListOrShowsWholeInItsTooltip)
{
    auto window = std::make_unique<QWidget>();
    window->resize(400, 100);
    OvTheme::install(window.get(), {OvBrightness::light, OvThemeTokens::defaultLight()});
    window->show();
    int cut = 0;
    for (const AppLanguages language : allAppLanguages()) {
        const auto texts = lookupAppLocalizations(appLanguageLocale(language));
        for (const SettingsSectionId section : allSettingsSections()) {
            const QString label = settingsSectionLabel(*texts, section);
            SCOPED_TRACE(label.toStdString());
            // The row is a child of the shared window and is deleted at the end of the round;
            // otherwise the rows of all languages would pile up there.
            auto* row = new QvNavRow({QStringLiteral("s"), label, settingsSectionIcon(section)}, true, [] {}, window.get());
            // 220 less 16 of padding leaves 204, and whether a label is cut depends on this width.
            // It has to follow the list if the list's width changes.
            row->setGeometry(0, 0, 204, 32); // the 220-px list less its padding
            row->show();
            // Drawn whole, or cut with the whole label in the kit's tooltip; never cut silently.
            EXPECT_TRUE(row->toolTip().isEmpty()) << "never the platform's tooltip";
            const auto* hint = row->findChild<QvShortcutHint*>();
            // One check for both cases: a missing hint counts as an empty message, which is right
            // for a label that fits, while a cut label needs a hint with its full text.
            EXPECT_EQ(hint ? hint->message() : QString(), row->labelElided() ? label : QString());
            cut += row->labelElided() ? 1 : 0;
            delete row;
        }
    }
    // If no label were cut, the tooltip side of the check above would never have been tried.
    EXPECT_GT(cut, 0) << "the long labels (ru, nl \"Artificial intelligence\") are among them";
}

TEST_F(DialogViewTest, EditsOnEveryEditedPageAreGuardedWhenClosing)
{
    // The edit is a function because each page has its own settings type. unwrittenKey names the
    // preference that the edit would have changed if it had been saved.
    struct Case {
        const char* name;
        SettingsSectionId section;
        std::function<void(SettingsDialog*)> edit;
        const char* unwrittenKey;
    };
    const std::vector<Case> cases{
        {"appearance", SettingsSectionId::appearance,
         [](SettingsDialog* d) {
             d->state().appearancePage().edit([](AppearanceSettings v) {
                 // Differs from the loaded variant; an edit to the same value would not count as
                 // one and no question would come.
                 v.darkVariant = OvThemeVariant::wine;
                 return v;
             });
         },
         "dark_theme_variant"},
        {"formats", SettingsSectionId::formats,
         [](SettingsDialog* d) {
             d->state().formatsPage().edit([](FormatSettings v) {
                 v.weekFirstDay = OvWeekFirstDay::monday;
                 return v;
             });
         },
         "week_first_day"},
        {"events", SettingsSectionId::events,
         [](SettingsDialog* d) {
             d->state().eventsPage().edit([](EventDefaults v) {
                 // 570 minutes, where the page loads 480, so the page is modified.
                 v.allDayReminderMinute = 9 * 60 + 30;
                 return v;
             });
         },
         "all_day_reminder_time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works only if the last round's dialog is gone, since opening over an existing dialog
        // does nothing. The count at the end of each round makes sure of that.
        SettingsDialog* dialog = open(c.section);
        ASSERT_TRUE(dialog);
        QPointer<QvSettingsDialog> frame = window->findChild<QvSettingsDialog*>();
        ASSERT_TRUE(frame);
        auto* layer = QvOverlayLayer::existing(window.get());
        ASSERT_TRUE(layer);
        // The topmost overlay is asked for its QvDialog, so the settings dialog alone gives null.
        const auto question = [&]() -> QvDialog* {
            const QList<QvOverlayEntry*> open = layer->entries();
            return open.isEmpty() ? nullptr : open.last()->findChild<QvDialog*>();
        };
        c.edit(dialog);
        frame->requestClose();
        settle();
        QvDialog* asked = question();
        ASSERT_TRUE(asked) << "closed without the discard question";
        ASSERT_EQ(asked->actionButtons().size(), 2);
        asked->actionButtons()[1]->activate(); // keep editing
        settle();
        // The frame is checked before its entry because a wrongly closed dialog may have deleted
        // it.
        EXPECT_TRUE(frame && frame->entry()) << "kept editing";
        // Asks a second time on the same edit: keeping it must neither drop it nor use up the
        // question.
        frame->requestClose();
        settle();
        asked = question();
        ASSERT_TRUE(asked);
        asked->actionButtons()[0]->activate(); // leave without saving
        settle();
        EXPECT_TRUE(!frame || !frame->entry());
        // The backend is shared by the rounds, but each looks for a key of its own.
        EXPECT_FALSE(prefs.backend->values.contains(QString::fromLatin1(c.unwrittenKey)));
        // Needed before the count is read: the dialog is only marked for deletion when it closes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_EQ(SettingsDialogState::openDialogCount(), 0);
    }
}

TEST_F(DialogViewTest, Pictures)
{
    struct Shot {
        const char* name;
        SettingsSectionId section;
        OvBrightness brightness;
        AppLanguages language;
    };
    // Five sections in two brightnesses give ten pictures, and German and Japanese add two more.
    std::vector<Shot> shots;
    for (auto [name, section] : {std::pair{"appearance", SettingsSectionId::appearance},
                                 std::pair{"formats", SettingsSectionId::formats},
                                 std::pair{"events", SettingsSectionId::events},
                                 std::pair{"notifications", SettingsSectionId::notifications},
                                 std::pair{"more", SettingsSectionId::more}}) {
        shots.push_back({name, section, OvBrightness::light, AppLanguages::english});
        shots.push_back({name, section, OvBrightness::dark, AppLanguages::english});
    }
    shots.push_back({"appearance", SettingsSectionId::appearance, OvBrightness::light, AppLanguages::deutsch});
    shots.push_back({"appearance", SettingsSectionId::appearance, OvBrightness::light, AppLanguages::japanese});
    for (const Shot& shot : shots) {
        // The language is set on the window before the dialog opens, so the dialog is built in it
        // and not translated afterwards.
        auto* scope = LocalizationScope::install(window.get(), appLanguageLocale(shot.language),
                                                 standardLocalizationDelegates());
        Q_UNUSED(scope);
        OvTheme::install(window.get(), {shot.brightness, shot.brightness == OvBrightness::light
                                                             ? OvThemeTokens::defaultLight()
                                                             : OvThemeTokens::defaultDark()});
        // The stored language is set to match the window's. Otherwise the appearance page would
        // show its sample in a language other than that of its labels.
        prefs.backend->values.insert(QStringLiteral("app_language"), appLanguageName(shot.language));
        waitForTask(settings.post(SettingsReloadRequested{}));
        SettingsDialog* dialog = open(shot.section);
        ASSERT_TRUE(dialog);
        settle();
        // The dialog and its page speak the window's language from their first frame.
        const auto texts = lookupAppLocalizations(appLanguageLocale(shot.language));
        EXPECT_EQ(dialog->layout()->title(), texts->settings());
        if (shot.section == SettingsSectionId::appearance) {
            // Takes hidden texts too, since only the language matters here and not what is on
            // screen.
            QStringList shown;
            for (OvText* text : dialog->page()->findChildren<OvText*>())
                shown << text->text();
            EXPECT_TRUE(shown.contains(texts->appearanceIntro())) << shot.name;
            // The pictures in other languages show the sample sentence.
            if (shot.language != AppLanguages::english) {
                QWidget* sample = find<OvText>(dialog->page(), "settings-font-sample");
                // Walks up from the sample to the nearest scroll area and stops there, so no outer
                // one is moved. Without a sample the loop does not run.
                for (QWidget* w = sample; w; w = w->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(w)) {
                        // Keeps 120 pixels above and below the sample in view where it can, so the
                        // picture shows the sentence with its surroundings.
                        area->ensureWidgetVisible(sample, 0, 120);
                        break;
                    }
            }
            settle();
        }
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        // The render below leaves out the window's own background, so the image is filled with the
        // theme's colour first.
        image.fill(OvThemeTokens::of(window.get())->background.toQColor());
        QPainter p(&image);
        window->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        // The painter must let go of the image before it is saved.
        p.end();
        // Section, brightness and locale together make each name unique, so no picture overwrites
        // another from the same run.
        const QString path = testing::screenshotDir(QStringLiteral("settings")) +
            QStringLiteral("/%1-%2-%3.png")
                .arg(QLatin1String(shot.name), shot.brightness == OvBrightness::light ? QStringLiteral("light") : QStringLiteral("dark"),
                     appLanguageLocale(shot.language).toString());
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        // Closes without the way through the discard question; nothing was edited here.
        window->findChild<QvSettingsDialog*>()->closeNow();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        // Stops the test here, because with a dialog left over the next open would return it and
        // the remaining pictures would show the wrong page.
        ASSERT_EQ(SettingsDialogState::openDialogCount(), 0);
    }
}

} // namespace
} // namespace orvanta
