/*
 * Suspends a coroutine until a signal fires or a timer runs out. Both call the same `finish`, and
 * the flag in the shared state lets only the first one clean up and queue the resumption, since
 * resuming a coroutine twice would be undefined behaviour.
 */
#include "devtools/dev_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace orvanta {

namespace {

struct WaitState {
    std::coroutine_handle<> handle;
    QMetaObject::Connection connection;
    QPointer<QObject> timerOwner;
    bool done = false;
};

} // namespace

void DevEmissionWait::await_suspend(std::coroutine_handle<> handle)
{
    auto state = std::make_shared<WaitState>();
    state->handle = handle;
    const auto finish = [state] {
        if (state->done)
            return;
        state->done = true;
        QObject::disconnect(state->connection);
        if (state->timerOwner)
            state->timerOwner->deleteLater(); // its pending time-out goes with it
        QTimer::singleShot(0, QCoreApplication::instance(), [handle = state->handle] { handle.resume(); });
    };
    auto* owner = new QObject(QCoreApplication::instance());
    state->timerOwner = owner;
    // A negative time-out counts as 0 and ends the wait through the event loop.
    QTimer::singleShot(std::max(0, timeoutMs_), owner, finish);
    state->connection = connect_(finish);
}

} // namespace orvanta
