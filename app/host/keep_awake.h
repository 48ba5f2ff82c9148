#pragma once
// Asks the host to hold a system activity while long work runs ("orvanta/activity").
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvanta {

class BinaryMessenger;
class MethodChannel;

class KeepAwakeService {
public:
    explicit KeepAwakeService(BinaryMessenger& messenger);
    ~KeepAwakeService();

    // The host's token, or absent when the host does not serve the channel or refused.
    QCoro::Task<std::optional<std::int64_t>> begin(QString reason);
    QCoro::Task<> end(std::int64_t token);

private:
    std::unique_ptr<MethodChannel> channel_;
};

} // namespace orvanta
