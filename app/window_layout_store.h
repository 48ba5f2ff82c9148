#pragma once
// Reads the window layout once at start-up and writes its keys one at a time.
#include "app/window_layout.h"

#include <exception>
#include <functional>
#include <memory>

namespace orvanta {

class WindowPreferences;

class WindowLayoutStore {
public:
    using ErrorReporter = std::function<void(std::exception_ptr)>;

    static constexpr double sidebarMinWidth = 200;
    static constexpr double sidebarMaxWidth = 480;
    static constexpr double inspectorMinWidth = 280;
    static constexpr double inspectorMaxWidth = 480;

    // Without a reporter, failures are logged "janela: falha nas preferências do leiaute: <type>".
    explicit WindowLayoutStore(std::shared_ptr<WindowPreferences> preferences, ErrorReporter reporter = {});

    static QString keyPrefix() { return QStringLiteral("desktop_"); }
    static QvWindowLayout defaultLayout() { return {}; }

    // Never fails: a failure is reported and gives the default layout.
    QvWindowLayout load();

    void saveBounds(const QvWindowBounds& bounds);
    void saveSidebarVisible(bool visible);
    void saveSidebarWidth(double width);
    // Writes prefix + key; a failure is reported, never passed on.
    void saveString(const QString& key, const QString& text);

private:
    std::shared_ptr<WindowPreferences> preferences_;
    ErrorReporter reporter_;
};

// Width rules of the stored panel widths: not a finite number gives the default, else clamped.
double parseStoredWidth(const std::optional<QString>& text, double fallback, double minimum, double maximum);
// Only exactly "false" hides a panel.
bool parseStoredVisibility(const std::optional<QString>& text);

} // namespace orvanta
