#pragma once
// Which family of notification back-end this device uses, the planning rules that follow from
// it, and the report of the last planning run.
#include "events/floating_time.h"
#include "reminders/reminder_plan.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace orvanta {

enum class DesktopReminderSystem { macos, windows, linux };
QString enumName(DesktopReminderSystem system);

// The family this build's platform gives (linux here); absent where the platform gives none.
std::optional<DesktopReminderSystem> platformReminderSystem();

// The report of one planning run.
struct ReplanOutcome {
    FloatingDateTime at{};
    // Notifications handed to the back-end (after the limit).
    int planned = 0;
    // macOS only: planned ids missing from the system's pending list after scheduling.
    int notScheduled = 0;
    bool truncated = false;
    std::optional<FloatingDateTime> coveredUntil;
    bool failed = false;
    bool operator==(const ReplanOutcome&) const = default;
};

// What a back-end family lets the planner do.
struct ReminderRules {
    PlannedRepeatSet allowedRepeats;
    int limit = 200;
    std::optional<FloatingDateTime> horizon;
    bool macos = false;
    bool windows = false;
    bool operator==(const ReminderRules&) const = default;
};

// macOS: weekly, monthly and yearly system repeats, 60 notifications. Windows: no repeats, 200,
// fire times before 2038-01-18. Linux: no repeats, 200.
ReminderRules reminderRulesFor(DesktopReminderSystem system);

class ReminderEnvironment {
public:
    // macos when the platform gives no family.
    explicit ReminderEnvironment(std::optional<DesktopReminderSystem> platform);

    DesktopReminderSystem system() const { return system_; }

    // The report of the last finished run; absent until the first run ends.
    const std::optional<ReplanOutcome>& outcome() const { return outcome_; }
    // Listeners are told of every new report, equal or not.
    int addOutcomeListener(std::function<void()> listener);
    void removeOutcomeListener(int id);
    void publishOutcome(ReplanOutcome outcome);

private:
    DesktopReminderSystem system_;
    std::optional<ReplanOutcome> outcome_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
};

} // namespace orvanta
