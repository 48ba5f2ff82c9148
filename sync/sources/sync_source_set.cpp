/*
 * Lists the sources that are set, events before settings, and finds one by walking that list, so a
 * null source is skipped rather than dereferenced.
 */
#include "sync/sources/sync_source_set.h"

#include "sync/sources/event_sync_source.h"
#include "sync/sources/settings_sync_source.h"

namespace orvanta {

std::vector<SyncSource*> SyncSourceSet::all() const {
    std::vector<SyncSource*> sources;
    if (events) sources.push_back(events.get());
    if (settings) sources.push_back(settings.get());
    return sources;
}

SyncSource* SyncSourceSet::byEntity(const QString& name) const {
    for (SyncSource* source : all())
        if (source->entityName() == name) return source;
    return nullptr;
}

} // namespace orvanta
