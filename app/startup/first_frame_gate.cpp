/*
 * Queues work until open() is called by the frame or by the timer, whichever comes first; close()
 * ends both ways for good.
 */
#include "app/startup/first_frame_gate.h"

namespace orvanta {

FirstFrameGate::FirstFrameGate(std::chrono::milliseconds limit) : limit_(limit)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { open(); });
}

FirstFrameGate::~FirstFrameGate() = default;

void FirstFrameGate::afterFirstFrame(std::function<void()> work)
{
    if (closed_ || !work)
        return;
    if (open_) {
        work();
        return;
    }
    waiting_.push_back(std::move(work));
    // Later work does not restart the timer, so the first item's wait stays bounded by the limit.
    if (!timer_.isActive())
        timer_.start(limit_);
}

void FirstFrameGate::open()
{
    if (open_ || closed_)
        return;
    // Set before the work runs, so nested work is not queued again.
    open_ = true;
    timer_.stop();
    // Work may hand in more work, which then runs at once.
    std::vector<std::function<void()>> work = std::exchange(waiting_, {});
    for (const std::function<void()>& step : work)
        step();
}

void FirstFrameGate::close()
{
    closed_ = true;
    timer_.stop();
    waiting_.clear();
}

} // namespace orvanta
