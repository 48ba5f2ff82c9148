#pragma once
// What one notification carries from the planner to the system and back: id, texts in the
// application's language, payload, the snooze action's label and when it fires.
#include "events/calendar_event.h"
#include "events/floating_time.h"
#include "l10n/app_languages.h"
#include "reminders/planned_notification.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvanta {

class OrvantaCoreLocalizations;
class ReminderSettings;

enum class NotificationChannelKind { reminders };

// The core catalogue, its locale name and the clock format: what the notification texts need.
struct ReminderTextContext {
    std::shared_ptr<const OrvantaCoreLocalizations> catalogue;
    // The date formatter's name of the locale ("pt_BR" for Brazilian Portuguese).
    QString localeName;
    TimeFormat timeFormat = TimeFormat::full;

    // The context of a language and clock format.
    static ReminderTextContext of(AppLanguages language, TimeFormat timeFormat);
    // Prepares date formatting once, then reads the language and the clock format; a failing
    // read reaches the caller.
    static QCoro::Task<ReminderTextContext> load(ReminderSettings& settings);
};

struct NotificationActionTexts {
    // The label of the ten-minute snooze action.
    QString snooze;
    static NotificationActionTexts of(const ReminderTextContext& context);
    bool operator==(const NotificationActionTexts&) const = default;
};

struct NotificationRequest {
    NotificationId id = 0;
    QString title;
    QString body;
    QString payload;
    NotificationChannelKind channel = NotificationChannelKind::reminders;
    NotificationActionTexts actions;
    // The first delivery (wall clock); absent: shown at once.
    std::optional<FloatingDateTime> fireAt;
    PlannedRepeat repeat = PlannedRepeat::none;
    bool operator==(const NotificationRequest&) const = default;
};

// A notification the system still shows.
struct DeliveredNotification {
    NotificationId id = 0;
    std::optional<QString> payload;
    bool operator==(const DeliveredNotification&) const = default;
};

NotificationRequest buildReminderRequest(const ReminderTextContext& context, const PlannedNotification& planned,
                                         const CalendarEvent& event);
// The body of a regular reminder: the lead text of the event's reminder for the occurrence,
// then " · " and the location when the event has one.
QString reminderLeadText(const ReminderTextContext& context, const CalendarEvent& event,
                         FloatingDateTime occurrenceStart);
NotificationRequest testReminderRequest(const ReminderTextContext& context);

} // namespace orvanta
