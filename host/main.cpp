// The orvanta executable: one instance per session, the window, the engine, the plug-ins and
// the host channels, then the application library is loaded and started.
#include "engine/app_loader.h"
#include "host/font_list_warm_up.h"
#include "host/host_application.h"
#include "host/host_engine.h"
#include "host/host_window.h"
#include "host/linux/channel_dock.h"
#include "host/linux/host_channels.h"
#include "host/linux/tray_icon.h"
#include "host/linux/quit_signals.h"
#include "host/linux/single_instance.h"
#include "platform/generated_plugins.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

namespace {

// Exit status when the application library cannot be loaded or started (EX_SOFTWARE).
constexpr int exitAppLibraryFailed = 70;
// Exit status when a running instance holds the session but does not answer (EX_TEMPFAIL).
constexpr int exitInstanceNotAnswering = 75;

#if defined(ORVANTA_DEV_HARNESS) || defined(ORVANTA_TEST_DOUBLES)
// Switches for automated runs, compiled only into the test and developer variants: the program
// as shipped reads none of them.

// The background-only mode: a window nobody sees or can click or type into.
bool backgroundOnlyRequested()
{
    return orvanta::isBackgroundOnlyValue(qgetenv("ORVANTA_PROVA_FUNDO"),
                                          qEnvironmentVariableIsSet("ORVANTA_PROVA_FUNDO"));
}

// Quit this many milliseconds after the window was first shown.
void armTestQuit(orvanta::HostWindow& window)
{
    bool ok = false;
    const int delayMs = qEnvironmentVariableIntValue("ORVANTA_TEST_QUIT_AFTER_MS", &ok);
    if (!ok)
        return;
    QObject::connect(&window, &orvanta::HostWindow::shown, &window, [delayMs] {
        std::fprintf(stdout, "orvanta: window shown\n");
        std::fflush(stdout);
        QTimer::singleShot(delayMs, qApp, &QCoreApplication::quit);
    });
}
#else
bool backgroundOnlyRequested()
{
    return false;
}

void armTestQuit(orvanta::HostWindow&) {}
#endif

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const orvanta::FontListWarmUp fontList;
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    // The application id: the desktop entry, the D-Bus name and the Wayland app id are one name.
    QApplication::setDesktopFileName(QString::fromLatin1(orvanta::SingleInstance::serviceName));

    // A second launch brings the running instance's window back and ends.
    orvanta::SingleInstance instance;
    switch (instance.claim()) {
    case orvanta::SingleInstance::Claim::first:
        break;
    case orvanta::SingleInstance::Claim::alreadyRunning:
        return 0;
    case orvanta::SingleInstance::Claim::notAnswering:
        std::fprintf(stderr,
                     "orvanta: Orvanta is already running but did not answer within %d s; "
                     "it may be busy or stuck (end it to start again)\n",
                     orvanta::SingleInstance::replyTimeoutMs / 1000);
        return exitInstanceNotAnswering;
    }

    orvanta::QuitSignals quitSignals;
    orvanta::HostWindow window(backgroundOnlyRequested());
    orvanta::HostEngine engine(window, QApplication::arguments());
    orvanta::RegisterGeneratedPlugins(engine.plugins());
    orvanta::HostApplication host(window, engine.hostMessenger());
    const auto channels = orvanta::openHostChannels(engine.hostMessenger(), window, host);
    engine.setTrayShown([&channels] { return channels->dock().tray().isShown(); });
    QObject::connect(&quitSignals, &orvanta::QuitSignals::quitRequested, &host,
                     &orvanta::HostApplication::requestUnattendedExit);
    QObject::connect(&instance, &orvanta::SingleInstance::reopenRequested, &host,
                     [&](const orvanta::ActivationToken& token) {
                         orvanta::handOnActivationToken(window.windowHandle(), token);
                         host.reopen();
                     });
    host.installQuitInterception();
    armTestQuit(window);

    orvanta::AppLoader loader;
    if (!loader.load(orvanta::AppLoader::candidatePaths(QApplication::applicationDirPath()))) {
        std::fprintf(stderr, "orvanta: %s\n", qPrintable(loader.errorText()));
        return exitAppLibraryFailed;
    }
    if (const int status = loader.start(engine); status != 0) {
        std::fprintf(stderr, "orvanta: the application library did not start (status %d)\n", status);
        return exitAppLibraryFailed;
    }
    host.setAppStarted(true);
    return QApplication::exec();
}
