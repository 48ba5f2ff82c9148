#pragma once
// Fakes at the edge of the clock and channel clients: a settable clock, a time-zone source
// with scripted zones, timers fired by hand, and a capture of the log lines.
#include "app/clock/clock_service.h"
#include "app/clock/time_zone_source.h"
#include "events/clock.h"
#include "tests/support/fake_timers.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QStringList>
#include <QtGlobal>
#include <exception>
#include <map>
#include <optional>
#include <type_traits>
#include <stdexcept>

namespace orvanta::testing {

class FakeClock final : public Clock {
public:
    explicit FakeClock(FloatingDateTime now) : now_(now) {}
    FloatingDateTime now() const override { return now_; }
    Instant nowInstant() const override { return Instant{now_.time_since_epoch()}; }
    void set(FloatingDateTime now) { now_ = now; }
    void advance(std::chrono::microseconds d) { now_ += d; }

private:
    FloatingDateTime now_;
};

class FakeTimeZoneSource final : public TimeZoneSource {
public:
    struct Zone {
        QString name;
        std::chrono::seconds offset;
    };
    explicit FakeTimeZoneSource(Zone zone) : zone_(std::move(zone)) {}

    QCoro::Task<QString> zoneName() override
    {
        ++reads;
        if (fail)
            throw std::runtime_error("zone source down");
        if (slow) {
            ++inFlight;
            maxInFlight = std::max(maxInFlight, inFlight);
            co_await QCoro::sleepFor(std::chrono::milliseconds{20});
            --inFlight;
        }
        co_return QString(zone_.name); // a copy: QCoro moves from a returned lvalue
    }
    std::chrono::seconds currentOffset() override { return zone_.offset; }
    std::chrono::seconds offsetAt(FloatingDateTime) override { return zone_.offset; }

    void set(Zone zone) { zone_ = std::move(zone); }
    bool fail = false;
    bool slow = false; // answers from the event loop, later
    int reads = 0;
    int inFlight = 0;
    int maxInFlight = 0;

private:
    Zone zone_;
};

// Runs a task to its end on the event loop and gives its result or throws its failure
// (QCoro::waitFor would wait forever for a task that throws).
template <typename T> T runTask(QCoro::Task<T> task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result.emplace(true);
            } else {
                result.emplace(co_await task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    if (!waitUntil([&] { return done; }, 10000))
        throw std::runtime_error("the task did not finish");
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Collects the lines of the "orvanta." log categories while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const { return lines_; }
    // The lines that start with `prefix`.
    QStringList matching(const QString& prefix) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
    static LogCapture* current_;
};

} // namespace orvanta::testing
