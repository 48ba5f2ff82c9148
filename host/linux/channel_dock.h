#pragma once
// "orvanta/dock": the application icon with today's date. On Linux it becomes the window icon
// (and the application's default icon) at the sizes a desktop uses, and is shown in the tray.
// Linux's own method "setTrayMenu" gives the tray menu its texts in the application's language.
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <memory>
#include <vector>

namespace orvanta {

class BinaryMessenger;
class HostLifecycle;
class HostWindow;
class MethodChannel;
class MethodResult;
class TrayAvailability;
class TrayIcon;

// The sizes of window and tray icons a desktop asks for.
const std::vector<int>& desktopIconSizes();
// `image` scaled smoothly to each of those sizes (any thread).
std::vector<QImage> imagesAtDesktopSizes(const QImage& image);
// The same as an icon (the window thread).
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
    void setIcon(QByteArray png, MethodResult result);

    std::unique_ptr<MethodChannel> channel_;
    HostWindow& window_;
    std::unique_ptr<TrayIcon> tray_;
    QIcon originalWindowIcon_;
    QIcon originalApplicationIcon_;
    QIcon icon_;
    // Owns the decodes in flight: they end with the channel.
    std::unique_ptr<QObject> decodes_;
    // "setIcon" and "reset" in the order they came, the one whose icon shows and the last
    // reset: a decode that ends after a later icon or a reset does not show.
    quint64 requests_ = 0;
    quint64 shownAt_ = 0;
    quint64 resetAt_ = 0;
};

} // namespace orvanta
