#include "host/linux/clock_signals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcHostClock, "orvanta.host.clock")

} // namespace

ClockChangeDetector::ClockChangeDetector(QObject* parent) : QObject(parent)
{
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
        qCWarning(lcHostClock).noquote() << QStringLiteral("relógio: o aviso de mudança de hora não está disponível");
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ClockChangeDetector::onReadable);
    arm();
}

ClockChangeDetector::~ClockChangeDetector()
{
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void ClockChangeDetector::arm()
{
    // An absolute expiry far in the future: the timer never really fires, but any setting of
    // the real-time clock cancels it, and the cancellation is what we wait for.
    itimerspec spec{};
    spec.it_value.tv_sec = std::time(nullptr) + 10LL * 365 * 24 * 3600;
    armed_ = timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
    if (!armed_)
        qCWarning(lcHostClock).noquote() << QStringLiteral("relógio: o aviso de mudança de hora não está disponível");
}

void ClockChangeDetector::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    if (n < 0 && errno == EAGAIN)
        return;
    const bool cancelled = n < 0 && errno == ECANCELED;
    arm();
    if (cancelled)
        emit clockChanged();
}

} // namespace orvanta
