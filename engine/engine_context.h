#pragma once
// What the engine hands the application library when it starts it.
#include <QStringList>

class QWidget;

namespace orvanta {

class BinaryMessenger;
class PluginRegistry;

class EngineContext {
public:
    virtual ~EngineContext() = default;

    // The application's end of the channels.
    virtual BinaryMessenger& messenger() = 0;
    virtual PluginRegistry& plugins() = 0;
    // The host's main window; the application's window service drives it directly.
    virtual QWidget* mainWindow() = 0;
    // Puts the application's root view into the main window's content slot.
    virtual void setRootView(QWidget* view) = 0;
    virtual QStringList arguments() const = 0;
    // Whether the host shows a tray icon now, from which a hidden main window can be brought
    // back. Without one, closing the window only minimises it, so it stays in the task bar.
    virtual bool hostShowsTrayIcon() const { return false; }
};

// The one exported entry of the application library: returns 0 when the application started.
using AppEntryFunction = int (*)(EngineContext* context);
inline constexpr const char* appEntrySymbol = "orvanta_app_main";

} // namespace orvanta
