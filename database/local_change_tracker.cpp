/*
 * Passes each changed event's uid on to the recorder.
 */
#include "database/local_change_tracker.h"

namespace orvanta {

QCoro::Task<void> LocalChangeTracker::eventChanged(QString uid) {
    QCoro::Task<void> task = recorder_.record(QStringLiteral("event"), std::move(uid));
    // A failed record rethrows here, to whoever awaits eventChanged.
    co_await task;
}

} // namespace orvanta
