#pragma once
// "orvanta/activity": the table of activities the application holds while long work runs.
// Linux has no app napping to switch off, so an activity is a token and its reason; tokens
// count from 1 and are never reused while the process lives.
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

namespace orvanta {

class BinaryMessenger;
class MethodChannel;
class MethodResult;
struct MethodCall;

class ActivityChannel {
public:
    explicit ActivityChannel(BinaryMessenger& messenger);
    ~ActivityChannel();

    void handle(const MethodCall& call, MethodResult result);

    // Token -> reason of every activity begun and not ended.
    const std::map<std::int64_t, QString>& activities() const { return activities_; }

private:
    std::unique_ptr<MethodChannel> channel_;
    std::map<std::int64_t, QString> activities_;
    std::int64_t next_ = 1;
};

} // namespace orvanta
