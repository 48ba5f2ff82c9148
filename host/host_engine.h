#pragma once
// The engine as the host runs it: the messenger, the plug-ins and the main window's content slot.
#include "engine/binary_messenger.h"
#include "engine/engine_context.h"
#include "engine/plugin_registry.h"

#include <functional>

namespace orvanta {

class HostWindow;

class HostEngine final : public EngineContext {
public:
    HostEngine(HostWindow& window, QStringList arguments);

    BinaryMessenger& hostMessenger() { return messenger_.host(); }

    BinaryMessenger& messenger() override { return messenger_.app(); }
    PluginRegistry& plugins() override { return plugins_; }
    QWidget* mainWindow() override;
    void setRootView(QWidget* view) override;
    QStringList arguments() const override { return arguments_; }
    bool hostShowsTrayIcon() const override { return trayShown_ && trayShown_(); }

    // Tells where the tray's presence is learnt (the dock channel's tray, once it exists).
    void setTrayShown(std::function<bool()> shown) { trayShown_ = std::move(shown); }

private:
    HostWindow& window_;
    EngineMessenger messenger_;
    PluginRegistry plugins_;
    QStringList arguments_;
    std::function<bool()> trayShown_;
};

} // namespace orvanta
