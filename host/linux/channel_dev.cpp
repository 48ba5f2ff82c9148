#include "host/linux/channel_dev.h"

#include "engine/method_channel.h"
#include "host/host_lifecycle.h"
#include "host/host_window.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

namespace orvanta {

namespace {

// Activation policies as the harness reads them: 0 regular, 1 accessory (no taskbar entry).
constexpr std::int64_t activationRegular = 0;
constexpr std::int64_t activationAccessory = 1;

} // namespace

DevChannel::DevChannel(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle)
    : channel_(std::make_unique<MethodChannel>(messenger, "orvanta/dev")), window_(window), lifecycle_(lifecycle)
{
    channel_->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        if (call.method == "requestExit" || call.method == "reopen") {
            // The command takes the same path as a quit or reopen from the desktop, after the
            // answer: posting it to the event loop is what "sent" means here.
            const bool exit = call.method == "requestExit";
            QPointer<HostWindow> window(&window_);
            const bool posted = QMetaObject::invokeMethod(
                qApp,
                [this, window, exit] {
                    if (!window)
                        return;
                    if (exit)
                        lifecycle_.requestExit();
                    else
                        lifecycle_.reopen();
                },
                Qt::QueuedConnection);
            result.success(posted);
        } else if (call.method == "state") {
            result.success(state());
        } else {
            result.notImplemented();
        }
    });
}

DevChannel::~DevChannel()
{
    channel_->setMethodCallHandler({});
}

EncodableValue DevChannel::state() const
{
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    const bool accessory = window_.windowFlags().testFlag(Qt::Tool);
    const QWindow* handle = window_.windowHandle();
    const bool ignoresMouse = window_.testAttribute(Qt::WA_TransparentForMouseEvents)
        || window_.windowFlags().testFlag(Qt::WindowTransparentForInput);
    // No desktop-independent "frontmost application" or "current workspace" query exists on
    // Linux: the focus window and the window's exposure stand in for them.
    const bool frontmostIsMe = QGuiApplication::focusWindow() != nullptr;
    const bool onScreen = window_.isVisible() && handle && handle->isExposed();
    EncodableMap map;
    map.push_back({std::string("activationPolicy"), accessory ? activationAccessory : activationRegular});
    map.push_back({std::string("active"), active});
    map.push_back({std::string("frontmostIsMe"), frontmostIsMe});
    map.push_back({std::string("keyWindow"), window_.isActiveWindow()});
    map.push_back({std::string("alpha"), double(window_.windowOpacity())});
    map.push_back({std::string("ignoresMouse"), ignoresMouse});
    map.push_back({std::string("onScreen"), onScreen});
    map.push_back({std::string("nativeVisible"), window_.isVisible()});
    return map;
}

} // namespace orvanta
