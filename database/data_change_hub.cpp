/*
 * Keeps callbacks under rising handles and calls them in the order they were added.
 */
#include "database/data_change_hub.h"

#include <algorithm>

namespace orvanta {

int DataChangeHub::addListener(Listener listener) {
    const int handle = nextHandle_++;
    listeners_.push_back({handle, std::move(listener)});
    return handle;
}

void DataChangeHub::removeListener(int handle) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [handle](const Entry& e) { return e.handle == handle; }),
                     listeners_.end());
}

void DataChangeHub::notifyChanged() {
    changed_ = true;
    const std::vector<Entry> snapshot = listeners_;  // changes during the calls count next time
    // A listener removed by an earlier call of this round is still in the snapshot and gets
    // called.
    for (const auto& entry : snapshot) entry.listener();
}

} // namespace orvanta
