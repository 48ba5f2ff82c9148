#pragma once
// What the event panel reads of the user's settings when it opens an event or starts a new one:
// the default reminders and the time of day of all-day reminders. The application hands in the
// preferences store behind it; failures reach the panel, which falls back to its defaults.
#include <QCoro/QCoroTask>
#include <optional>

namespace orvanta {

class PanelReminderSettings {
public:
    virtual ~PanelReminderSettings() = default;
    // Minutes before a timed event; absent means no reminder.
    virtual QCoro::Task<std::optional<int>> readDefaultReminderMinutes() = 0;
    // Days before an all-day event; absent means no reminder.
    virtual QCoro::Task<std::optional<int>> readDefaultAllDayReminderDays() = 0;
    // Minutes after midnight, 0..1439.
    virtual QCoro::Task<int> readAllDayReminderTime() = 0;
};

} // namespace orvanta
