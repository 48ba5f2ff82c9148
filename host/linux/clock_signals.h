#pragma once
// Notices of the system clock on Linux: a discontinuous change of the real-time clock (set by
// hand or stepped by time synchronisation), seen through a timerfd armed with
// TFD_TIMER_CANCEL_ON_SET.
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace orvanta {

class ClockChangeDetector : public QObject {
    Q_OBJECT
public:
    explicit ClockChangeDetector(QObject* parent = nullptr);
    ~ClockChangeDetector() override;

    // False when the kernel refused the timer (then no clock change is ever reported).
    bool isArmed() const { return armed_; }

signals:
    void clockChanged();

private:
    void arm();
    void onReadable();

    int fd_ = -1;
    bool armed_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace orvanta
