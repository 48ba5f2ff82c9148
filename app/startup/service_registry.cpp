/*
 * Stores builders under a type and name and creates services on lookup. resolve() runs a factory's
 * builder each time, but keeps a singleton's first result in its entry and in buildOrder_.
 * Builders receive the registry, so they can look up their own dependencies, and that nesting puts
 * dependencies earlier in the build order. clear() relies on this to tear down dependents first.
 */
#include "app/startup/service_registry.h"

#include "engine/type_names.h"

namespace orvanta {

namespace {

std::string keyText(const std::string& typeName, const std::string& name)
{
    // Gives Clock for an unnamed key and Clock "utc" for one named utc.
    return name.empty() ? typeName : typeName + " \"" + name + "\"";
}

} // namespace

std::string serviceTypeName(const std::type_index& type)
{
    return demangledTypeName(type.name());
}

ServiceNotRegistered::ServiceNotRegistered(std::string typeName, std::string name)
    : std::runtime_error("no service registered for " + keyText(typeName, name)),
      typeName_(std::move(typeName)),
      name_(std::move(name))
{
}

ServiceAlreadyRegistered::ServiceAlreadyRegistered(std::string typeName, std::string name)
    : std::logic_error("a service is already registered for " + keyText(typeName, name)),
      typeName_(std::move(typeName))
{
}

ServiceCycle::ServiceCycle(std::string typeName)
    : std::logic_error("the service " + typeName + " needs itself to be built")
{
}

// Entries are held by pointer, so an Entry stays at its address when a builder registers more
// services and the vector grows.
struct ServiceRegistry::Entry {
    std::type_index type;
    std::string name;
    Kind kind;
    ErasedBuilder builder;
    std::shared_ptr<void> instance;
    // True only while a singleton's builder runs, which is how a nested lookup of the same key is
    // recognised.
    bool building = false;
};

ServiceRegistry::ServiceRegistry() = default;

ServiceRegistry::~ServiceRegistry()
{
    clear();
}

ServiceRegistry& ServiceRegistry::instance()
{
    // Never destroyed by static destruction: the services it owns may be Qt objects that must
    // not outlive the application object, so the entry clears it before the event loop ends.
    static ServiceRegistry* registry = new ServiceRegistry;
    return *registry;
}

void ServiceRegistry::add(std::type_index type, std::string name, Kind kind, ErasedBuilder builder)
{
    for (auto& entry : entries_) {
        if (entry->type != type || entry->name != name)
            continue;
        if (!allowReassignment_)
            throw ServiceAlreadyRegistered(serviceTypeName(type), name);
        // The replacing registration takes the old one's place; an instance already built under
        // the old builder is dropped from the key (the registry still owns it until cleared).
        entry->kind = kind;
        entry->builder = std::move(builder);
        entry->instance.reset();
        return;
    }
    entries_.push_back(std::make_unique<Entry>(Entry{type, std::move(name), kind, std::move(builder), {}, false}));
}

const ServiceRegistry::Entry* ServiceRegistry::find(std::type_index type, const std::string& name) const
{
    for (const auto& entry : entries_) {
        if (entry->type == type && entry->name == name)
            return entry.get();
    }
    return nullptr;
}

bool ServiceRegistry::built(std::type_index type, const std::string& name) const
{
    const Entry* entry = find(type, name);
    // An entry for a factory stays false here, as its products are never stored.
    return entry && entry->instance != nullptr;
}

std::shared_ptr<void> ServiceRegistry::resolve(std::type_index type, const std::string& name)
{
    auto* entry = const_cast<Entry*>(find(type, name));
    if (!entry)
        throw ServiceNotRegistered(serviceTypeName(type), name);
    // Factories return before the instance and build-order steps, so the registry keeps no
    // reference to their products.
    if (entry->kind == Kind::factory)
        return entry->builder(*this);
    if (entry->instance)
        return entry->instance;
    // If A's builder asks for B and B's asks for A, the second lookup of A finds this flag set and
    // throws instead of recursing without end.
    if (entry->building)
        throw ServiceCycle(serviceTypeName(type));
    entry->building = true;
    std::shared_ptr<void> instance;
    try {
        instance = entry->builder(*this);
    } catch (...) {
        // Without this reset, a retry after a failed build would be reported as a cycle.
        entry->building = false;
        throw;
    }
    entry->building = false;
    entry->instance = instance;
    // Appended only after the builder returns: when A needs B, B is added first and A second.
    buildOrder_.push_back(instance);
    return instance;
}

std::vector<std::string> ServiceRegistry::registrationOrder() const
{
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_)
        keys.push_back(keyText(serviceTypeName(entry->type), entry->name));
    return keys;
}

std::size_t ServiceRegistry::size() const
{
    return entries_.size();
}

void ServiceRegistry::clear()
{
    // The entries let go first, so that buildOrder_ holds the registry's last references and the
    // pops below decide the order. A service that a caller still shares outlives this call.
    for (auto& entry : entries_)
        entry->instance.reset();
    while (!buildOrder_.empty())
        buildOrder_.pop_back();
    entries_.clear();
    allowReassignment_ = false;
}

} // namespace orvanta
