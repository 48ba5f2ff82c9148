/*
 * Builds the channels on one messenger and owns them, along with the tray and sleep services that
 * two of them use by reference. A service given in the options is used as it is; otherwise one is
 * made here on the chosen buses.
 */
#include "host/linux/host_channels.h"

#include "host/linux/channel_activity.h"
#include "host/linux/channel_appearance.h"
#include "host/linux/channel_clock.h"
#include "host/linux/channel_dev.h"
#include "host/linux/channel_dock.h"
#include "host/linux/channel_microphone.h"
#include "host/linux/sleep_inhibitor.h"
#include "host/linux/tray_availability.h"

namespace orvanta {

// Members are initialised in the order the class declares them, so both services exist before the
// channels that refer to them, and are destroyed after them. A service from the options is not
// owned and has to outlive this object.
HostChannels::HostChannels(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                           const HostChannelOptions& options)
    : ownTrayAvailability_(options.trayAvailability
                               ? nullptr
                               : std::make_unique<DesktopTrayAvailability>(options.sessionBus)),
      ownSleepInhibitor_(options.sleepInhibitor
                             ? nullptr
                             : std::make_unique<SystemSleepInhibitor>(options.systemBus, options.sessionBus)),
      appearance_(std::make_unique<AppearanceChannel>(messenger, options.sessionBus)),
      activity_(std::make_unique<ActivityChannel>(
          messenger, options.sleepInhibitor ? *options.sleepInhibitor : *ownSleepInhibitor_)),
      clock_(std::make_unique<ClockChannel>(messenger, options.systemBus, options.localtimePath)),
      dock_(std::make_unique<DockChannel>(
          messenger, window, lifecycle,
          options.trayAvailability ? *options.trayAvailability : *ownTrayAvailability_)),
      microphone_(std::make_unique<MicrophoneChannel>(messenger)),
      dev_(std::make_unique<DevChannel>(messenger, window, lifecycle))
{
}

// Defined here because the unique_ptr members need the complete channel types, which the header
// only declares.
HostChannels::~HostChannels() = default;

std::unique_ptr<HostChannels> openHostChannels(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle)
{
    return openHostChannels(messenger, window, lifecycle, HostChannelOptions{});
}

std::unique_ptr<HostChannels> openHostChannels(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                                               const HostChannelOptions& options)
{
    return std::make_unique<HostChannels>(messenger, window, lifecycle, options);
}

} // namespace orvanta
