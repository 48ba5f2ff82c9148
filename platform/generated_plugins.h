#pragma once
// The host's platform plug-ins and their registration order.
#include <string>
#include <vector>

namespace orvanta {

class PluginRegistry;

// The registration names, in the order the host registers them.
const std::vector<std::string>& generatedPluginNames();

// Registers the twelve platform plug-ins in their fixed order.
void RegisterGeneratedPlugins(PluginRegistry& registry);

} // namespace orvanta
