/*
 * Fills the service registry with recipes for the application's objects: a lazy singleton is one
 * shared object for the process, a factory makes a new one at a lookup. Most recipes look up what
 * they need from the registry when they run, so a recipe can name a service registered further
 * down. configureServices runs registerServices, which finishes with registerCoreServices, and
 * then adds the database-backed event sync source. Where a constructor takes its services by
 * reference, makeOwning usually ties their lifetime to the product. ORVANTA_TEST_DOUBLES swaps
 * platform services for ones that work on files or do nothing, and ORVANTA_DEV_HARNESS swaps the
 * clock and the time zone source.
 */
#include "app/entry/configure_services.h"
#include "app/entry/engine_account_sync_port.h"

#include "app/startup/app_folders.h"
#include "platform/app_directories.h"
#include "app/host/client_identity.h"
#include "app/host/clipboard_service.h"
#include "app/clock/clock_service.h"
#include "app/host/computer_name.h"
#include "app/startup/data_change_hub.h"
#include "app/host/dock_icon.h"
#include "app/host/file_dialogs.h"
#include "app/host/host_connection.h"
#include "app/host/keep_awake.h"
#include "app/host/launcher.h"
#include "app/host/long_task.h"
#include "app/window/qv_close_guard.h"
#include "app/clock/prepare_time_zone_use_case.h"
#include "app/window/qv_window.h"
#include "app/startup/reminder_auto_replan.h"
#include "app/startup/service_registry.h"
#include "app/clock/time_zone_source.h"
#include "app/window/unsaved_edit_guard.h"
#include "app/window/window_layout_store.h"
#include "ai/ai_client_factory.h"
#include "ai/ai_feature_availability.h"
#include "ai/ai_gate.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/system_dictation_recorder.h"
#include "ai/dictation/transcriber.h"
#include "ai/interpretation/event_interpreter.h"
#include "ai/interpretation/interpret_prompt.h"
#include "calendar/state/calendar_controller.h"
#include "calendar/state/calendar_sources.h"
#include "calendar/state/search_controller.h"
#include "calendar/state/sidebar_controller.h"
#include "database/app_database.h"
#include "design/overlays/toast_center.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "database/transaction_runner.h"
#include "editor/ai_interpretation.h"
#include "editor/event_panel_controller.h"
#include "events/clock.h"
#include "settings/dialog/release_notes.h"
#include "events/usecases/event_change_watcher.h"
#include "events/usecases/event_use_cases.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "app/entry/preferences_panel_settings.h"
#include "app/entry/preferences_reminder_settings.h"
#include "l10n/app_localizations.h"
#include "reminders/file_notification_service.h"
#include "reminders/linux_notification_service.h"
#include "reminders/notification_responses.h"
#include "reminders/notification_state.h"
#include "reminders/timed_notification_service.h"
#include "reminders/planner_replan_trigger.h"
#include "reminders/reminder_environment.h"
#include "reminders/reminder_planner.h"
#include "events/usecases/watch_event_tables.h"
#include "settings/backup/backup_controller.h"
#include "settings/backup/backup_file_picker.h"
#include "settings/backup/kit_backup_presenter.h"
#include "settings/backup/backup_use_cases.h"
#include "settings/file_keychain_backend.h"
#include "settings/preferences_file.h"
#include "sync/sources/event_sync_source.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/sources/sync_source_set.h"
#include "sync/store/sync_store.h"
#include "sync/store/sync_store_hlc_state.h"
#include "settings/preferences_store.h"
#include "settings/qt_keychain_backend.h"
#include "settings/secret_vault.h"
#include "settings/settings_controller.h"
#include "settings/synced_setting_sink.h"
#include "sync/account/account_service.h"
#include "sync/account/avatar_cache.h"
#include "sync/ui/account_ui_services.h"
#include "sync/account/file_session_store.h"
#include "sync/account/sign_in_provider.h"
#include "sync/signin/browser_opener.h"
#include "sync/signin/google_loopback_sign_in.h"
#ifdef ORVANTA_TEST_DOUBLES
#include "sync/signin/local_sign_in_environment.h"
#endif
#include "sync/account/keychain_session_store.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/cloud/cloud_config.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/coordinator/initial_sync_guard.h"
#include "sync/coordinator/sync_coordinator.h"
#include "sync/engine/sync_engine.h"
#include "sync/realtime/realtime_connection.h"
#include "sync/realtime/sync_socket_api.h"
#ifdef ORVANTA_DEV_HARNESS
#include "devtools/developer_time_zone_source.h"
#endif

#include <QDir>
#include <optional>
#include <tuple>

namespace orvanta {

namespace {

// A product that refers to other services by reference keeps them alive for as long as it lives:
// factory products (the event store, the use cases) are owned by whoever looked them up.
template <typename T, typename... Owners, typename... Args>
std::shared_ptr<T> makeOwning(std::tuple<std::shared_ptr<Owners>...> owners, Args&&... args)
{
    // The order of the two members matters. Members are destroyed in reverse order of declaration,
    // so `value` goes first, while the services it refers to are still held by `owners`. With the
    // order turned round, the destructor of T could touch a service that is already gone.
    struct Holder {
        std::tuple<std::shared_ptr<Owners>...> owners;
        std::optional<T> value;
    };
    // The holder starts with an empty optional, so T needs no default constructor. The owners are
    // stored before T is built, and emplace then constructs T in its final place, so T needs
    // neither a copy nor a move constructor.
    auto holder = std::make_shared<Holder>();
    holder->owners = std::move(owners);
    // The arguments are forwarded, so `*store` stays a reference to the shared service. For
    // EventStore, the tuple holds `dao` and `tracker` and the constructor gets `*dao` and
    // `*tracker`, the same two objects. A service passed by reference but left out of the tuple
    // would not be kept alive by the product.
    holder->value.emplace(std::forward<Args>(args)...);
    // The aliasing constructor gives a pointer to the value that shares the holder's use count.
    // When the last copy goes, the whole holder is destroyed, owners included. This constructor
    // does not set up std::enable_shared_from_this, so a type that calls shared_from_this on
    // itself cannot be built through makeOwning.
    return std::shared_ptr<T>(holder, &*holder->value);
}

#ifdef ORVANTA_TEST_DOUBLES
// The test-double build keeps what the doubles write in one folder of the application's data.
QString testDoublesFolder(ServiceRegistry& registry)
{
#ifdef ORVANTA_DEV_HARNESS
    // A harness run keeps them with everything else it writes.
    if (const QString output = qEnvironmentVariable("ORVANTA_DEV_OUTPUT_DIR"); !output.isEmpty()) {
        QDir().mkpath(output);
        return output;
    }
#endif
    // With an application support folder of /data/app the doubles write under
    // /data/app/test-doubles, for instance session.json and secrets.json. mkpath also creates
    // missing parent folders and accepts a folder that already exists, so any recipe can call this
    // function first, in whatever order the services are looked up.
    const QString folder = QDir(registry.get<AppFolders>()->applicationSupport()).filePath(QStringLiteral("test-doubles"));
    QDir().mkpath(folder);
    return folder;
}
#endif

// The one dictation controller of the process: no dictation runs and no editor is open yet.
void registerDictationController(ServiceRegistry& registry)
{
    // Called from both branches of the test-double switch, so dictation state is shared in the
    // same way in either build; what differs there is the recorder.
    registry.registerLazySingleton<DictationController>(
        [](ServiceRegistry&) { return std::make_shared<DictationController>(); });
}

// Opens the engine's realtime socket; the frame keeps the account service and the client alive.
QCoro::Task<std::unique_ptr<RealtimeSocket>> openEngineSocket(std::shared_ptr<AccountService> account,
                                                              std::shared_ptr<CloudApiClient> cloud,
                                                              std::shared_ptr<RealtimeOpenAbort> abort)
{
    // openSyncSocket gets references to the account and the client. The parameters of this
    // function are taken by value, so as a coroutine it keeps them in its frame until the awaited
    // task has finished. A plain function that just returned openSyncSocket's task would drop both
    // pointers on return, while the socket is still opening.
    QCoro::Task<std::unique_ptr<RealtimeSocket>> opening = openSyncSocket(
        *account, *cloud, QString::fromLatin1(SyncEngine::scope), SyncSocketOptions{}, std::move(abort));
    co_return co_await std::move(opening);
}

// Registers a use case whose constructor takes the event store, the re-plan trigger and the clock
// by reference, in that order. The result is a factory: two lookups give two use cases, each with
// its own EventStore, while the trigger and the clock are the shared singletons. Deleting, saving
// and snoozing are registered this way.
template <typename UseCase> void registerStoreUseCaseWithTrigger(ServiceRegistry& registry)
{
    registry.registerFactory<UseCase>([](ServiceRegistry& r) {
        auto store = r.get<EventStore>();
        auto trigger = r.get<ReminderReplanTrigger>();
        auto clock = r.get<Clock>();
        return makeOwning<UseCase>(std::make_tuple(store, trigger, clock), *store, *trigger, *clock);
    });
}

// The same for a use case that takes just the event store. It is handed no trigger, so a use case
// that has to ask for a reminder re-plan belongs with registerStoreUseCaseWithTrigger instead.
template <typename UseCase> void registerStoreUseCase(ServiceRegistry& registry)
{
    registry.registerFactory<UseCase>([](ServiceRegistry& r) {
        auto store = r.get<EventStore>();
        return makeOwning<UseCase>(std::make_tuple(store), *store);
    });
}

} // namespace

// The full set-up for a start of the application. The recipe of SyncSourceSet needs
// DatabaseEventSyncSource, which the second call registers, so both calls have to be done before
// the first lookup of the sync engine.
void configureServices(ServiceRegistry& registry)
{
    registerServices(registry);
    registerDatabaseEventSyncSource(registry);
}

// Registers the services near the platform and the windows: keyring, dialogs, launcher,
// notifications, sign-in, backup and the controllers a main window uses. Several recipes keep a
// reference to the registry inside a callback, among them those of AiGate, ClockService and
// NotificationService, so the registry has to outlive the objects it made.
void registerServices(ServiceRegistry& registry)
{
    // A singleton, so the computer name is asked for once, at the first lookup. AccountService
    // then copies the identity into its own services, and a look-up before the computer name has
    // been read would fix the identity without waiting for it.
    registry.registerLazySingleton<ClientIdentity>([](ServiceRegistry&) {
        return std::make_shared<ClientIdentity>(makeClientIdentity(processComputerName(), localHostName()));
    });
#ifdef ORVANTA_TEST_DOUBLES
    registry.registerLazySingleton<SessionStore>([](ServiceRegistry& r) -> std::shared_ptr<SessionStore> {
        return std::make_shared<FileSessionStore>(QDir(testDoublesFolder(r)).filePath(QStringLiteral("session.json")));
    });
#else
    // The same keyring service as the secret vault; a sign-out the keyring refuses to carry out is
    // recorded in the data folder.
    registry.registerLazySingleton<SessionStore>([](ServiceRegistry&) -> std::shared_ptr<SessionStore> {
        return std::make_shared<KeychainSessionStore>(std::make_shared<QtKeychainBackend>(),
                                                      QDir(appDataDirectory()).filePath(QStringLiteral("signed-out")));
    });
#endif
    registry.registerLazySingleton<ReminderEnvironment>(
        [](ServiceRegistry&) { return std::make_shared<ReminderEnvironment>(platformReminderSystem()); });
#ifdef ORVANTA_TEST_DOUBLES
    registry.registerLazySingleton<SecretVault>([](ServiceRegistry& r) {
        return std::make_shared<SecretVault>(std::make_shared<FileKeychainBackend>(
            QDir(testDoublesFolder(r)).filePath(QStringLiteral("secrets.json"))));
    });
    registerDictationController(registry);
    registry.registerLazySingleton<FileDialogs>(
        [](ServiceRegistry&) -> std::shared_ptr<FileDialogs> { return std::make_shared<ScriptedFileDialogs>(); });
    registry.registerLazySingleton<Launcher>([](ServiceRegistry& r) -> std::shared_ptr<Launcher> {
        return std::make_shared<FileLauncher>(QDir(testDoublesFolder(r)).filePath(QStringLiteral("launcher.log")));
    });
    registry.registerLazySingleton<DockIconSink>([](ServiceRegistry& r) -> std::shared_ptr<DockIconSink> {
        return std::make_shared<FileDockIconSink>(testDoublesFolder(r));
    });
    registry.registerLazySingleton<ClipboardService>([](ServiceRegistry& r) -> std::shared_ptr<ClipboardService> {
        return std::make_shared<FileClipboardService>(QDir(testDoublesFolder(r)).filePath(QStringLiteral("clipboard.txt")));
    });
#else
    registry.registerLazySingleton<SecretVault>(
        [](ServiceRegistry&) { return std::make_shared<SecretVault>(std::make_shared<QtKeychainBackend>()); });
    registerDictationController(registry);
    registry.registerLazySingleton<FileDialogs>([](ServiceRegistry& r) -> std::shared_ptr<FileDialogs> {
        // The dialogs hold the window weakly, so they do not prolong its life. The parent widget
        // is asked for through the callback instead of being stored here; once the window is gone,
        // lock() gives null and the callback returns a null parent.
        std::weak_ptr<QvWindow> window = r.get<QvWindow>();
        return std::make_shared<SystemFileDialogs>([window]() -> QWidget* {
            const auto w = window.lock();
            return w ? w->nativeWindow() : nullptr;
        });
    });
    registry.registerLazySingleton<Launcher>(
        [](ServiceRegistry&) -> std::shared_ptr<Launcher> { return std::make_shared<SystemLauncher>(); });
    registry.registerLazySingleton<DockIconSink>([](ServiceRegistry& r) -> std::shared_ptr<DockIconSink> {
        return std::make_shared<ChannelDockIconSink>(r.get<HostConnection>()->messenger());
    });
    registry.registerLazySingleton<ClipboardService>(
        [](ServiceRegistry&) -> std::shared_ptr<ClipboardService> { return std::make_shared<SystemClipboardService>(); });
#endif
    registry.registerLazySingleton<UnsavedEditGuard>([](ServiceRegistry&) { return std::make_shared<UnsavedEditGuard>(); });
    // HostConnection is not registered by this function or by registerCoreServices. It has to be
    // in the registry before the first lookup of the window, and the same goes for
    // KeepAwakeService and ClockSignalSource, which take its messenger.
    registry.registerLazySingleton<QvWindow>(
        [](ServiceRegistry& r) { return std::make_shared<QvWindow>(*r.get<HostConnection>()); });
    registry.registerLazySingleton<ToastCenter>([](ServiceRegistry&) { return std::make_shared<ToastCenter>(); });
    registry.registerLazySingleton<AppFolders>([](ServiceRegistry&) { return std::make_shared<AppFolders>(); });
    // One search per main window.
    registry.registerFactory<SearchController>([](ServiceRegistry& r) {
        auto source = std::make_shared<StoreSearchEventSource>(r.get<SearchEventsUseCase>());
        return std::make_shared<SearchController>(source, r.get<WatchEventTablesUseCase>());
    });
    registry.registerLazySingleton<KeepAwakeService>(
        [](ServiceRegistry& r) { return std::make_shared<KeepAwakeService>(r.get<HostConnection>()->messenger()); });
    // SignInProvider is registered under two keys, "apple" here and "google" further down.
    // AccountService looks up "apple" without asking isRegistered first, so taking this
    // registration away means changing that recipe as well.
    registry.registerLazySingleton<SignInProvider>(
        [](ServiceRegistry&) -> std::shared_ptr<SignInProvider> { return std::make_shared<AppleSignInProvider>(); },
        "apple");
    // The dependencies are handed over as shared pointers, so plain make_shared is enough here and
    // makeOwning is not needed.
    registry.registerFactory<RespondToNotificationUseCase>([](ServiceRegistry& r) {
        return std::make_shared<RespondToNotificationUseCase>(
            r.get<EventStore>(), std::make_shared<PreferencesReminderSettings>(r.get<PreferencesStore>()),
            r.get<SnoozeOccurrenceUseCase>(), r.get<ReminderPlanner>(), r.get<Clock>());
    });
    // The preferences store's narrow view of the vault: the same instance.
    registry.registerSecondKey<SecretStore, SecretVault>();
    // A new recorder for every dictation and every dictation check.
    registry.registerFactory<DictationRecorder>([](ServiceRegistry& r) -> std::shared_ptr<DictationRecorder> {
#ifdef ORVANTA_TEST_DOUBLES
        // The test-double build returns here. DictationRecorder is thus registered in both builds,
        // and the recorder maker of AiGate gets an object and not null.
        return std::make_shared<NullDictationRecorder>();
#endif
        return std::make_shared<SystemDictationRecorder>(r.get<AppFolders>());
    });
    // KeepAwakeService is passed by reference, hence makeOwning: whoever still holds the runner
    // also holds the service that it refers to.
    registry.registerLazySingleton<LongTaskRunner>([](ServiceRegistry& r) {
        auto keepAwake = r.get<KeepAwakeService>();
        return makeOwning<LongTaskRunner>(std::make_tuple(keepAwake), *keepAwake);
    });
    registry.registerLazySingleton<ClockSignalSource>(
        [](ServiceRegistry& r) { return std::make_shared<ClockSignalSource>(r.get<HostConnection>()->messenger()); });
    // This build has no platform Google client: Google sign-in goes through the system browser with
    // a loopback redirect. Google's page always opens in the real browser, also in the
    // test-doubles build whose registered launcher only writes a log.
    registry.registerLazySingleton<SignInProvider>(
        [](ServiceRegistry& r) -> std::shared_ptr<SignInProvider> {
            GoogleLoopbackSignIn::Services services;
            services.client = configuredGoogleOAuthClient();
            // The client has to be set before this line, because the opener is given the host of
            // its authorization endpoint. It also gets two launchers: a new SystemLauncher for the
            // real browser, and the registered one, which in the test-double build is the
            // FileLauncher.
            services.opener = std::make_shared<LauncherBrowserOpener>(
                std::make_shared<SystemLauncher>(), r.get<Launcher>(), services.client.authorizationEndpoint.host());
#ifdef ORVANTA_TEST_DOUBLES
            // A test build may sign in at the local stand-in, which a fetch plays the browser for.
            if (const auto& local = processLocalSignInEnvironment(); local.client) {
                // Client and opener are replaced together. The opener made above was given the
                // host of the configured client, so keeping it would pair the local client with
                // the wrong host.
                services.client = *local.client;
                services.opener = std::make_shared<FetchingBrowserOpener>(r.get<Launcher>());
            }
#endif
            return std::make_shared<GoogleLoopbackSignIn>(std::move(services));
        },
        "google");
    // A new recorder for every dictation check; without a registered recorder the gate reports
    // dictation as unsupported.
    registry.registerLazySingleton<AiGate>([](ServiceRegistry& r) {
        // The recorder is looked up each time the gate calls this, not when the gate is built.
        // DictationRecorder is a factory, so a call gives a fresh recorder, and the gate itself
        // holds none. The gate is a singleton, however, so the one AiFeatureAvailability it is
        // built with stays with it.
        AiGate::RecorderMaker recorders = [&r]() -> std::shared_ptr<DictationRecorder> {
            return r.isRegistered<DictationRecorder>() ? r.get<DictationRecorder>() : nullptr;
        };
        return std::make_shared<AiGate>(r.get<AiFeatureAvailability>(), std::move(recorders));
    });
    registry.registerLazySingleton<WindowLayoutStore>(
        [](ServiceRegistry& r) { return std::make_shared<WindowLayoutStore>(r.get<PreferencesBackend>()); });
    // This build's reminder family is Linux: the desktop's notification server shows, and the
    // app's own timer keeps what is scheduled while it runs.
    registry.registerLazySingleton<NotificationService>([](ServiceRegistry& r) -> std::shared_ptr<NotificationService> {
#ifdef ORVANTA_TEST_DOUBLES
        // The test build reports what it would show in a file instead of showing it.
        const auto environment = r.get<ReminderEnvironment>();
        auto file = std::make_shared<FileNotificationService>(
            QDir(testDoublesFolder(r)).filePath(QStringLiteral("notifications.json")), environment,
            r.get<TimeZoneSource>());
        // Just the Linux reminder system needs the app's own timer around it. For the other
        // systems the file service is returned as it is and takes the schedule directly.
        if (environment->system() != DesktopReminderSystem::linux)
            return file;
        // On Linux the timed service becomes the registered one and shows through the file
        // service's presenter. wrapIn tells the file service about its wrapper, and the listener
        // below reports changes of the schedule back to it.
        auto timed = std::make_shared<TimedNotificationService>(file->presenter(), r.get<Clock>(), r.get<TimeZoneSource>());
        file->wrapIn(timed);
        // The listener lives in `timed`, and `file` has just been given `timed`, so a strong
        // pointer here could make the two keep each other alive. If the file service is gone,
        // lock() gives null and the change is not reported.
        std::weak_ptr<FileNotificationService> reported = file;
        timed->setChangeListener([reported] {
            if (const auto f = reported.lock())
                f->changed();
        });
        // The planner has to be looked up when the request comes, not now. Building
        // ReminderPlanner looks up NotificationScheduler, which is this very service, so a lookup
        // at this point would lead from the service to the planner and back to the service still
        // being built. The other build's request works the same way.
        timed->setReplanRequest([&r] { r.get<ReminderPlanner>()->requestReplan(); });
        return timed;
#else
        auto store = r.get<PreferencesStore>();
        // The lambda is a coroutine, and its captured `store` lives in the lambda object, not in
        // the coroutine frame. The provider therefore has to stay alive until the task it returned
        // has finished; it is moved into the notification service below for that time.
        LinuxNotificationService::TextsProvider texts = [store]() -> QCoro::Task<LinuxNotificationTexts> {
            // The language of the moment of the start, as the snooze label of the planner's texts.
            AppLanguages language = AppLanguages::english;
            // A failure to read the language is swallowed on purpose here: `language` keeps its
            // starting value, so the texts come out in English and the start of the notifications
            // does not fail because of a preference.
            try {
                language = co_await store->readAppLanguage();
            } catch (...) {
            }
            const std::unique_ptr<AppLocalizations> catalogue(lookupAppLocalizations(appLanguageLocale(language)));
            co_return LinuxNotificationTexts{catalogue->appTitle(), catalogue->eventMenuOpen()};
        };
        auto presenter = std::make_shared<LinuxNotificationService>(QDBusConnection::sessionBus(), std::move(texts));
        auto timed = std::make_shared<TimedNotificationService>(std::move(presenter), r.get<Clock>(), r.get<TimeZoneSource>());
        // A plan cut at its limit goes on once what it scheduled is about to run out.
        timed->setReplanRequest([&r] { r.get<ReminderPlanner>()->requestReplan(); });
        return timed;
#endif
    });
    registry.registerLazySingleton<TimeZoneSource>([](ServiceRegistry&) -> std::shared_ptr<TimeZoneSource> {
#ifdef ORVANTA_DEV_HARNESS
        // Developer builds can put the application in another zone (with the shifted clock).
        return std::make_shared<DeveloperTimeZoneSource>(std::make_shared<SystemTimeZoneSource>());
#else
        return std::make_shared<SystemTimeZoneSource>();
#endif
    });
    // The planner schedules through this key, while NotificationResponseHandler and
    // NotificationStateController use NotificationService. A second key gives them the same
    // object; a separate registration would build a second service with a schedule of its own.
    registry.registerSecondKey<NotificationScheduler, NotificationService>();
    // The re-plan callback returns what requestReplan gives back, where other callbacks here drop
    // it, so ReminderAutoReplan receives the result. The hub and the task runner are passed by
    // reference and have to be in the tuple.
    registry.registerLazySingleton<ReminderAutoReplan>([](ServiceRegistry& r) {
        auto hub = r.get<DataChangeHub>();
        auto planner = r.get<ReminderPlanner>();
        auto longTasks = r.get<LongTaskRunner>();
        return makeOwning<ReminderAutoReplan>(std::make_tuple(hub, planner, longTasks), *hub,
                                              [planner] { return planner->requestReplan(); }, *longTasks);
    });
    registry.registerLazySingleton<QvCloseGuard>(
        [](ServiceRegistry& r) { return std::make_shared<QvCloseGuard>(r.get<QvWindow>(), QvCloseAction::hide); });
    registry.registerLazySingleton<BackupFilePicker>(
        [](ServiceRegistry& r) { return std::make_shared<BackupFilePicker>(r.get<FileDialogs>()); });
    // Building the trigger builds the planner as well. So the first lookup of a use case that
    // saves, deletes or snoozes brings up the planner, the notification service and the database
    // access behind them, if they are not there yet.
    registry.registerLazySingleton<ReminderReplanTrigger>([](ServiceRegistry& r) -> std::shared_ptr<ReminderReplanTrigger> {
        return std::make_shared<PlannerReplanTrigger>(r.get<ReminderPlanner>(), r.get<LongTaskRunner>());
    });
    // The one backup controller of the process: the menu, the file drop and the settings share
    // its busy flag.
    registry.registerLazySingleton<BackupController>([](ServiceRegistry& r) {
        // The three use cases and the preferences store come from factories, so the controller has
        // instances of its own for as long as it lives. The rest are singletons: the picker, for
        // example, works over the same FileDialogs that the controller gets directly.
        BackupControllerServices services;
        services.exportEvents = r.get<ExportEventsUseCase>();
        services.readBackupFile = r.get<ReadBackupFileUseCase>();
        services.importEvents = r.get<ImportEventsUseCase>();
        services.preferences = r.get<PreferencesStore>();
        services.clock = r.get<Clock>();
        services.picker = r.get<BackupFilePicker>();
        services.fileDialogs = r.get<FileDialogs>();
        services.launcher = r.get<Launcher>();
        services.folders = r.get<AppFolders>();
        services.longTasks = r.get<LongTaskRunner>();
        services.presenter = makeKitBackupPresenter(r.get<ToastCenter>());
        services.unsavedEdits = r.get<UnsavedEditGuard>();
        return std::make_shared<BackupController>(std::move(services));
    });
    // One sidebar agenda per main window.
    registry.registerFactory<SidebarController>([](ServiceRegistry& r) {
        // The loader brings its own EventStore, `store` is a second and the table watcher at the
        // end holds a third. This is harmless to consistency, since all three work on the one
        // EventsDao and the one LocalChangeTracker.
        auto loader = r.get<LoadOccurrencesUseCase>();
        auto store = r.get<EventStore>();
        auto source = makeOwning<StoreCalendarEventSource>(std::make_tuple(loader, store), *loader, *store);
        auto clock = r.get<Clock>();
        return makeOwning<SidebarController>(std::make_tuple(clock), *clock, source, r.get<WatchEventTablesUseCase>());
    });
    registry.registerLazySingleton<NotificationStateController>([](ServiceRegistry& r) {
        return std::make_shared<NotificationStateController>(
            r.get<ReminderEnvironment>(), r.get<NotificationService>(),
            std::make_shared<PreferencesReminderSettings>(r.get<PreferencesStore>()), r.get<ReminderPlanner>(),
            r.get<EventStore>(), r.get<Clock>());
    });
    registry.registerLazySingleton<NotificationResponseHandler>([](ServiceRegistry& r) {
        return std::make_shared<NotificationResponseHandler>(r.get<NotificationService>(),
                                                             r.get<RespondToNotificationUseCase>());
    });
    registry.registerFactory<EventChangeWatcher>([](ServiceRegistry& r) {
        auto store = r.get<EventStore>();
        return makeOwning<EventChangeWatcher>(std::make_tuple(store), *store);
    });
    // One calendar state holder per main window, over the store and the window's preferences.
    registry.registerFactory<CalendarController>([](ServiceRegistry& r) {
        auto loader = r.get<LoadOccurrencesUseCase>();
        auto store = r.get<EventStore>();
        auto source = makeOwning<StoreCalendarEventSource>(std::make_tuple(loader, store), *loader, *store);
        auto preferences = std::make_shared<WindowCalendarPreferences>(r.get<PreferencesBackend>());
        auto clock = r.get<Clock>();
        // The tuple names just the clock because it is the one argument passed by reference. The
        // event source already owns its loader and store, and it goes in as a shared pointer like
        // the preferences and the table watcher.
        return makeOwning<CalendarController>(std::make_tuple(clock), *clock, source, preferences,
                                              r.get<WatchEventTablesUseCase>());
    });
    registry.registerLazySingleton<ClockService>([](ServiceRegistry& r) {
        auto clock = r.get<Clock>();
        auto zones = r.get<TimeZoneSource>();
        auto source = r.get<ClockSignalSource>();
        // The planner is looked up when the clock first asks, so building the clock opens no database.
        ClockService::ReplanReminders replan = [&r] { r.get<ReminderPlanner>()->requestReplan(); };
        return makeOwning<ClockService>(std::make_tuple(clock, zones, source), *clock, *zones, *source,
                                        std::move(replan));
    });
    // Marks an account's first download for the account card and the status bar.
    registry.registerLazySingleton<InitialSyncGuard>([](ServiceRegistry& r) {
        // Looking up this guard builds the sync engine, and with it the account, the cloud client
        // and the database object. Code that must stay light at start-up should not ask for it
        // early.
        auto engine = r.get<SyncEngine>();
        auto account = r.get<AccountService>();
        auto longTasks = r.get<LongTaskRunner>();
        return makeOwning<InitialSyncGuard>(std::make_tuple(engine, account, longTasks), *engine, *account, *longTasks);
    });
    // One event panel controller per main window; interpretation joins with the AI assistance.
    registry.registerFactory<EventPanelController>([](ServiceRegistry& r) {
        // The braces fill the struct by position, so the order here has to follow its declaration.
        // Interpretation is the optional part: when no InterpretEventTextUseCase is registered,
        // the last place is null and the panel is built without it.
        EventPanelServices services{r.get<GetEventUseCase>(),
                                    r.get<SaveEventUseCase>(),
                                    r.get<DeleteEventUseCase>(),
                                    r.get<EventChangeWatcher>(),
                                    std::make_shared<PreferencesPanelSettings>(r.get<PreferencesStore>()),
                                    r.get<Clock>(),
                                    r.isRegistered<InterpretEventTextUseCase>() ? r.get<InterpretEventTextUseCase>()
                                                                                : nullptr};
        return std::make_shared<EventPanelController>(std::move(services));
    });

    registerCoreServices(registry);
}

// Registers the cloud client, the database, preferences, account, sync, AI and event use cases. It
// is not complete by itself: AccountService needs SessionStore and ClientIdentity,
// PreferencesStore needs SecretStore and the planner needs NotificationScheduler, which
// registerServices provides. The order of the two does not matter as long as nothing is looked up
// in between.
void registerCoreServices(ServiceRegistry& registry)
{
    registry.registerLazySingleton<CloudApiClient>([](ServiceRegistry&) {
        QString baseUrl = configuredCloudBaseUrl();
#ifdef ORVANTA_TEST_DOUBLES
        // A test build may use the local stand-in's cloud (and trust its certificate).
        if (const auto& local = processLocalSignInEnvironment(); !local.cloudBaseUrl.isEmpty())
            baseUrl = local.cloudBaseUrl;
#endif
        return std::make_shared<CloudApiClient>(baseUrl);
    });
    registry.registerLazySingleton<DataChangeHub>([](ServiceRegistry&) { return std::make_shared<DataChangeHub>(); });
    registry.registerLazySingleton<Clock>([](ServiceRegistry&) -> std::shared_ptr<Clock> {
#ifdef ORVANTA_DEV_HARNESS
        // Developer builds run on a clock the harness can move and put in another zone.
        return std::make_shared<ShiftedClock>();
#else
        return std::make_shared<SystemClock>();
#endif
    });
    registry.registerFactory<ReleaseNotesSource>([](ServiceRegistry&) { return std::make_shared<ReleaseNotesSource>(); });
    // The user's preferences file: one per process, opened on the first lookup and read on the
    // first use; every backend made here shares it.
    registry.registerFactory<PreferencesBackend>(
        [file = std::make_shared<std::shared_ptr<PreferencesFile>>()](ServiceRegistry&) -> std::shared_ptr<PreferencesBackend> {
            // The file pointer sits behind an outer shared pointer, so copies of this recipe still
            // share one file, and a lambda that is not mutable can fill it in. The first lookup
            // finds it null and creates the file; the second finds it set and makes just another
            // IniPreferencesBackend over the same file.
            if (!*file)
                *file = std::make_shared<PreferencesFile>();
            return std::make_shared<IniPreferencesBackend>(*file);
        });
    registry.registerLazySingleton<AppDatabase>([](ServiceRegistry&) { return std::make_shared<AppDatabase>(); });
    registry.registerFactory<LoadReleaseNotesUseCase>([](ServiceRegistry& r) {
        auto source = r.get<ReleaseNotesSource>();
        return makeOwning<LoadReleaseNotesUseCase>(std::make_tuple(source), *source);
    });
    // The account screens follow the sync engine and its first-sync guard.
    registry.registerLazySingleton<AccountSyncPort>([](ServiceRegistry& r) -> std::shared_ptr<AccountSyncPort> {
        return std::make_shared<EngineAccountSyncPort>(r.get<SyncEngine>(), r.get<InitialSyncGuard>());
    });
    registerAccountUiServices(registry);
    // The account picture's files, one folder under the app's data folder for the process.
    registry.registerLazySingleton<AvatarCache>([](ServiceRegistry& r) {
        // The directory is given as a function, so the path is worked out when the cache asks for
        // it and not while the cache is being built. The captured pointer keeps AppFolders alive
        // for that call.
        AvatarCache::Options options;
        const std::shared_ptr<AppFolders> folders = r.get<AppFolders>();
        options.directory = [folders] { return accountPhotoDirectory(folders->applicationSupport()); };
        return std::make_shared<AvatarCache>(std::move(options));
    });
    // The one account of the process; the sync engine and the account screens share it.
    registry.registerLazySingleton<AccountService>([](ServiceRegistry& r) {
        AccountService::Services services;
        services.cloud = r.get<CloudApiClient>();
        services.store = r.get<SessionStore>();
        // Google is optional: with no provider under this key the field keeps its default and the
        // account service is still built.
        if (r.isRegistered<SignInProvider>("google"))
            services.google = r.get<SignInProvider>("google");
        services.apple = r.get<SignInProvider>("apple");
        services.identity = *r.get<ClientIdentity>();
        // The weak pointer stays valid because the cache is a singleton that the registry holds.
        // With a factory registration, the new cache would be gone at the end of this statement
        // and clearing would do nothing. After the cache has been destroyed, the callback simply
        // returns.
        const std::weak_ptr<AvatarCache> avatars = r.get<AvatarCache>();
        services.clearAvatars = [avatars] {
            if (const auto cache = avatars.lock())
                cache->clear(); // runs on by itself
        };
        return std::make_shared<AccountService>(std::move(services));
    });
    registry.registerFactory<TransactionRunner>([](ServiceRegistry& r) {
        auto database = r.get<AppDatabase>();
        return makeOwning<TransactionRunner>(std::make_tuple(database), *database);
    });
    registry.registerLazySingleton<EventsDao>([](ServiceRegistry& r) {
        auto database = r.get<AppDatabase>();
        return makeOwning<EventsDao>(std::make_tuple(database), *database);
    });
    // Nothing listens to locally changed synced settings until the settings sync registers its sink.
    registry.registerFactory<PreferencesStore>([](ServiceRegistry& r) {
        // The sink is chosen when a store is built and is not looked up again. A store built
        // before SyncedSettingSink is registered would keep null and not report its writes to the
        // settings sync, so stores should be looked up after the registrations are complete.
        std::shared_ptr<SyncedSettingSink> sink;
        if (r.isRegistered<SyncedSettingSink>())
            sink = r.get<SyncedSettingSink>();
        return std::make_shared<PreferencesStore>(r.get<SecretStore>(), r.get<PreferencesBackend>(), sink);
    });
    // The sync engine's clock and change recorder, shared with the event store's change tracker.
    registry.registerLazySingleton<HlcClock>([](ServiceRegistry&) { return std::make_shared<HlcClock>(); });
    // The clock's state in "sync_meta": written after its changes, loaded when the cloud
    // services start.
    registry.registerLazySingleton<HlcPersistence>([](ServiceRegistry& r) {
        auto clock = r.get<HlcClock>();
        auto database = r.get<AppDatabase>();
        // The sync store refers to the database and the state refers to the sync store. The
        // persistence is handed just the clock and the state, yet all four have to be in the
        // tuple, because the state would otherwise be left with a reference to a destroyed store.
        auto store = std::make_shared<SyncStore>(*database);
        auto state = std::make_shared<SyncStoreHlcState>(*store);
        return makeOwning<HlcPersistence>(std::make_tuple(clock, database, store, state), *clock, *state);
    });
    registry.registerLazySingleton<ChangeRecorder>([](ServiceRegistry& r) {
        auto database = r.get<AppDatabase>();
        return makeOwning<ChangeRecorder>(std::make_tuple(database), *database);
    });
    // The sync engine with its realtime link, and what connects it with the rest of the app.
    registry.registerLazySingleton<SyncEngine>([](ServiceRegistry& r) {
        // The source set is copied into the parts, so a source put into the registered set after
        // the engine has been built does not reach the engine. HlcClock and HlcPersistence are
        // singletons, which makes the clock given here the one whose state the persistence writes
        // and loads.
        SyncEngine::Parts parts;
        parts.sources = *r.get<SyncSourceSet>();
        parts.database = r.get<AppDatabase>();
        parts.account = r.get<AccountService>();
        parts.cloud = r.get<CloudApiClient>();
        parts.recorder = r.get<ChangeRecorder>();
        parts.clock = r.get<HlcClock>();
        parts.hlc = r.get<HlcPersistence>();
        // The captures copy the two pointers, so moving `parts` into the engine at the end does
        // not empty them. The engine calls this with its callbacks to get a link, and the link
        // calls `open` to get a socket. A call of `open` passes copies on to openEngineSocket, so
        // an attempt still running does not depend on the connection's own pointers.
        parts.realtime = [account = parts.account, cloud = parts.cloud](RealtimeCallbacks callbacks) {
            RealtimeConnection::OpenSocket open = [account, cloud](std::shared_ptr<RealtimeOpenAbort> abort) {
                return openEngineSocket(account, cloud, std::move(abort));
            };
            return std::unique_ptr<RealtimeLink>(std::make_unique<RealtimeConnection>(std::move(open), std::move(callbacks)));
        };
        return std::make_shared<SyncEngine>(std::move(parts));
    });
    registry.registerLazySingleton<SyncCoordinator>([](ServiceRegistry& r) {
        auto engine = r.get<SyncEngine>();
        auto account = r.get<AccountService>();
        r.get<SessionStore>(); // resolved so the stored session is there to load, not kept
        auto changes = r.get<DataChangeHub>();
        auto trigger = r.get<ReminderReplanTrigger>();
        auto dao = r.get<EventsDao>();
        // The five services go in by reference and are listed in the tuple in a different grouping
        // from the constructor's lines only by layout; a service added to the arguments has to be
        // added to the tuple too.
        return makeOwning<SyncCoordinator>(std::make_tuple(engine, account, changes, trigger, dao), *engine, *account,
                                           *changes, *trigger, *dao);
    });
    // A factory, so two lookups give two controllers that do not share their state. Code that has
    // to see the settings state of the running root must be given the root's controller instead of
    // looking up its own.
    registry.registerFactory<SettingsController>(
        [](ServiceRegistry& r) { return std::make_shared<SettingsController>(r.get<PreferencesStore>()); });
    registry.registerFactory<AiClientFactory>(
        [](ServiceRegistry& r) {
#ifdef ORVANTA_DEV_HARNESS
            // The developer variant shares the AI library of the shipped program, which ignores
            // the developer base URLs; this variant follows them.
            return std::make_shared<AiClientFactory>(r.get<PreferencesStore>(), AiBaseUrlOverrides::honoured);
#else
            return std::make_shared<AiClientFactory>(r.get<PreferencesStore>());
#endif
        });
    registry.registerFactory<InterpretPromptSource>(
        [](ServiceRegistry& r) { return std::make_shared<InterpretPromptSource>(r.get<PreferencesStore>()); });
    registry.registerFactory<EventInterpreter>([](ServiceRegistry& r) {
        return std::make_shared<EventInterpreter>(r.get<AiClientFactory>(), r.get<InterpretPromptSource>(),
                                                  r.get<PreferencesStore>(), r.get<Clock>());
    });
    registry.registerFactory<AiFeatureAvailability>([](ServiceRegistry& r) {
        return std::make_shared<AiFeatureAvailability>(r.get<PreferencesStore>(), r.get<AiClientFactory>());
    });
    registry.registerLazySingleton<LocalChangeTracker>([](ServiceRegistry& r) {
        auto clock = r.get<HlcClock>();
        // Every value the tracker takes is kept by the clock's persistence.
        auto persistence = r.get<HlcPersistence>();
        auto recorder = r.get<ChangeRecorder>();
        // The persistence is in the tuple although the tracker does not take it. Looking it up
        // makes sure it exists before the tracker draws its first value from the clock, and the
        // tuple keeps it alive. Without this, the clock could move on with nothing writing its
        // state until some other service asked for the persistence.
        return makeOwning<LocalChangeTracker>(std::make_tuple(clock, persistence, recorder), *clock, *recorder);
    });
    // The event panel's interpretation of a typed title, over a new interpreter each time.
    registry.registerFactory<Transcriber>([](ServiceRegistry& r) {
        return std::make_shared<Transcriber>(r.get<AiClientFactory>(), r.get<PreferencesStore>());
    });
    registry.registerFactory<InterpretEventTextUseCase>([](ServiceRegistry& r) -> std::shared_ptr<InterpretEventTextUseCase> {
        return std::make_shared<AiInterpretEventTextUseCase>(r.get<EventInterpreter>());
    });
    // A store is a light object over two singletons, which is why it can be a factory and why use
    // cases can each have their own. Changes made through different stores pass through the same
    // dao, tracker and change recorder.
    registry.registerFactory<EventStore>([](ServiceRegistry& r) {
        auto dao = r.get<EventsDao>();
        auto tracker = r.get<LocalChangeTracker>();
        return makeOwning<EventStore>(std::make_tuple(dao, tracker), *dao, *tracker);
    });
    registerStoreUseCaseWithTrigger<DeleteEventUseCase>(registry);
    registerStoreUseCaseWithTrigger<SaveEventUseCase>(registry);
    registerStoreUseCaseWithTrigger<SnoozeOccurrenceUseCase>(registry);
    // The planner takes the plain EventStore and not one of the use cases that carry a trigger.
    // Those look up ReminderReplanTrigger, which looks up the planner, so adding such a use case
    // here would close a circle of lookups.
    registry.registerLazySingleton<ReminderPlanner>([](ServiceRegistry& r) {
        auto settings = std::make_shared<PreferencesReminderSettings>(r.get<PreferencesStore>());
        return ReminderPlanner::create(r.get<EventStore>(), settings, r.get<NotificationScheduler>(), r.get<Clock>(),
                                       r.get<ReminderEnvironment>());
    });
    registerStoreUseCase<ReadBackupFileUseCase>(registry);
    registerStoreUseCase<GetEventUseCase>(registry);
    registerStoreUseCase<LoadOccurrencesUseCase>(registry);
    registerStoreUseCase<SearchEventsUseCase>(registry);
    registerStoreUseCase<WatchEventTablesUseCase>(registry);
    registry.registerFactory<ImportEventsUseCase>([](ServiceRegistry& r) {
        auto store = r.get<EventStore>();
        // The runner is new at each lookup, but it refers to the same AppDatabase as the dao
        // behind the store. This is what lets the writes of an import take part in the runner's
        // transaction; a second database object would separate them.
        auto transactions = r.get<TransactionRunner>();
        auto trigger = r.get<ReminderReplanTrigger>();
        return makeOwning<ImportEventsUseCase>(std::make_tuple(store, transactions, trigger), *store, *transactions,
                                               *trigger);
    });
    registry.registerFactory<ExportEventsUseCase>([](ServiceRegistry& r) {
        auto store = r.get<EventStore>();
        auto clock = r.get<Clock>();
        return makeOwning<ExportEventsUseCase>(std::make_tuple(store, clock), *store, *clock);
    });
    registry.registerFactory<PrepareTimeZoneUseCase>([](ServiceRegistry& r) {
        auto scheduler = r.get<NotificationScheduler>();
        // The use case holds the scheduler strongly and the planner weakly. The weak pointer is
        // enough because the registry holds the planner as a singleton; when the planner is gone,
        // the re-plan is skipped.
        std::weak_ptr<ReminderPlanner> planner = r.get<ReminderPlanner>();
        return std::make_shared<PrepareTimeZoneUseCase>([scheduler] { return scheduler->prepareTimeZone(); },
                                                        [planner] {
                                                            if (const auto p = planner.lock())
                                                                p->requestReplan();
                                                        });
    });
    // The synced settings as sync records. The preferences store tells it about every local write
    // of a synced key; what it receives goes past the store, straight to the preferences file.
    registry.registerLazySingleton<SettingsSyncSource>([](ServiceRegistry& r) {
        // The source takes the preferences backend and not PreferencesStore. The recipe of the
        // store looks up SyncedSettingSink, which is this source, so asking for the store here
        // would make the two recipes call each other.
        return std::make_shared<SettingsSyncSource>(PreferencesStore::syncedKeys(), r.get<PreferencesBackend>());
    });
    // Makes the sink and the sync source one object. A local write of a synced key goes from
    // PreferencesStore to the sink, which is the same SettingsSyncSource that SyncSourceSet hands
    // to the engine. With two objects the engine would not see what the store reported.
    registry.registerSecondKey<SyncedSettingSink, SettingsSyncSource>();
    // The event source is the database-backed one registered last (below).
    registry.registerLazySingleton<SyncSourceSet>([](ServiceRegistry& r) {
        auto sources = std::make_shared<SyncSourceSet>();
        sources->events = r.get<DatabaseEventSyncSource>();
        sources->settings = r.get<SettingsSyncSource>();
        return sources;
    });
}

// Registers the event source that reads and writes through EventsDao. Reassignment is allowed for
// this one step, so the registration also works when the key is already taken, and it then
// replaces the earlier one.
void registerDatabaseEventSyncSource(ServiceRegistry& registry)
{
    registry.setAllowReassignment(true);
    // The flag has to be cleared on both ways out. If the registration throws, it is switched off
    // before the exception goes on; left on, it would let later duplicate registrations through.
    // It ends as false whatever it was before the call.
    try {
        // Received deletions are dated by the system clock, never by a shifted one.
        registry.registerLazySingleton<DatabaseEventSyncSource>([](ServiceRegistry& r) {
            auto dao = r.get<EventsDao>();
            auto hub = r.get<DataChangeHub>();
            // This clock is made here and is not in the registry, so the tuple is its one owner.
            // The constructor takes the dao, the clock and the hub in that order, which differs
            // from the order in the tuple; the tuple's order has no meaning for the constructor.
            auto clock = std::make_shared<SystemClock>();
            return makeOwning<DatabaseEventSyncSource>(std::make_tuple(dao, hub, clock), *dao, *clock, *hub);
        });
    } catch (...) {
        registry.setAllowReassignment(false);
        throw;
    }
    registry.setAllowReassignment(false);
}

} // namespace orvanta
