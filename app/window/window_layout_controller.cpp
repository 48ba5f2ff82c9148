/*
 * Holds the live layout and decides when changes reach the store. Frame changes arrive through
 * onState, wait in pendingFrame_ and are written by flush when the single-shot timer runs out; the
 * sidebar setters bypass both and write straight away. After dispose, neither path accepts
 * changes.
 */
#include "app/window/window_layout_controller.h"

#include "app/window/qv_window.h"
#include "app/window/window_layout_store.h"

namespace orvanta {

WindowLayoutController::WindowLayoutController(std::shared_ptr<WindowLayoutStore> store, QvWindowLayout initial,
                                               std::shared_ptr<QvWindow> window, QObject* parent)
    : QObject(parent), store_(std::move(store)), layout_(std::move(initial)), window_(std::move(window))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(saveDelay);
    connect(&timer_, &QTimer::timeout, this, [this] { flush(); });
    if (window_)
        subscription_ = connect(window_.get(), &QvWindow::states, this, &WindowLayoutController::onState);
}

WindowLayoutController::~WindowLayoutController()
{
    dispose();
}

void WindowLayoutController::onState(const QvWindowBounds& bounds)
{
    // Frames at 0, 200 and 400 ms lead to one write, at about 900 ms.
    pendingFrame_ = bounds;
    layout_ = layout_.copyWith(bounds);
    timer_.start(); // restarts: only the last of a burst is written
}

QCoro::Task<> WindowLayoutController::flush()
{
    timer_.stop();
    // Taken out before the wait, so a frame arriving during the write becomes a new pending one
    // and is not lost.
    const std::optional<QvWindowBounds> frame = std::exchange(pendingFrame_, std::nullopt);
    if (!frame || !store_)
        co_return;
    QCoro::Task<> save = store_->saveBounds(*frame);
    co_await save;
}

void WindowLayoutController::setSidebarVisible(bool visible)
{
    if (disposed_ || layout_.sidebarVisible == visible)
        return;
    layout_ = layout_.copyWith(std::nullopt, std::nullopt, visible);
    // layout_ is already replaced here, so listeners that read layout() get the new value.
    emit changed();
    store_->saveSidebarVisible(visible);
}

void WindowLayoutController::setSidebarWidth(double width)
{
    if (disposed_ || layout_.sidebarWidth == width)
        return;
    layout_ = layout_.copyWith(std::nullopt, width);
    emit changed();
    store_->saveSidebarWidth(width);
}

void WindowLayoutController::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    timer_.stop();
    pendingFrame_.reset();
    disconnect(subscription_);
}

} // namespace orvanta
