#pragma once
// The application's side of the one main window: set-up before the first frame, the frame and
// visibility streams, close and exit hooks, and the answers on the window channel.
#include "app/window/window_bounds.h"
#include "design/window/qv_title_bar.h"
#include "engine/standard_codec.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace orvanta {

class BinaryMessenger;
class HostConnection;
class QvWindowCaption;
class WindowEdgeResizer;

enum class QvTitleBarStyle { normal, hidden };

class QvWindow : public QObject, public QvWindowHandle {
    Q_OBJECT
public:
    // Asked by the native close request (true lets the window close) and by the host's quit
    // request (true lets the application end).
    using Hook = std::function<QCoro::Task<bool>()>;
    using ScreenSource = std::function<std::vector<WindowRect>()>;
    // Whether a hidden window can be brought back from a tray icon.
    using TrayPresence = std::function<bool()>;

    static constexpr const char* channelName = "quorvel/window";

    // `findMainWindow` is asked once, at set-up; `messenger` carries the window channel (may be null);
    // without `trayPresence` a tray is taken to be there.
    QvWindow(std::function<QWidget*()> findMainWindow, BinaryMessenger* messenger, QObject* parent = nullptr,
             TrayPresence trayPresence = {});
    explicit QvWindow(HostConnection& connection, QObject* parent = nullptr);
    ~QvWindow() override;

    // Title, minimum size, the saved frame when a screen still shows it (else the default size,
    // centred), maximised when saved so, the title bar style, the event listener, the window
    // channel's handler; then shows and focuses the window. Without a main window it does nothing.
    void setUp(std::optional<QvWindowBounds> saved, QSizeF defaultSize = QSizeF(1280, 820),
               QSizeF minimumSize = QSizeF(960, 640), const QString& title = QStringLiteral("Orvanta"),
               QvTitleBarStyle titleBarStyle = QvTitleBarStyle::hidden);

    bool hasWindow() const { return !window_.isNull(); }
    QWidget* nativeWindow() const;
    bool titleBarHidden() const override { return titleBarHidden_; }

    std::optional<QvWindowBounds> currentState() const;
    std::vector<WindowRect> screenFrames() const;
    bool isVisible() const;
    void show();
    void hide();
    // Takes the window off the screen where the user can get it back: hidden while a tray icon
    // can bring it back, else minimised (it stays in the task bar, and the application keeps
    // running and ringing reminders either way).
    void putAway();
    void close();
    bool isFullScreen() const;
    void setFullScreen(bool fullScreen);
    void toggleFullScreen();
    void toggleMaximized();
    void minimize();
    // Moves the window with the pointer until the button is released (the caption's drag).
    bool startMove() override;
    // The title bar's double click: maximise or restore.
    bool performTitleBarDoubleClick() override;

    void setCloseHandler(Hook handler) { closeHandler_ = std::move(handler); }
    void setExitHandler(Hook handler) { exitHandler_ = std::move(handler); }
    // Asked instead of the exit handler when the host says nobody can answer questions (a quit
    // signal, the session ending); absent: the exit handler is asked.
    void setUnattendedExitHandler(Hook handler) { unattendedExitHandler_ = std::move(handler); }

    // The window channel: "reopen" -> reopen request, null; "exitRequested" (with {"unattended":
    // true} when nobody can answer a question) -> "exit" or "cancel".
    QCoro::Task<MethodResponse> handleHostCall(MethodCall call);

    // Replaces the screen listing (tests); a throwing source is logged and covers everything.
    void setScreenSource(ScreenSource source) { screenSource_ = std::move(source); }

signals:
    // Delivered through the event loop, after the publishing code has returned.
    void states(const orvanta::QvWindowBounds& bounds);
    void visibilityChanges(bool visible);
    void reopenRequests();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> handleCloseRequest();
    void publishState();
    void publishVisibility(bool visible);
    void centre(QSizeF size);

    std::function<QWidget*()> findMainWindow_;
    TrayPresence trayPresence_;
    BinaryMessenger* messenger_ = nullptr;
    QPointer<QWidget> window_;
    bool listening_ = false;
    bool titleBarHidden_ = false;
    bool closeApproved_ = false;
    Hook closeHandler_;
    Hook exitHandler_;
    Hook unattendedExitHandler_;
    ScreenSource screenSource_;
    QPointer<QvWindowCaption> caption_;
    std::unique_ptr<WindowEdgeResizer> resizer_;
};

} // namespace orvanta
