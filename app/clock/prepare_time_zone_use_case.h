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

    // Where the re-plan request goes instead of straight to the planner: start-up hands it on
    // once the main window's first frame has been painted.
    using Deferral = std::function<void(RequestReplan)>;
    void deferReplan(Deferral deferral) { deferral_ = std::move(deferral); }

private:
    PrepareZone prepareZone_;
    RequestReplan requestReplan_;
    Deferral deferral_;
    std::chrono::milliseconds limit_;
};

} // namespace orvanta
