#pragma once
// The window group of the harness: reads and drives the main window, the menus and the
// keyboard focus, captures the application's picture, asks the host for quit and reopen as if
// the desktop sent them, and logs window commands and the close guard's saves.
#include "devtools/dev_harness.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

class BinaryMessenger;
class QvCloseGuard;
class QvWindow;
class RecordingMenuDelegate;
struct QvNativeMenuItem;

// What the display looks like where the application's content is drawn.
struct DevDisplayState {
    bool highContrast = false;
    bool disableAnimations = false;
    QString brightness; // "light" or "dark"
};

struct WindowDevServices {
    // The widget around all the application's content ("desktop-app-capture"); null when none.
    std::function<QWidget*()> captureBoundary;
    std::shared_ptr<QvCloseGuard> closeGuard;
    DevHarnessConfig config;
    std::shared_ptr<RecordingMenuDelegate> menus;
    std::shared_ptr<QvWindow> window;
    BinaryMessenger* host = nullptr; // carries "orvanta/dev"; none: every host command fails
    // The display state at the capture boundary; none without one.
    std::function<std::optional<DevDisplayState>()> display;
};

// Registers "capture", "window", "close", "maximize", "quit", "requestExit", "reopen",
// "menuState", "menu" and "focus" (without the error guard), and adds the close guard's save
// handler that logs every save.
void registerWindowDevExtensions(DevExtensionRegistry& registry, WindowDevServices services);

// A capture's file name: "captura" when empty, every character outside A-Z, a-z, 0-9, "_", "."
// and "-" replaced by "_".
QString devCaptureName(const QString& name);

// Appends "<local ISO time> <text>\n" to `path`, flushed.
void logWindowCommand(const QString& path, const QString& text);

// One menu entry as the harness describes it.
QJsonObject menuDevTree(const QvNativeMenuItem& entry);

// Sends a command on "orvanta/dev" and reads its Bool answer; false without a handler, for a
// null answer and for a refusal (logged).
QCoro::Task<bool> invokeDevChannel(BinaryMessenger* host, QString command);

} // namespace orvanta
