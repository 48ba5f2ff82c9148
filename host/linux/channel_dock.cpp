#include "host/linux/channel_dock.h"

#include "engine/method_channel.h"
#include "host/host_window.h"
#include "host/linux/tray_icon.h"

#include <QApplication>
#include <QPixmap>

namespace orvanta {

const std::vector<int>& desktopIconSizes()
{
    static const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QIcon iconAtDesktopSizes(const QImage& image)
{
    // The window icon travels to the window manager at every size it holds: a few small ones,
    // not the drawing's own 1024 x 1024 (4 MiB each time the day changes).
    QIcon icon;
    for (const int size : desktopIconSizes())
        icon.addPixmap(QPixmap::fromImage(image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return icon;
}

DockChannel::DockChannel(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                         TrayAvailability& trayAvailability)
    : channel_(std::make_unique<MethodChannel>(messenger, "orvanta/dock")),
      window_(window),
      tray_(std::make_unique<TrayIcon>(lifecycle, trayAvailability)),
      originalWindowIcon_(window.windowIcon()),
      originalApplicationIcon_(QApplication::windowIcon())
{
    channel_->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        if (call.method == "setIcon") {
            const EncodableBytes* bytes = call.arguments.get<EncodableBytes>();
            QImage image;
            if (bytes && !bytes->empty())
                image = QImage::fromData(QByteArrayView(bytes->data(), qsizetype(bytes->size())));
            if (image.isNull()) {
                result.success(false); // not an image: the icon stays as it is
                return;
            }
            icon_ = iconAtDesktopSizes(image);
            QApplication::setWindowIcon(icon_);
            window_.setWindowIcon(icon_);
            tray_->setIcon(icon_);
            result.success(true);
        } else if (call.method == "reset") {
            icon_ = QIcon();
            QApplication::setWindowIcon(originalApplicationIcon_);
            window_.setWindowIcon(originalWindowIcon_);
            tray_->setIcon(originalApplicationIcon_);
            result.success(true);
        } else if (call.method == "setTrayMenu") {
            const EncodableValue* show = call.arguments.find("show");
            const EncodableValue* quit = call.arguments.find("quit");
            const std::string* showText = show ? show->get<std::string>() : nullptr;
            const std::string* quitText = quit ? quit->get<std::string>() : nullptr;
            if (!showText || !quitText || showText->empty() || quitText->empty()) {
                result.success(false);
                return;
            }
            tray_->setMenuTexts(QString::fromStdString(*showText), QString::fromStdString(*quitText));
            result.success(true);
        } else {
            result.notImplemented();
        }
    });
}

DockChannel::~DockChannel()
{
    channel_->setMethodCallHandler({});
}

} // namespace orvanta
