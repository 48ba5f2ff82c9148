// A stand-in application library for the host's process tests: it sets the main window up with
// the real window service, close guard and layout store, and reports what happens on stdout.
// Test-only switches:
//   ORVANTA_TEST_CANCEL_QUIT=1   a confirmer answers cancel to every quit
//   ORVANTA_TEST_START_HIDDEN=1  the window is hidden right after set-up
//   ORVANTA_TEST_GEOMETRY=x,y,w,h  the window is moved there after set-up
//   ORVANTA_TEST_CLOSE_AFTER_MS=n  the window gets a close request after n ms
#include "app/host/host_connection.h"
#include "app/window/qv_close_guard.h"
#include "app/window/qv_window.h"
#include "app/window/window_layout_controller.h"
#include "app/window/window_layout_store.h"
#include "engine/engine_context.h"
#include "settings/preferences_file.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::fprintf(stdout, "orvanta-test: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// Reports the window being minimised or restored.
class MinimizedReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            const bool minimized = static_cast<QWidget*>(watched)->isMinimized();
            if (minimized != reported_) {
                reported_ = minimized;
                say(QStringLiteral("minimized %1").arg(minimized ? "true" : "false"));
            }
        }
        return false;
    }

private:
    bool reported_ = false;
};

struct WindowShell {
    std::unique_ptr<orvanta::HostConnection> connection;
    std::shared_ptr<orvanta::WindowLayoutStore> store;
    std::shared_ptr<orvanta::QvWindow> window;
    std::shared_ptr<orvanta::QvCloseGuard> guard;
    std::unique_ptr<orvanta::WindowLayoutController> controller;
    std::unique_ptr<MinimizedReporter> minimized;
};

WindowShell& shell()
{
    static WindowShell instance;
    return instance;
}

int startWindowShell(orvanta::EngineContext* context)
{
    using namespace orvanta;
    WindowShell& s = shell();
    // Torn down while the engine and the window still exist, not at static destruction.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { shell() = WindowShell{}; });
    s.connection = std::make_unique<HostConnection>(*context);
    s.store = std::make_shared<WindowLayoutStore>(
        std::make_shared<IniPreferencesBackend>(std::make_shared<PreferencesFile>()));
    const QvWindowLayout layout = QCoro::waitFor(s.store->load());
    s.window = std::make_shared<QvWindow>(*s.connection);
    auto* content = new QLabel(QStringLiteral("Orvanta"));
    content->setAlignment(Qt::AlignCenter);
    s.connection->setRootView(content);
    s.window->setUp(layout.bounds);
    s.guard = std::make_shared<QvCloseGuard>(s.window, QvCloseAction::hide);
    s.guard->attach();
    s.controller = std::make_unique<WindowLayoutController>(s.store, layout, s.window);
    WindowLayoutController* controller = s.controller.get();
    s.guard->addSaveHandler([controller]() -> QCoro::Task<bool> {
        QCoro::Task<> flush = controller->flush();
        co_await flush;
        co_return true;
    });
    if (qgetenv("ORVANTA_TEST_CANCEL_QUIT") == "1") {
        s.guard->addConfirmer([]() -> QCoro::Task<QvCloseAnswer> {
            say(QStringLiteral("quit cancelled"));
            co_return QvCloseAnswer::cancel;
        });
    }
    QObject::connect(s.window.get(), &QvWindow::visibilityChanges,
                     [](bool visible) { say(QStringLiteral("visible %1").arg(visible ? "true" : "false")); });
    QObject::connect(s.window.get(), &QvWindow::reopenRequests, [] {
        // The launcher's token handed on by the host, for the window's activation.
        const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
        say(token.isEmpty() ? QStringLiteral("reopen") : QStringLiteral("reopen token ") + QString::fromUtf8(token));
    });
    s.minimized = std::make_unique<MinimizedReporter>();
    s.window->nativeWindow()->installEventFilter(s.minimized.get());

    if (qgetenv("ORVANTA_TEST_START_HIDDEN") == "1")
        s.window->hide();
    const QStringList geometry = qEnvironmentVariable("ORVANTA_TEST_GEOMETRY").split(QLatin1Char(','));
    if (geometry.size() == 4)
        s.window->nativeWindow()->setGeometry(geometry[0].toInt(), geometry[1].toInt(), geometry[2].toInt(),
                                              geometry[3].toInt());
    bool ok = false;
    const int closeAfter = qEnvironmentVariableIntValue("ORVANTA_TEST_CLOSE_AFTER_MS", &ok);
    if (ok)
        QTimer::singleShot(closeAfter, [] { shell().window->close(); });
    const QRect frame = s.window->nativeWindow()->geometry();
    say(QStringLiteral("ready %1,%2,%3,%4 maximized %5 hidden %6")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(s.window->nativeWindow()->isMaximized() ? "true" : "false")
            .arg(s.window->isVisible() ? "false" : "true"));
    return 0;
}

} // namespace

extern "C" Q_DECL_EXPORT int orvanta_app_main(orvanta::EngineContext* context)
{
    return context ? startWindowShell(context) : 1;
}
