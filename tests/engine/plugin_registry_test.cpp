/*
 * Fills an empty registry with the generated plugins, checks their names and lookup, then
 * registers the same set again to see that the count stays the same.
 */
#include "engine/plugin_registry.h"
#include "platform/generated_plugins.h"

#include <gtest/gtest.h>

using namespace orvanta;

TEST(PluginRegistry, RegistersTheTwelvePluginsInOrderOnce)
{
    PluginRegistry registry;
    RegisterGeneratedPlugins(registry);
    const std::vector<std::string> expected = {
        "file_drop_target", "device_info",    "file_panels",  "local_notifications", "keychain_storage",   "timezone_name",
        "google_sign_in",   "package_info",   "audio_recorder", "preferences",       "sign_in_with_apple", "url_launcher"};
    // Comparing vectors checks order too, so adding, removing or moving a plugin means changing
    // this list.
    EXPECT_EQ(registry.names(), expected);
    EXPECT_NE(registry.find("preferences"), nullptr);
    EXPECT_EQ(registry.find("unknown"), nullptr);

    // A second registration under a taken name is refused.
    RegisterGeneratedPlugins(registry);
    EXPECT_EQ(registry.names().size(), 12u);
}
