/*
 * Switches the developer harness on in two steps. prepareDevHarness creates the stopwatch and the
 * frame clock early, so frames drawn before the user interface is fully up are measured too;
 * startDevHarness later takes the same two objects from the static pointers, fills one set of
 * services per extension group and opens the socket last. Both steps read the configuration from
 * the environment and do nothing without one. The groups mostly receive callbacks, so a service or
 * the calendar window is looked up when it is needed and may come and go between requests.
 */
#include "devtools/dev_harness_start.h"

#include "app/host/host_connection.h"
#include "app/startup/service_registry.h"
#include "app/window/qv_close_guard.h"
#include "app/window/qv_window.h"
#include "calendar/state/calendar_controller.h"
#include "calendar/window/calendar_window.h"
#include "app/clock/clock_service.h"
#include "app/clock/time_zone_source.h"
#include "app/host/dock_icon.h"
#include "settings/backup/backup_use_cases.h"
#include "devtools/benchmark.h"
#include "devtools/calendar_extensions.h"
#include "events/clock.h"
#include "devtools/dev_harness.h"
#include "devtools/frame_clock.h"
#include "devtools/grid_drag.h"
#include "events/usecases/event_use_cases.h"
#include "devtools/dev_server.h"
#include "devtools/input_simulation.h"
#include "devtools/notification_extensions.h"
#include "devtools/panel_extensions.h"
#include "database/event_store.h"
#include "sync/sources/event_sync_source.h"
#include "reminders/notification_state.h"
#include "calendar/state/calendar_screen_state.h"
#include "settings/dialog/settings_dialog_state.h"
#include "reminders/reminder_planner.h"
#include "devtools/recording_menu_delegate.h"
#include "devtools/window_extensions.h"
#include "devtools/account_ai_settings_groups.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace orvanta {

namespace {

// The start-up measurements live for the process.
DevStartupStopwatch* stopwatch = nullptr;
// Set together with `stopwatch` and not cleared afterwards. Both stay null when there is no
// configuration or the output folder was refused.
DevFrameClock* frameClock = nullptr;

} // namespace

bool prepareDevHarness(HostConnection& host)
{
    const std::optional<DevHarnessConfig> config = DevHarnessConfig::fromEnvironment();
    // A second call finds the stopwatch set and keeps the first measurements; another frame clock
    // would put a second event filter on the application.
    if (!config || stopwatch)
        return true;
    QString refusal;
    if (!prepareDevOutputFolder(config->outputDir, refusal, ::geteuid())) {
        std::fprintf(stderr, "orvanta: the developer output folder cannot be used: %s\n", qPrintable(refusal));
        return false;
    }
    // The stopwatch has to exist first, because the frame clock keeps a reference to it. It is
    // never deleted, so that reference stays valid, while the frame clock belongs to the
    // application object and ends with it.
    stopwatch = new DevStartupStopwatch;
    frameClock = new DevFrameClock(host.mainWindow(), *stopwatch, QCoreApplication::instance());
    return true;
}

void startDevHarness(ServiceRegistry& services, HostConnection& host,
                     std::function<std::optional<DevDisplayState>()> display,
                     std::function<void(SettingsSectionId)> openSettings)
{
    const std::optional<DevHarnessConfig> config = DevHarnessConfig::fromEnvironment();
    if (!config)
        return;
    // Extensions live until the process ends.
    static DevExtensionRegistry registry;
    WindowDevServices window;
    // The callbacks below copy this QPointer, so they answer null once the main window is
    // destroyed instead of following a stale address.
    QPointer<QWidget> mainWindow = host.mainWindow();
    // Searched by object name at each call, so a capture area that does not exist yet, or was
    // replaced, is handled without registering again.
    window.captureBoundary = [mainWindow]() -> QWidget* {
        return mainWindow ? mainWindow->findChild<QWidget*>(QStringLiteral("desktop-app-capture")) : nullptr;
    };
    // The close guard and the window are resolved once, here at start, unlike the services behind
    // the callbacks further down.
    window.closeGuard = services.get<QvCloseGuard>();
    window.config = *config;
    window.menus = std::make_shared<RecordingMenuDelegate>();
    window.window = services.get<QvWindow>();
    window.host = &host.messenger();
    window.display = std::move(display);
    registerWindowDevExtensions(registry, std::move(window));
    // The calendar of the main window's calendar screen, while there is one.
    const auto calendar = [mainWindow]() -> CalendarController* {
        CalendarWindow* screen = mainWindow ? mainWindow->findChild<CalendarWindow*>() : nullptr;
        return screen ? &screen->calendar() : nullptr;
    };
    CalendarDevServices calendarServices;
    calendarServices.window = [mainWindow]() -> CalendarWindow* {
        return mainWindow ? mainWindow->findChild<CalendarWindow*>() : nullptr;
    };
    // These callbacks hold `services` by reference and go to groups in a registry that lives as
    // long as the process, so the service registry has to outlive every request that may call
    // them.
    calendarServices.clock = [&services] { return services.get<Clock>(); };
    calendarServices.clockService = [&services] { return services.get<ClockService>(); };
    calendarServices.zones = [&services] { return services.get<TimeZoneSource>(); };
    calendarServices.mainWindow = [mainWindow]() -> QWidget* { return mainWindow.data(); };
    // May be null when the preparation did not run; nextDevFrame returns at once for a null clock.
    calendarServices.frames = frameClock;
    // The sink is optional, so its registration is checked before it is fetched and an empty
    // pointer stands for its absence.
    calendarServices.dockSink = [&services]() -> std::shared_ptr<DockIconSink> {
        return services.isRegistered<DockIconSink>() ? services.get<DockIconSink>() : nullptr;
    };
    calendarServices.outputDir = config->outputDir;
    calendarServices.readBackup = [&services] { return services.get<ReadBackupFileUseCase>(); };
    calendarServices.importEvents = [&services] { return services.get<ImportEventsUseCase>(); };
    registerCalendarDevExtensions(registry, std::move(calendarServices));
    // The benchmark needs both objects from prepareDevHarness. Without them it is left out and the
    // other groups are registered all the same.
    if (stopwatch && frameClock) {
        BenchmarkServices bench;
        bench.config = *config;
        bench.stopwatch = stopwatch;
        bench.frames = frameClock;
        bench.calendar = calendar;
        bench.window = [mainWindow]() -> CalendarWindow* {
            return mainWindow ? mainWindow->findChild<CalendarWindow*>() : nullptr;
        };
        bench.search = [&services] { return services.get<SearchEventsUseCase>(); };
        startBenchmark(registry, std::move(bench));
    }
    PanelDevServices panel;
    panel.window = [mainWindow]() -> CalendarWindow* {
        return mainWindow ? mainWindow->findChild<CalendarWindow*>() : nullptr;
    };
    panel.events = [&services] { return services.get<EventStore>(); };
    // The return type is written out so that the database source is handed over as the general
    // EventSyncSource interface.
    panel.syncSource = [&services]() -> std::shared_ptr<EventSyncSource> { return services.get<DatabaseEventSyncSource>(); };
    panel.outputDir = config->outputDir;
    // Copied before `panel` is moved into the registration below, because panelState in the
    // notification group needs the same lookup.
    const std::function<CalendarWindow*()> panelWindow = panel.window;
    registerPanelDevExtensions(registry, std::move(panel));
    NotificationDevServices notifications;
    notifications.service = [&services] { return services.get<NotificationService>(); };
    notifications.replan = [&services] { return services.get<ReminderPlanner>()->requestReplan(); };
    notifications.refresh = [&services] { return services.get<NotificationStateController>()->refresh(); };
    notifications.state = [&services] { return services.get<NotificationStateController>()->state(); };
    notifications.hasCalendarScreen = [] { return CalendarScreenHandle::current() != nullptr; };
    // The header gives this parameter an empty default, and calling an empty std::function throws
    // std::bad_function_call. Without a handler the request to open a section does nothing.
    notifications.openSettings = [open = std::move(openSettings)](SettingsSectionId section) {
        if (open)
            open(section);
    };
    notifications.openSettingsDialogs = [] { return SettingsDialogState::openDialogCount(); };
    // Without a calendar window the answer is nullopt, which keeps that case apart from a state
    // object that happens to be empty.
    notifications.panelState = [panelWindow]() -> std::optional<QJsonObject> {
        CalendarWindow* window = panelWindow();
        return window ? std::optional<QJsonObject>(panelDevState(*window)) : std::nullopt;
    };
    registerNotificationDevExtensions(registry, std::move(notifications));
    registerAccountAiSettingsGroups(registry, services, mainWindow);

    // Created after the groups above are registered, so the first client already finds them. When
    // listening fails, the application runs on without a harness, whereas a refused output folder
    // makes prepareDevHarness answer false.
    auto* server = new DevRpcServer(registry, QCoreApplication::instance());
    if (!server->listen(config->socketPath)) {
        std::fprintf(stderr, "orvanta: the developer harness cannot listen: %s\n", qPrintable(server->errorText()));
        return;
    }
    std::fprintf(stdout, "orvanta: developer harness on %s\n", qPrintable(server->socketPath()));
    // Output to a pipe or a file is block-buffered, so without the flush a script waiting for this
    // line could wait for a long time.
    std::fflush(stdout);
}

} // namespace orvanta
