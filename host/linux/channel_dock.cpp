#include "host/linux/channel_dock.h"

#include "engine/method_channel.h"
#include "host/host_window.h"
#include "host/linux/tray_icon.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

namespace orvanta {

DockChannel::DockChannel(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                         std::function<bool()> trayAvailable)
    : channel_(std::make_unique<MethodChannel>(messenger, "orvanta/dock")),
      window_(window),
      tray_(std::make_unique<TrayIcon>(lifecycle, std::move(trayAvailable))),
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
            icon_ = QIcon(QPixmap::fromImage(image));
            QApplication::setWindowIcon(icon_);
            window_.setWindowIcon(icon_);
            tray_->show(icon_);
            result.success(true);
        } else if (call.method == "reset") {
            icon_ = QIcon();
            QApplication::setWindowIcon(originalApplicationIcon_);
            window_.setWindowIcon(originalWindowIcon_);
            tray_->show(originalApplicationIcon_);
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
