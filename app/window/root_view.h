#pragma once
// DesktopApp, the root of the view tree: shows the home of the start-up status (the splash
// while preparing, the failure view with its retry, the application once ready).
#include "app/startup/app_status.h"

#include <QWidget>
#include <functional>
#include <memory>

class QStackedLayout;

namespace orvanta {

class DesktopAppEnvironment;
class DesktopAppState;
class SettingsController;

class DesktopApp : public QWidget {
    Q_OBJECT
public:
    // Builds the ready home; until the calendar window exists the default is a placeholder.
    using HomeBuilder = std::function<QWidget*(QWidget* parent)>;

    explicit DesktopApp(std::shared_ptr<DesktopAppEnvironment> environment, HomeBuilder home = {},
                        QWidget* parent = nullptr);
    ~DesktopApp() override;

    DesktopAppState& state() { return *state_; }
    // The view shown now ("desktop-splash", "desktop-startup-failed" or the home).
    QWidget* currentHome() const;

    // Starts the root's state: services, then the agenda preparation.
    void run();
    // Stops the root's state; the view stays as it is.
    void dispose();
    // Deletes the ready home at once: it holds services that must end before the registry's.
    void releaseHome();

protected:
    // The root is drawn on the theme's background, its texts in the theme's primary text colour.
    void paintEvent(QPaintEvent* event) override;

private:
    void showStatus(DesktopAppStatus status);

    std::unique_ptr<DesktopAppState> state_;
    HomeBuilder homeBuilder_;
    QStackedLayout* stack_ = nullptr;
    QWidget* splash_ = nullptr;
    QWidget* failure_ = nullptr;
    StartupFailure failureShown_ = StartupFailure::unreadable;
    QWidget* home_ = nullptr;
};

// The settings state of the interface a widget belongs to: the one its DesktopApp root holds
// (null outside one). Screens read AppSettings from it and follow SettingsController::changed.
SettingsController* settingsControllerOf(const QWidget* widget);

// The two start-up views until the calendar subsystem brings its own.
QWidget* createSplashView(QWidget* parent);
// The failure view says why the calendar did not open; its detail label is "startup-failed-detail".
QWidget* createStartupFailedView(StartupFailure failure, std::function<void()> retry, QWidget* parent);
QWidget* createPlaceholderHome(QWidget* parent);

} // namespace orvanta
