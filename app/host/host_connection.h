#pragma once
// The application's hold on what the engine gave it: the messenger to the host, the plug-ins,
// the main window and its content slot. Registered once at start-up for the services that need it.
class QWidget;

namespace orvanta {

class BinaryMessenger;
class EngineContext;
class PluginRegistry;

class HostConnection {
public:
    explicit HostConnection(EngineContext& context) : context_(context) {}

    BinaryMessenger& messenger();
    PluginRegistry& plugins();
    QWidget* mainWindow();
    void setRootView(QWidget* view);
    // The host shows a tray icon that brings a hidden main window back.
    bool hostShowsTrayIcon() const;

private:
    EngineContext& context_;
};

} // namespace orvanta
