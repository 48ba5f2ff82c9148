#pragma once
// Who this client is when it talks to the cloud: app id, platform, version and device name.
#include <QString>
#include <optional>

// GNU dialects (and Qt's moc, which takes the compiler's predefined macros) define `linux` as 1.
#ifdef linux
#undef linux
#endif

namespace orvanta {

enum class DevicePlatform { android, ios, macos, windows, linux };

// "linux"; and the text form "DevicePlatform.linux".
QString enumName(DevicePlatform platform);
QString enumText(DevicePlatform platform);

struct ClientIdentity {
    QString appId;
    DevicePlatform platform = DevicePlatform::linux;
    QString version;
    QString deviceName;
    bool operator==(const ClientIdentity&) const = default;
};

// The longest device name sent, in UTF-16 code units.
inline constexpr int maxDeviceNameLength = 80;

// The device name from the computer name (absent or empty: from the local host name, else
// "Linux"): white space runs folded, a host name's ".local" and "-"/"_" runs dropped, cut to
// whole grapheme clusters within 80 code units.
QString deviceNameFrom(const std::optional<QString>& computerName, const QString& localHostName);

// The identity this build sends: "orvanta", linux, "0.1.0", the device name above.
ClientIdentity makeClientIdentity(const std::optional<QString>& computerName, const QString& localHostName);

} // namespace orvanta
