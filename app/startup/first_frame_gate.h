#pragma once
// Start-up work that the main window's first frame does not need waits until that frame has been
// painted, so it does not compete with the window for the database and the window thread. Work
// handed in after the frame runs at once. When no frame comes (a window started hidden, a start-up
// that failed), the work runs anyway once `limit` has passed since the first work was handed in.
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace orvanta {

class FirstFrameGate {
public:
    static constexpr std::chrono::milliseconds defaultLimit{2000};

    explicit FirstFrameGate(std::chrono::milliseconds limit = defaultLimit);
    ~FirstFrameGate();
    FirstFrameGate(const FirstFrameGate&) = delete;
    FirstFrameGate& operator=(const FirstFrameGate&) = delete;

    // Runs `work` after the first frame (now when it has been painted), in the order handed in.
    void afterFirstFrame(std::function<void()> work);
    // The first frame has been painted: the waiting work runs now, and later work at once.
    void open();
    bool isOpen() const { return open_; }
    // Work still waiting is dropped (the application is going away).
    void close();

private:
    std::chrono::milliseconds limit_;
    QTimer timer_;
    std::vector<std::function<void()>> waiting_;
    bool open_ = false;
    bool closed_ = false;
};

} // namespace orvanta
