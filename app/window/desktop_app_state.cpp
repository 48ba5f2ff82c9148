/*
 * Brings the root of the application from preparing to ready or failed and passes later settings
 * changes and resumes on to the environment. initState() subscribes to the settings, starts the
 * services and launches prepareAgenda(), whose outcome sets the status; retry() runs it again
 * after a failure. Success also starts the cloud services and hands over the launch response. The
 * flag behind alive_ is shared with a suspended preparation, which tests it before touching
 * members again.
 */
#include "app/window/desktop_app_state.h"

#include "app/startup/service_registry.h"
#include "app/startup/shell_log.h"
#include "app/clock/theme_switch_timer.h"
#include "database/schema.h"
#include "engine/type_names.h"
#include "settings/settings_controller.h"

#include <QGuiApplication>
#include <typeinfo>

namespace orvanta {

// The previous state decides: going from not yet loaded to loaded is the arrival of the stored
// values and not a change to plan for.
bool settingsNeedReplan(const AppSettings& previous, const AppSettings& current)
{
    if (previous.status != AppStateStatus::loaded)
        return false;
    if (previous.language != current.language || previous.timeFormat != current.timeFormat)
        return true;
    return previous.timedReminder != current.timedReminder || previous.allDayReminder != current.allDayReminder
        || previous.allDayReminderMinute != current.allDayReminderMinute;
}

bool settingsChangeApplication(const AppSettings& previous, const AppSettings& current)
{
    // Compares platformThemeMode and not themeMode. A switch of brightness within one mode
    // therefore rebuilds, while a new mode that leaves platformThemeMode as it was does not.
    return previous.platformThemeMode != current.platformThemeMode || previous.language != current.language
        || previous.lightVariant != current.lightVariant || previous.darkVariant != current.darkVariant
        || previous.fontFamily != current.fontFamily;
}

// The timer sets no theme itself. It asks for the settings to be read again, and a resulting
// change comes back through onSettings().
DesktopAppState::DesktopAppState(std::shared_ptr<DesktopAppEnvironment> environment, std::function<QDateTime()> now,
                                 QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      themeSwitchTimer_(std::make_unique<ThemeSwitchTimer>([this] { environment_->reloadSettings(); }, std::move(now))),
      alive_(std::make_shared<bool>(true))
{
}

DesktopAppState::~DesktopAppState()
{
    dispose();
}

void DesktopAppState::initState()
{
    if (mounted_)
        return;
    mounted_ = true;
    if (SettingsController* settings = environment_->settings()) {
        // The snapshot and the connection come before start(), so a change that start() causes is
        // seen and compared with the state from before it.
        lastSettings_ = settings->state();
        settingsConnection_ = connect(settings, &SettingsController::changed, this, &DesktopAppState::onSettings);
    }
    // A service that fails to start must not keep the application on its splash.
    try {
        environment_->start();
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << QStringLiteral("app: falha ao iniciar os serviços da interface: ") +
                                            errorTypeName(error);
    }
    // The last state begins as active, so an active signal right after launch is no resume.
    // Active, inactive, active calls onResume() once, at the third state.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this, last = Qt::ApplicationActive](Qt::ApplicationState state) mutable {
        const bool resumed = state == Qt::ApplicationActive && last != Qt::ApplicationActive;
        last = state;
        if (resumed && mounted_)
            onResume();
    });
    prepareAgenda(); // runs in the background of creation
}

QCoro::Task<> DesktopAppState::prepareAgenda()
{
    // A second call during a running preparation returns at once; it does not wait for the first
    // one's result.
    if (preparing_)
        co_return;
    preparing_ = true;
    // The local copy keeps the flag readable after this object has been destroyed during a wait,
    // when the members are no longer there to read.
    const std::shared_ptr<bool> alive = alive_;
    bool failed = false;
    QString errorType;
    // Stays as it is for errors that neither of the two typed handlers below matches. Those stand
    // first because the first matching handler wins.
    StartupFailure failure = StartupFailure::unreadable;
    try {
        co_await environment_->loadTodayOccurrences();
        if (!*alive)
            co_return;
        co_await environment_->prepareTimeZone();
    } catch (const DatabaseFromNewerVersionError& error) {
        failed = true;
        errorType = errorTypeName(error);
        failure = StartupFailure::newerVersion;
    } catch (const DatabaseNotWritableError& error) {
        failed = true;
        errorType = errorTypeName(error);
        failure = StartupFailure::notWritable;
    } catch (const std::exception& error) {
        failed = true;
        errorType = errorTypeName(error);
    } catch (...) {
        failed = true;
        errorType = QStringLiteral("unknown");
    }
    if (!*alive)
        co_return; // disposed while preparing: nothing changes on screen
    // Cleared before the status is announced, so a listener that calls retry() straight from
    // statusChanged gets a new run.
    preparing_ = false;
    if (failed)
        qCWarning(lcShell).noquote() << QStringLiteral("app: falha ao preparar a agenda: ") + errorType;
    else
        startCloudServices();
    if (!mounted_)
        co_return;
    // Set before the status, because listeners of statusChanged may read failure() at once.
    failure_ = failure;
    setStatus(failed ? DesktopAppStatus::failed : DesktopAppStatus::ready);
    // The flag is set before the call, so a preparation started from inside the handler cannot
    // hand the same response over twice.
    if (!failed && environment_->hasLaunchResponse() && !launchResponseHandled_) {
        launchResponseHandled_ = true;
        environment_->handleLaunchResponse();
    }
}

void DesktopAppState::retry()
{
    if (!mounted_ || status_ != DesktopAppStatus::failed)
        return;
    setStatus(DesktopAppStatus::preparing);
    prepareAgenda();
}

void DesktopAppState::startCloudServices()
{
    if (cloudServicesStarted_)
        return;
    cloudServicesStarted_ = true;
    environment_->startCloudServices();
}

void DesktopAppState::onResume()
{
    environment_->reloadSettings();
    environment_->resume(cloudServicesStarted_);
}

void DesktopAppState::onSettings(const AppSettings& current)
{
    // Replaced before anything reacts, so a change raised by one of the calls below is compared
    // with these settings and not with older ones.
    const AppSettings previous = std::exchange(lastSettings_, current);
    if (!mounted_)
        return;
    // Before the status is ready the change is only recorded in lastSettings_, and no re-plan is
    // requested for it.
    if (status_ == DesktopAppStatus::ready && settingsNeedReplan(previous, current))
        environment_->requestReminderReplan();
    if (previous.themeMode != current.themeMode)
        onThemeModeChanged(current.themeMode == OvThemeMode::scheduled);
    if (settingsChangeApplication(previous, current))
        environment_->rebuildApplication();
}

void DesktopAppState::onThemeModeChanged(bool scheduled)
{
    if (mounted_)
        themeSwitchTimer_->setScheduled(scheduled);
}

void DesktopAppState::dispose()
{
    // Lets the destructor call this after an explicit dispose(), and keeps stop() from running
    // when initState() never did.
    if (!mounted_)
        return;
    mounted_ = false;
    *alive_ = false;
    disconnect(qGuiApp, nullptr, this, nullptr);
    disconnect(settingsConnection_);
    themeSwitchTimer_->cancel();
    environment_->stop();
}

void DesktopAppState::setStatus(DesktopAppStatus status)
{
    // Announces real transitions only. The new value is stored before the signal, so a listener
    // reading status() sees it.
    if (status_ == status)
        return;
    status_ = status;
    emit statusChanged(status);
}

} // namespace orvanta
