/*
 * Finds one top-level widget at set-up, places and shows it, and from then on filters its events
 * and carries the application's orders to it. setUp has to run first; until it has found a widget,
 * the public operations on it do nothing or answer empty. A close event is refused, put to the
 * close handler and, if allowed, repeated with closeApproved_ raised so that the filter lets it
 * through. Frame and visibility changes leave as queued signals, and calls on the window channel
 * pass through dispatchHostCall to handleHostCall, which puts quit requests to an exit handler.
 */
#include "app/window/qv_window.h"

#include "app/host/host_connection.h"
#include "app/window/qv_window_caption.h"
#include "app/window/window_edge_resizer.h"
#include "app/window/window_errors.h"
#include "engine/method_channel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace orvanta {

namespace {

bool placesItsOwnWindows()
{
    // Wayland compositors decide where a window goes: only its size can be restored there.
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// Rounds to the nearest pixel, halves away from zero: 100.5 gives 101 and -7.6 gives -8, where a
// plain cast would cut them to 100 and -7.
int pixels(double value)
{
    return int(std::lround(value));
}

} // namespace

// Does not look the widget up yet; setUp does. An empty trayPresence is replaced by one that
// answers true, so putAway can call it without a check.
QvWindow::QvWindow(std::function<QWidget*()> findMainWindow, BinaryMessenger* messenger, QObject* parent,
                   TrayPresence trayPresence)
    : QObject(parent), findMainWindow_(std::move(findMainWindow)),
      trayPresence_(trayPresence ? std::move(trayPresence) : TrayPresence([] { return true; })),
      messenger_(messenger)
{
}

// The lambdas hold the connection by reference and the messenger is kept as a plain pointer, so
// the connection has to outlive every later setUp and putAway.
QvWindow::QvWindow(HostConnection& connection, QObject* parent)
    : QvWindow([&connection] { return connection.mainWindow(); }, &connection.messenger(), parent,
               [&connection] { return connection.hostShowsTrayIcon(); })
{
}

QvWindow::~QvWindow()
{
    // The messenger may already be gone at process exit: the channel's handler checks that
    // this service still exists instead.
    if (window_)
        window_->removeEventFilter(this);
    // The caption is a child of the main window, not of this object, so it has to be deleted here.
    // If the window went first it took the caption along, and the QPointer is null.
    if (caption_)
        delete caption_.data();
}

namespace {

QCoro::Task<MethodResponse> dispatchHostCall(QPointer<QvWindow> window, MethodCall call)
{
    // Once the service is gone, a quit request is still answered with "exit", so the host is not
    // held up; other calls get an empty success.
    if (!window)
        co_return MethodResponse::success(call.method == "exitRequested" ? EncodableValue("exit") : EncodableValue());
    MethodResponse response = co_await window->handleHostCall(std::move(call));
    co_return response;
}

} // namespace

void QvWindow::setUp(std::optional<QvWindowBounds> saved, QSizeF defaultSize, QSizeF minimumSize, const QString& title,
                     QvTitleBarStyle titleBarStyle)
{
    QWidget* window = findMainWindow_ ? findMainWindow_() : nullptr;
    if (!window)
        return;
    window_ = window;
    window->setWindowTitle(title);
    window->setMinimumSize(pixels(minimumSize.width()), pixels(minimumSize.height()));

    // A rejected frame takes its maximised flag with it: a window saved maximised on a screen that
    // has since been unplugged opens at the default size, not maximised.
    const bool usable = saved && isUsableWindowBounds(saved->frame, screenFrames());
    if (!usable) {
        window->resize(pixels(defaultSize.width()), pixels(defaultSize.height()));
        centre(defaultSize);
    } else {
        const WindowRect& frame = saved->frame;
        if (placesItsOwnWindows())
            window->setGeometry(pixels(frame.left), pixels(frame.top), pixels(frame.width()), pixels(frame.height()));
        else
            window->resize(pixels(frame.width()), pixels(frame.height()));
        if (saved->maximized)
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }

    if (titleBarStyle == QvTitleBarStyle::hidden) {
        // No system title bar: the window draws its own caption buttons over its top strip.
        window->setWindowFlag(Qt::FramelessWindowHint, true);
        titleBarHidden_ = true;
        // A repeated set-up keeps the caption and the resizer that are already there.
        if (!caption_)
            caption_ = new QvWindowCaption(*this, window);
        if (!resizer_)
            resizer_ = std::make_unique<WindowEdgeResizer>(window);
    }

    // Runs on the first set-up that finds a widget. A call that found none returned earlier,
    // leaving the flag down for a later one.
    if (!listening_) {
        window->installEventFilter(this);
        if (messenger_) {
            MethodChannel(*messenger_, channelName)
                .setAsyncMethodCallHandler([self = QPointer<QvWindow>(this)](MethodCall call) {
                    // The lambda is no coroutine itself: it hands its pointer over as a parameter,
                    // which lives in the coroutine's frame, so the call does not depend on the
                    // lambda's captures.
                    return dispatchHostCall(self, std::move(call));
                });
        }
        listening_ = true;
    }

    // Has to follow the flag change above, because Qt hides a visible window when its flags
    // change.
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* QvWindow::nativeWindow() const
{
    return window_;
}

// Needs window_ to be set. With 1280x820 on an available area of 1920x1040 at (0, 0), the window
// goes to x = (1920 - 1280) / 2 = 320 and y = (1040 - 820) / 2 = 110; the area's own origin is
// added, so a screen starting at x = 1920 gives 2240.
void QvWindow::centre(QSizeF size)
{
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen || !placesItsOwnWindows())
        return;
    const QRect area = screen->availableGeometry();
    window_->move(area.x() + (area.width() - pixels(size.width())) / 2,
                  area.y() + (area.height() - pixels(size.height())) / 2);
}

std::optional<QvWindowBounds> QvWindow::currentState() const
{
    if (!window_)
        return std::nullopt;
    // The window has no system frame of its own when the title bar is hidden, so its geometry is its frame.
    const QRect geometry = window_->geometry();
    return QvWindowBounds{WindowRect::fromXywh(geometry.x(), geometry.y(), geometry.width(), geometry.height()),
                          window_->isMaximized()};
}

std::vector<WindowRect> QvWindow::screenFrames() const
{
    try {
        if (screenSource_)
            return screenSource_();
        std::vector<WindowRect> frames;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect area = screen->availableGeometry();
            frames.push_back(WindowRect::fromXywh(area.x(), area.y(), area.width(), area.height()));
        }
        return frames;
    } catch (...) {
        qCWarning(lcWindow).noquote() << QStringLiteral("QvWindow: telas indisponíveis (%1)")
                                             .arg(errorTypeName(std::current_exception()));
        // One rectangle from -1e9 to 1e9 stands for the screens, so a failed listing does not make
        // a saved frame look off-screen.
        return {WindowRect{-1e9, -1e9, 1e9, 1e9}};
    }
}

bool QvWindow::isVisible() const
{
    return window_ && window_->isVisible();
}

void QvWindow::show()
{
    if (!window_)
        return;
    // Qt counts a minimised window as visible, so bringing one back publishes no visibility
    // change. Only the minimised bit is cleared below: a maximised window returns maximised.
    const bool wasVisible = window_->isVisible();
    if (window_->windowState() & Qt::WindowMinimized)
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (!wasVisible)
        publishVisibility(true);
}

void QvWindow::hide()
{
    if (!window_ || !window_->isVisible())
        return;
    window_->hide();
    publishVisibility(false);
}

void QvWindow::putAway()
{
    if (trayPresence_())
        hide();
    else
        minimize();
}

// Only a request: the close event this sends meets eventFilter, which refuses it and queues the
// decision.
void QvWindow::close()
{
    if (window_)
        window_->close();
}

bool QvWindow::isFullScreen() const
{
    return window_ && window_->isFullScreen();
}

// Changes the full-screen bit alone, so a maximised window is maximised again on leaving full
// screen.
void QvWindow::setFullScreen(bool fullScreen)
{
    if (!window_)
        return;
    const Qt::WindowStates state = window_->windowState();
    window_->setWindowState(fullScreen ? (state | Qt::WindowFullScreen) : (state & ~Qt::WindowFullScreen));
}

void QvWindow::toggleFullScreen()
{
    setFullScreen(!isFullScreen());
}

void QvWindow::toggleMaximized()
{
    if (!window_)
        return;
    window_->setWindowState(window_->windowState() ^ Qt::WindowMaximized);
}

void QvWindow::minimize()
{
    if (window_)
        window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

// False without a native window handle, or where the platform cannot move the window for the
// application.
bool QvWindow::startMove()
{
    QWindow* handle = window_ ? window_->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

bool QvWindow::performTitleBarDoubleClick()
{
    if (!window_ || window_->isFullScreen())
        return false;
    toggleMaximized();
    return true;
}

QCoro::Task<MethodResponse> QvWindow::handleHostCall(MethodCall call)
{
    if (call.method == "reopen") {
        QMetaObject::invokeMethod(this, [this] { emit reopenRequests(); }, Qt::QueuedConnection);
        co_return MethodResponse::success();
    }
    if (call.method == "exitRequested") {
        const EncodableValue* flag = call.arguments.find("unattended");
        const bool unattended = flag && flag->get<bool>() && *flag->get<bool>();
        // The local copy keeps the callable alive while it is awaited, even if the handler is
        // replaced meanwhile. An "unattended" value that is missing or not a bool counts as false.
        const Hook handler = unattended && unattendedExitHandler_ ? unattendedExitHandler_ : exitHandler_;
        if (!handler)
            co_return MethodResponse::success("exit");
        bool mayExit = true;
        try {
            mayExit = co_await handler();
        } catch (...) {
            // A failing decision must not leave the host waiting: the application quits.
            qCWarning(lcWindow).noquote() << QStringLiteral("QvWindow: pedido de sair (%1)")
                                                 .arg(errorTypeName(std::current_exception()));
        }
        co_return MethodResponse::success(mayExit ? "exit" : "cancel");
    }
    co_return MethodResponse::success();
}

bool QvWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // The approved repeat: let the widget handle it as an ordinary close.
        if (closeApproved_)
            return false;
        // The decision is asynchronous: refuse this close, decide after the event has been
        // handled, and close again once the decision allows it.
        event->ignore();
        QMetaObject::invokeMethod(this, [this] { handleCloseRequest(); }, Qt::QueuedConnection);
        return true;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        publishState();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The object may be destroyed during the wait, so no member is read afterwards until self has been
// checked. Without a handler the close is allowed; a handler that throws refuses it and the window
// stays, whereas a failing quit request lets the application end.
QCoro::Task<> QvWindow::handleCloseRequest()
{
    QPointer<QvWindow> self(this);
    bool allow = true;
    if (closeHandler_) {
        const Hook handler = closeHandler_;
        try {
            allow = co_await handler();
        } catch (...) {
            allow = false;
            qCWarning(lcWindow).noquote() << QStringLiteral("QvWindow: pedido de fechar (%1)")
                                                 .arg(errorTypeName(std::current_exception()));
        }
    }
    if (!self || !allow || !window_)
        co_return;
    // close() delivers its event before it returns, so the flag covers just this one close, and
    // the next request is decided afresh.
    closeApproved_ = true;
    window_->close();
    closeApproved_ = false;
}

// Events are not merged: three in a burst give three emissions, each with the state found at
// delivery.
void QvWindow::publishState()
{
    // Read when delivered, so a burst of events during one change publishes the settled frame.
    // A full-screen frame is the screen itself, not a frame to come back to: the frame from
    // before full screen stays the one that is saved.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isFullScreen())
                return;
            if (const auto state = currentState())
                emit states(*state);
        },
        Qt::QueuedConnection);
}

void QvWindow::publishVisibility(bool visible)
{
    QMetaObject::invokeMethod(this, [this, visible] { emit visibilityChanges(visible); }, Qt::QueuedConnection);
}

} // namespace orvanta
