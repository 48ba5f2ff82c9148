/*
 * Turns "begin" and "end" calls into tokens that share one inhibitor lock. The first begin moves
 * the lock from none to acquiring, and later ones queue until lockSettled answers them all; while
 * it is held, a begin gets its token at once. The lock returns to none when the last activity ends
 * or the acquire fails, so the next begin tries again.
 */
#include "host/linux/channel_activity.h"

#include "engine/method_channel.h"
#include "host/linux/sleep_inhibitor.h"

namespace orvanta {

struct ActivityChannel::PendingBegin {
    QString reason;
    MethodResult result;
};

ActivityChannel::ActivityChannel(BinaryMessenger& messenger, SleepInhibitor& inhibitor)
    : channel_(std::make_unique<MethodChannel>(messenger, "orvanta/activity")), inhibitor_(inhibitor)
{
    channel_->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        handle(call, std::move(result));
    });
}

ActivityChannel::~ActivityChannel()
{
    channel_->setMethodCallHandler({});
    if (lock_ != Lock::none)
        inhibitor_.release();
}

void ActivityChannel::handle(const MethodCall& call, MethodResult result)
{
    if (call.method == "begin") {
        // Anything but a map counts as an empty one; a reason that is not a text is none.
        const EncodableValue* reasonValue = call.arguments.find("reason");
        const std::string* reason = reasonValue ? reasonValue->get<std::string>() : nullptr;
        begin(reason ? QString::fromStdString(*reason) : QStringLiteral("Orvanta"), std::move(result));
    } else if (call.method == "end") {
        const EncodableValue* tokenValue = call.arguments.find("token");
        if (const std::int64_t* token = tokenValue ? tokenValue->get<std::int64_t>() : nullptr)
            end(*token);
        // Also answers success when the token is missing, not an integer or already ended.
        result.success();
    } else {
        result.notImplemented();
    }
}

void ActivityChannel::begin(const QString& reason, MethodResult result)
{
    if (lock_ == Lock::held) {
        const std::int64_t token = next_++;
        activities_[token] = reason;
        result.success(token);
        return;
    }
    // Queued before the acquire, so a callback that runs at once still finds this begin.
    waiting_.push_back({reason, std::move(result)});
    if (lock_ == Lock::acquiring)
        return;
    lock_ = Lock::acquiring;
    inhibitor_.acquire(reason, [this](const QString& failure) { lockSettled(failure); });
}

void ActivityChannel::lockSettled(const QString& failure)
{
    // Moved out first: a begin arriving while answers go out joins a fresh queue, not the vector
    // being walked.
    std::vector<PendingBegin> waiting = std::move(waiting_);
    waiting_.clear();
    if (!failure.isEmpty()) {
        lock_ = Lock::none;
        // The application logs the refusal; the task runs all the same.
        for (PendingBegin& pending : waiting)
            pending.result.error(unavailableCode, failure.toStdString());
        return;
    }
    lock_ = Lock::held;
    for (PendingBegin& pending : waiting) {
        const std::int64_t token = next_++;
        activities_[token] = pending.reason;
        pending.result.success(token);
    }
}

void ActivityChannel::end(std::int64_t token)
{
    // An unknown token erases nothing. With tokens 1 and 2 open, end(1) keeps the lock and end(2)
    // releases it.
    activities_.erase(token);
    // The last activity ended: the machine may sleep again.
    if (activities_.empty() && lock_ == Lock::held) {
        inhibitor_.release();
        lock_ = Lock::none;
    }
}

} // namespace orvanta
