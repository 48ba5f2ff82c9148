#pragma once
// The database side of the event sync source: clearing the local events and listing their uids.
#include "database/data_change_hub.h"
#include "database/events_dao.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace orvanta {

class DatabaseEventSyncSource {
public:
    DatabaseEventSyncSource(EventsDao dao, DataChangeHub& hub) : dao_(dao), hub_(hub) {}

    // Deletes every event row (tombstones included) and completion, compacts the file (its result
    // is not consulted) and notifies the hub.
    QCoro::Task<void> clearAll();
    // Every uid, tombstones included, in id order.
    QCoro::Task<QStringList> allUids();

private:
    EventsDao dao_;
    DataChangeHub& hub_;
};

} // namespace orvanta
