#pragma once
// How the host quits and reopens: every quit or reopen, from the user, the system or a
// developer command, goes through this one place.
namespace orvanta {

class HostLifecycle {
public:
    virtual ~HostLifecycle() = default;
    // Asks the application whether it may quit, and quits unless it answers "cancel".
    virtual void requestExit() = 0;
    // Brings the hidden main window back.
    virtual void reopen() = 0;
};

} // namespace orvanta
