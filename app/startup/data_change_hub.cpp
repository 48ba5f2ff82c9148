/*
 * Keeps listeners under increasing ids and calls them on a change.
 */
#include "app/startup/data_change_hub.h"

#include <algorithm>

namespace orvanta {

int DataChangeHub::addListener(std::function<void()> listener)
{
    const int id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void DataChangeHub::removeListener(int id)
{
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void DataChangeHub::notifyChanged()
{
    changed_ = true;
    // Iterating over a copy lets a listener add or remove entries without invalidating this loop.
    const auto listeners = listeners_;
    for (const Entry& entry : listeners)
        entry.listener();
}

} // namespace orvanta
