#pragma once
// The application's start-up, in its fixed order. Each step is a named operation of
// StartupSteps, so the order lives here once and the work of each step can be replaced.
#include "app/startup/startup_notification_response.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvanta {

// What the start-up does, one operation per step. The application's implementation is
// ApplicationStartupSteps; tests trace the order with their own.
class StartupSteps {
public:
    virtual ~StartupSteps() = default;

    virtual void initializeBindings() = 0;
    // Reads the computer's name and keeps it for the client identity.
    virtual QCoro::Task<> readComputerName() = 0;
    // Fills the service registry; complete when it returns.
    virtual void configureServices() = 0;
    // Started and not awaited.
    virtual void sweepDictationFolder() = 0;
    virtual void disableRuntimeFontFetching() = 0;
    virtual void registerFontLicenses() = 0;
    // The formatter's locale data, then the Esperanto symbols and patterns.
    virtual QCoro::Task<> initializeDateFormatting() = 0;
    // Never fails: each value falls back to its default.
    virtual QCoro::Task<> readStartupSettings() = 0;
    // The start-up font family at 400, 500, 600 and 700, awaited until loaded.
    virtual QCoro::Task<> warmUpFont() = 0;
    // Starts the notification service and gives the response that launched the app, if any.
    virtual QCoro::Task<std::optional<NotificationResponse>> startNotifications() = 0;
    virtual QCoro::Task<> loadWindowLayout() = 0;
    virtual QCoro::Task<> setUpWindow() = 0;
    virtual QCoro::Task<> hideWindow() = 0;
    // The last resort when the window set-up failed: the window with its defaults, shown.
    virtual void showWindowPlainly() = 0;
    virtual QCoro::Task<> watchAccessibility() = 0;
    // Builds the root view with the start-up results and puts it in the window.
    virtual void runRootView(const std::optional<NotificationResponse>& launchResponse) = 0;
};

enum class StartupOutcome { completed, failed };

// Runs the steps in order. A step that is not essential (the computer name, date formatting,
// start-up settings, font warm-up, notifications, the window layout, accessibility) logs its
// failure and the start-up goes on; a failing window set-up falls back to showWindowPlainly.
// A failure of the bindings, the registry or the root view shows the plain window and ends the
// start-up as failed, so the application never runs without a window.
QCoro::Task<StartupOutcome> runStartup(StartupSteps& steps);

} // namespace orvanta
