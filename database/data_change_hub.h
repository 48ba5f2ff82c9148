#pragma once
// Tells listeners about event changes that did not come from the event store: received changes
// once applied, and the clearing of the local event data.
#include <functional>
#include <vector>

namespace orvanta {

class DataChangeHub {
public:
    using Listener = std::function<void()>;

    // Returns a handle for removeListener.
    int addListener(Listener listener);
    void removeListener(int handle);
    // Sets the changed flag and calls every listener registered now, in order.
    void notifyChanged();
    bool changed() const { return changed_; }

private:
    struct Entry {
        int handle;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    int nextHandle_ = 1;
    bool changed_ = false;
};

} // namespace orvanta
