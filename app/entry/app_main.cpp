// The application library's exported entry, called once by the engine. It starts the start-up
// sequence on the event loop and returns at once; the window appears as the sequence goes on.
#include "app/entry/application_startup.h"
#include "app/host/host_connection.h"
#include "app/startup/service_registry.h"
#include "app/startup/shell_log.h"
#include "database/app_database.h"
#include "design/overlays/qv_overlay_layer.h"
#include "engine/engine_context.h"
#include "platform/app_directories.h"

#include <QCoreApplication>
#ifdef ORVANTA_DEV_HARNESS
#include "app/host/accessibility.h"
#include "design/theme/ov_theme.h"
#include "devtools/account_ai_settings_groups.h"
#include "devtools/dev_harness_start.h"
#include "devtools/window_extensions.h"

#include <QWidget>
#endif

namespace {

// How long quitting waits for the database to answer what was asked before.
constexpr std::chrono::milliseconds kFinishDatabaseCallsLimit{2000};

QCoro::Task<> startApplication(std::shared_ptr<orvanta::ApplicationStartupSteps> steps)
{
    co_await orvanta::runStartup(*steps);
#ifdef ORVANTA_DEV_HARNESS
    auto& registry = orvanta::ServiceRegistry::instance();
    orvanta::setDevSettingsSource([weak = std::weak_ptr<orvanta::ApplicationStartupSteps>(steps)] {
        const auto s = weak.lock();
        return s ? s->settingsController() : nullptr;
    });
    QCoro::Task<> pointingAi = orvanta::overrideDevAiBaseUrls(registry);
    co_await std::move(pointingAi);
    const std::weak_ptr<orvanta::ApplicationStartupSteps> weakSteps = steps;
    const std::weak_ptr<orvanta::HostConnection> host = registry.get<orvanta::HostConnection>();
    orvanta::startDevHarness(registry, *registry.get<orvanta::HostConnection>(),
                             [weakSteps, host]() -> std::optional<orvanta::DevDisplayState> {
                                 const auto s = weakSteps.lock();
                                 const auto h = host.lock();
                                 QWidget* window = h ? h->mainWindow() : nullptr;
                                 QWidget* boundary = window ? window->findChild<QWidget*>(
                                                                  QStringLiteral("desktop-app-capture"))
                                                            : nullptr;
                                 if (!s || !boundary)
                                     return std::nullopt;
                                 orvanta::DevDisplayState display;
                                 if (const orvanta::AccessibilityNotifier* flags = s->accessibility()) {
                                     display.highContrast = flags->value().increaseContrast;
                                     display.disableAnimations = flags->value().reduceMotion;
                                 }
                                 display.brightness = orvanta::OvTheme::of(boundary).brightness
                                         == orvanta::OvBrightness::dark
                                     ? QStringLiteral("dark")
                                     : QStringLiteral("light");
                                 return display;
                             },
                             [weakSteps](orvanta::SettingsSectionId section) {
                                 if (const auto s = weakSteps.lock())
                                     s->openSettings(section);
                             });
#endif
}

} // namespace

extern "C" Q_DECL_EXPORT int orvanta_app_main(orvanta::EngineContext* context)
{
    if (!context || !QCoreApplication::instance())
        return 1;
    // Before any service opens a file in the data folder.
    orvanta::adoptOlderDataFolder();
    auto& registry = orvanta::ServiceRegistry::instance();
    auto host = std::make_shared<orvanta::HostConnection>(*context);
#ifdef ORVANTA_DEV_HARNESS
    if (!orvanta::prepareDevHarness(*host))
        return 1;
#endif
    auto steps = std::make_shared<orvanta::ApplicationStartupSteps>(registry, host);
    // The root stops before the services it uses are destroyed, while the event loop still runs.
    // Database calls in flight (start-up reads when the app quits at once) answer their callers
    // first, and those the stop makes, before the database goes with the services.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     [steps, &registry] {
                         // Dialogs and popovers still open close first, while their callers and
                         // the services these use exist, and their callers go on to their end.
                         orvanta::QvOverlayLayer::closeAllForQuit();
                         orvanta::finishDatabaseCalls(kFinishDatabaseCallsLimit);
                         steps->shutDown();
                         orvanta::finishDatabaseCalls(kFinishDatabaseCallsLimit);
                         registry.clear();
                     });
    startApplication(steps);
    return 0;
}
