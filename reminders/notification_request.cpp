/*
 * Turns a planned reminder and its event into the finished notification request, in the user's
 * language and time format. A ReminderTextContext is made first, usually from the settings through
 * load(), and is then passed to the functions that build texts. The request's payload comes from
 * reminderPayload(), so a later tap can be traced back to the occurrence.
 */
#include "reminders/notification_request.h"

#include "l10n/date_formatting.h"
#include "l10n/orvanta_core_localizations.h"
#include "reminders/notification_payload.h"
#include "reminders/reminder_settings.h"

namespace orvanta {

namespace {

QString withLocationSuffix(const QString& text, const CalendarEvent& event)
{
    if (!event.location || event.location->isEmpty())
        return text;
    return text + QStringLiteral(" · ") + *event.location;
}

} // namespace

ReminderTextContext ReminderTextContext::of(AppLanguages language, TimeFormat timeFormat)
{
    const Locale locale = appLanguageLocale(language);
    return ReminderTextContext{std::shared_ptr<const OrvantaCoreLocalizations>(lookupOrvantaCoreLocalizations(locale)),
                               locale.toString(), timeFormat};
}

// The settings are held by reference across two waits, so they must outlive the returned task.
QCoro::Task<ReminderTextContext> ReminderTextContext::load(ReminderSettings& settings)
{
    ensureDateFormatting();
    const AppLanguages language = co_await settings.readAppLanguage();
    const TimeFormat timeFormat = co_await settings.readTimeFormat();
    co_return of(language, timeFormat);
}

NotificationActionTexts NotificationActionTexts::of(const ReminderTextContext& context)
{
    return NotificationActionTexts{context.catalogue->snoozeTenMinutes()};
}

QString reminderLeadText(const ReminderTextContext& context, const CalendarEvent& event,
                         FloatingDateTime occurrenceStart)
{
    const OrvantaCoreLocalizations& texts = *context.catalogue;
    // A lambda, so the time is formatted only for the texts that name it; the all-day ones never
    // call it.
    const auto time = [&] { return formatClockTime(occurrenceStart, context.localeName, context.timeFormat); };
    QString lead;
    if (const auto* before = event.reminder.as<DaysBeforeReminder>()) {
        if (before->days == 0)
            lead = texts.leadTodayAllDay();
        else if (before->days == 1)
            lead = texts.notificationTomorrowAllDay();
        else
            lead = texts.notificationInDaysAllDay(before->days);
    } else if (const auto* before = event.reminder.as<MinutesBeforeReminder>()) {
        // The order matters, since 0 and 1440 are also multiples of 60. With those two handled
        // first, 120 becomes 2 hours, 2880 becomes 48 hours, and 90 stays as 90 minutes.
        if (before->minutes == 0)
            lead = texts.leadNow(time());
        else if (before->minutes == 1440)
            lead = texts.notificationTomorrowAt(time());
        else if (before->minutes % 60 == 0)
            lead = texts.notificationInHours(before->minutes / 60, time());
        else
            lead = texts.notificationInMinutes(QString::number(before->minutes), time());
    } else {
        // Reached when the reminder is neither of the two kinds above; the text then speaks of the
        // start itself.
        lead = event.allDay ? texts.leadTodayAllDay() : texts.leadNow(time());
    }
    return withLocationSuffix(lead, event);
}

NotificationRequest buildReminderRequest(const ReminderTextContext& context, const PlannedNotification& planned,
                                         const CalendarEvent& event)
{
    NotificationRequest request;
    request.id = planned.id;
    request.title = event.title;
    // A snoozed reminder names the time it was put off to, not the event's start. For an event at
    // 15:00 snoozed until 15:05 the body says 15:05, while the payload below still carries 15:00.
    request.body = planned.kind == PlannedKind::snoozed
                       ? context.catalogue->notificationSnoozedUntil(
                             formatClockTime(planned.fireAt, context.localeName, context.timeFormat))
                       : reminderLeadText(context, event, planned.occurrenceStart);
    // Any repeat sets the payload's flag, which lets resolvePayloadOccurrence() move on to a later
    // occurrence.
    request.payload = reminderPayload(
        EventReminderPayload{event.id, planned.occurrenceStart, planned.repeat != PlannedRepeat::none});
    request.actions = NotificationActionTexts::of(context);
    request.fireAt = planned.fireAt;
    request.repeat = planned.repeat;
    return request;
}

// Sets no fire time, which MemoryNotificationService::schedule() takes as a request to show at
// once. The fixed payload parses to TestNotificationPayload, so it leads to no event.
NotificationRequest testReminderRequest(const ReminderTextContext& context)
{
    NotificationRequest request;
    request.id = testNotificationId;
    request.title = context.catalogue->testReminderTitle();
    request.body = context.catalogue->testReminderBody();
    request.payload = testNotificationPayload;
    request.actions = NotificationActionTexts::of(context);
    return request;
}

} // namespace orvanta
