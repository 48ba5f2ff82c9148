#pragma once
// The result of a route shown in a window's overlay layer (a dialog, a popover, a menu): it
// completes exactly once, with a value or empty, when the route closes for any reason: popped
// with a value, dismissed, or destroyed together with its window. A caller co_awaits it and
// resumes on a later turn of the event loop, never inside the code that closed the route; after
// the co_await it checks that its own window still exists before touching it.
//
//     QvRoute<bool> route;
//     auto task = showQvDialog<bool>(this, spec, route); // actions call route.pop(true) ...
//     const std::optional<bool> answer = co_await task;
//     if (!window) co_return;                            // a QPointer the caller kept
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class QvOverlayEntry;

namespace detail {

// Resumes, now, whoever awaits a route that has completed (they otherwise resume on a later turn
// of the event loop).
void deliverRouteCompletions();

// The part of a route that does not depend on its value type.
class QvRouteCore : public std::enable_shared_from_this<QvRouteCore> {
public:
    virtual ~QvRouteCore();

    bool isCompleted() const { return m_completed; }
    QvOverlayEntry* entry() const;
    // Shows the route in `entry`: its closing (or destruction) completes the route empty.
    void attach(QvOverlayEntry* entry);
    // Closes the entry that shows the route, if it is still open.
    void closeEntry();
    // Marks the route completed and resumes its waiters on the next turn of the event loop.
    void finish();
    void addWaiter(std::coroutine_handle<> waiter) { m_waiters.push_back(waiter); }

private:
    QPointer<QvOverlayEntry> m_entry;
    bool m_completed = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

template <class T>
class QvRouteState final : public QvRouteCore {
public:
    std::optional<T> value;
};

} // namespace detail

template <class T>
class QvRoute {
public:
    QvRoute() : m_state(std::make_shared<detail::QvRouteState<T>>()) {}

    // Completes the route with `value` (empty: no value) and closes what shows it. Only the
    // first completion counts; later pops change nothing.
    void pop(std::optional<T> value = std::nullopt) const
    {
        if (!m_state->isCompleted()) {
            m_state->value = std::move(value);
            m_state->finish();
        }
        m_state->closeEntry();
    }
    // A callback that pops the route with `value` (for dialog actions).
    std::function<void()> popWith(T value) const
    {
        return [state = m_state, value] { QvRoute(state).pop(value); };
    }

    // Shown and not yet completed.
    bool isOpen() const { return m_state->entry() && !m_state->isCompleted(); }
    bool isCompleted() const { return m_state->isCompleted(); }
    // The value so far (empty until popped with one).
    std::optional<T> value() const { return m_state->value; }
    QvOverlayEntry* entry() const { return m_state->entry(); }
    std::shared_ptr<detail::QvRouteCore> core() const { return m_state; }

    auto operator co_await() const
    {
        struct Awaiter {
            std::shared_ptr<detail::QvRouteState<T>> state;
            bool await_ready() const noexcept { return state->isCompleted(); }
            void await_suspend(std::coroutine_handle<> waiter) { state->addWaiter(waiter); }
            std::optional<T> await_resume() const { return state->value; }
        };
        return Awaiter{m_state};
    }

private:
    explicit QvRoute(std::shared_ptr<detail::QvRouteState<T>> state) : m_state(std::move(state)) {}

    std::shared_ptr<detail::QvRouteState<T>> m_state;
};

} // namespace orvanta
