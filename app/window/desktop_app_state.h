#pragma once
// The root's state: the start-up status, the agenda preparation with its retry, the cloud
// services started once, the launch response handed on once, resume handling and disposal.
#include "app/startup/app_status.h"
#include "settings/app_settings.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

namespace orvanta {

class SettingsController;
class ThemeSwitchTimer;

// The settings changes the root reacts to. A reminder re-plan: not before the settings have
// loaded once; then a change of language or clock format, or of a default reminder or the all-day
// reminder time. A rebuild of the application: the shown brightness, language, either theme
// variant or font changed.
bool settingsNeedReplan(const AppSettings& previous, const AppSettings& current);
bool settingsChangeApplication(const AppSettings& previous, const AppSettings& current);

// What the root needs of the long-lived services. The application's implementation looks them
// up in the service registry; tests give their own.
class DesktopAppEnvironment {
public:
    virtual ~DesktopAppEnvironment() = default;

    // Creation, in order: close guard and its layout save handler, the synced-settings
    // subscription, the start-up settings posted to the settings state, the accessibility
    // listener, the clock and the notification handlers, the reminder auto re-plan, the minute
    // listener, the Dock icon.
    virtual void start() = 0;
    // The root's one settings state, which the whole interface reads (null when there is none).
    virtual SettingsController* settings() = 0;
    // The first read of the agenda: today's occurrences, from today 00:00 to tomorrow 00:00.
    virtual QCoro::Task<> loadTodayOccurrences() = 0;
    // The time-zone preparation, inside a long task.
    virtual QCoro::Task<> prepareTimeZone() = 0;
    // The initial-sync guard, then the sync coordinator.
    virtual void startCloudServices() = 0;
    // The response that launched the app, handed to the notification response handler.
    virtual bool hasLaunchResponse() const = 0;
    virtual void handleLaunchResponse() = 0;
    // Asks the settings to be read again (resume, scheduled theme switch).
    virtual void reloadSettings() = 0;
    // Builds the application's theme, language and font again from the settings.
    virtual void rebuildApplication() = 0;
    // Re-plans every reminder (a reminder setting changed).
    virtual void requestReminderReplan() = 0;
    // Resume after the settings reload: the clock's resumed signal, the notification state
    // refresh, and, when the cloud services run, the sync nudge.
    virtual void resume(bool cloudServicesStarted) = 0;
    // Disposal, in order, of what start() started.
    virtual void stop() = 0;
};

class DesktopAppState : public QObject {
    Q_OBJECT
public:
    // `now` is the local clock of the theme switch timer (the system clock when empty).
    explicit DesktopAppState(std::shared_ptr<DesktopAppEnvironment> environment,
                             std::function<QDateTime()> now = {}, QObject* parent = nullptr);
    ~DesktopAppState() override;

    DesktopAppStatus status() const { return status_; }
    // Why the last preparation failed (meaningful while the status is failed).
    StartupFailure failure() const { return failure_; }
    bool cloudServicesStarted() const { return cloudServicesStarted_; }
    bool launchResponseHandled() const { return launchResponseHandled_; }
    bool mounted() const { return mounted_; }
    ThemeSwitchTimer& themeSwitchTimer() { return *themeSwitchTimer_; }
    // The settings state the interface reads (null when the environment has none).
    SettingsController* settings() const { return environment_->settings(); }

    // Follows the settings state, starts the services and the first agenda preparation (not
    // awaited).
    void initState();
    // One preparation: the agenda read, then the time zone; ready or failed when it ends.
    QCoro::Task<> prepareAgenda();
    // The failure view's retry: back to preparing, and prepare again.
    void retry();
    void startCloudServices();
    // The application became active again.
    void onResume();
    // The theme mode of the settings changed: the scheduled mode keeps the switch timer armed.
    void onThemeModeChanged(bool scheduled);
    // Stops everything; a preparation that ends later changes nothing.
    void dispose();

signals:
    void statusChanged(orvanta::DesktopAppStatus status);

private:
    void setStatus(DesktopAppStatus status);
    void onSettings(const AppSettings& current);

    std::shared_ptr<DesktopAppEnvironment> environment_;
    std::unique_ptr<ThemeSwitchTimer> themeSwitchTimer_;
    std::shared_ptr<bool> alive_;
    DesktopAppStatus status_ = DesktopAppStatus::preparing;
    StartupFailure failure_ = StartupFailure::unreadable;
    bool cloudServicesStarted_ = false;
    bool launchResponseHandled_ = false;
    bool mounted_ = false;
    bool preparing_ = false;
    AppSettings lastSettings_;
    QMetaObject::Connection settingsConnection_;
};

} // namespace orvanta
