#pragma once
// "orvanta/dock": the application icon with today's date. On Linux it becomes the window icon
// (and the application's default icon) at the sizes a desktop uses, and is shown in the tray.
// Linux's own method "setTrayMenu" gives the tray menu its texts in the application's language.
#include <QIcon>
#include <QImage>
#include <memory>
#include <vector>

namespace orvanta {

class BinaryMessenger;
class HostLifecycle;
class HostWindow;
class MethodChannel;
class TrayAvailability;
class TrayIcon;

// The sizes of window and tray icons a desktop asks for.
const std::vector<int>& desktopIconSizes();
// `image` scaled smoothly to each of those sizes.
QIcon iconAtDesktopSizes(const QImage& image);

class DockChannel {
public:
    DockChannel(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                TrayAvailability& trayAvailability);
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
