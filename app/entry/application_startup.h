#pragma once
// The application's own start-up steps and the root's environment over the service registry.
#include "app/window/desktop_app_state.h"
#include "app/startup/startup_sequence.h"
#include "app/startup/startup_settings.h"
#include "app/window/window_layout.h"

#include <QDBusConnection>
#include <QPointer>
#include <QWidget>
#include <memory>

class QWidget;

namespace orvanta {

class AccessibilityNotifier;
class BackupEntryPoints;
enum class SettingsSectionId;
class CalendarWindow;
struct WindowAppCommands;
struct CalendarWindowServices;
class DesktopApp;
class DockIconUpdater;
class EventPanel;
class EventPanelHost;
class FirstFrameGate;
class HostConnection;
class OvApplicationTheme;
class OvSystemColorScheme;
class ServiceRegistry;
class SettingsController;
class WindowLayoutController;

// Shows the main window with its defaults: title "Orvanta", minimum 960 x 640, 1280 x 820
// centred on the screen under the cursor.
void showMainWindowWithDefaults(QWidget* window);

// The root's services, looked up in the registry where they are registered.
class RegistryAppEnvironment final : public DesktopAppEnvironment {
public:
    // `settings` is the root's settings state, seeded with `startup` when the root starts;
    // `rebuild` re-applies what the accessibility flags and the settings decide.
    RegistryAppEnvironment(ServiceRegistry& registry, QvWindowLayout layout,
                           std::optional<NotificationResponse> launchResponse,
                           std::shared_ptr<AccessibilityNotifier> accessibility,
                           std::shared_ptr<SettingsController> settings, StartupSettings startup,
                           std::function<void()> rebuild);
    ~RegistryAppEnvironment() override;

    void start() override;
    SettingsController* settings() override { return settings_.get(); }
    QCoro::Task<> loadTodayOccurrences() override;
    QCoro::Task<> prepareTimeZone() override;
    void startCloudServices() override;
    bool hasLaunchResponse() const override { return launchResponse_.has_value(); }
    void handleLaunchResponse() override;
    void reloadSettings() override;
    void rebuildApplication() override;
    void requestReminderReplan() override;
    void resume(bool cloudServicesStarted) override;
    void stop() override;

    // The main window's remembered layout while the root runs (null before it starts).
    std::shared_ptr<WindowLayoutController> layoutController() const { return layoutController_; }
    // The main window has painted its first frame with the calendar loaded.
    void firstFrameShown();

private:
    ServiceRegistry& registry_;
    QvWindowLayout layout_;
    std::optional<NotificationResponse> launchResponse_;
    std::shared_ptr<AccessibilityNotifier> accessibility_;
    std::shared_ptr<SettingsController> settings_;
    StartupSettings startup_;
    std::function<void()> rebuild_;
    std::shared_ptr<WindowLayoutController> layoutController_;
    // What start-up leaves until the main window's first frame: the first reminder re-plan.
    std::shared_ptr<FirstFrameGate> firstFrame_;
    std::optional<int> layoutSaveHandler_;
    std::optional<int> accessibilityListener_;
    std::unique_ptr<DockIconUpdater> dockIcon_;
    std::optional<int> minuteListener_;
    QMetaObject::Connection clockSignals_;
};

class ApplicationStartupSteps final : public StartupSteps {
public:
    // `desktopBus` carries the desktop portal whose colour scheme the system theme mode follows.
    ApplicationStartupSteps(ServiceRegistry& registry, std::shared_ptr<HostConnection> host,
                            QDBusConnection desktopBus = QDBusConnection::sessionBus());
    ~ApplicationStartupSteps() override;

    void initializeBindings() override;
    QCoro::Task<> readComputerName() override;
    void configureServices() override;
    void sweepDictationFolder() override;
    void disableRuntimeFontFetching() override;
    void registerFontLicenses() override;
    QCoro::Task<> initializeDateFormatting() override;
    QCoro::Task<> readStartupSettings() override;
    QCoro::Task<> warmUpFont() override;
    QCoro::Task<std::optional<NotificationResponse>> startNotifications() override;
    QCoro::Task<> loadWindowLayout() override;
    QCoro::Task<> setUpWindow() override;
    QCoro::Task<> hideWindow() override;
    void showWindowPlainly() override;
    QCoro::Task<> watchAccessibility() override;
    void runRootView(const std::optional<NotificationResponse>& launchResponse) override;

    // Stops the root before the services go away.
    void shutDown();
    const StartupSettings& settings() const { return settings_; }
    // The application's theme once the root runs (null before).
    const OvApplicationTheme* theme() const { return theme_.get(); }
    // The accessibility flags the application follows (null before they are watched).
    const AccessibilityNotifier* accessibility() const { return accessibility_.get(); }
    // The root's settings state (null before the root runs).
    SettingsController* settingsController() const { return settingsController_.get(); }
    // Opens the settings dialog at `section` over the home window; nothing while one is open or
    // before the home exists. The menus and the account entry points call it.
    void openSettings(SettingsSectionId section);

private:
    void applyTheme();
    // Builds the event panel for the window's inspector and fills the window's panel services.
    EventPanelHost* attachEventPanel(CalendarWindowServices& services);
    // A tap on a reminder opens its occurrence in the window.
    void followReminderTaps(CalendarWindow* calendar);
    void attachSettings(BackupEntryPoints* entryPoints, CalendarWindow* calendar);
    // The window's commands that other areas and the window itself carry out.
    void attachWindowCommands(CalendarWindow* calendar, BackupEntryPoints* backups, EventPanel* panel);
    // Dictation in the event panel and the window's dictation command.
    void attachDictation(EventPanel* panel);
    void attachAccountCommands(WindowAppCommands& commands, CalendarWindow* calendar, QWidget* context);
    void attachAccountViews(CalendarWindow* calendar);

    ServiceRegistry& registry_;
    std::shared_ptr<HostConnection> host_;
    StartupSettings settings_;
    std::shared_ptr<SettingsController> settingsController_;
    QvWindowLayout layout_;
    std::shared_ptr<AccessibilityNotifier> accessibility_;
    DesktopApp* root_ = nullptr;
    QPointer<QWidget> settingsContext_; // the home the settings dialog opens over
    // The calendar window once it exists: the event panel, built first, acts through it.
    std::shared_ptr<QPointer<QWidget>> panelWindow_ = std::make_shared<QPointer<QWidget>>();
    QDBusConnection desktopBus_;
    std::unique_ptr<OvSystemColorScheme> colorScheme_;
    std::unique_ptr<OvApplicationTheme> theme_;
};

} // namespace orvanta
