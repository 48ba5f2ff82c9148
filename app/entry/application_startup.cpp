#include "app/entry/application_startup.h"

#include "sync/account/account_service.h"
#include "sync/ui/account_actions.h"
#include "sync/ui/account_ui_services.h"
#include "sync/ui/sign_in_dialog.h"
#include "sync/ui/account_card.h"
#include "sync/ui/main_status_bar.h"
#include "sync/account/avatar_cache.h"
#include "calendar/window/key_bindings.h"
#include "events/clock.h"
#include "reminders/notification_state.h"
#include <QTimer>
#include "calendar/state/calendar_inputs.h"
#include "events/occurrences.h"
#include "l10n/app_localizations.h"

#include "app/host/accessibility.h"
#include "app/host/clipboard_service.h"
#include "app/clock/clock_service.h"
#include "app/host/computer_name.h"
#include "app/host/dock_icon.h"
#include "app/host/long_task.h"
#include "app/entry/configure_services.h"
#include "ai/view/ai_screen_gate.h"
#include "ai/view/panel_ai.h"
#include "app/entry/first_frame_report.h"
#include "ai/ai_gate.h"
#include "app/startup/app_folders.h"
#include "app/startup/first_frame_gate.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/recording_files.h"
#include "ai/dictation/transcriber.h"
#include "ai/dictation/view/panel_dictation.h"
#include "ai/ui/ai_disclaimer.h"
#include "ai/ui/ai_provider_problem.h"
#include "app/entry/settings_entry_points.h"
#include "settings/dialog/more_page.h"
#include "settings/dialog/release_notes_view.h"
#include "app/host/host_connection.h"
#include "app/window/root_view.h"
#include "app/startup/service_registry.h"
#include "app/startup/shell_log.h"
#include "engine/type_names.h"
#include "app/startup/startup_font_warm_up.h"
#include "app/startup/startup_licences.h"
#include "settings/dialog/licences/bundled_licences.h"
#include "app/clock/prepare_time_zone_use_case.h"
#include "app/window/qv_close_guard.h"
#include "app/window/qv_window.h"
#include "app/startup/reminder_auto_replan.h"
#include "app/window/unsaved_edit_guard.h"
#include "app/window/window_layout_controller.h"
#include "app/window/window_layout_store.h"
#include "calendar/state/calendar_controller.h"
#include "calendar/window/calendar_window.h"
#include "calendar/state/search_controller.h"
#include "calendar/state/screen_toasts.h"
#include "calendar/state/settings_screen_settings.h"
#include "design/overlays/toast_center.h"
#include "calendar/state/sidebar_controller.h"
#include "app/window/unsaved_edit_guard.h"
#include "settings/preferences_backend.h"
#include "calendar/state/calendar_sources.h"
#include "database/event_store.h"
#include "design/theme/ov_application_theme.h"
#include "design/overlays/toast_center.h"
#include "design/fields/qv_text_field.h"
#include "editor/event_panel.h"
#include "editor/event_panel_controller.h"
#include "editor/event_panel_host.h"
#include "design/theme/ov_system_color_scheme.h"
#include "design/theme/ov_typography.h"
#include "events/clock.h"
#include "events/floating_time.h"
#include "events/usecases/event_use_cases.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "l10n/date_formatting.h"
#include "reminders/notification_responses.h"
#include "reminders/notification_service.h"
#include "reminders/notification_state.h"
#include "reminders/timed_notification_service.h"
#include "l10n/localization_scope.h"
#include "settings/backup/backup_controller.h"
#include "settings/backup/backup_entry_points.h"
#include "settings/preferences_store.h"
#include "settings/settings_controller.h"
#include "sync/coordinator/initial_sync_guard.h"
#include "sync/coordinator/sync_coordinator.h"
#include "sync/engine/sync_engine.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/sources/received_settings.h"
#include "sync/sources/settings_sync_source.h"

#include "calendar/state/screen_events.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <stdexcept>

namespace orvanta {

namespace {

// The design system loads font files synchronously from the resources, so a requested style
// is ready when the request returns.
class DesignFontLoader final : public StartupFontLoader {
public:
    void requestStyle(OvFontFamily family, int weight) override { cachedFontStyle(family, weight); }
    QCoro::Task<> pendingLoads() override { co_return; }
};

// The event panel as the window drives it: what the host reports, and the window's requests
// sent straight to the panel's controller (the window has asked its leave question already).
class WindowEventPanel final : public ScreenPanel {
public:
    WindowEventPanel(std::shared_ptr<ScreenPanel> panel, std::shared_ptr<EventPanelController> controller)
        : panel_(std::move(panel)), controller_(std::move(controller))
    {
    }
    Report report() const override { return panel_->report(); }
    ChangeSubscription watch(std::function<void()> changed) override { return panel_->watch(std::move(changed)); }
    // The host follows the clock's minute itself.
    void nowRefreshed() override {}
    void close() override { panel_->close(); }
    void openEvent(int eventId, FloatingDateTime start) override
    {
        controller_->add(PanelOpenEventRequested{eventId, start});
    }
    void newEvent(FloatingDateTime day, std::optional<FloatingDateTime> start, std::optional<FloatingDateTime> end,
                  bool allDay, std::optional<EventDraft> copyFrom) override
    {
        PanelNewEventRequested request;
        request.day = dateOnly(day);
        request.start = start;
        request.end = end;
        request.allDay = allDay;
        request.copyFrom = std::move(copyFrom);
        controller_->add(request);
    }
    QCoro::Task<bool> deleteEvent(int eventId) override
    {
        const std::shared_ptr<EventPanelController> controller = controller_;
        QCoro::Task<bool> deleting = controller->deleteEvent(eventId);
        const bool deleted = co_await deleting;
        co_return deleted;
    }
    void save(bool asNew) override
    {
        controller_->save(asNew); // the outcome reaches the window through the report
    }
    QCoro::Task<bool> saveAndWait(bool asNew) override
    {
        const std::shared_ptr<EventPanelController> controller = controller_;
        QCoro::Task<PanelSaveResult> saving = controller->save(asNew);
        co_return co_await saving == PanelSaveResult::saved;
    }
    QCoro::Task<> requestClose() override
    {
        const std::shared_ptr<EventPanelController> controller = controller_;
        QCoro::Task<> closing = controller->closePanel();
        co_await closing;
    }

private:
    std::shared_ptr<ScreenPanel> panel_;
    std::shared_ptr<EventPanelController> controller_;
};

} // namespace

void showMainWindowWithDefaults(QWidget* window)
{
    if (!window)
        return;
    window->setWindowTitle(QStringLiteral("Orvanta"));
    window->setMinimumSize(960, 640);
    if (!window->isVisible()) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        QSize size(1280, 820);
        if (screen) {
            const QRect area = screen->availableGeometry();
            size = size.boundedTo(area.size()).expandedTo(window->minimumSize());
            window->resize(size);
            window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        } else {
            window->resize(size);
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}

RegistryAppEnvironment::RegistryAppEnvironment(ServiceRegistry& registry, QvWindowLayout layout,
                                               std::optional<NotificationResponse> launchResponse,
                                               std::shared_ptr<AccessibilityNotifier> accessibility,
                                               std::shared_ptr<SettingsController> settings, StartupSettings startup,
                                               std::function<void()> rebuild)
    : registry_(registry),
      layout_(std::move(layout)),
      launchResponse_(std::move(launchResponse)),
      accessibility_(std::move(accessibility)),
      settings_(std::move(settings)),
      startup_(startup),
      rebuild_(std::move(rebuild)),
      firstFrame_(std::make_shared<FirstFrameGate>())
{
}

RegistryAppEnvironment::~RegistryAppEnvironment() = default;

void RegistryAppEnvironment::start()
{
    // The close guard hides the window on close and writes the pending window frame first.
    layoutController_ = std::make_shared<WindowLayoutController>(registry_.get<WindowLayoutStore>(), layout_,
                                                                 registry_.get<QvWindow>());
    const auto guard = registry_.get<QvCloseGuard>();
    guard->attach();
    std::weak_ptr<WindowLayoutController> controller = layoutController_;
    layoutSaveHandler_ = guard->addSaveHandler([controller]() -> QCoro::Task<bool> {
        if (const auto layout = controller.lock()) {
            QCoro::Task<> flush = layout->flush();
            co_await flush;
        }
        co_return true;
    });
    if (settings_)
        settings_->post(startup_.started()); // reads on in the background
    // Settings received from the account reach the settings state as soon as they are written.
    if (settings_ && registry_.isRegistered<SettingsSyncSource>())
        followReceivedSettings(*registry_.get<SettingsSyncSource>(), *settings_);
    if (accessibility_)
        accessibilityListener_ = accessibility_->addListener([this] {
            if (rebuild_)
                rebuild_();
        });
    const auto clock = registry_.get<ClockService>();
    clock->start(); // runs on; the clock's day and minute are there at once
    // A tap on a reminder brings the hidden window forward before it opens anything.
    const auto responses = registry_.get<NotificationResponseHandler>();
    std::weak_ptr<QvCloseGuard> closeGuard = guard;
    responses->setTapReaction([closeGuard] {
        if (const auto g = closeGuard.lock())
            g->showWindow();
    });
    responses->start();
    registry_.get<NotificationStateController>()->start(); // runs on
    // Local data changes that bypass the use cases (received changes, a wipe) re-plan too.
    registry_.get<ReminderAutoReplan>()->attach();
    // The due check of a back-end that times reminders itself: at every minute, and at once when
    // the machine wakes or the clock or zone changes under it (its timer stood still or now
    // points at another instant).
    if (const auto timed = std::dynamic_pointer_cast<TimedNotificationService>(registry_.get<NotificationService>())) {
        std::weak_ptr<TimedNotificationService> weak = timed;
        minuteListener_ = clock->minuteNotifier().addListener([weak] {
            if (const auto t = weak.lock())
                t->showDue();
        });
        clockSignals_ = QObject::connect(registry_.get<ClockSignalSource>().get(), &ClockSignalSource::signalled,
                                         [weak](ClockSignal signal) {
                                             if (signal != ClockSignal::wake && signal != ClockSignal::clockChanged
                                                 && signal != ClockSignal::timeZoneChanged)
                                                 return;
                                             if (const auto t = weak.lock())
                                                 t->showDue();
                                         });
    }
    const auto sink = registry_.get<DockIconSink>();
    sink->prepare();
    dockIcon_ = std::make_unique<DockIconUpdater>(*clock, *sink);
    dockIcon_->start();
}

QCoro::Task<> RegistryAppEnvironment::loadTodayOccurrences()
{
    const auto clock = registry_.get<Clock>();
    const auto loadOccurrences = registry_.get<LoadOccurrencesUseCase>();
    const auto store = registry_.get<EventStore>();
    StoreCalendarEventSource events(*loadOccurrences, *store);
    QCoro::Task<int> count = countTodayOccurrences(*clock, events);
    co_await count; // the first read of the agenda; the number itself is not used
}

QCoro::Task<> RegistryAppEnvironment::prepareTimeZone()
{
    // Registered once the notification scheduler and the reminder planner exist.
    if (!registry_.isRegistered<PrepareTimeZoneUseCase>())
        co_return;
    const auto prepare = registry_.get<PrepareTimeZoneUseCase>();
    // The re-plan reads every event and plans on the window thread's behalf: requested now, it
    // takes the database ahead of the window's first week and month. It goes to the planner once
    // the window has painted its first frame (at the latest two seconds on, when no frame comes).
    prepare->deferReplan([gate = std::weak_ptr<FirstFrameGate>(firstFrame_)](std::function<void()> request) {
        if (const auto g = gate.lock())
            g->afterFirstFrame(std::move(request));
    });
    const auto longTasks = registry_.get<LongTaskRunner>();
    // Named first: GCC 12 destroys a lambda temporary inside a co_await expression twice.
    QCoro::Task<> preparation = longTasks->run([prepare]() -> QCoro::Task<> { co_await (*prepare)(); });
    co_await std::move(preparation);
}

namespace {

// The sync clock's stored state, loaded under the device id it last ran with, so every value taken
// from now on sorts above every value taken before, in this process or an earlier one, also when
// the sync engine cannot start (no keyring to read its device id from). The engine's start loads
// it again under the account's device id; a second load never moves the clock back.
QCoro::Task<> loadSyncClockState(std::shared_ptr<HlcPersistence> persistence)
{
    try {
        QCoro::Task<QString> reading = persistence->lastDeviceId();
        const QString deviceId = co_await std::move(reading);
        QCoro::Task<> loading = persistence->loadState(deviceId);
        co_await std::move(loading);
    } catch (...) {
        qCWarning(lcShell).noquote() << QStringLiteral("sync: falha ao começar: ") +
                                            errorTypeName(std::current_exception());
    }
}

} // namespace

void RegistryAppEnvironment::startCloudServices()
{
    loadSyncClockState(registry_.get<HlcPersistence>()); // runs on by itself
    // The first-sync guard listens before the engine starts, so the first run of a signed-in
    // account is guarded from its first status on; the coordinator then loads the stored session
    // and starts the engine (runs on by itself).
    registry_.get<InitialSyncGuard>()->start();
    registry_.get<SyncCoordinator>()->ensureStarted();
}

void RegistryAppEnvironment::firstFrameShown()
{
    firstFrame_->open();
}

void RegistryAppEnvironment::handleLaunchResponse()
{
    if (launchResponse_)
        registry_.get<NotificationResponseHandler>()->handle(*launchResponse_); // runs on
}

void RegistryAppEnvironment::reloadSettings()
{
    if (settings_)
        settings_->post(SettingsReloadRequested{});
}

void RegistryAppEnvironment::rebuildApplication()
{
    if (rebuild_)
        rebuild_();
}

void RegistryAppEnvironment::requestReminderReplan()
{
    registry_.get<ReminderReplanTrigger>()->request(); // runs on as its own task
}

void RegistryAppEnvironment::resume(bool cloudServicesStarted)
{
    registry_.get<ClockService>()->signal(ClockSignal::resumed);
    registry_.get<NotificationStateController>()->refresh(); // runs on
    // Back in the foreground: the sync engine reconnects its realtime link and syncs.
    if (cloudServicesStarted && registry_.isBuilt<SyncEngine>())
        registry_.get<SyncEngine>()->nudge();
}

void RegistryAppEnvironment::stop()
{
    firstFrame_->close();
    if (accessibility_ && accessibilityListener_)
        accessibility_->removeListener(*accessibilityListener_);
    accessibilityListener_.reset();
    if (dockIcon_) {
        dockIcon_->stop();
        dockIcon_.reset();
    }
    QObject::disconnect(clockSignals_);
    if (registry_.isBuilt<ClockService>()) {
        const auto clock = registry_.get<ClockService>();
        if (minuteListener_)
            clock->minuteNotifier().removeListener(*minuteListener_);
        clock->dispose();
    }
    minuteListener_.reset();
    if (registry_.isBuilt<NotificationResponseHandler>())
        registry_.get<NotificationResponseHandler>()->stop();
    if (registry_.isBuilt<NotificationStateController>())
        registry_.get<NotificationStateController>()->stop();
    if (registry_.isBuilt<ReminderAutoReplan>())
        registry_.get<ReminderAutoReplan>()->stop();
    if (layoutSaveHandler_ && registry_.isBuilt<QvCloseGuard>())
        registry_.get<QvCloseGuard>()->removeSaveHandler(*layoutSaveHandler_);
    layoutSaveHandler_.reset();
    if (layoutController_) {
        layoutController_->dispose();
        layoutController_.reset();
    }
}

ApplicationStartupSteps::ApplicationStartupSteps(ServiceRegistry& registry, std::shared_ptr<HostConnection> host,
                                                 QDBusConnection desktopBus)
    : registry_(registry), host_(std::move(host)), desktopBus_(std::move(desktopBus))
{
}

ApplicationStartupSteps::~ApplicationStartupSteps() = default;

void ApplicationStartupSteps::initializeBindings()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("the application object is missing");
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
}

QCoro::Task<> ApplicationStartupSteps::readComputerName()
{
    setProcessComputerName(co_await orvanta::readComputerName());
}

void ApplicationStartupSteps::configureServices()
{
    auto host = host_;
    registry_.registerLazySingleton<HostConnection>([host](ServiceRegistry&) { return host; });
    orvanta::configureServices(registry_);
}

void ApplicationStartupSteps::sweepDictationFolder()
{
    // Recordings left by a crash go; start-up does not wait for it, and the count is not needed.
    QTimer::singleShot(0, [folders = registry_.get<AppFolders>()] { cleanDictationFolder(*folders); });
}

void ApplicationStartupSteps::disableRuntimeFontFetching()
{
    // Fonts come only from the application's resources: Qt has no run-time font fetching.
}

void ApplicationStartupSteps::registerFontLicenses()
{
    orvanta::registerFontLicenses();
    // The icon set and the linked libraries join the fonts on the licence page.
    registerBundledLicences();
}

QCoro::Task<> ApplicationStartupSteps::initializeDateFormatting()
{
    if (!orvanta::initializeDateFormatting())
        throw std::runtime_error("the date formatter's locale data is not usable");
    registerEsperantoDateSymbols();
    co_return;
}

QCoro::Task<> ApplicationStartupSteps::readStartupSettings()
{
    const QLocale system = QLocale::system();
    QCoro::Task<StartupSettings> read =
        orvanta::readStartupSettings(registry_.get<PreferencesStore>(), system.uiLanguages(), system.name());
    settings_ = co_await read;
}

QCoro::Task<> ApplicationStartupSteps::warmUpFont()
{
    DesignFontLoader loader;
    co_await warmUpStartupFont(loader, settings_.fontFamily);
}

QCoro::Task<std::optional<NotificationResponse>> ApplicationStartupSteps::startNotifications()
{
    const auto service = registry_.get<NotificationService>();
    co_await service->ensureStarted();
    co_return co_await service->launchResponse();
}

QCoro::Task<> ApplicationStartupSteps::loadWindowLayout()
{
    QCoro::Task<QvWindowLayout> load = registry_.get<WindowLayoutStore>()->load();
    layout_ = co_await load;
}

QCoro::Task<> ApplicationStartupSteps::setUpWindow()
{
    const auto window = registry_.get<QvWindow>();
    window->setUp(layout_.bounds, QSizeF(1280, 820), QSizeF(960, 640), QStringLiteral("Orvanta"),
                  QvTitleBarStyle::hidden);
    if (!window->hasWindow())
        throw std::runtime_error("the host has no main window");
    co_return;
}

QCoro::Task<> ApplicationStartupSteps::hideWindow()
{
    registry_.get<QvWindow>()->hide();
    co_return;
}

void ApplicationStartupSteps::showWindowPlainly()
{
    showMainWindowWithDefaults(host_->mainWindow());
}

QCoro::Task<> ApplicationStartupSteps::watchAccessibility()
{
    // The desktop's colour scheme is asked for alongside the host's flags, so the first frame of
    // the system theme mode already has the desktop's brightness; it is followed from then on.
    if (!colorScheme_) {
        colorScheme_ = std::make_unique<OvSystemColorScheme>(desktopBus_);
        colorScheme_->start();
    }
    const AccessibilityFlags overrides = accessibilityOverrides();
    accessibility_ = std::make_shared<AccessibilityNotifier>(overrides, overrides);
    co_await orvanta::watchAccessibility(host_->messenger(), *accessibility_);
    // The portal's question ends by itself: an answer, an error, or its call time-out.
    if (!colorScheme_->isReady())
        co_await qCoro(colorScheme_.get(), &OvSystemColorScheme::ready);
}

void ApplicationStartupSteps::runRootView(const std::optional<NotificationResponse>& launchResponse)
{
    settingsController_ = registry_.get<SettingsController>();
    auto environment = std::make_shared<RegistryAppEnvironment>(registry_, layout_, launchResponse, accessibility_,
                                                                settingsController_, settings_, [this] { applyTheme(); });
    // The main calendar window is the home once the agenda is prepared.
    const std::weak_ptr<RegistryAppEnvironment> weakEnvironment = environment;
    const DesktopApp::HomeBuilder home = [this, weakEnvironment](QWidget* parent) -> QWidget* {
        CalendarWindowServices services;
        services.screen.calendar = registry_.get<CalendarController>();
        if (settingsController_)
            services.screen.settings = std::make_shared<SettingsScreenSettings>(settingsController_);
        services.screen.closeGuard = registry_.get<QvCloseGuard>();
        services.screen.unsavedEditGuard = registry_.get<UnsavedEditGuard>();
        services.screen.toasts = std::make_shared<ToastCenterScreenToasts>(registry_.get<ToastCenter>(), parent);
        services.screen.events = std::make_shared<UseCaseScreenEvents>(
            registry_.get<GetEventUseCase>(), registry_.get<SaveEventUseCase>(), registry_.get<EventChangeWatcher>(),
            registry_.get<SnoozeOccurrenceUseCase>());
        services.screen.clipboard = registry_.get<ClipboardService>();
        services.screen.aiGate = std::make_shared<AiScreenGate>(registry_.get<AiGate>());
        services.clock = registry_.get<ClockService>();
        services.sidebar = registry_.get<SidebarController>();
        services.search = registry_.get<SearchController>();
        if (const auto environment = weakEnvironment.lock())
            services.layout = environment->layoutController();
        if (!services.layout)
            services.layout = std::make_shared<WindowLayoutController>(registry_.get<WindowLayoutStore>(), layout_,
                                                                       nullptr);
        const auto window = registry_.get<QvWindow>();
        services.window = window.get();
        // The backup entry points around the window leave the caption strip free (see below).
        services.topInset = 0;
        services.preferences = std::make_shared<WindowCalendarPreferences>(registry_.get<PreferencesBackend>());
        // The clock format and first weekday as stored at start-up.
        services.settings = CalendarWindowSettings{settings_.timeFormat, settings_.weekFirstDay};
        if (settingsController_)
            services.settings.allDayReminderMinute = settingsController_->state().allDayReminderMinute;
        EventPanelHost* panel = attachEventPanel(services);
        const std::shared_ptr<SidebarController> sidebar = services.sidebar;
        auto* calendar = new CalendarWindow(std::move(services), parent);
        watchFirstLoadedFrame(calendar, sidebar, [weakEnvironment] {
            if (const auto environment = weakEnvironment.lock())
                environment->firstFrameShown();
        });
        panel->setParent(calendar); // the panel's host ends with the window
        *panelWindow_ = calendar;
        const QPointer<CalendarWindow> home = calendar;
        panel->setConfirmLeave([home]() -> QCoro::Task<bool> {
            if (!home)
                co_return false;
            QCoro::Task<bool> confirming = home->screen().confirmLeavePanel();
            co_return co_await confirming;
        });
        calendar->start();
        followReminderTaps(calendar);
        // The drop of a backup file anywhere on the window; the File menu runs its import and export.
        auto* backups = new BackupEntryPoints([this] { return registry_.get<BackupController>(); }, calendar, parent);
        attachSettings(backups, calendar);
        attachWindowCommands(calendar, backups, panel->panel());
        return backups;
    };
    auto* root = new DesktopApp(environment, home);
    root_ = root;
    theme_ = std::make_unique<OvApplicationTheme>(colorScheme_.get());
    host_->setRootView(root);
    applyTheme();
    root->run();
}

void ApplicationStartupSteps::attachSettings(BackupEntryPoints* entryPoints, CalendarWindow* calendar)
{
    // The window's File ▸ Settings…, Control+, and the account items open the dialog over it.
    settingsContext_ = entryPoints;
    // The calendar follows the clock format, first weekday and all-day time as they are saved.
    if (settingsController_) {
        const QPointer<CalendarWindow> home = calendar;
        QObject::connect(settingsController_.get(), &SettingsController::changed, calendar, [home](const AppSettings& s) {
            if (home)
                home->setSettings({s.clockFormat(), s.weekFirstDay, s.allDayReminderMinute});
        });
    }
}

void ApplicationStartupSteps::openSettings(SettingsSectionId section)
{
    if (settingsContext_)
        openSettingsFrom(settingsContext_, registry_, settingsController_.get(), section);
}

void ApplicationStartupSteps::attachWindowCommands(CalendarWindow* calendar, BackupEntryPoints* backups,
                                                   EventPanel* panel)
{
    WindowAppCommands commands;
    // Event ▸ Dictate the title and its keys: stop the running dictation, else start one in the
    // panel, offered while the gate says dictation is ready.
    commands.dictate = [controller = registry_.get<DictationController>()] {
        controller->toggle(); // runs on by itself
    };
    commands.dictationReady = [gate = std::weak_ptr<AiGate>(registry_.get<AiGate>())] {
        const auto g = gate.lock();
        return g && g->state().dictationReady();
    };
    const std::shared_ptr<QvWindow> window = registry_.get<QvWindow>();
    const std::shared_ptr<QvCloseGuard> guard = registry_.get<QvCloseGuard>();
    // Closing goes through the window's close request, so the close guard decides (as it does for
    // the window manager's own close, Alt+F4 included).
    commands.closeWindow = [window] { window->close(); };
    commands.toggleFullScreen = [window] { window->toggleFullScreen(); };
    commands.quit = [guard] { guard->quit(); }; // runs on by itself
    commands.showMainWindow = [guard] { guard->showWindow(); };
    commands.openSettings = [this](const QString& section) {
        openSettings(settingsSectionByName(section).value_or(SettingsSectionId::appearance));
    };
    const QPointer<BackupEntryPoints> entryPoints = backups;
    commands.importBackup = [entryPoints] {
        if (entryPoints)
            entryPoints->importBackup();
    };
    commands.exportBackup = [entryPoints] {
        if (entryPoints)
            entryPoints->exportBackup();
    };
    commands.backupBusy = [entryPoints] { return entryPoints && entryPoints->busy(); };
    commands.showAbout = [entryPoints] {
        if (entryPoints)
            showAbout(entryPoints); // runs on by itself
    };
    commands.showReleaseNotes = [this, entryPoints] {
        if (entryPoints)
            showReleaseNotes(entryPoints, registry_); // runs on by itself
    };
    // Event ▸ Interpret with AI and its keys: through the dictation controller to the open
    // panel's interpretation, offered while the gate says interpretation is available.
    commands.interpret = [interpreting = registry_.get<DictationController>()] {
        interpreting->interpret(); // runs on by itself
    };
    const std::shared_ptr<AiGate> gate = registry_.get<AiGate>();
    commands.aiParseAvailable = [weak = std::weak_ptr<AiGate>(gate)] {
        const auto g = weak.lock();
        return g && g->state().parseEvent;
    };
    QObject::connect(gate.get(), &AiGate::stateChanged, calendar, &CalendarWindow::refreshCommands);
    attachAccountCommands(commands, calendar, backups);
    attachAccountViews(calendar);
    QObject::connect(backups, &BackupEntryPoints::busyChanged, calendar, &CalendarWindow::refreshCommands);
    calendar->setAppCommands(std::move(commands));
}

void ApplicationStartupSteps::attachAccountViews(CalendarWindow* calendar)
{
    // The account card at the bottom of the sidebar and the status bar under the calendar, each
    // with its own status view.
    if (!registry_.isRegistered<AccountActions>())
        return;
    std::function<FloatingDateTime()> now;
    if (registry_.isRegistered<Clock>()) {
        const std::shared_ptr<Clock> clock = registry_.get<Clock>();
        now = [clock] { return clock->now(); };
    }
    AccountCardServices card;
    card.actions = registry_.get<AccountActions>();
    if (registry_.isRegistered<AvatarCache>())
        card.avatars = registry_.get<AvatarCache>();
    card.signIn = signInDialogServices(registry_);
    card.onOpenAccount = [this] { openSettings(SettingsSectionId::account); };
    card.onOpenSettings = [this] { openSettings(SettingsSectionId::appearance); };
    card.syncNowShortcut = mainShortcut(MainIntent::syncNow);
    card.settingsShortcut = mainShortcut(MainIntent::openSettings);
    card.now = now;
    calendar->setAccountCard(new AccountCard(std::move(card)));

    MainStatusBarServices bar;
    bar.actions = registry_.get<AccountActions>();
    if (registry_.isRegistered<NotificationStateController>())
        bar.notifications = registry_.get<NotificationStateController>();
    bar.onOpenAccount = [this] { openSettings(SettingsSectionId::account); };
    bar.now = now;
    calendar->setStatusBar(new MainStatusBar(std::move(bar)));
}

void ApplicationStartupSteps::attachAccountCommands(WindowAppCommands& commands, CalendarWindow* calendar,
                                                    QWidget* context)
{
    // The Account menu and its keys: sign in, sign out, sync now; enabled as the session comes
    // and goes.
    if (!registry_.isRegistered<AccountActions>())
        return;
    const std::shared_ptr<AccountService> account = registry_.get<AccountService>();
    const std::shared_ptr<AccountActions> actions = registry_.get<AccountActions>();
    const QPointer<QWidget> place = context;
    ServiceRegistry* registry = &registry_;
    commands.signedIn = [account] { return account->currentSession().has_value(); };
    commands.signIn = [place, registry] {
        if (place)
            showSignInDialog(place, signInDialogServices(*registry)); // runs on by itself
    };
    commands.signOut = [place, actions] {
        if (place)
            actions->signOut(place); // runs on by itself
    };
    commands.syncNow = [actions] { actions->syncNow(); }; // runs on by itself
    QObject::connect(account.get(), &AccountService::userChanges, calendar, &CalendarWindow::refreshCommands);
}

EventPanelHost* ApplicationStartupSteps::attachEventPanel(CalendarWindowServices& services)
{
    // The event panel in the window's inspector. The window asks its leave question through the
    // panel's own sheet, opens and starts events through the panel's controller, and its inspector
    // follows the panel when the panel closes or opens by itself.
    const std::shared_ptr<EventPanelController> controller = registry_.get<EventPanelController>();
    EventPanelHostServices panel;
    panel.controller = controller;
    panel.settings = settingsController_.get();
    panel.toasts = services.screen.toasts;
    panel.clipboard = registry_.get<ClipboardService>();
    panel.clock = registry_.get<ClockService>();
    panel.outcomeToasts = false; // the window shows the outcomes
    // The panel's Postpone is the window's: it says until when, or that it failed.
    panel.postpone = [window = panelWindow_](EventOccurrence occurrence) -> QCoro::Task<> {
        auto* calendar = qobject_cast<CalendarWindow*>(window->data());
        if (!calendar)
            co_return;
        QCoro::Task<> postponing = calendar->postpone(std::move(occurrence));
        co_await postponing;
    };
    const std::weak_ptr<CalendarController> calendar = services.screen.calendar;
    panel.openChanged = [calendar](bool open) {
        const auto holder = calendar.lock();
        if (!holder)
            return;
        if (!open && holder->state().inspectorOpen)
            holder->add(CalendarInspectorClosed{});
        else if (open && !holder->state().inspectorOpen)
            holder->add(CalendarInspectorToggled{});
    };
    auto* host = new EventPanelHost(std::move(panel), nullptr);
    followAiGate(registry_.get<AiGate>(), host->panel());
    attachAiDialogs(host->panel(), registry_.get<PreferencesStore>(),
                    [this] { openSettings(SettingsSectionId::ai); });
    services.screen.panel = std::make_shared<WindowEventPanel>(host->screenPanel(), controller);
    // The question itself is the panel's; the window shares one run of it among everyone who
    // asks at the same time, the panel's own close, new and duplicate included.
    services.askLeavePanel = [host]() -> QCoro::Task<bool> {
        QCoro::Task<bool> asking = host->askLeave();
        co_return co_await asking;
    };
    // Opened from the keyboard, a stored event puts the focus in the panel's title field.
    services.inspector = [host](QWidget*) {
        const QPointer<EventPanel> panel = host->panel();
        return InspectorPanel{panel, {}, [panel]() -> QWidget* { return panel ? panel->titleField()->editor() : nullptr; }};
    };
    attachDictation(host->panel());
    return host;
}

void ApplicationStartupSteps::attachDictation(EventPanel* panel)
{
    // The panel's microphone button and the window's dictation command go through the one
    // controller. This desktop has no microphone privacy page, so the popover offers none.
    PanelDictationServices dictation;
    dictation.controller = registry_.get<DictationController>();
    dictation.gate = registry_.get<AiGate>();
    dictation.makeRecorder = [this] { return registry_.get<DictationRecorder>(); };
    dictation.makeTranscriber = [this] { return registry_.get<Transcriber>(); };
    dictation.ensureDisclaimer = [store = registry_.get<PreferencesStore>()](QWidget* context) {
        return ensureAiDisclaimer(context, store);
    };
    dictation.showProviderProblem = [this](QWidget* context, AiClientErrorKind kind) {
        return showAiProviderProblem(context, kind, [this] { openSettings(SettingsSectionId::ai); });
    };
    attachPanelDictation(panel, std::move(dictation));
}

namespace {

// Shows the tapped reminder's day with its occurrence selected and opens it in the panel; a
// reminder whose event or occurrence is gone says so.
QCoro::Task<> openReminderTarget(QPointer<CalendarWindow> window, std::shared_ptr<GetEventUseCase> getEvent,
                                 NotificationSignal signal)
{
    if (std::holds_alternative<PlainTapSignal>(signal))
        co_return; // the window came forward; there is nothing to open
    std::optional<EventOccurrence> occurrence;
    if (const auto* open = std::get_if<OpenEventSignal>(&signal)) {
        QCoro::Task<std::optional<CalendarEvent>> lookup = getEvent->call(open->eventId);
        const std::optional<CalendarEvent> event = co_await std::move(lookup);
        if (event)
            occurrence = nextOccurrenceAfter(*event, open->occurrenceStart - std::chrono::microseconds{1});
        if (occurrence && occurrence->start != open->occurrenceStart)
            occurrence.reset();
    }
    if (!window)
        co_return;
    if (!occurrence) {
        window->screen().showEventUnavailable();
        co_return;
    }
    QCoro::Task<> revealing = window->revealOccurrence(*occurrence);
    co_await std::move(revealing);
}

} // namespace

void ApplicationStartupSteps::followReminderTaps(CalendarWindow* calendar)
{
    const auto responses = registry_.get<NotificationResponseHandler>();
    const auto getEvent = registry_.get<GetEventUseCase>();
    const QPointer<CalendarWindow> window = calendar;
    const auto open = [window, getEvent](const NotificationSignal& signal) {
        if (window)
            openReminderTarget(window, getEvent, signal); // runs on by itself
    };
    const int listener = responses->listen(open);
    std::weak_ptr<NotificationResponseHandler> weak = responses;
    QObject::connect(calendar, &QObject::destroyed, [weak, listener] {
        if (const auto r = weak.lock())
            r->unlisten(listener);
    });
    // A tap that came before the window existed opens once it is laid out.
    if (const std::optional<NotificationSignal> pending = responses->takePending())
        QTimer::singleShot(0, calendar, [open, signal = *pending] { open(signal); });
}

void ApplicationStartupSteps::applyTheme()
{
    if (!root_ || !theme_)
        return;
    // What the settings state holds wins; until it has loaded a value, the start-up one governs.
    const AppSettings current = settingsController_ ? settingsController_->state() : AppSettings{};
    // The interface language's locale is the application's, also for texts built outside the
    // widget tree.
    setCurrentAppLanguage(current.language.value_or(settings_.language));
    OvAppearanceInput input;
    input.themeMode = current.platformThemeMode.value_or(themeModeBrightness(settings_.themeMode));
    input.lightVariant = current.lightVariant.value_or(settings_.lightVariant);
    input.darkVariant = current.darkVariant.value_or(settings_.darkVariant);
    input.font = current.fontFamily.value_or(settings_.fontFamily);
    if (accessibility_) {
        input.increaseContrast = accessibility_->value().increaseContrast;
        input.reduceMotion = accessibility_->value().reduceMotion;
    }
    theme_->apply(root_, input);
}

void ApplicationStartupSteps::shutDown()
{
    if (root_) {
        root_->dispose();
        root_->releaseHome();
    }
}

} // namespace orvanta
