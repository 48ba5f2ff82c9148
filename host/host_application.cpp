#include "host/host_application.h"

#include "engine/method_channel.h"
#include "host/host_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>

namespace orvanta {

Q_LOGGING_CATEGORY(lcHost, "orvanta.host")

namespace {
constexpr const char* windowChannel = "quorvel/window";
}

HostApplication::HostApplication(HostWindow& window, BinaryMessenger& messenger, QuitNow quitNow, QObject* parent)
    : QObject(parent), window_(window), messenger_(messenger),
      quitNow_(quitNow ? std::move(quitNow) : QuitNow([] { QCoreApplication::exit(0); }))
{
    // Closing the window only hides it while the application runs; the process ends through a
    // quit request, never because its last window went away.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);
    connect(&window_, &HostWindow::closed, this, &HostApplication::onWindowClosed);
}

HostApplication::~HostApplication()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void HostApplication::installQuitInterception()
{
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(this);
    if (auto* gui = qobject_cast<QGuiApplication*>(application)) {
        connect(gui, &QGuiApplication::commitDataRequest, this, &HostApplication::onCommitData, Qt::DirectConnection);
        // The session must not restart the program on its own: the user launches it.
        connect(gui, &QGuiApplication::saveStateRequest, this,
                [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); },
                Qt::DirectConnection);
    }
}

bool HostApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !quitting_) {
        // QCoreApplication::quit() from anywhere (a session's end included): ask first.
        event->ignore();
        requestExit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void HostApplication::onCommitData(QSessionManager& manager)
{
    manager.setRestartHint(QSessionManager::RestartNever);
    // The session is ending: the application saves without asking anybody.
    requestUnattendedExit();
}

void HostApplication::requestExit()
{
    requestExitOf(false);
}

void HostApplication::requestUnattendedExit()
{
    requestExitOf(true);
}

void HostApplication::requestExitOf(bool unattended)
{
    if (quitting_)
        return;
    if (!appStarted_) {
        quitting_ = true;
        emit exitDecided(true);
        quitNow_();
        return;
    }
    // The running request's answer settles this one too, unless that one may be waiting for the
    // user and this one cannot wait.
    if (exitPending_ && (!unattended || unattendedPending_))
        return;
    exitPending_ = true;
    unattendedPending_ = unattendedPending_ || unattended;
    ++requestsInFlight_;
    EncodableValue arguments;
    if (unattended)
        arguments = EncodableMap{{EncodableValue("unattended"), EncodableValue(true)}};
    // The messenger answers every call, also one still waiting when it goes after this object.
    MethodChannel(messenger_, windowChannel)
        .invokeMethod("exitRequested", arguments,
                      [self = QPointer<HostApplication>(this), unattended](MethodResponse response) {
                          if (self)
                              self->onExitAnswer(response, unattended);
                      });
}

void HostApplication::onExitAnswer(const MethodResponse& response, bool unattended)
{
    --requestsInFlight_;
    exitPending_ = requestsInFlight_ > 0;
    if (unattended)
        unattendedPending_ = false;
    if (quitting_)
        return;
    if (keepsRunning(response)) {
        qCInfo(lcHost).noquote() << QStringLiteral("host: a aplicação recusou sair");
        emit exitDecided(false);
        return;
    }
    quitting_ = true;
    emit exitDecided(true);
    quitNow_();
}

bool HostApplication::keepsRunning(const MethodResponse& response)
{
    if (!response.isSuccess())
        return false;
    const std::string* text = response.value.get<std::string>();
    return text && *text == "cancel";
}

void HostApplication::reopen()
{
    if (window_.isVisible() && !window_.isMinimized()) {
        // What the system does for a relaunched application: its window comes forward.
        window_.raise();
        window_.activateWindow();
        return;
    }
    if (!appStarted_)
        return;
    // A hidden or minimised window: the application shows it.
    MethodChannel(messenger_, windowChannel).invokeMethod("reopen", {});
}

void HostApplication::onWindowClosed()
{
    // The main window closed for real (not hidden): the application is done with it.
    QTimer::singleShot(0, this, &HostApplication::requestExit);
}

} // namespace orvanta
