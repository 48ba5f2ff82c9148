#pragma once
// Switches the harness on in a developer build started with an output folder: the window
// group's extensions on the socket of the private runtime folder.
#include <functional>
#include <optional>

namespace orvanta {

class HostConnection;
class ServiceRegistry;
struct DevDisplayState;
enum class SettingsSectionId;

// Called first thing in the application library's entry: makes the output folder ready
// (prepareDevOutputFolder) and starts measuring the main window's frames for the benchmark. Does
// nothing without an output folder; false, said on stderr, when the folder is refused: the
// program then does not start.
bool prepareDevHarness(HostConnection& host);

// Called once the root of the user interface runs; does nothing without an output folder.
// `display` reports the accessibility flags and the brightness in effect; `openSettings` opens
// the settings dialog at a section as the menus do.
void startDevHarness(ServiceRegistry& registry, HostConnection& host,
                     std::function<std::optional<DevDisplayState>()> display,
                     std::function<void(SettingsSectionId)> openSettings = {});

} // namespace orvanta
