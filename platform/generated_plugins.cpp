#include "platform/generated_plugins.h"

#include "engine/plugin_registry.h"

namespace orvanta {

namespace {

// A plug-in this build declares by name; the services that use it are added area by area,
// and until then the plug-in reports itself unavailable rather than pretending to work.
class DeclaredPlugin final : public PlatformPlugin {
public:
    explicit DeclaredPlugin(std::string name) : name_(std::move(name)) {}
    std::string registrationName() const override { return name_; }
    bool available() const override { return false; }

private:
    std::string name_;
};

} // namespace

const std::vector<std::string>& generatedPluginNames()
{
    static const std::vector<std::string> names = {
        "file_drop_target", "device_info", "file_panels",  "local_notifications", "keychain_storage",
        "timezone_name",    "google_sign_in", "package_info", "audio_recorder",   "preferences",
        "sign_in_with_apple", "url_launcher",
    };
    return names;
}

void RegisterGeneratedPlugins(PluginRegistry& registry)
{
    for (const std::string& name : generatedPluginNames())
        registry.registerPlugin(std::make_shared<DeclaredPlugin>(name));
}

} // namespace orvanta
