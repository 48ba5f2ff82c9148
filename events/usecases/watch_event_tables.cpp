/*
 * Turns the database's tableUpdated signal into plain notices, filtered by table name, with the
 * disconnect wrapped in the returned subscription.
 */
#include "events/usecases/watch_event_tables.h"

#include "database/app_database.h"
#include "database/event_store.h"

namespace orvanta {

ChangeSubscription WatchEventTablesUseCase::changes(std::function<void()> notice)
{
    AppDatabase* database = store_.eventTableUpdates();
    const QMetaObject::Connection connection =
        QObject::connect(database, &AppDatabase::tableUpdated, database, [notice = std::move(notice)](const TableUpdate& update) {
            if (update.table == u"event_model" || update.table == u"event_completion_model")
                notice();
        });
    // Captures only the connection, so the subscription still works after a temporary use case is
    // gone.
    return ChangeSubscription([connection] { QObject::disconnect(connection); });
}

} // namespace orvanta
