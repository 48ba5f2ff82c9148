#pragma once
// The engine's view of the realtime socket to the cloud service: it starts the link when an account
// is bound, stops it when none is, and asks it to reconnect at once when the app comes back to the
// foreground. The link reports what the server announces through the callbacks it was built with.
#include <QtGlobal>
#include <functional>
#include <memory>

namespace orvanta {

struct RealtimeCallbacks {
    // The server's greeting: its latest change sequence number and the newest record schema it holds.
    std::function<void(qint64 seq, int maxSchemaVersion)> onHello;
    // New changes exist up to `seq`.
    std::function<void(qint64 seq)> onChanged;
    // Media of the account changed.
    std::function<void(qint64 seq)> onMediaChanged;
    // The link came up (a hello arrived) or went down.
    std::function<void(bool up)> onConnected;
};

class RealtimeLink {
public:
    virtual ~RealtimeLink() = default;
    // Enables the link and connects; nothing when it is enabled already.
    virtual void start() = 0;
    // Disables reconnection, invalidates a connect in progress, cancels the reconnect timer and
    // closes the socket (which reports disconnected).
    virtual void stop() = 0;
    // When enabled, without a socket and not connecting: cancels the reconnect timer, resets the
    // back-off and connects now.
    virtual void reconnectNow() = 0;
};

// Builds the engine's link with the engine's callbacks (called once, by the engine's constructor).
using RealtimeLinkFactory = std::function<std::unique_ptr<RealtimeLink>(RealtimeCallbacks)>;

} // namespace orvanta
