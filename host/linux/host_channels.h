#pragma once
// The host's native channels on Linux, opened on the engine's messenger in their fixed order:
// "orvanta/appearance", "orvanta/activity", "orvanta/clock", "orvanta/dock",
// "orvanta/microphone", "orvanta/dev".
#include <QDBusConnection>
#include <QString>
#include <memory>

namespace orvanta {

class ActivityChannel;
class AppearanceChannel;
class BinaryMessenger;
class ClockChannel;
class DevChannel;
class DockChannel;
class HostLifecycle;
class HostWindow;
class MicrophoneChannel;
class SleepInhibitor;
class TrayAvailability;

// Where the channels find the system: the buses of the desktop portal (session) and of
// timedated and logind (system), and the file that names the local zone. Tests put a private
// bus and a temporary file in their place.
struct HostChannelOptions {
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    QDBusConnection systemBus = QDBusConnection::systemBus();
    QString localtimePath = QStringLiteral("/etc/localtime");
    // Where the tray's presence is learnt; null: the desktop's own (on sessionBus).
    TrayAvailability* trayAvailability = nullptr;
    // What keeps the machine awake during long work; null: logind on systemBus, else the portal
    // on sessionBus.
    SleepInhibitor* sleepInhibitor = nullptr;
};

class HostChannels {
public:
    HostChannels(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                 const HostChannelOptions& options);
    virtual ~HostChannels();

    AppearanceChannel& appearance() { return *appearance_; }
    ActivityChannel& activity() { return *activity_; }
    ClockChannel& clock() { return *clock_; }
    DockChannel& dock() { return *dock_; }

private:
    std::unique_ptr<TrayAvailability> ownTrayAvailability_;
    std::unique_ptr<SleepInhibitor> ownSleepInhibitor_;
    std::unique_ptr<AppearanceChannel> appearance_;
    std::unique_ptr<ActivityChannel> activity_;
    std::unique_ptr<ClockChannel> clock_;
    std::unique_ptr<DockChannel> dock_;
    std::unique_ptr<MicrophoneChannel> microphone_;
    std::unique_ptr<DevChannel> dev_;
};

std::unique_ptr<HostChannels> openHostChannels(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle);
std::unique_ptr<HostChannels> openHostChannels(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle,
                                               const HostChannelOptions& options);

} // namespace orvanta
