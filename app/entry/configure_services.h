#pragma once
// Fills the service registry once at start-up, in the fixed order of the application services,
// then the core services, then the database-backed event sync source replacing its key.
namespace orvanta {

class ServiceRegistry;

// registerServices, then registerDatabaseEventSyncSource. When it returns every registration
// is in place and nothing has been built.
void configureServices(ServiceRegistry& registry);
// The application services, then registerCoreServices.
void registerServices(ServiceRegistry& registry);
void registerCoreServices(ServiceRegistry& registry);
// Registers the event sync source again with reassignment allowed; always leaves it off.
void registerDatabaseEventSyncSource(ServiceRegistry& registry);

} // namespace orvanta
