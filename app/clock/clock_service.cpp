#include "app/clock/clock_service.h"

#include "app/host/host_channel_clients.h"
#include "app/clock/time_zone_source.h"
#include "engine/method_channel.h"
#include "events/clock.h"

#include <QLoggingCategory>
#include <QTimer>
#include <array>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcClock, "orvanta.app.clock")

using namespace std::chrono;

constexpr const char* clockChannelName = "orvanta/clock";

constexpr std::array<std::pair<ClockSignal, const char*>, 6> signalNames{{
    {ClockSignal::tick, "tick"},
    {ClockSignal::resumed, "resumed"},
    {ClockSignal::dayChanged, "dayChanged"},
    {ClockSignal::timeZoneChanged, "timeZoneChanged"},
    {ClockSignal::clockChanged, "clockChanged"},
    {ClockSignal::wake, "wake"},
}};

} // namespace

std::optional<ClockSignal> clockSignalByName(std::string_view name)
{
    for (const auto& [value, text] : signalNames)
        if (name == text)
            return value;
    return std::nullopt;
}

void callClockListener(const std::function<void()>& listener)
{
    try {
        listener();
    } catch (...) {
        qCWarning(lcClock).noquote() << QStringLiteral("relógio: um ouvinte falhou: ") +
                                            errorTypeName(std::current_exception());
    }
}

void StepQueue::Completion::complete()
{
    done_ = true;
    const auto waiters = std::move(waiters_);
    waiters_.clear();
    for (const auto handle : waiters)
        handle.resume();
}

std::shared_ptr<StepQueue::Completion> StepQueue::completedStep()
{
    auto step = std::make_shared<Completion>();
    step->complete();
    return step;
}

StepQueue::Turn StepQueue::enqueue()
{
    Turn turn{tail_, std::make_shared<Completion>()};
    tail_ = turn.mine;
    return turn;
}

ClockSignalSource::ClockSignalSource() = default;

ClockSignalSource::ClockSignalSource(BinaryMessenger& messenger, QObject* parent)
    : QObject(parent), channel_(std::make_unique<MethodChannel>(messenger, clockChannelName))
{
    channel_->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        handleHostCall(call);
        result.success();
    });
}

ClockSignalSource::~ClockSignalSource()
{
    if (channel_)
        channel_->setMethodCallHandler({});
}

void ClockSignalSource::handleHostCall(const MethodCall& call)
{
    // "tick" and "resumed" come from the application itself, never from the host.
    const auto signal = clockSignalByName(call.method);
    if (!signal || *signal == ClockSignal::tick || *signal == ClockSignal::resumed) {
        qCInfo(lcClock).noquote() << QStringLiteral("relógio: sinal desconhecido");
        return;
    }
    publish(*signal);
}

ClockService::ClockService(const Clock& clock, TimeZoneSource& zones, ClockSignalSource& signalSource,
                           ReplanReminders replanReminders, TimerFactory* timers, QObject* parent)
    : QObject(parent),
      clock_(clock),
      zones_(zones),
      signalSource_(signalSource),
      replanReminders_(std::move(replanReminders)),
      dayNotifier_(dayOf(clock.now())),
      minuteNotifier_(truncateToMinute(clock.now())),
      timers_(timers)
{
    if (!timers_) {
        ownTimers_ = std::make_unique<QtTimerFactory>();
        timers_ = ownTimers_.get();
    }
}

ClockService::~ClockService()
{
    *alive_ = false;
    dispose();
}

ClockDay ClockService::dayOf(FloatingDateTime now) const
{
    const FloatingDateTime date = dateOnly(now);
    return ClockDay{date, zones_.offsetAt(date)};
}

QCoro::Task<> ClockService::start()
{
    if (started_)
        co_return;
    started_ = true;
    subscription_ = connect(&signalSource_, &ClockSignalSource::signalled, this,
                            [this](ClockSignal s) { signal(s); });
    lastNow_ = clock_.now();
    lastOffset_ = zones_.currentOffset();
    const auto alive = alive_;
    const QString zone = co_await readZone();
    if (!*alive)
        co_return;
    lastZone_ = zone;
    if (started_)
        armTimers();
}

void ClockService::dispose()
{
    started_ = false;
    tickTimer_.reset();
    dayTimer_.reset();
    disconnect(subscription_);
    subscription_ = {};
}

QCoro::Task<> ClockService::signal(ClockSignal signal)
{
    const StepQueue::Turn turn = queue_.enqueue();
    const auto alive = alive_;
    co_await turn.previous->wait();
    if (*alive) {
        try {
            co_await process(signal);
        } catch (...) {
            qCWarning(lcClock).noquote() << QStringLiteral("relógio: falha ao olhar o relógio: ") +
                                                errorTypeName(std::current_exception());
            // A failed look must not leave the clock without its timers.
            if (*alive && started_)
                armTimers();
        }
    }
    turn.mine->complete();
}

QCoro::Task<QString> ClockService::readZone()
{
    std::exception_ptr failure;
    std::optional<QString> zone;
    try {
        QCoro::Task<QString> reading = zones_.zoneName();
        zone = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (zone)
        co_return *zone;
    qCWarning(lcClock).noquote() << QStringLiteral("relógio: o fuso não respondeu: ") + errorTypeName(failure);
    co_return lastZone_.value_or(QString());
}

QCoro::Task<> ClockService::process(ClockSignal signal)
{
    if (!started_)
        co_return;
    // A new zone is read as such at once: nothing of the old zone's offsets is kept.
    if (signal == ClockSignal::timeZoneChanged)
        forgetSystemZoneOffsets();
    FloatingDateTime now = clock_.now();
    std::vector<ClockChangeReason> reasons;

    const auto alive = alive_;
    const QString zone = co_await readZone();
    if (!*alive)
        co_return;
    const seconds offset = zones_.currentOffset();
    if (!lastZone_ || zone != *lastZone_ || !lastOffset_ || offset != *lastOffset_) {
        reasons.push_back(ClockChangeReason::zone);
        // The zone changed without a signal of its own: the time read above may still carry
        // the old offset.
        if (signal != ClockSignal::timeZoneChanged) {
            forgetSystemZoneOffsets();
            now = clock_.now();
        }
    }

    const ClockDay today = dayOf(now);
    if (today != dayNotifier_.value())
        reasons.push_back(ClockChangeReason::day);

    bool jumped = signal == ClockSignal::clockChanged || signal == ClockSignal::wake;
    if (lastNow_) {
        const microseconds gap = now - *lastNow_;
        const microseconds expected = signal == ClockSignal::tick ? microseconds{minutes{1}} : microseconds{0};
        if (gap < -microseconds{jumpThreshold} || gap - expected > microseconds{jumpThreshold})
            jumped = true;
    }
    if (jumped)
        reasons.push_back(ClockChangeReason::jump);

    lastNow_ = now;
    lastZone_ = zone;
    lastOffset_ = offset;

    minuteNotifier_.setValue(truncateToMinute(now));
    if (!reasons.empty()) {
        dayNotifier_.setValue(today);
        if (replanReminders_)
            replanReminders_();
    }
    if (started_)
        armTimers();
}

void ClockService::armTimers()
{
    tickTimer_.reset();
    dayTimer_.reset();
    const FloatingDateTime now = clock_.now();
    // Whole seconds only: the timer then fires just after the boundary, never before it.
    const FloatingDateTime wholeSecond{floor<seconds>(now)};
    microseconds minuteDelay = floatingDifference(wholeSecond, truncateToMinute(now) + minutes{1});
    microseconds midnightDelay = floatingDifference(wholeSecond, addDays(dateOnly(now), 1)) + seconds{1};
    minuteDelay = std::max<microseconds>(minuteDelay, seconds{1});
    midnightDelay = std::max<microseconds>(midnightDelay, seconds{1});
    tickTimer_ = timers_->start(minuteDelay, [this] { signal(ClockSignal::tick); });
    dayTimer_ = timers_->start(midnightDelay, [this] { signal(ClockSignal::dayChanged); });
}

} // namespace orvanta
