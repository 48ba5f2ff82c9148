#pragma once
// The platform plug-ins the host registers with the engine, by name and in order.
#include <memory>
#include <string>
#include <vector>

namespace orvanta {

class PlatformPlugin {
public:
    virtual ~PlatformPlugin() = default;
    virtual std::string registrationName() const = 0;
    // False for a plug-in this platform declares but cannot serve.
    virtual bool available() const { return true; }
};

class PluginRegistry {
public:
    // Refuses (returns false) a second plug-in under a name already taken.
    bool registerPlugin(std::shared_ptr<PlatformPlugin> plugin);

    std::vector<std::string> names() const;
    PlatformPlugin* find(const std::string& name) const;

    template <typename T> T* find(const std::string& name) const
    {
        return dynamic_cast<T*>(find(name));
    }

private:
    std::vector<std::shared_ptr<PlatformPlugin>> plugins_;
};

} // namespace orvanta
