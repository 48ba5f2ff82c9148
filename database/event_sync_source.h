#pragma once
// The database side of the event sync source: clearing the local events and listing their uids.
#include "database/events_dao.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <functional>

namespace orvanta {

class DatabaseEventSyncSource {
public:
    // notifyChanged tells the application's data-change hub (it lives with the application shell).
    DatabaseEventSyncSource(EventsDao dao, std::function<void()> notifyChanged)
        : dao_(dao), notifyChanged_(std::move(notifyChanged)) {}

    // Deletes every event row (tombstones included) and completion, compacts the file (its result
    // is not consulted) and notifies the data-change hub.
    QCoro::Task<void> clearAll();
    // Every uid, tombstones included, in id order.
    QCoro::Task<QStringList> allUids();

private:
    EventsDao dao_;
    std::function<void()> notifyChanged_;
};

} // namespace orvanta
