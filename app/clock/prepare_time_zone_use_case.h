#pragma once
// Start-up preparation of the local time zone for the notification back-end: waited for at
// most 2 s, then a reminder re-plan is requested without waiting for it. Never fails.
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

namespace orvanta {

class PrepareTimeZoneUseCase {
public:
    // The notification scheduler's zone preparation, and the reminder planner's re-plan request.
    using PrepareZone = std::function<QCoro::Task<>()>;
    using RequestReplan = std::function<void()>;

    static constexpr std::chrono::milliseconds timeLimit{2000};

    PrepareTimeZoneUseCase(PrepareZone prepareZone, RequestReplan requestReplan,
                           std::chrono::milliseconds limit = timeLimit);

    QCoro::Task<> operator()();

private:
    PrepareZone prepareZone_;
    RequestReplan requestReplan_;
    std::chrono::milliseconds limit_;
};

} // namespace orvanta
