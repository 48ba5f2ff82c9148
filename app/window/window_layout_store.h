#pragma once
// Reads the window layout once at start-up and writes its keys one at a time, straight through
// the preferences backend under the prefix "desktop_".
#include "app/window/window_layout.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>

namespace orvanta {

class PreferencesBackend;

class WindowLayoutStore {
public:
    using ErrorReporter = std::function<void(std::exception_ptr)>;

    static constexpr double sidebarMinWidth = 200;
    static constexpr double sidebarMaxWidth = 480;
    static constexpr double inspectorMinWidth = 280;
    static constexpr double inspectorMaxWidth = 480;

    // Without a reporter, failures are logged "janela: falha nas preferências do leiaute: <type>".
    explicit WindowLayoutStore(std::shared_ptr<PreferencesBackend> preferences, ErrorReporter reporter = {});

    static QString keyPrefix();
    static QvWindowLayout defaultLayout() { return {}; }

    // Never fails: a failure is reported and gives the default layout.
    QCoro::Task<QvWindowLayout> load();

    // Each completes once the key is written; none fails (a failure is reported). Callers that
    // do not wait may drop the task: the write goes on.
    QCoro::Task<> saveBounds(QvWindowBounds bounds);
    QCoro::Task<> saveSidebarVisible(bool visible);
    QCoro::Task<> saveSidebarWidth(double width);
    // Writes prefix + key.
    QCoro::Task<> saveString(QString key, QString text);

private:
    std::shared_ptr<PreferencesBackend> preferences_;
    ErrorReporter reporter_;
};

// Width rules of the stored panel widths: not a finite number gives the default, else clamped.
double parseStoredWidth(const std::optional<QString>& text, double fallback, double minimum, double maximum);
// Only exactly "false" hides a panel.
bool parseStoredVisibility(const std::optional<QString>& text);

} // namespace orvanta
