/*
 * Keeps plug-ins in the order they were registered and finds them by a linear search on the name
 * each one reports when asked. The registry shares ownership; find() hands out a borrowed pointer.
 */
#include "engine/plugin_registry.h"

namespace orvanta {

bool PluginRegistry::registerPlugin(std::shared_ptr<PlatformPlugin> plugin)
{
    // The null test must come first, since the name is read through the pointer.
    if (!plugin || find(plugin->registrationName()))
        return false;
    plugins_.push_back(std::move(plugin));
    return true;
}

std::vector<std::string> PluginRegistry::names() const
{
    std::vector<std::string> out;
    out.reserve(plugins_.size());
    for (const auto& plugin : plugins_)
        out.push_back(plugin->registrationName());
    return out;
}

PlatformPlugin* PluginRegistry::find(const std::string& name) const
{
    for (const auto& plugin : plugins_) {
        if (plugin->registrationName() == name)
            return plugin.get();
    }
    return nullptr;
}

} // namespace orvanta
