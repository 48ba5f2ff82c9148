/*
 * Drives the application's state from creation to disposal. initState() starts the environment and
 * then prepareAgenda(), which loads today's occurrences, prepares the time zone and ends in the
 * ready or failed status; retry() runs it again after a failure. Cloud services start only after a
 * preparation that succeeded. mounted_ gates the entry points, while the shared alive_ flag tells
 * a suspended preparation that the state was disposed.
 */
#include "app/desktop_app_state.h"

#include "app/service_registry.h"
#include "app/shell_log.h"
#include "app/theme_switch_timer.h"
#include "engine/type_names.h"

#include <QGuiApplication>
#include <typeinfo>

namespace orvanta {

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
    // A service that fails to start must not keep the application on its splash.
    try {
        environment_->start();
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << QStringLiteral("app: falha ao iniciar os serviços da interface: ") +
                                            errorTypeName(error);
    }
    // last starts as active, so a first report of the active state is no resume; inactive followed
    // by active is one.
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
    if (preparing_)
        co_return;
    preparing_ = true;
    // The copy lives in the coroutine frame, so the flag can still be read after an await during
    // which this object was destroyed.
    const std::shared_ptr<bool> alive = alive_;
    bool failed = false;
    QString errorType;
    try {
        co_await environment_->loadTodayOccurrences();
        if (!*alive)
            co_return;
        co_await environment_->prepareTimeZone();
    } catch (const std::exception& error) {
        failed = true;
        errorType = errorTypeName(error);
    } catch (...) {
        failed = true;
        errorType = QStringLiteral("unknown");
    }
    if (!*alive)
        co_return; // disposed while preparing: nothing changes on screen
    // Cleared before the status is announced: a listener that calls retry() straight from
    // statusChanged(failed) would otherwise be turned away by the check at the top.
    preparing_ = false;
    if (failed)
        qCWarning(lcShell).noquote() << QStringLiteral("app: falha ao preparar a agenda: ") + errorType;
    else
        startCloudServices();
    if (!mounted_)
        co_return;
    setStatus(failed ? DesktopAppStatus::failed : DesktopAppStatus::ready);
    if (!failed && environment_->hasLaunchResponse() && !launchResponseHandled_) {
        // Set before the call, so the launch response is handled once even if handling it leads
        // back here.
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
    // Guards against a second start; onResume() also passes this flag on, so the environment knows
    // whether the cloud services were started.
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

void DesktopAppState::onThemeModeChanged(bool scheduled)
{
    if (mounted_)
        themeSwitchTimer_->setScheduled(scheduled);
}

void DesktopAppState::dispose()
{
    if (!mounted_)
        return;
    // Cleared first, so a second call, such as the destructor's after an explicit dispose(),
    // returns at once. The preparation, the resume handler and the theme timer are cut off before
    // the environment they use is stopped.
    mounted_ = false;
    *alive_ = false;
    disconnect(qGuiApp, nullptr, this, nullptr);
    themeSwitchTimer_->cancel();
    environment_->stop();
}

void DesktopAppState::setStatus(DesktopAppStatus status)
{
    if (status_ == status)
        return;
    status_ = status;
    emit statusChanged(status);
}

} // namespace orvanta
