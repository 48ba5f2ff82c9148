#include "host/linux/channel_dock.h"

#include "engine/method_channel.h"
#include "host/host_window.h"
#include "host/linux/tray_icon.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>

namespace orvanta {

const std::vector<int>& desktopIconSizes()
{
    static const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256};
    return sizes;
}

std::vector<QImage> imagesAtDesktopSizes(const QImage& image)
{
    std::vector<QImage> images;
    images.reserve(desktopIconSizes().size());
    for (const int size : desktopIconSizes())
        images.push_back(image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return images;
}

namespace {

QIcon iconOf(const std::vector<QImage>& images)
{
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

// The application sends PNG: naming the format reads it with the built-in reader at once,
// where guessing would first load and ask every image plug-in. Anything else Qt can read is
// still taken.
std::vector<QImage> decodeAtDesktopSizes(const QByteArray& bytes)
{
    QImage image = QImage::fromData(bytes, "PNG");
    if (image.isNull())
        image = QImage::fromData(bytes);
    if (image.isNull())
        return {};
    return imagesAtDesktopSizes(image);
}

} // namespace

QIcon iconAtDesktopSizes(const QImage& image)
{
    // The window icon travels to the window manager at every size it holds: a few small ones,
    // not the drawing's own 1024 x 1024 (4 MiB each time the day changes).
    return iconOf(imagesAtDesktopSizes(image));
}

DockChannel::DockChannel(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                         TrayAvailability& trayAvailability)
    : channel_(std::make_unique<MethodChannel>(messenger, "orvanta/dock")),
      window_(window),
      tray_(std::make_unique<TrayIcon>(lifecycle, trayAvailability)),
      originalWindowIcon_(window.windowIcon()),
      originalApplicationIcon_(QApplication::windowIcon()),
      decodes_(std::make_unique<QObject>())
{
    channel_->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        if (call.method == "setIcon") {
            const EncodableBytes* bytes = call.arguments.get<EncodableBytes>();
            if (!bytes || bytes->empty()) {
                result.success(false); // not an image: the icon stays as it is
                return;
            }
            setIcon(QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())),
                    std::move(result));
        } else if (call.method == "reset") {
            resetAt_ = ++requests_; // an icon still being decoded no longer replaces the original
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

void DockChannel::setIcon(QByteArray png, MethodResult result)
{
    // Decoding the 1024-px drawing and scaling it takes tens of milliseconds, which arrive while
    // the application builds its first frame: they run on a worker, and only the small pixmaps
    // are made here. The answer comes once the icon is shown; of icons sent one after another
    // the last one wins, whichever decode ends first.
    const quint64 request = ++requests_;
    auto* watcher = new QFutureWatcher<std::vector<QImage>>(decodes_.get());
    auto answer = std::make_shared<MethodResult>(std::move(result));
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, answer, request] {
        const std::vector<QImage> images = watcher->result();
        watcher->deleteLater();
        if (images.empty()) {
            answer->success(false); // not an image: the icon stays as it is
            return;
        }
        if (request > shownAt_ && request > resetAt_) {
            shownAt_ = request;
            icon_ = iconOf(images);
            QApplication::setWindowIcon(icon_);
            window_.setWindowIcon(icon_);
            tray_->setIcon(icon_);
        }
        answer->success(true);
    });
    watcher->setFuture(QtConcurrent::run([png = std::move(png)] { return decodeAtDesktopSizes(png); }));
}

} // namespace orvanta
