#pragma once
// What is known of one event at one moment, and the watch that reports every new state of it.
// The event panel follows its open event with it; the undo of a drag reads the same record.
#include "database/event_store.h"
#include "events/calendar_event.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

struct EventVersion {
    QString uid;
    // Absent when the row is soft-deleted or missing.
    std::optional<CalendarEvent> event;
    // The row's hybrid-logical-clock text; absent when the row has none or it is empty.
    std::optional<QString> version;

    bool operator==(const EventVersion&) const = default;
};

// The record of the uid's row, soft-deleted rows included; database failures reach the caller.
QCoro::Task<EventVersion> loadEventVersion(EventsDao& dao, QString uid);

// One running watch. Destroying it, or cancel(), detaches its listener: nothing is delivered
// afterwards, also not by a read that is still running.
class EventWatch {
public:
    struct State;
    explicit EventWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~EventWatch();
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

    void cancel();

private:
    std::shared_ptr<State> state_;
};

class EventChangeWatcher {
public:
    using RecordListener = std::function<void(const EventVersion&)>;
    using FailureListener = std::function<void(std::exception_ptr)>;

    explicit EventChangeWatcher(EventStore& store) : store_(store) {}
    virtual ~EventChangeWatcher() = default;

    virtual QCoro::Task<EventVersion> load(QString uid);

    // Reads the uid's record at once and again after every committed change of the event tables;
    // at most one read runs at a time and changes during a read cause exactly one more.
    // The listener hears the first record and then only records that differ from the last one it
    // heard; a failing read goes to onFailure and the next change reads afresh. The watcher must
    // outlive its watches.
    std::unique_ptr<EventWatch> watch(QString uid, RecordListener onRecord, FailureListener onFailure);

private:
    EventStore& store_;
};

} // namespace orvanta
