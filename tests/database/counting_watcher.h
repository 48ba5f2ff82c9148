#pragma once
// The real event watcher with its reads counted, held at a gate or made to fail on demand.
#include "events/usecases/event_change_watcher.h"

#include <QMetaObject>
#include <QCoreApplication>
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvanta::testing {

// Coroutines that meet a closed gate wait until it opens; they resume from the event loop.
class Gate {
public:
    bool isOpen() const { return open_; }
    void close() { open_ = false; }
    void open() {
        open_ = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters_, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    auto operator co_await() {
        struct Awaiter {
            Gate* gate;
            bool await_ready() const noexcept { return gate->open_; }
            void await_suspend(std::coroutine_handle<> handle) { gate->waiters_.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool open_ = true;
    std::vector<std::coroutine_handle<>> waiters_;
};

class WatchReadFailed : public std::runtime_error {
public:
    WatchReadFailed() : std::runtime_error("read failed") {}
};

class CountingWatcher : public EventChangeWatcher {
public:
    using EventChangeWatcher::EventChangeWatcher;

    QCoro::Task<EventVersion> load(QString uid) override {
        ++started;
        co_await gate;
        if (beforeRead) beforeRead();
        if (failNext) {
            failNext = false;
            ++finished;
            throw WatchReadFailed();
        }
        QCoro::Task<EventVersion> read = EventChangeWatcher::load(uid);
        EventVersion record = co_await read;
        ++finished;
        co_return record;
    }

    bool idle() const { return started == finished; }

    int started = 0;
    int finished = 0;
    bool failNext = false;
    // Runs at the start of every read, after the gate.
    std::function<void()> beforeRead;
    Gate gate;
};

} // namespace orvanta::testing
