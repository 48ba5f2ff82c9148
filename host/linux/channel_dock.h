#pragma once
// "orvanta/dock": the application icon with today's date. On Linux it becomes the window icon
// (and the application's default icon) and is shown in the tray.
#include <QIcon>
#include <functional>
#include <memory>

namespace orvanta {

class BinaryMessenger;
class HostLifecycle;
class HostWindow;
class MethodChannel;
class TrayIcon;

class DockChannel {
public:
    DockChannel(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                std::function<bool()> trayAvailable = {});
    ~DockChannel();

    // The icon the application set, or null after "reset" / before the first "setIcon".
    const QIcon& icon() const { return icon_; }
    TrayIcon& tray() { return *tray_; }

private:
    std::unique_ptr<MethodChannel> channel_;
    HostWindow& window_;
    std::unique_ptr<TrayIcon> tray_;
    QIcon originalWindowIcon_;
    QIcon originalApplicationIcon_;
    QIcon icon_;
};

} // namespace orvanta
