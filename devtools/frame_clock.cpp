/*
 * Measures the start-up time and the frames of the main window. An event filter on the application
 * catches the window's update requests, delivers each one itself to time it, stores the timing and
 * emits frameDone. nextFrame asks for a repaint and waits for that signal by way of nextEmission.
 * Timings pile up until clearTimings is called, while the frame counter runs on, so a waiting
 * nextFrame is not disturbed by clearing.
 */
#include "devtools/frame_clock.h"

#include "devtools/dev_wait.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFile>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <unistd.h>

namespace orvanta {

namespace {

// Milliseconds since the process started: the boot-time clock now minus the process's start
// time (field 22 of /proc/self/stat, in clock ticks since boot); 0 when unreadable.
qint64 processAgeMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The second field is the program's name in brackets and may itself hold spaces or brackets,
    // so the split starts after the last closing one. The list then begins with field 3, which
    // puts field 22 at index 19.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return 0;
    // With 100 ticks a second, a start value of 12345 is 123.45 seconds after boot.
    const double startSeconds = double(fields.at(19).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    timespec now {};
    // CLOCK_BOOTTIME includes time spent in suspend, as the process's start time does;
    // CLOCK_MONOTONIC would leave it out and make the age too small.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSeconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return std::max<qint64>(0, qint64(std::llround((nowSeconds - startSeconds) * 1000)));
}

} // namespace

DevStartupStopwatch::DevStartupStopwatch() : baseMs_(processAgeMs())
{
    timer_.start();
}

DevFrameClock::DevFrameClock(QWidget* mainWindow, const DevStartupStopwatch& stopwatch, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), stopwatch_(stopwatch)
{
    clock_.start();
    QCoreApplication::instance()->installEventFilter(this);
}

DevFrameClock::~DevFrameClock()
{
    // When the application object owns this clock, the instance pointer is already null by the
    // time its children are destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DevFrameClock::isMainWindow(QObject* watched) const
{
    if (!mainWindow_)
        return false;
    return watched == mainWindow_.data() || watched == mainWindow_->windowHandle();
}

bool DevFrameClock::eventFilter(QObject* watched, QEvent* event)
{
    // The sendEvent below passes through this filter again. This branch lets the nested events
    // through, which prevents endless recursion, and notes the time of the first widget paint
    // only.
    if (inside_) {
        if (event->type() == QEvent::Paint && paintStartUs_ < 0 && watched->isWidgetType())
            paintStartUs_ = clock_.nsecsElapsed() / 1000;
        return false;
    }
    if (event->type() != QEvent::UpdateRequest || !isMainWindow(watched))
        return false;
    // The request is delivered from here, so its whole handling can be timed.
    DevFrameTiming timing;
    timing.buildStartUs = clock_.nsecsElapsed() / 1000;
    paintStartUs_ = -1;
    inside_ = true;
    QCoreApplication::sendEvent(watched, event);
    inside_ = false;
    const qint64 endUs = clock_.nsecsElapsed() / 1000;
    // With a start at 100, a paint at 400 and an end at 900, the build runs from 100 to 400 and
    // the raster from 400 to 900. Without a paint the build takes all 800 and the raster is empty.
    timing.buildEndUs = paintStartUs_ < 0 ? endUs : paintStartUs_;
    timing.rasterStartUs = timing.buildEndUs;
    timing.rasterEndUs = endUs;
    timings_.push_back(timing);
    ++framesDone_;
    if (!firstFrameMs_ && mainWindow_ && mainWindow_->isVisible())
        firstFrameMs_ = stopwatch_.elapsedMs();
    emit frameDone();
    // The request has been delivered above; answering false would deliver it a second time.
    return true;
}

QCoro::Task<bool> DevFrameClock::nextFrame(int timeoutMs)
{
    if (!mainWindow_ || !mainWindow_->isVisible())
        co_return false;
    const QPointer<DevFrameClock> self(this);
    const int before = framesDone_;
    mainWindow_->update();
    QElapsedTimer waited;
    waited.start();
    // `self` is tested first because the clock may be destroyed during the wait. Each round waits
    // only for the time that is left.
    while (self && framesDone_ == before && waited.elapsed() < timeoutMs) {
        co_await nextEmission(this, &DevFrameClock::frameDone, int(timeoutMs - waited.elapsed()));
    }
    co_return self && framesDone_ != before;
}

QCoro::Task<> nextDevFrame(DevFrameClock* frames)
{
    if (!frames)
        co_return;
    QCoro::Task<bool> frame = frames->nextFrame(devFrameWaitMs);
    co_await frame;
}

QJsonObject benchmarkStats(QList<qint64> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // Positions counted from 1, rounded up in whole numbers (no floating-point edge at 0.95 n).
    const auto at = [&values, n](qsizetype percent) {
        // For 20 values, 95 percent gives (1900 + 99) / 100 = 19, the 19th value at index 18. A
        // single value gives position 1 for both percentiles.
        const qsizetype position = std::min<qsizetype>(n, (percent * n + 99) / 100);
        return values.at(std::max<qsizetype>(1, position) - 1);
    };
    return {{QStringLiteral("n"), n}, {QStringLiteral("p50"), at(50)}, {QStringLiteral("p95"), at(95)},
            {QStringLiteral("max"), values.last()}};
}

} // namespace orvanta
