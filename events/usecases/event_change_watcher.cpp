/*
 * Follows one event by uid and reports its record whenever it differs from the last one delivered.
 * watch() ties a shared State to the table notices and starts a first read; each notice leads back
 * to readRecord(), which loads through the virtual load() and calls the listeners. The running and
 * rerun flags fold overlapping requests together, while gone, set by cancel(), silences a read
 * that is still suspended.
 */
#include "events/usecases/event_change_watcher.h"

#include "database/event_mapping.h"
#include "events/usecases/watch_event_tables.h"

namespace orvanta {

struct EventWatch::State {
    EventChangeWatcher* watcher = nullptr;
    QString uid;
    EventChangeWatcher::RecordListener onRecord;
    EventChangeWatcher::FailureListener onFailure;
    std::optional<EventVersion> lastDelivered;
    bool running = false;
    bool rerun = false;
    bool gone = false;
    ChangeSubscription subscription;
};

namespace {

// One read, or a note for the read that is running to read once more when it ends. Nothing of
// the watcher is touched after a load unless the watch is still attached.
QCoro::Task<void> readRecord(std::shared_ptr<EventWatch::State> state) {
    if (state->running) {
        state->rerun = true;
        co_return;
    }
    state->running = true;
    do {
        state->rerun = false;
        std::optional<EventVersion> record;
        std::exception_ptr failure;
        try {
            QCoro::Task<EventVersion> load = state->watcher->load(state->uid);
            record = co_await load;
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked straight after the await, before either listener is called, because cancel() may
        // have run while the load was suspended.
        if (state->gone) break;
        if (failure) {
            // Cleared before the listener runs, so a notice raised inside onFailure starts a new
            // read. lastDelivered stays, so an unchanged record is not delivered again after a
            // failure.
            state->running = false;
            state->onFailure(failure);
            co_return;
        }
        // lastDelivered starts empty, so the first record always differs. running is still true
        // during onRecord: a change made there only sets rerun, and the loop reads again.
        if (state->lastDelivered != record) {
            state->lastDelivered = record;
            state->onRecord(*record);
        }
    } while (state->rerun && !state->gone);
    state->running = false;
}

} // namespace

EventWatch::~EventWatch() {
    cancel();
}

void EventWatch::cancel() {
    if (!state_ || state_->gone) return;
    // The listeners stay in place: cancel() may be called from inside one of them.
    state_->gone = true;
    state_->subscription.cancel();
}

QCoro::Task<EventVersion> loadEventVersion(EventsDao& dao, QString uid) {
    QCoro::Task<std::optional<EventModelData>> lookup = dao.findByUid(uid);
    const std::optional<EventModelData> row = co_await lookup;
    EventVersion record{uid, std::nullopt, std::nullopt};
    if (!row) co_return record;
    // A soft-deleted row keeps its version but gets no event, whereas a missing row has neither,
    // so the two compare as different records.
    if (!row->hlc.isEmpty()) record.version = row->hlc;
    if (!row->deletedAt) record.event = calendarEventFromRow(*row);
    co_return record;
}

QCoro::Task<EventVersion> EventChangeWatcher::load(QString uid) {
    QCoro::Task<EventVersion> task = loadEventVersion(store_.dao(), std::move(uid));
    co_return co_await task;
}

std::unique_ptr<EventWatch> EventChangeWatcher::watch(QString uid, RecordListener onRecord, FailureListener onFailure) {
    auto state = std::make_shared<EventWatch::State>();
    state->watcher = this;
    state->uid = std::move(uid);
    state->onRecord = std::move(onRecord);
    state->onFailure = std::move(onFailure);
    // The subscription lives inside the state, so a strong capture would form a cycle and keep
    // both alive.
    std::weak_ptr<EventWatch::State> weak = state;
    state->subscription = WatchEventTablesUseCase(store_).changes([weak] {
        const auto attached = weak.lock();
        if (attached && !attached->gone) readRecord(attached);
    });
    readRecord(state);
    return std::make_unique<EventWatch>(std::move(state));
}

} // namespace orvanta
