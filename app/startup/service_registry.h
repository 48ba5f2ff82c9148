#pragma once
// The process-wide service registry: every long-lived service and every use case is looked up
// here by its interface type (and, for a few, a name). Filled once at start-up, then only read.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace orvanta {

// The readable name of a C++ type ("orvanta::ClockService"), for errors and logs.
std::string serviceTypeName(const std::type_index& type);

// A lookup of a key nobody registered.
class ServiceNotRegistered : public std::runtime_error {
public:
    ServiceNotRegistered(std::string typeName, std::string name);
    const std::string& typeName() const { return typeName_; }
    const std::string& name() const { return name_; }

private:
    std::string typeName_;
    std::string name_;
};

// A second registration of a key while reassignment is off.
class ServiceAlreadyRegistered : public std::logic_error {
public:
    ServiceAlreadyRegistered(std::string typeName, std::string name);
    const std::string& typeName() const { return typeName_; }

private:
    std::string typeName_;
};

// A lazy singleton whose builder (directly or through others) looks itself up again.
class ServiceCycle : public std::logic_error {
public:
    explicit ServiceCycle(std::string typeName);
};

class ServiceRegistry {
public:
    enum class Kind { lazySingleton, factory };

    ServiceRegistry();
    ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // The one registry of the process.
    static ServiceRegistry& instance();

    template <typename T> using Builder = std::function<std::shared_ptr<T>(ServiceRegistry&)>;

    // Built on the first lookup; that instance answers every later lookup.
    template <typename T> void registerLazySingleton(Builder<T> builder, std::string name = {})
    {
        add(typeid(T), std::move(name), Kind::lazySingleton, erase<T>(std::move(builder)));
    }

    // Built anew on every lookup; the caller owns the product.
    template <typename T> void registerFactory(Builder<T> builder, std::string name = {})
    {
        add(typeid(T), std::move(name), Kind::factory, erase<T>(std::move(builder)));
    }

    // One object under two keys: `Key` answers with the singleton registered under `Source`.
    template <typename Key, typename Source> void registerSecondKey()
    {
        registerLazySingleton<Key>([](ServiceRegistry& registry) -> std::shared_ptr<Key> {
            return std::static_pointer_cast<Key>(registry.get<Source>());
        });
    }

    // The singleton, or a new factory product. Throws ServiceNotRegistered for an unknown key;
    // a builder's own failure reaches the caller unchanged.
    template <typename T> std::shared_ptr<T> get(const std::string& name = {})
    {
        return std::static_pointer_cast<T>(resolve(typeid(T), name));
    }

    template <typename T> bool isRegistered(const std::string& name = {}) const
    {
        return find(typeid(T), name) != nullptr;
    }

    template <typename T> bool isBuilt(const std::string& name = {}) const { return built(typeid(T), name); }

    // Off by default: while off, registering an existing key throws ServiceAlreadyRegistered.
    void setAllowReassignment(bool allow) { allowReassignment_ = allow; }
    bool allowReassignment() const { return allowReassignment_; }

    // The keys in registration order ("Type" or "Type \"name\""); a replaced key keeps its place.
    std::vector<std::string> registrationOrder() const;
    std::size_t size() const;

    // Destroys the built singletons, the last built first, and forgets every registration.
    void clear();

private:
    using ErasedBuilder = std::function<std::shared_ptr<void>(ServiceRegistry&)>;
    struct Entry;

    template <typename T> static ErasedBuilder erase(Builder<T> builder)
    {
        return [builder = std::move(builder)](ServiceRegistry& registry) -> std::shared_ptr<void> {
            return std::static_pointer_cast<void>(builder(registry));
        };
    }

    void add(std::type_index type, std::string name, Kind kind, ErasedBuilder builder);
    std::shared_ptr<void> resolve(std::type_index type, const std::string& name);
    const Entry* find(std::type_index type, const std::string& name) const;
    bool built(std::type_index type, const std::string& name) const;

    std::vector<std::unique_ptr<Entry>> entries_;
    // Built singletons in the order they were built, so they are destroyed in reverse.
    std::vector<std::shared_ptr<void>> buildOrder_;
    bool allowReassignment_ = false;
};

} // namespace orvanta
