// The application library's exported entry, called once by the engine. It starts the start-up
// sequence on the event loop and returns at once; the window appears as the sequence goes on.
#include "app/entry/application_startup.h"
#include "app/host/host_connection.h"
#include "app/startup/service_registry.h"
#include "app/startup/shell_log.h"
#include "engine/engine_context.h"
#include "platform/app_directories.h"

#include <QCoreApplication>

namespace {

QCoro::Task<> startApplication(std::shared_ptr<orvanta::ApplicationStartupSteps> steps)
{
    co_await orvanta::runStartup(*steps);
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
    auto steps = std::make_shared<orvanta::ApplicationStartupSteps>(registry, host);
    // The root stops before the services it uses are destroyed, while the event loop still runs.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     [steps, &registry] {
                         steps->shutDown();
                         registry.clear();
                     });
    startApplication(steps);
    return 0;
}
