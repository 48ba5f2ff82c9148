#pragma once
// The start-up stopwatch and the main window's frames as the harness measures them.
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

class QWidget;

namespace orvanta {

// Milliseconds since the process started (its exec, before main's first line): read once from
// the kernel's start time of the process, then counted on by a monotonic timer.
class DevStartupStopwatch {
public:
    DevStartupStopwatch();
    qint64 elapsedMs() const { return baseMs_ + timer_.elapsed(); }

private:
    qint64 baseMs_ = 0;
    QElapsedTimer timer_;
};

// One frame of the main window, in microseconds of the clock's own timer.
struct DevFrameTiming {
    qint64 buildStartUs = 0;
    qint64 buildEndUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterEndUs = 0;
};

// Watches the main window's update requests, the moments Qt lays out, paints and flushes its
// backing store. Qt reports no frame phases of its own for widgets, so they are approximated:
// the build phase runs from the request's delivery to the first paint event of a widget in it
// (polish and layout happen there), the raster phase from that paint to the end of the
// request's handling (painting every dirty widget and flushing to the screen).
class DevFrameClock : public QObject {
    Q_OBJECT
public:
    DevFrameClock(QWidget* mainWindow, const DevStartupStopwatch& stopwatch, QObject* parent = nullptr);
    ~DevFrameClock() override;

    // Stopwatch milliseconds when the first frame of the shown main window was flushed.
    std::optional<qint64> firstFrameMs() const { return firstFrameMs_; }
    const std::vector<DevFrameTiming>& timings() const { return timings_; }
    void clearTimings() { timings_.clear(); }
    int framesDone() const { return framesDone_; }

    // Asks for a frame and waits until it has been flushed (at most `timeoutMs`); false when
    // none came.
    QCoro::Task<bool> nextFrame(int timeoutMs = 2000);

signals:
    void frameDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isMainWindow(QObject* watched) const;

    QPointer<QWidget> mainWindow_;
    const DevStartupStopwatch& stopwatch_;
    QElapsedTimer clock_;
    std::optional<qint64> firstFrameMs_;
    std::vector<DevFrameTiming> timings_;
    bool inside_ = false;
    qint64 paintStartUs_ = -1;
    int framesDone_ = 0;
};

// Asks `frames` for a frame and waits until it is drawn; after 5 s it goes on without one. Never
// fails (nothing to wait for without a clock or a shown main window).
inline constexpr int devFrameWaitMs = 5000;
QCoro::Task<> nextDevFrame(DevFrameClock* frames);

// {"n", "p50", "p95", "max"} of the values (positions ceil(0.5 n) and ceil(0.95 n) of the
// sorted list); an empty map for no values.
QJsonObject benchmarkStats(QList<qint64> values);

} // namespace orvanta
