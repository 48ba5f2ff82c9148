/*
 * Turns a back-end family into planning limits and keeps the newest run report for its listeners.
 * The family is fixed at construction, while a published report replaces the previous one before
 * the listeners are called, so a listener that reads outcome() sees the new report.
 */
#include "reminders/reminder_environment.h"

namespace orvanta {

QString enumName(DesktopReminderSystem system)
{
    switch (system) {
    case DesktopReminderSystem::macos:
        return QStringLiteral("macos");
    case DesktopReminderSystem::windows:
        return QStringLiteral("windows");
    case DesktopReminderSystem::linux:
        return QStringLiteral("linux");
    }
    // Reached only by a value outside the enum; the name is then a null string.
    return {};
}

std::optional<DesktopReminderSystem> platformReminderSystem()
{
#if defined(Q_OS_LINUX)
    return DesktopReminderSystem::linux;
#elif defined(Q_OS_WIN)
    return DesktopReminderSystem::windows;
#else
    return std::nullopt;
#endif
}

ReminderRules reminderRulesFor(DesktopReminderSystem system)
{
    ReminderRules rules;
    switch (system) {
    case DesktopReminderSystem::macos:
        rules.allowedRepeats = {PlannedRepeat::weekly, PlannedRepeat::monthly, PlannedRepeat::yearly};
        rules.limit = 60;
        rules.macos = true;
        break;
    case DesktopReminderSystem::windows:
        rules.limit = 200;
        rules.horizon = floatingDateTime(2038, 1, 18);
        rules.windows = true;
        break;
    case DesktopReminderSystem::linux:
        rules.limit = 200;
        break;
    }
    return rules;
}

ReminderEnvironment::ReminderEnvironment(std::optional<DesktopReminderSystem> platform)
    : system_(platform.value_or(DesktopReminderSystem::macos))
{
}

int ReminderEnvironment::addOutcomeListener(std::function<void()> listener)
{
    // Ids count up from 1 and are not handed out again, so a stale id cannot remove a later
    // listener.
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void ReminderEnvironment::removeOutcomeListener(int id)
{
    listeners_.erase(id);
}

void ReminderEnvironment::publishOutcome(ReplanOutcome outcome)
{
    outcome_ = std::move(outcome);
    // A copy: a listener may add or remove listeners while it is told.
    const auto listeners = listeners_;
    // A listener removed by another during this round is still called, and one added now waits for
    // the next report.
    for (const auto& [id, listener] : listeners)
        listener();
}

} // namespace orvanta
