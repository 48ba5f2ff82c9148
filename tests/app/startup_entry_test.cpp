// The application's real start-up against a stand-in engine: the registry is filled in order,
// the window is set up and shown, and the root reaches ready on a real database (or shows the
// failure view when the database cannot be opened).
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/system_dictation_recorder.h"
#include "ai/dictation/transcriber.h"
#include "ai/interpretation/event_interpreter.h"
#include "ai/interpretation/interpret_prompt.h"
#include "app/startup/app_folders.h"
#include "app/host/client_identity.h"
#include "app/host/clipboard_service.h"
#include "app/clock/clock_service.h"
#include "app/startup/data_change_hub.h"
#include "app/host/dock_icon.h"
#include "app/host/file_dialogs.h"
#include "app/host/keep_awake.h"
#include "app/host/launcher.h"
#include "app/host/long_task.h"
#include "app/clock/prepare_time_zone_use_case.h"
#include "app/window/qv_close_guard.h"
#include "app/startup/reminder_auto_replan.h"
#include "app/clock/time_zone_source.h"
#include "app/window/window_layout_store.h"
#include "app/window/desktop_app_state.h"
#include "app/entry/application_startup.h"
#include "app/entry/configure_services.h"
#include "app/host/host_connection.h"
#include "app/window/root_view.h"
#include "app/startup/service_registry.h"
#include "app/window/unsaved_edit_guard.h"
#include "app/window/qv_window.h"
#include "calendar/state/calendar_controller.h"
#include "calendar/window/calendar_window.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/fields/qv_text_field.h"
#include "editor/event_panel.h"
#include "editor/event_panel_host.h"
#include "settings/backup/backup_controller.h"
#include "settings/backup/backup_entry_points.h"
#include "design/window/qv_drop_area.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/overlays/qv_menu_surface.h"
#include "settings/backup/backup_file_picker.h"
#include "settings/backup/backup_use_cases.h"
#include "settings/dialog/release_notes.h"
#include "calendar/state/search_controller.h"
#include "calendar/state/sidebar_controller.h"
#include "events/usecases/watch_event_tables.h"
#include "database/app_database.h"
#include "database/event_store.h"
#include "sync/store/sync_store.h"
#include "sync/store/sync_store_hlc_state.h"
#include "sync/account/avatar_cache.h"
#include "sync/ui/account_actions.h"
#include "sync/ui/account_sync_port.h"
#include "app/entry/engine_account_sync_port.h"
#include "sync/coordinator/initial_sync_guard.h"
#include "sync/coordinator/sync_coordinator.h"
#include "sync/engine/sync_engine.h"
#include "sync/sources/event_sync_source.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/sources/sync_source_set.h"
#include "database/events_dao.h"
#include "database/change_recorder.h"
#include "database/local_change_tracker.h"
#include "database/transaction_runner.h"
#include "engine/binary_messenger.h"
#include "engine/engine_context.h"
#include "engine/plugin_registry.h"
#include "events/clock.h"
#include "editor/event_panel_controller.h"
#include "events/usecases/event_change_watcher.h"
#include "events/usecases/event_use_cases.h"
#include "events/event_draft.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "l10n/app_languages.h"
#include "app/entry/reminder_screen_notifications.h"
#include "reminders/notification_responses.h"
#include "reminders/notification_service.h"
#include "reminders/notification_state.h"
#include "reminders/planned_notification.h"
#include "reminders/reminder_environment.h"
#include "reminders/reminder_planner.h"
#include "l10n/localization_scope.h"
#include "settings/preferences_backend.h"
#include "settings/preferences_store.h"
#include "settings/secret_vault.h"
#include "settings/settings_controller.h"
#include "sync/account/account_service.h"
#include "sync/account/session_store.h"
#include "sync/account/sign_in_provider.h"
#include "sync/signin/google_loopback_sign_in.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/hlc/hlc_timestamp.h"

#include "category_log_capture.h"
#include "tests/app/startup_fixture.h"
#include "design/theme/ov_application_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/overlays/toast_center.h"
#include "tests/design/fake_portal.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

// One start-up serves the whole test, so the blocks build on each other: the agenda is cleared
// before the empty load is checked, and the shutdown comes last because the checks before it need
// a running root.
TEST_F(ApplicationStartup, ShowsTheWindowAndReachesReady)
{
    // The counter is static and shared by the whole process, so earlier tests may already have
    // raised it. The test compares the difference across its own start-up instead of expecting
    // zero.
    const int keychainCallsBefore = SecretVault::keychainCallCount();
    // waitFor runs the event loop until the start-up coroutine ends. The outcome covers the
    // start-up steps alone: the agenda is still loading then, which is why the ready status is
    // polled separately below.
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    QWidget* window = engine_.mainWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvanta"));
    EXPECT_EQ(window->minimumSize(), QSize(960, 640));
    ASSERT_NE(root(), nullptr);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    // The ready home is the calendar inside the backup drop area, under its six menus, whose File
    // menu runs the backup commands; it loads and shows the week.
    const auto* entries = qobject_cast<const BackupEntryPoints*>(root()->currentHome());
    // qobject_cast gives null for a home of another type, such as the failure view. The ASSERT
    // stops the test there, before the pointer is followed.
    ASSERT_NE(entries, nullptr);
    const auto* calendar = qobject_cast<const CalendarWindow*>(entries->dropArea()->child());
    ASSERT_NE(calendar, nullptr);
    const std::vector<MenuSpec>& menus = calendar->menuBar()->spec().menus;
    ASSERT_EQ(menus.size(), 6u);
    // The index counts every entry of the File menu, dividers included, so an entry added near the
    // top shifts all the numbers used below. An index past the end throws from at(), and item() is
    // null for an entry that is not a menu item.
    const auto fileItem = [&](int index) { return menus.front().items.at(size_t(index)).item(); };
    EXPECT_EQ(fileItem(3)->label, QStringLiteral("Import backup…"));
    EXPECT_TRUE(fileItem(3)->onSelected && fileItem(4)->onSelected);
    EXPECT_TRUE(fileItem(6)->onSelected) << "Close window";
    // File ends with a divider, "Settings…" (Control+,) and Quit.
    EXPECT_EQ(fileItem(8)->label, QStringLiteral("Settings…"));
    EXPECT_TRUE(bool(fileItem(8)->onSelected));
    // Help ends with Release notes, a divider and About, both opening their dialogs.
    const auto& help = menus.back().items;
    EXPECT_EQ(help.back().item()->label, QStringLiteral("About Orvanta"));
    // Release notes is reached from the front and About from the back. With Release notes at 3 and
    // the divider at 4, About stands at 5, so an entry added before them breaks the first lookup
    // but not the second.
    EXPECT_TRUE(help.back().item()->onSelected && help.at(3).item()->onSelected);
    // The grid is looked up again on every poll, so one that is created or shown only after the
    // ready status still counts. A pointer taken once before the wait could stay null.
    EXPECT_TRUE(orvanta::testing::waitUntil([&] {
        const QWidget* grid = root()->currentHome()->findChild<QWidget*>(QStringLiteral("time-grid"));
        return grid && grid->isVisible();
    }));
    // The path must lie under the fixture's own home folder, which shows that the start-up took
    // its folders from the test's environment and not from the account running the tests.
    EXPECT_TRUE(databaseFile().startsWith(home_.filePath(QStringLiteral("data")))) << databaseFile().toStdString();
    EXPECT_TRUE(QFile::exists(databaseFile()));

    // Registered in their fixed order, nothing built that the start-up did not need.
    const auto order = registry_.registrationOrder();
    // The next check builds a vector from begin() to begin() + 5, which is undefined on a shorter
    // list, so this has to be an ASSERT.
    ASSERT_GE(order.size(), 5u);
    // Just the first five keys are compared here. The full list is held by
    // RegistryHoldsTheTableRowsInOrderWithTheirKinds, so a registration added further down does
    // not touch this test.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5),
              (std::vector<std::string>{"orvanta::HostConnection", "orvanta::ClientIdentity", "orvanta::SessionStore",
                                        "orvanta::ReminderEnvironment", "orvanta::SecretVault"}));
    EXPECT_EQ(SecretVault::keychainCallCount(), keychainCallsBefore); // the keyring is not touched at start-up
    // The window's event panel holds the leave question that an import asks first.
    EXPECT_TRUE(registry_.get<UnsavedEditGuard>()->hasEditor());
    // The root started the clock.
    EXPECT_TRUE(registry_.get<ClockService>()->isStarted());

    // The replacing registration of the event sync source tells the data-change hub.
    int notified = 0;
    registry_.get<DataChangeHub>()->addListener([&] { ++notified; });
    // The notice has arrived by the time the clearAll task ends, so the count is compared
    // directly, without polling. Exactly one is expected: a second call to the listener for the
    // same clearing would fail too.
    QCoro::waitFor(registry_.get<DatabaseEventSyncSource>()->clearAll());
    EXPECT_EQ(notified, 1);
    const auto sources = registry_.get<SyncSourceSet>();
    // The entity name, the set's member and the registry key must all lead to one object. A second
    // instance could write events without the notice that was just counted.
    EXPECT_EQ(sources->byEntity(QStringLiteral("event")), sources->events.get());
    EXPECT_EQ(sources->events.get(), registry_.get<DatabaseEventSyncSource>().get());

    // A theme received from the account reaches the running settings state, and the preferences
    // store's notices of local writes reach the settings source.
    const auto settingsSource = registry_.get<SettingsSyncSource>();
    EXPECT_EQ(sources->byEntity(QStringLiteral("settings")), settingsSource.get());
    // Both sides are compared as SyncedSettingSink pointers. With several base classes the address
    // of a base part can differ from that of the whole object, so the cast is what makes this an
    // identity check.
    EXPECT_EQ(static_cast<SyncedSettingSink*>(settingsSource.get()), registry_.get<SyncedSettingSink>().get());
    const nlohmann::json theme{{"key", "theme_mode"}, {"value", "dark"}};
    // The change is applied as it would come from the account: a setting's uid, a stamp of
    // milliseconds, counter and node, and the value in its stored text form, "dark". The running
    // state must turn that text into OvThemeMode::dark.
    QCoro::waitFor(settingsSource->applyRemote(settingsUid(QStringLiteral("theme_mode")), false,
                                               QStringLiteral("1773478800000-0000-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), theme));
    // applyRemote has finished, but the running settings state may take the value over later, so
    // this is polled.
    EXPECT_TRUE(orvanta::testing::waitUntil([&] { return steps().settingsController()->state().themeMode == OvThemeMode::dark; }));
    QCoro::waitFor(registry_.get<PreferencesStore>()->writeWeekFirstDay(OvWeekFirstDay::monday));
    // The list must hold the local write and nothing else. The theme applied a moment ago came
    // from the account, and its absence here shows that a received value is not queued as a change
    // of this device.
    EXPECT_EQ(settingsSource->pendingKeys(), QStringList{QStringLiteral("week_first_day")});

    // Singletons are shared, factory products fresh, and a use case keeps its store alive.
    EXPECT_EQ(registry_.get<Clock>().get(), registry_.get<Clock>().get());
    EXPECT_EQ(registry_.get<QvWindow>().get(), registry_.get<QvWindow>().get());
    // Both temporary pointers live until the end of the full expression, so two products exist at
    // once and cannot share an address. Comparing addresses saved from objects already released
    // would prove nothing.
    EXPECT_NE(registry_.get<EventStore>().get(), registry_.get<EventStore>().get());
    auto load = registry_.get<LoadOccurrencesUseCase>();
    // The first use case is still held in `load`, so a fresh product cannot be given its address.
    EXPECT_NE(load.get(), registry_.get<LoadOccurrencesUseCase>().get());
    const FloatingDateTime today = dateOnly(registry_.get<Clock>()->now());
    // The range is one day, from today's midnight to tomorrow's. It is empty because clearAll ran
    // above and nothing has been saved since.
    const LoadOccurrencesResult result = QCoro::waitFor(load->call(DateRange{today, addDays(today, 1)}));
    EXPECT_TRUE(result.events.isEmpty());
    // A key that is already taken is refused while reassignment is off. The exception comes from
    // the registration itself, so the factory passed here is not needed to build anything.
    EXPECT_THROW(registry_.registerLazySingleton<Clock>([](ServiceRegistry&) -> std::shared_ptr<Clock> {
        return std::make_shared<SystemClock>();
    }),
                 ServiceAlreadyRegistered);

    // After the shutdown the root and the registry can still be asked, and the two checks below
    // rely on that: the root has let go of its state and the clock has stopped, though both
    // objects still exist.
    steps().shutDown();
    EXPECT_FALSE(root()->state().mounted());
    EXPECT_FALSE(registry_.get<ClockService>()->isStarted());
}

TEST_F(ApplicationStartup, RemindersAreReplannedAtStartAndAfterEveryChange)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_NE(root(), nullptr);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    const auto environment = registry_.get<ReminderEnvironment>();
    // The environment names the system it plans for, so this line ties the test to a Linux build.
    EXPECT_EQ(environment->system(), DesktopReminderSystem::linux);
    // The agenda's preparation asked for the first run.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return environment->outcome().has_value(); }));
    // The outcome is empty until a run has ended, so its presence is the signal that the first
    // plan is done. A new database has no events, hence zero planned.
    EXPECT_EQ(environment->outcome()->planned, 0);
    // The scheduler key and the service key must give one object. Two separate ones would let the
    // planner schedule on an object whose pending ids nobody reads.
    EXPECT_EQ(registry_.get<NotificationScheduler>().get(),
              static_cast<NotificationScheduler*>(registry_.get<NotificationService>().get()));

    // A saved event is planned through the real trigger.
    const FloatingDateTime tomorrow = addDays(dateOnly(registry_.get<Clock>()->now()), 1);
    // The event is tomorrow from 9:00 to 10:00 with a reminder 10 minutes before, so it is due at
    // 8:50 tomorrow. That lies ahead at whatever hour the test runs, whereas an event of today
    // could have its reminder behind it already.
    EventDraft draft;
    draft.title = QStringLiteral("Dentist");
    draft.start = tomorrow + std::chrono::hours{9};
    draft.end = tomorrow + std::chrono::hours{10};
    draft.reminder = MinutesBeforeReminder{10};
    const auto save = registry_.get<SaveEventUseCase>();
    const SaveEventResult saved = QCoro::waitFor(save->call(SaveEventRequest{draft, std::nullopt}));
    ASSERT_TRUE(saved.eventId.has_value());
    // Saving returns before the planner has run, so the new count is polled. Following the
    // optional is allowed because the wait above has already seen an outcome.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return environment->outcome()->planned == 1; }));
    const QSet<NotificationId> pending = QCoro::waitFor(registry_.get<NotificationService>()->pendingIds());
    // One event without repetition gives exactly one pending id, made from the stored event's id
    // and 0. Comparing whole sets also catches a leftover or doubled notification.
    EXPECT_EQ(pending, QSet<NotificationId>{notificationId(*saved.eventId, 0)});

    // A change that bypasses the use cases reaches the planner through the data-change hub.
    QCoro::waitFor(registry_.get<DatabaseEventSyncSource>()->clearAll());
    // The count falls back from 1 to 0, and the pending set is checked as well: a new plan has to
    // withdraw the notifications of events that are gone, not merely stop adding new ones.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return environment->outcome()->planned == 0; }));
    EXPECT_TRUE(QCoro::waitFor(registry_.get<NotificationService>()->pendingIds()).isEmpty());
    steps().shutDown();
}

namespace {

// Calls `paint` before each paint of a widget anywhere in the application.
class PaintSpy final : public QObject {
public:
    // A filter on the application object sees an event before the widget it is meant for, so the
    // callback runs before that widget has drawn. The spy works from construction to destruction,
    // and whatever the callback captures must live at least as long.
    explicit PaintSpy(std::function<void(QWidget*)> paint) : paint_(std::move(paint)) { qApp->installEventFilter(this); }
    ~PaintSpy() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Objects other than widgets can receive paint events too. The isWidgetType test is what
        // makes the static_cast below valid.
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            paint_(static_cast<QWidget*>(watched));
        // Returning false lets the event go on to the widget. Returning true would swallow the
        // paint, and the window under test would stay undrawn.
        return false;
    }

private:
    std::function<void(QWidget*)> paint_;
};

} // namespace

TEST_F(ApplicationStartup, TheFirstReminderReplanWaitsUntilTheWindowHasPaintedItsWeek)
{
    // The re-plan reads every event: requested by the agenda's preparation, it reaches the
    // planner only after the window's first frame with the loaded week.
    bool weekPainted = false;
    // Both flags are declared before the spy, whose callback holds references to them. Locals are
    // destroyed in reverse order, so the filter is gone before the flags are.
    bool plannedBeforeTheWeek = false;
    // The spy is installed before the start-up begins, because the frame it waits for may already
    // be painted while the start-up is still running.
    PaintSpy spy([&](QWidget* widget) {
        // Paints before the root exists are of no interest, and after the first match the callback
        // does nothing more, so the recorded answer belongs to the first frame with the week and
        // is not overwritten by later ones.
        if (weekPainted || !root())
            return;
        auto* calendar = widget->window()->findChild<CalendarWindow*>();
        // Only the calendar or a widget inside it counts. A paint elsewhere in the same window
        // says nothing about the week being on screen.
        if (!calendar || (widget != calendar && !calendar->isAncestorOf(widget)))
            return;
        // The calendar can be painted while it is still loading. Such frames are passed over,
        // because the rule under test speaks of the frame that shows the loaded week.
        if (calendar->calendar().state().status != CalendarStatus::ready)
            return;
        weekPainted = true;
        // The outcome is read at the moment the frame is about to be drawn. If a planner run had
        // already ended, the optional would hold a value here and the expectation below would
        // fail.
        plannedBeforeTheWeek = registry_.get<ReminderEnvironment>()->outcome().has_value();
    });
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    const auto environment = registry_.get<ReminderEnvironment>();
    // The start-up may end before the loaded week is painted, so the flag is polled. Without this
    // wait the next check could pass simply because nothing had been recorded yet.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return weekPainted; }));
    EXPECT_FALSE(plannedBeforeTheWeek);
    // It does come once the frame is there.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return environment->outcome().has_value(); }));
    EXPECT_EQ(environment->outcome()->planned, 0);
    steps().shutDown();
}

TEST_F(ApplicationStartup, TheRootHandlesNotificationResponsesAndTheWindowsPortMapsThem)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    const auto responses = registry_.get<NotificationResponseHandler>();
    EXPECT_TRUE(responses->isStarted());
    EXPECT_TRUE(registry_.get<NotificationStateController>()->state().ready);
    // This port is made by the test and stands beside the listening of the running calendar. It
    // uses the same handler and state controller, so it sees the responses the application sees.
    ReminderScreenNotifications port(responses, registry_.get<NotificationStateController>());
    // A response of the service reaches the handler; with the window's port listening, a
    // reminder of an event that is gone becomes the missing-event target.
    std::vector<NotificationTarget> targets;
    {
        // The subscription is tied to the inner block: leaving the block ends it, which the last
        // part of the test depends on. The vector is declared outside so that it can still be
        // counted afterwards.
        ChangeSubscription subscription = port.targets([&](NotificationTarget t) { targets.push_back(t); });
        // The response enters through the service's own stream, as a clicked notification would.
        // The payload names event 999, which a new database does not have, so the lookup must end
        // in missingEvent. The result arrives later, hence the poll.
        registry_.get<NotificationService>()->responses().add(
            NotificationResponse{std::nullopt, QStringLiteral("event:999:0")});
        ASSERT_TRUE(orvanta::testing::waitUntil([&] { return targets.size() == 1; }));
        EXPECT_EQ(targets.front().kind, NotificationTarget::Kind::missingEvent);
        // Here the handler is called directly and awaited, so the second target is present as soon
        // as the call ends. The payload "test" names no event and gives a plain target.
        QCoro::waitFor(responses->handle(NotificationResponse{std::nullopt, QStringLiteral("test")}));
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets.back().kind, NotificationTarget::Kind::plain);
    }
    // Unsubscribed, the port hears nothing more; the running calendar listens, so nothing is held.
    QCoro::waitFor(responses->handle(NotificationResponse{std::nullopt, QStringLiteral("test")}));
    EXPECT_EQ(targets.size(), 2u);
    // A target is held back for a later listener only when nobody listens. The calendar is still
    // subscribed, so the response just sent leaves nothing waiting.
    EXPECT_FALSE(port.takePendingTarget().has_value());
    steps().shutDown();
    EXPECT_FALSE(responses->isStarted());
}

TEST_F(ApplicationStartup, StoredLanguageBecomesTheApplicationLocale)
{
    {
        // The file is written before the start-up, at the path the application will read. The
        // inner scope closes this QSettings object first, so it has no part in the reads that
        // follow.
        QSettings preferences(home_.filePath(QStringLiteral("config/orvanta/preferences.ini")), QSettings::IniFormat);
        preferences.setValue(QStringLiteral("app_language"), QStringLiteral("esperanto"));
        preferences.setValue(QStringLiteral("font_family"), QStringLiteral("manrope"));
        // sync() writes to the disk at once, and only then does status() tell whether the write
        // worked. A failure stops the test here, not later as a puzzling wrong language.
        preferences.sync();
        ASSERT_EQ(preferences.status(), QSettings::NoError);
    }
    // The language is a setting of the whole process. Starting from English makes sure that the
    // Esperanto seen below was read from the file, and the last line of the test puts English back
    // for the tests that follow.
    setCurrentAppLanguage(AppLanguages::english);
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    // These are the settings the start-up read for itself. The root's settings state makes its own
    // read, checked further down, and the two must agree.
    EXPECT_EQ(steps().settings().language, AppLanguages::esperanto);
    EXPECT_EQ(steps().settings().fontFamily, OvFontFamily::manrope);
    EXPECT_EQ(currentAppLocale(), appLanguageLocale(AppLanguages::esperanto));
    // The root's settings state has read the same file.
    SettingsController* settings = settingsControllerOf(root()->currentHome());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings, steps().settingsController());
    // The controller exists before it has read the file, so the values mean something only once
    // its status is loaded.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return settings->state().status == AppStateStatus::loaded; }));
    EXPECT_EQ(settings->state().language, AppLanguages::esperanto);
    EXPECT_EQ(settings->state().fontFamily, OvFontFamily::manrope);
    steps().shutDown();
    setCurrentAppLanguage(AppLanguages::english);
}

TEST_F(ApplicationStartup, SettingsWrittenThroughTheStoreReachTheRootOnReloadAndTheFile)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    SettingsController* settings = steps().settingsController();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return settings->state().status == AppStateStatus::loaded; }));
    // Sunday is the value with nothing stored. Checking it first shows that the Monday seen later
    // is a real change.
    EXPECT_EQ(settings->state().weekFirstDay, OvWeekFirstDay::sunday);

    auto store = registry_.get<PreferencesStore>();
    QCoro::waitFor(store->writeWeekFirstDay(OvWeekFirstDay::monday));
    QCoro::waitFor(store->writeThemeMode(OvThemeMode::dark));
    root()->state().onResume(); // a resume reads the settings again
    // Only the week day is polled. The theme mode is expected from the same reload, so it is
    // compared without a wait of its own.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return settings->state().weekFirstDay == OvWeekFirstDay::monday; }));
    EXPECT_EQ(settings->state().platformThemeMode, OvPlatformThemeMode::dark);

    // One file for everything: the window layout, the start-up settings and the store.
    QSettings file(home_.filePath(QStringLiteral("config/orvanta/preferences.ini")), QSettings::IniFormat);
    // This QSettings is opened after both writes, so it shows what the store put in the file. The
    // values are stored as words, not as enum numbers.
    EXPECT_EQ(file.value(QStringLiteral("week_first_day")).toString(), QStringLiteral("monday"));
    EXPECT_EQ(file.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
    // The vault answers under its second key with the same object; stores are fresh products.
    EXPECT_EQ(static_cast<SecretStore*>(registry_.get<SecretVault>().get()), registry_.get<SecretStore>().get());
    EXPECT_NE(registry_.get<PreferencesStore>().get(), registry_.get<PreferencesStore>().get());
    EXPECT_NE(registry_.get<SettingsController>().get(), registry_.get<SettingsController>().get());
    EXPECT_NE(registry_.get<PreferencesBackend>().get(), registry_.get<PreferencesBackend>().get());
    steps().shutDown();
}

TEST_F(ApplicationStartup, TheCloudServicesStartOnceTheAgendaIsReady)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    // The guard listens and the coordinator has begun its one start, whose engine is the registry's.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return registry_.isBuilt<SyncCoordinator>(); }));
    EXPECT_TRUE(registry_.get<SyncCoordinator>()->isStarted());
    // The guard and the engine are also checked with isBuilt before anything in this test fetches
    // them, for the same reason: these lines have to stay ahead of the get calls below.
    EXPECT_TRUE(registry_.isBuilt<InitialSyncGuard>());
    EXPECT_TRUE(registry_.isBuilt<SyncEngine>());
    EXPECT_FALSE(registry_.get<InitialSyncGuard>()->busy());
    // The account screens see the engine's status and the guard's flag.
    const auto port = registry_.get<AccountSyncPort>();
    // The port must be the one that reads the real engine. The comparison of the two statuses
    // below would say little about another implementation that happened to report the same value.
    ASSERT_TRUE(dynamic_cast<EngineAccountSyncPort*>(port.get()));
    EXPECT_EQ(port->status(), registry_.get<SyncEngine>()->status());
    EXPECT_FALSE(port->initialSyncBusy());
    // Coming back to the foreground nudges the engine; nothing is signed in, so nothing syncs.
    root()->state().onResume();
    // Awaiting ensureStarted lets a start still under way finish before the state is read. Calling
    // it on a started coordinator is allowed.
    QCoro::waitFor(registry_.get<SyncCoordinator>()->ensureStarted());
    EXPECT_NE(registry_.get<SyncEngine>()->status().state, SyncState::syncing);
    steps().shutDown();
}

// A lazy row gives the same object on each get, built at the first one. A factory row gives a new
// object each time.
enum class Kind { lazy, factory };

// One row of the expected registry. The type is folded into two functions, so rows of different
// services fit in one vector. The order of use matters: sameObjectTwice builds the service, so
// `built` tells something only when it is asked first.
struct RegistryRow {
    const char* key;
    Kind kind;
    std::function<bool(ServiceRegistry&)> built;
    std::function<bool(ServiceRegistry&)> sameObjectTwice;
};

template <typename T> RegistryRow row(const char* key, Kind kind)
{
    // The lambdas capture nothing, as the service type comes from the template parameter. In the
    // second one both pointers live until the comparison is done, so two factory products cannot
    // appear equal through a reused address.
    return RegistryRow{key, kind, [](ServiceRegistry& r) { return r.isBuilt<T>(); },
                       [](ServiceRegistry& r) { return r.get<T>().get() == r.get<T>().get(); }};
}

// A registration under a name; `key` is the registry's text for it ("Type \"name\"").
template <typename T> RegistryRow namedRow(const char* key, std::string name, Kind kind)
{
    // The name is captured by copy, because the row is used long after this function and its
    // parameter are gone.
    return RegistryRow{key, kind, [name](ServiceRegistry& r) { return r.isBuilt<T>(name); },
                       [name](ServiceRegistry& r) { return r.get<T>(name).get() == r.get<T>(name).get(); }};
}

TEST_F(ApplicationStartup, TheEventPanelTakesItsRemindersFromThePreferences)
{
    // Only the services are registered here: no window, root or calendar exists, so the panel is
    // tested with the preferences and a real database alone.
    steps().configureServices();
    auto preferences = registry_.get<PreferencesStore>();
    // The preferences are written before the panel opens an event, since the new draft takes its
    // default reminders from them. An empty optional stands for no reminder on all-day events.
    QCoro::waitFor(preferences->writeDefaultReminderMinutes(30));
    QCoro::waitFor(preferences->writeDefaultAllDayReminderDays(std::nullopt));
    QCoro::waitFor(preferences->writeAllDayReminderTime(1200));

    const auto panel = registry_.get<EventPanelController>();
    // The panel controller is a factory product, so the test holds on to one object and sends it
    // every request. Asking the registry again would give a panel that knows nothing of this
    // draft.
    EXPECT_NE(panel, registry_.get<EventPanelController>());
    panel->add(PanelNewEventRequested{floatingDateTime(2030, 1, 7)});
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return panel->state().status == PanelStatus::ready; }));
    EXPECT_EQ(panel->state().draft.reminder, EventReminder(MinutesBeforeReminder{30}));
    EXPECT_EQ(panel->state().allDayReminderTime, 1200);
    // Switching to all-day replaces the 30-minute reminder with the all-day default, which is
    // none. The draft is checked without a wait, so this change must be handled within the call.
    panel->add(PanelAllDayChanged{true});
    EXPECT_TRUE(panel->state().draft.reminder.isNone());

    // The panel interprets through the AI assistance; with no provider added it reports that no
    // provider can be used, before anything is sent.
    EXPECT_NE(dynamic_cast<AiInterpretEventTextUseCase*>(registry_.get<InterpretEventTextUseCase>().get()), nullptr);
    panel->add(PanelTitleChanged{QStringLiteral("dentista amanhã")});
    panel->add(PanelInterpretRequested{});
    // The serial counts failures, so waiting for 1 shows that a failure has been reported, and
    // reported once. The kind is read only after that.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return panel->state().aiFailureSerial == 1; }));
    EXPECT_EQ(panel->state().aiFailure, AiClientErrorKind::noApiKey);
    panel->close();
}

TEST_F(ApplicationStartup, LeftOverRecordingsAreSweptAndEachDictationGetsItsOwnRecorder)
{
    steps().configureServices();
    const auto recorder = registry_.get<DictationRecorder>();
    EXPECT_NE(recorder, registry_.get<DictationRecorder>());
#ifdef ORVANTA_TEST_DOUBLES
    EXPECT_NE(dynamic_cast<NullDictationRecorder*>(recorder.get()), nullptr);
#else
    EXPECT_NE(dynamic_cast<SystemDictationRecorder*>(recorder.get()), nullptr);
#endif
    // What a crash left in the private recordings folder goes once start-up has moved on.
    const QString folder = QDir(registry_.get<AppFolders>()->temporary()).filePath(QStringLiteral("orvanta_dictation"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString leftOver = folder + QStringLiteral("/stt_1734000000123.m4a");
    // The second file is the control: it lies in the same folder but is not named like a
    // recording. Emptying the whole folder would fail the last check.
    const QString other = folder + QStringLiteral("/notes.txt");
    for (const QString& path : {leftOver, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    steps().sweepDictationFolder();
    EXPECT_TRUE(QFileInfo::exists(leftOver)); // not waited for
    // The sweep goes on after its call has returned, so the removal is polled. The other file is
    // checked only after that, when the sweep has demonstrably been at work.
    EXPECT_TRUE(orvanta::testing::waitUntil([&] { return !QFileInfo::exists(leftOver); }));
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(ApplicationStartup, TheEventPanelRegistersItsDictationWithTheController)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    const auto dictation = registry_.get<DictationController>();
    EXPECT_EQ(dictation, registry_.get<DictationController>());
    // The test never registers an action itself. The event panel does so while the home is built,
    // which is why the ready status is awaited first.
    EXPECT_TRUE(dictation->hasDictateAction());
    EXPECT_EQ(dictation->active(), nullptr);
    // With no event open the toggle starts nothing.
    QCoro::waitFor(dictation->toggle());
    EXPECT_EQ(dictation->active(), nullptr);
    steps().shutDown();
}

TEST_F(ApplicationStartup, EachSavedOrDeletedEventShowsOneToast)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    auto* calendar = root()->currentHome()->findChild<CalendarWindow*>(QStringLiteral("calendar-window"));
    ASSERT_NE(calendar, nullptr);
    auto* host = calendar->findChild<EventPanelHost*>();
    ASSERT_NE(host, nullptr);
    // Every toast the application's centre ever held, by id.
    const auto center = registry_.get<ToastCenter>();
    // The key is the toast's id, not its text. The signal can report the same toast several times,
    // which leaves one entry, while two toasts with equal text have two ids and are counted as
    // two. That is what makes the counts of 1 below meaningful.
    QMap<int, QString> shown;
    // The calendar is the context object, so the connection ends with it. The lambda writes to a
    // local of this test, and is not meant to be called once the test is over.
    QObject::connect(center.get(), &ToastCenter::toastsChanged, calendar, [&] {
        for (const QvToast& toast : center->toasts())
            shown.insert(toast.id, toast.message);
    });
    // The absence of a second toast cannot be waited for by a condition, so the test gives late
    // ones a fixed 100 milliseconds to appear before it counts.
    const auto settle = [] {
        // Whatever else the outcome sets off has run by then.
        QTest::qWait(100);
    };

    // A new event typed and saved with the panel's save button.
    QCoro::waitFor(calendar->newEvent());
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return host->controller().state().status == PanelStatus::ready; }));
    // Events still queued from opening the panel are handled first, so that they do not interfere
    // with the focus set on the title field just after.
    QApplication::processEvents();
    QWidget* title = host->panel()->titleField()->editor();
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Dentist"));
    QTest::mouseClick(host->panel()->findChild<QvButton*>(QStringLiteral("event-panel-save")), Qt::LeftButton);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return host->controller().state().outcome == PanelOutcome::saved; }));
    settle();
    EXPECT_EQ(QStringList(shown.values()).count(QStringLiteral("Event saved")), 1) << shown.values().join(u'|').toStdString();

    // Deleted: one toast again.
    const int id = host->controller().state().event->id;
    EXPECT_TRUE(QCoro::waitFor(host->controller().deleteEvent(id)));
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return host->controller().state().outcome == PanelOutcome::deleted; }));
    settle();
    EXPECT_EQ(QStringList(shown.values()).count(QStringLiteral("Event deleted")), 1) << shown.values().join(u'|').toStdString();
    // The total catches toasts with any other text: one for saving and one for deleting, with
    // nothing beside them.
    EXPECT_EQ(shown.size(), 2) << shown.values().join(u'|').toStdString();
}

TEST_F(ApplicationStartup, ThePanelsPostponeSaysUntilWhenOrThatItFailed)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    auto* calendar = root()->currentHome()->findChild<CalendarWindow*>(QStringLiteral("calendar-window"));
    ASSERT_NE(calendar, nullptr);
    auto* host = calendar->findChild<EventPanelHost*>();
    ASSERT_NE(host, nullptr);
    const auto center = registry_.get<ToastCenter>();
    QStringList shown;
    // Here messages are kept once each, in order of first appearance, so last() is the newest
    // message not seen before. A toast that repeats an older text would not move it.
    QObject::connect(center.get(), &ToastCenter::toastsChanged, calendar, [&] {
        for (const QvToast& toast : center->toasts())
            if (!shown.contains(toast.message))
                shown << toast.message;
    });

    const FloatingDateTime today = dateOnly(registry_.get<Clock>()->now());
    EventDraft draft;
    draft.title = QStringLiteral("Dentist");
    draft.start = today + std::chrono::hours{9};
    draft.end = today + std::chrono::hours{10};
    draft.reminder = MinutesBeforeReminder{10};
    const SaveEventResult saved =
        QCoro::waitFor(registry_.get<SaveEventUseCase>()->call(SaveEventRequest{draft, std::nullopt}));
    ASSERT_TRUE(saved.eventId);
    // The panel is opened by the event's id together with the start of the occurrence, because an
    // id alone does not say which occurrence is meant.
    host->controller().add(PanelOpenEventRequested{*saved.eventId, draft.start});
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return host->controller().state().status == PanelStatus::ready; }));
    // The action is a function that may be empty, and calling an empty one throws. The check makes
    // sure the open event offers the postponement.
    ASSERT_TRUE(bool(host->panel()->actions().postpone));

    host->panel()->actions().postpone();
    // Only the start of the message is compared, as the time at its end depends on when the test
    // runs. The list is checked for being empty first, because last() needs an element.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] {
        return !shown.isEmpty() && shown.last().startsWith(QStringLiteral("Reminder snoozed until "));
    })) << shown.join(u'|').toStdString();

    // A snooze that cannot be written: a toast says so.
    AppDatabase db(databaseFile());
    // Each update of event_model is now refused: RAISE(ABORT) undoes the statement and reports an
    // error. Reads and inserts still work, so the failure hits just the write of the snooze.
    QCoro::waitFor(db.execute(
        QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON event_model BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    host->panel()->actions().postpone();
    // The list already holds the snooze message from above, so last() has an element. It changes
    // only when the failure message arrives.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] {
        return shown.last() == QStringLiteral("That did not work. Please try again.");
    })) << shown.join(u'|').toStdString();
    QCoro::waitFor(db.execute(QStringLiteral("DROP TRIGGER refuse_update")));
    host->controller().close();
}

TEST_F(ApplicationStartup, ThePanelAndTheWindowShareTheOneLeaveQuestion)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    auto* calendar = root()->currentHome()->findChild<CalendarWindow*>(QStringLiteral("calendar-window"));
    ASSERT_NE(calendar, nullptr);
    auto* host = calendar->findChild<EventPanelHost*>();
    ASSERT_NE(host, nullptr);
    // A dialog that has been answered can still be in the widget tree while it closes. Such
    // entries are left out, as are dialogs outside an overlay, so the size is the number of
    // questions the user can answer now.
    const auto openDialogs = [&] {
        QList<QvDialog*> open;
        for (QvDialog* d : engine_.mainWindow()->findChildren<QvDialog*>()) {
            const QvOverlayEntry* entry = QvOverlayEntry::enclosing(d);
            if (entry && !entry->isClosing())
                open << d;
        }
        return open;
    };

    QCoro::waitFor(calendar->newEvent());
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return host->controller().state().status == PanelStatus::ready; }));
    // The new event needs a change, or there would be nothing to ask about. The title typed here
    // also has to appear in the question.
    host->controller().add(PanelTitleChanged{QStringLiteral("Dentist")});
    // The panel's close button and a quit at the same time: one question, naming the event.
    bool closed = false;
    // The coroutine takes its values as parameters and captures nothing. Parameters are copied
    // into the coroutine's frame, while captures would live in the temporary lambda, which is gone
    // when this statement ends although the coroutine is still waiting.
    [](EventPanelHost* h, bool* done) -> QCoro::Task<> {
        co_await h->closePanel();
        *done = true;
    }(host, &closed);
    // The answer slot is shared with the coroutine, which keeps it alive for as long as it may
    // write to it. It stays empty until the close request has been answered.
    auto quitting = std::make_shared<std::optional<QvCloseAnswer>>();
    [](CalendarWindow* w, std::shared_ptr<std::optional<QvCloseAnswer>> out) -> QCoro::Task<> {
        *out = co_await w->screen().onCloseRequested();
    }(calendar, quitting);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return !openDialogs().isEmpty(); }));
    // The first question is there; the pause gives a second one time to show up. Without it the
    // check for exactly one dialog could run too early to notice.
    QTest::qWait(50);
    ASSERT_EQ(openDialogs().size(), 1);
    QvDialog* question = openDialogs().first();
    EXPECT_EQ(question->title(), QStringLiteral("Save the changes to “Dentist”?"));
    ASSERT_EQ(question->actionButtons().size(), 3);
    EXPECT_EQ(question->actionButtons().at(0)->label(), QStringLiteral("Don't save"));
    QTest::mouseClick(question->actionButtons().at(0), Qt::LeftButton);
    // A single click must release both waiters: the panel's close and the window's close request.
    // If one of them waited for a question of its own, this would time out.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return closed && quitting->has_value(); }));
    // The first star follows the shared pointer and the second the optional, which the wait above
    // has seen filled.
    EXPECT_EQ(**quitting, QvCloseAnswer::proceed);
    EXPECT_EQ(host->controller().state().status, PanelStatus::closed);
}

TEST_F(ApplicationStartup, AQuitSignalSavesThePanelsDraftWithoutAsking)
{
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
    auto* calendar = root()->currentHome()->findChild<CalendarWindow*>(QStringLiteral("calendar-window"));
    ASSERT_NE(calendar, nullptr);
    auto* host = calendar->findChild<EventPanelHost*>();
    ASSERT_NE(host, nullptr);
    // Sends the quit request the way the host does and gives back the text of the answer. The
    // "unattended" entry says that nobody is there to answer a question. If the response is not
    // text, the result is an empty string, which matches neither "exit" nor "cancel".
    const auto quitSignal = [&] {
        MethodCall call{"exitRequested", EncodableValue(EncodableMap{{EncodableValue("unattended"), EncodableValue(true)}})};
        const MethodResponse response = QCoro::waitFor(registry_.get<QvWindow>()->handleHostCall(std::move(call)));
        const std::string* text = response.value.get<std::string>();
        return text ? QString::fromStdString(*text) : QString();
    };
    // Every dialog under the main window is counted, including one that is closing, so a question
    // that only flashed up briefly could still be noticed.
    const auto dialogs = [&] { return engine_.mainWindow()->findChildren<QvDialog*>().size(); };

    QCoro::waitFor(calendar->newEvent());
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return host->controller().state().status == PanelStatus::ready; }));
    // A draft the rules refuse (no title yet, but a place typed): the application keeps running with it.
    host->controller().add(PanelLocationChanged{QStringLiteral("Clinic")});
    // Cancel means the application stays: the draft cannot be stored, and ending now would lose
    // the place that was typed. The checks below confirm that the draft is untouched and the close
    // is not confirmed.
    EXPECT_EQ(quitSignal(), QStringLiteral("cancel"));
    EXPECT_EQ(dialogs(), 0);
    EXPECT_EQ(host->controller().state().draft.location, QStringLiteral("Clinic"));
    EXPECT_FALSE(registry_.get<QvCloseGuard>()->confirmed());

    // With a title it is saved, and the application may end.
    host->controller().add(PanelTitleChanged{QStringLiteral("Dentist")});
    // The same call now gives the other answer, because the title was all that the draft lacked.
    // The save must be done before the answer is given, since the events are loaded directly
    // afterwards.
    EXPECT_EQ(quitSignal(), QStringLiteral("exit"));
    EXPECT_EQ(dialogs(), 0);
    const FloatingDateTime today = dateOnly(registry_.get<Clock>()->now());
    // The test does not set the draft's start, so it searches from yesterday to three days ahead.
    // That finds the event even if its default start falls on the next day.
    const LoadOccurrencesResult stored = QCoro::waitFor(
        registry_.get<LoadOccurrencesUseCase>()->call(DateRange{addDays(today, -1), addDays(today, 3)}));
    // Exactly one event: the refused attempt must not have stored anything, and the second must
    // have stored the draft once. The place typed before the refusal has to be in it.
    ASSERT_EQ(stored.events.size(), 1);
    EXPECT_EQ(stored.events.first().title, QStringLiteral("Dentist"));
    EXPECT_EQ(stored.events.first().location, QStringLiteral("Clinic"));
}

TEST_F(ApplicationStartup, RegistryHoldsTheTableRowsInOrderWithTheirKinds)
{
    // The rows of the application table (numbered as there), then the core table, then the
    // replacing registration of the event sync source. Rows whose services do not exist yet are
    // absent; the engine connection comes first, and the sync engine's clock and change recorder
    // stand before the sync engine.
    const std::vector<RegistryRow> rows = {
        row<HostConnection>("orvanta::HostConnection", Kind::lazy),
        row<ClientIdentity>("orvanta::ClientIdentity", Kind::lazy),         // 1
        row<SessionStore>("orvanta::SessionStore", Kind::lazy),             // 2
        row<ReminderEnvironment>("orvanta::ReminderEnvironment", Kind::lazy), // 3
        row<SecretVault>("orvanta::SecretVault", Kind::lazy),               // 4
        row<DictationController>("orvanta::DictationController", Kind::lazy), // 5
        row<FileDialogs>("orvanta::FileDialogs", Kind::lazy),               // 6
        row<Launcher>("orvanta::Launcher", Kind::lazy),                     // 7
        row<DockIconSink>("orvanta::DockIconSink", Kind::lazy),             // 8
        row<ClipboardService>("orvanta::ClipboardService", Kind::lazy),     // 9
        row<UnsavedEditGuard>("orvanta::UnsavedEditGuard", Kind::lazy),     // 10
        row<QvWindow>("orvanta::QvWindow", Kind::lazy),                     // 11
        row<ToastCenter>("orvanta::ToastCenter", Kind::lazy),               // 12
        row<AppFolders>("orvanta::AppFolders", Kind::lazy),                 // 13
        row<SearchController>("orvanta::SearchController", Kind::factory),  // 14
        row<KeepAwakeService>("orvanta::KeepAwakeService", Kind::lazy),     // 15
        namedRow<SignInProvider>("orvanta::SignInProvider \"apple\"", "apple", Kind::lazy), // 16
        row<RespondToNotificationUseCase>("orvanta::RespondToNotificationUseCase", Kind::factory), // 17
        row<SecretStore>("orvanta::SecretStore", Kind::lazy),               // 19, second key of 4
        row<DictationRecorder>("orvanta::DictationRecorder", Kind::factory), // 20
        row<LongTaskRunner>("orvanta::LongTaskRunner", Kind::lazy),         // 21
        row<ClockSignalSource>("orvanta::ClockSignalSource", Kind::lazy),   // 22
        namedRow<SignInProvider>("orvanta::SignInProvider \"google\"", "google", Kind::lazy), // 23
        row<AiGate>("orvanta::AiGate", Kind::lazy),                         // 24
        row<WindowLayoutStore>("orvanta::WindowLayoutStore", Kind::lazy),   // 25
        row<NotificationService>("orvanta::NotificationService", Kind::lazy), // 27
        row<TimeZoneSource>("orvanta::TimeZoneSource", Kind::lazy),         // 28
        row<NotificationScheduler>("orvanta::NotificationScheduler", Kind::lazy), // 30
        row<ReminderAutoReplan>("orvanta::ReminderAutoReplan", Kind::lazy), // 31
        row<QvCloseGuard>("orvanta::QvCloseGuard", Kind::lazy),             // 32
        row<BackupFilePicker>("orvanta::BackupFilePicker", Kind::lazy),     // 33
        row<ReminderReplanTrigger>("orvanta::ReminderReplanTrigger", Kind::lazy), // 34
        row<BackupController>("orvanta::BackupController", Kind::lazy),     // 35
        row<SidebarController>("orvanta::SidebarController", Kind::factory), // 36
        row<NotificationStateController>("orvanta::NotificationStateController", Kind::lazy), // 37
        row<NotificationResponseHandler>("orvanta::NotificationResponseHandler", Kind::lazy), // 38
        row<EventChangeWatcher>("orvanta::EventChangeWatcher", Kind::factory), // 39 (WatchEventUseCase)
        row<CalendarController>("orvanta::CalendarController", Kind::factory), // 40
        row<ClockService>("orvanta::ClockService", Kind::lazy),             // 41
        row<InitialSyncGuard>("orvanta::InitialSyncGuard", Kind::lazy),     // 42
        row<EventPanelController>("orvanta::EventPanelController", Kind::factory), // 43
        row<CloudApiClient>("orvanta::CloudApiClient", Kind::lazy),         // core 1
        row<DataChangeHub>("orvanta::DataChangeHub", Kind::lazy),           // core 3
        row<Clock>("orvanta::Clock", Kind::lazy),                           // core 4
        row<ReleaseNotesSource>("orvanta::ReleaseNotesSource", Kind::factory), // core 5
        row<PreferencesBackend>("orvanta::PreferencesBackend", Kind::factory), // core 6
        row<AppDatabase>("orvanta::AppDatabase", Kind::lazy),               // core 7
        row<LoadReleaseNotesUseCase>("orvanta::LoadReleaseNotesUseCase", Kind::factory), // core 8
        row<AccountSyncPort>("orvanta::AccountSyncPort", Kind::lazy),
        row<AccountActions>("orvanta::AccountActions", Kind::lazy),
        row<AvatarCache>("orvanta::AvatarCache", Kind::lazy),
        row<AccountService>("orvanta::AccountService", Kind::lazy),         // core 9
        row<TransactionRunner>("orvanta::TransactionRunner", Kind::factory), // core 11
        row<EventsDao>("orvanta::EventsDao", Kind::lazy),                   // core 13
        row<PreferencesStore>("orvanta::PreferencesStore", Kind::factory),  // core 15
        row<HlcClock>("orvanta::HlcClock", Kind::lazy),
        row<HlcPersistence>("orvanta::HlcPersistence", Kind::lazy),
        row<ChangeRecorder>("orvanta::ChangeRecorder", Kind::lazy),
        row<SyncEngine>("orvanta::SyncEngine", Kind::lazy),                 // core 18
        row<SyncCoordinator>("orvanta::SyncCoordinator", Kind::lazy),       // core 19
        row<SettingsController>("orvanta::SettingsController", Kind::factory), // core 20
        row<AiClientFactory>("orvanta::AiClientFactory", Kind::factory),    // core 21
        row<InterpretPromptSource>("orvanta::InterpretPromptSource", Kind::factory), // core 22
        row<EventInterpreter>("orvanta::EventInterpreter", Kind::factory),  // core 23
        row<AiFeatureAvailability>("orvanta::AiFeatureAvailability", Kind::factory), // core 24
        row<LocalChangeTracker>("orvanta::LocalChangeTracker", Kind::lazy), // core 25
        row<Transcriber>("orvanta::Transcriber", Kind::factory),            // core 26
        row<InterpretEventTextUseCase>("orvanta::InterpretEventTextUseCase", Kind::factory), // core 27
        row<EventStore>("orvanta::EventStore", Kind::factory),              // core 28
        row<DeleteEventUseCase>("orvanta::DeleteEventUseCase", Kind::factory), // core 29
        row<SaveEventUseCase>("orvanta::SaveEventUseCase", Kind::factory),  // core 30
        row<SnoozeOccurrenceUseCase>("orvanta::SnoozeOccurrenceUseCase", Kind::factory), // core 31
        row<ReminderPlanner>("orvanta::ReminderPlanner", Kind::lazy),       // core 32
        row<ReadBackupFileUseCase>("orvanta::ReadBackupFileUseCase", Kind::factory), // core 33
        row<GetEventUseCase>("orvanta::GetEventUseCase", Kind::factory),    // core 34
        row<LoadOccurrencesUseCase>("orvanta::LoadOccurrencesUseCase", Kind::factory), // core 35
        row<SearchEventsUseCase>("orvanta::SearchEventsUseCase", Kind::factory), // core 36
        row<WatchEventTablesUseCase>("orvanta::WatchEventTablesUseCase", Kind::factory), // core 37
        row<ImportEventsUseCase>("orvanta::ImportEventsUseCase", Kind::factory), // core 38
        row<ExportEventsUseCase>("orvanta::ExportEventsUseCase", Kind::factory), // core 39
        row<PrepareTimeZoneUseCase>("orvanta::PrepareTimeZoneUseCase", Kind::factory), // core 40
        row<SettingsSyncSource>("orvanta::SettingsSyncSource", Kind::lazy),
        row<SyncedSettingSink>("orvanta::SyncedSettingSink", Kind::lazy),
        row<SyncSourceSet>("orvanta::SyncSourceSet", Kind::lazy),
        row<DatabaseEventSyncSource>("orvanta::DatabaseEventSyncSource", Kind::lazy),
    };

    // Only the registration runs, without a start-up. A start-up would build services, and the
    // check that nothing is built yet could not hold.
    steps().configureServices();
    std::vector<std::string> expected;
    for (const RegistryRow& r : rows)
        expected.push_back(r.key);
    // Whole lists are compared, so a missing, additional or moved registration fails. A new
    // service therefore needs a row above, at the place where it is registered.
    EXPECT_EQ(registry_.registrationOrder(), expected);
    // Complete when it returns, nothing built yet, and the reassignment switch left off.
    for (const RegistryRow& r : rows)
        EXPECT_FALSE(r.built(registry_)) << r.key;
    // With the switch off, a later registration under a taken key is refused. It must not stay on
    // after the event sync source has been replaced.
    EXPECT_FALSE(registry_.allowReassignment());

    // This loop builds every service, together with whatever each one needs, so it has to come
    // after the loop that expects nothing to be built. A lazy row must give one object for two
    // requests, and a factory row two.
    for (const RegistryRow& r : rows)
        EXPECT_EQ(r.sameObjectTwice(registry_), r.kind == Kind::lazy) << r.key;

    // Google signs in through the browser here; Apple is never configured.
    const auto google = std::dynamic_pointer_cast<GoogleLoopbackSignIn>(registry_.get<SignInProvider>("google"));
    ASSERT_TRUE(google);
    // Whether Google sign-in is configured depends on the client id this build was given. The
    // expectation is derived from that id, so the test holds for builds with and without one.
    EXPECT_EQ(google->isConfigured(), !configuredGoogleOAuthClient().clientId.isEmpty());
    EXPECT_TRUE(std::dynamic_pointer_cast<AppleSignInProvider>(registry_.get<SignInProvider>("apple")));
    EXPECT_FALSE(registry_.get<SignInProvider>("apple")->isConfigured());
}

TEST_F(ApplicationStartup, TheSystemThemeModeFollowsTheDesktopsColourScheme)
{
    // The test talks to a bus of its own, so neither the desktop's real colour scheme nor a
    // running portal can affect the result. Where no bus can be started, the next line skips the
    // test.
    testing::PrivateBus bus;
    SKIP_UNLESS_BUS_STARTED(bus);
    QDBusConnection portalBus = bus.connect(QStringLiteral("portal"));
    testing::FakePortal portal(portalBus);
    // The scheme is set before the start-up, because the application has to find it on its first
    // read and not through a later change notice.
    portal.scheme = QVariant::fromValue(uint(1)); // prefers dark
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
    // The service name is taken after the object has been registered, so anyone who sees the name
    // also finds the object behind it.
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    // The application gets its own connection, separate from the portal's, so its requests really
    // travel over the bus. It has to be set before the start-up that uses it.
    desktopBus_ = bus.connect(QStringLiteral("app"));

    // The stored theme mode is the default one, "system": the first frame is already dark.
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    EXPECT_EQ(steps().settings().themeMode, OvThemeMode::system);
    const OvApplicationTheme* theme = steps().theme();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->brightness(), OvBrightness::dark);
    // The first theme is set at once. An animation here would mean that the window had started
    // light and was blending over to dark.
    EXPECT_FALSE(theme->isAnimating());
    EXPECT_TRUE(OvThemeTokens::of(root())->isDark());

    // The desktop turns light while the app runs: the colours blend over to the light set.
    portal.announce(QVariant::fromValue(uint(2)));
    // The brightness changes as soon as the notice is handled, while the displayed colours still
    // blend. That is why the animation is expected to be running right after this wait.
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return theme->brightness() == OvBrightness::light; }));
    EXPECT_TRUE(theme->isAnimating());
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return !theme->isAnimating(); }));
    EXPECT_FALSE(OvThemeTokens::of(root())->isDark());
    // With the blend over, the displayed colours must equal the tokens the root uses, compared by
    // value. A blend that stopped just short of its end would differ.
    EXPECT_EQ(theme->displayedTokens(), *OvThemeTokens::of(root()));
    steps().shutDown();
}

TEST_F(ApplicationStartup, TheSyncClockKeepsItsNodeAndRunsPastItsStoredStateAcrossRestarts)
{
    // Used for both runs, so it has to work after a stop. The last wait matters most: a stamp
    // drawn before the stored state is loaded could not be expected to continue from it.
    const auto start = [&] {
        EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
        EXPECT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::ready; }));
        // Loaded when the cloud services start, as the agenda becomes ready.
        EXPECT_TRUE(orvanta::testing::waitUntil([&] { return registry_.get<HlcPersistence>()->loaded(); }));
    };
    // The order goes from the outside in: the application is shut down, then the start-up object
    // is dropped, and then the registry lets go of its services. The next start therefore has to
    // build a new clock and read its state from the file.
    const auto stop = [&] {
        steps().shutDown();
        steps_.reset();
        registry_.clear();
    };
    // Each call opens the database file anew and reads one value, so it shows what was really
    // stored and not what a running service has in memory.
    const auto stored = [&](const char* key) {
        AppDatabase database(databaseFile());
        SyncStore syncStore(database);
        SyncStoreHlcState store(syncStore);
        return QCoro::waitFor(store.readValue(QString::fromLatin1(key)));
    };

    start();
    const QString node = registry_.get<HlcClock>()->node();
    // Drawing a stamp moves the clock on, and this is the state that has to be saved. The stamp
    // ends with the node, which marks it as made on this device.
    const QString first = registry_.get<LocalChangeTracker>()->nextHlc();
    EXPECT_TRUE(first.endsWith(node)) << first.toStdString();
    const auto persistence = registry_.get<HlcPersistence>();
    // The state is written some time after the stamp is drawn. The test waits until nothing is
    // left to write, so that the stored values below belong to the stamp in `first`.
    EXPECT_TRUE(orvanta::testing::waitUntil([&] { return !persistence->dirty(); }));
    stop();
    EXPECT_EQ(stored("hlc_device"), node);
    // The stored form is shorter than the stamp: the 13 digits of milliseconds, a dash and the
    // counter without leading zeros. A stamp starting "1773478800000-0000-" would thus be stored
    // as "1773478800000-0".
    EXPECT_EQ(stored("hlc_last"), first.left(13) + QStringLiteral("-0"));

    // The wall clock went back a day since: the stored state is a day ahead of it.
    const qint64 ahead = first.left(13).toLongLong() + 86'400'000;
    {
        AppDatabase database(databaseFile());
        SyncStore syncStore(database);
        SyncStoreHlcState store(syncStore);
        // The counter is set to 7 so that the next stamp shows whether the clock carried on from
        // it. With 0, a restarted counter would be harder to tell from a continued one.
        std::vector<std::pair<QString, QString>> values{{QStringLiteral("hlc_last"), QStringLiteral("%1-7").arg(ahead)}};
        QCoro::waitFor(store.writeValues(std::move(values)));
    }

    start();
    EXPECT_EQ(registry_.get<HlcClock>()->node(), node);
    const QString second = registry_.get<LocalChangeTracker>()->nextHlc();
    // The stored time is ahead of the wall clock, so the clock keeps its milliseconds and raises
    // the counter from 7 to 8. Following the wall clock would give a stamp older than those
    // already handed out.
    EXPECT_EQ(second, (HlcTimestamp{ahead, 8, node}.toString()));
    // Stamps are compared as text. That works because the 13 digits of milliseconds come first, so
    // the later time also sorts later.
    EXPECT_GT(second, first);
    stop();
}

TEST_F(ApplicationStartup, UnopenableDatabaseShowsTheFailureView)
{
    // A file where the data folder should be: the database cannot be opened.
    QFile blocker(home_.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The capture has to be in place before the start-up, since the message is written while the
    // agenda is being prepared.
    testing::ShellLogCapture log;
    // The start-up still counts as completed and the window is shown. The failure belongs to the
    // agenda and is reported through the root's status, so the user sees a view that explains it
    // and not a program that ends silently.
    EXPECT_EQ(QCoro::waitFor(runStartup(steps())), StartupOutcome::completed);
    EXPECT_TRUE(engine_.mainWindow()->isVisible());
    ASSERT_NE(root(), nullptr);
    ASSERT_TRUE(orvanta::testing::waitUntil([&] { return root()->state().status() == DesktopAppStatus::failed; }));
    EXPECT_EQ(root()->currentHome()->objectName(), QStringLiteral("desktop-startup-failed"));
    // One message is expected, so the failure is neither swallowed nor logged again by another
    // layer. If the count is wrong, the captured lines are printed with the failure.
    EXPECT_EQ(log.count(QStringLiteral("app: falha ao preparar a agenda: ")), 1)
        << log.taken().join(QLatin1Char('|')).toStdString();
    // The cloud services wait for a ready agenda. Without a database they must stay off, because
    // there is nothing they could sync from or write to.
    EXPECT_FALSE(root()->state().cloudServicesStarted());
    steps().shutDown();
}

} // namespace
} // namespace orvanta
