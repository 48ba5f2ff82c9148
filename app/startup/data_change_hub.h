#pragma once
// Tells listeners that event data changed outside the event store: a received change was
// applied, or the local event data was cleared.
#include <functional>
#include <utility>
#include <vector>

namespace orvanta {

class DataChangeHub {
public:
    // Returns an id for removeListener().
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // Calls every listener in registration order; listeners added or removed meanwhile take
    // effect at the next notification.
    void notifyChanged();
    bool changed() const { return changed_; }
    // Whether a notification came since the last call; resets the flag.
    bool takeChanged() { return std::exchange(changed_, false); }

private:
    struct Entry {
        int id;
        std::function<void()> listener;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
    bool changed_ = false;
};

} // namespace orvanta
