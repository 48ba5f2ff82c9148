#pragma once
// The two sources the sync engine works with, always in this order: events, then settings.
#include <QString>
#include <memory>
#include <vector>

namespace orvanta {

class EventSyncSource;
class SettingsSyncSource;
class SyncSource;

struct SyncSourceSet {
    std::shared_ptr<EventSyncSource> events;
    std::shared_ptr<SettingsSyncSource> settings;

    // Both sources in their order.
    std::vector<SyncSource*> all() const;
    // The first source whose entity name is `name`, or null.
    SyncSource* byEntity(const QString& name) const;
};

} // namespace orvanta
