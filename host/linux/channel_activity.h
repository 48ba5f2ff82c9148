#pragma once
// "orvanta/activity": the table of activities the application holds while long work runs, and
// the sleep inhibitor held while the table is not empty. Linux has no app napping to switch off,
// so an activity is a token and its reason; tokens count from 1 and are never reused while the
// process lives. A "begin" is answered once the inhibitor is held; where no inhibitor can be
// had, it answers the platform error "sleepInhibitorUnavailable" and no activity is begun.
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orvanta {

class BinaryMessenger;
class MethodChannel;
class MethodResult;
class SleepInhibitor;
struct MethodCall;

class ActivityChannel {
public:
    static constexpr const char* unavailableCode = "sleepInhibitorUnavailable";

    // `inhibitor` is held while any activity is; it outlives the channel.
    ActivityChannel(BinaryMessenger& messenger, SleepInhibitor& inhibitor);
    // Lets the inhibitor go.
    ~ActivityChannel();

    void handle(const MethodCall& call, MethodResult result);

    // Token -> reason of every activity begun and not ended.
    const std::map<std::int64_t, QString>& activities() const { return activities_; }

private:
    struct PendingBegin;
    enum class Lock { none, acquiring, held };

    void begin(const QString& reason, MethodResult result);
    void lockSettled(const QString& failure);
    void end(std::int64_t token);

    std::unique_ptr<MethodChannel> channel_;
    SleepInhibitor& inhibitor_;
    std::map<std::int64_t, QString> activities_;
    std::int64_t next_ = 1;
    Lock lock_ = Lock::none;
    // Begins that wait for the inhibitor, in the order they came.
    std::vector<PendingBegin> waiting_;
};

} // namespace orvanta
