// The notification texts in the application's language: the lead text chosen by the reminder,
// the location suffix, the clock format, the snooze body and the test notification.
#include "l10n/date_formatting.h"
#include "l10n/orvanta_core_localizations.h"
#include "reminders/notification_payload.h"
#include "reminders/notification_request.h"
#include "reminders_test_support.h"
#include "tests/database/db_test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::allDayEvent;
using testing::dt;
using testing::timedEvent;

class ReminderTexts : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the date formatting is ready for every test
    // in it.
    static void SetUpTestSuite() { ensureDateFormatting(); }
};

// Event 42 runs from 09:00 to 10:00 on 4 March 2024. The location distinguishes none from an empty
// string, which the wording test uses.
CalendarEvent timedWith(EventReminder reminder, std::optional<QString> location = std::nullopt)
{
    CalendarEvent e = timedEvent(42, dt(2024, 3, 4, 9), dt(2024, 3, 4, 10));
    e.title = QStringLiteral("Dentist");
    e.reminder = reminder;
    e.location = location;
    return e;
}

// Event 43 covers the single day 4 March 2024 and has no clock time to show.
CalendarEvent allDayWith(EventReminder reminder)
{
    CalendarEvent e = allDayEvent(43, dt(2024, 3, 4), dt(2024, 3, 4));
    e.reminder = reminder;
    return e;
}

// Expected texts come from the same catalogue the code uses, so this checks which entry is chosen
// and with which arguments, not how it is worded. The literal wordings are pinned in the next
// test.
TEST_F(ReminderTexts, TheReminderChoosesTheCatalogueText)
{
    const AppLanguages languages[] = {AppLanguages::english, AppLanguages::deutsch, AppLanguages::japanese,
                                      AppLanguages::brazillianPortuguese};
    for (const AppLanguages language : languages) {
        const ReminderTextContext context = ReminderTextContext::of(language, TimeFormat::full);
        const auto texts = lookupOrvantaCoreLocalizations(appLanguageLocale(language));
        // The same in all four languages, because the full format gives 24-hour time with a padded
        // hour.
        const QString nine = QStringLiteral("09:00");
        struct Case {
            CalendarEvent event;
            QString want;
        };
        // The largest fitting unit wins only when it divides evenly: 1440 minutes read as
        // tomorrow, 60 and 120 as 1 and 2 hours, but 90 stays in minutes. An event without a
        // reminder gets the text of a zero lead, "now" or "today" by its kind.
        const Case cases[] = {
            {allDayWith(DaysBeforeReminder{0}), texts->leadTodayAllDay()},
            {allDayWith(DaysBeforeReminder{1}), texts->notificationTomorrowAllDay()},
            {allDayWith(DaysBeforeReminder{2}), texts->notificationInDaysAllDay(2)},
            {timedWith(MinutesBeforeReminder{0}), texts->leadNow(nine)},
            {timedWith(MinutesBeforeReminder{1440}), texts->notificationTomorrowAt(nine)},
            {timedWith(MinutesBeforeReminder{60}), texts->notificationInHours(1, nine)},
            {timedWith(MinutesBeforeReminder{120}), texts->notificationInHours(2, nine)},
            {timedWith(MinutesBeforeReminder{90}), texts->notificationInMinutes(QStringLiteral("90"), nine)},
            {timedWith(MinutesBeforeReminder{10}), texts->notificationInMinutes(QStringLiteral("10"), nine)},
            {timedWith(NoReminder{}), texts->leadNow(nine)},
            {allDayWith(NoReminder{}), texts->leadTodayAllDay()},
        };
        for (const Case& c : cases)
            EXPECT_EQ(reminderLeadText(context, c.event, c.event.firstOccurrenceStart()), c.want)
                << appLanguageName(language).toStdString() << " " << c.event.reminder.toString().toStdString();
    }
}

TEST_F(ReminderTexts, WordingsInFourLanguages)
{
    struct Case {
        AppLanguages language;
        CalendarEvent event;
        QString want;
    };
    // An empty location must add no separator, so its text ends after the time just as without a
    // location. The German hour text has a no-break space between number and unit, written as an
    // escape because it looks like an ordinary space.
    const Case cases[] = {
        {AppLanguages::english, timedWith(MinutesBeforeReminder{90}), QStringLiteral("In 90 min · 09:00")},
        {AppLanguages::english, timedWith(MinutesBeforeReminder{120}), QStringLiteral("In 2 h · 09:00")},
        {AppLanguages::english, timedWith(MinutesBeforeReminder{60}), QStringLiteral("In 1 h · 09:00")},
        {AppLanguages::english, allDayWith(DaysBeforeReminder{2}), QStringLiteral("In 2 days · All day")},
        {AppLanguages::english, timedWith(MinutesBeforeReminder{0}, QStringLiteral("Rua Augusta 12")),
         QStringLiteral("Now · 09:00 · Rua Augusta 12")},
        {AppLanguages::english, timedWith(MinutesBeforeReminder{0}, QString()), QStringLiteral("Now · 09:00")},
        {AppLanguages::deutsch, timedWith(MinutesBeforeReminder{120}), QStringLiteral("In 2\u00A0Std. · 09:00")},
        {AppLanguages::deutsch, allDayWith(DaysBeforeReminder{2}), QStringLiteral("In 2 Tagen · Ganztägig")},
        {AppLanguages::japanese, timedWith(MinutesBeforeReminder{0}), QStringLiteral("今 · 09:00")},
        {AppLanguages::japanese, timedWith(MinutesBeforeReminder{30}), QStringLiteral("30分後 · 09:00")},
        {AppLanguages::brazillianPortuguese, timedWith(MinutesBeforeReminder{15}),
         QStringLiteral("Em 15 min · 09:00")},
        {AppLanguages::brazillianPortuguese, allDayWith(DaysBeforeReminder{2}),
         QStringLiteral("Em 2 dias · Dia inteiro")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reminderLeadText(ReminderTextContext::of(c.language, TimeFormat::full), c.event,
                                   c.event.firstOccurrenceStart()),
                  c.want);
    // The region belongs to the locale name here, with an underscore, while Japanese is plain
    // "ja".
    EXPECT_EQ(ReminderTextContext::of(AppLanguages::brazillianPortuguese, TimeFormat::full).localeName,
              QStringLiteral("pt_BR"));
}

TEST_F(ReminderTexts, RequestsCarryTheirTextsPayloadAndTimes)
{
    const ReminderTextContext half = ReminderTextContext::of(AppLanguages::english, TimeFormat::half);
    CalendarEvent event = timedWith(MinutesBeforeReminder{10}, QStringLiteral("Clinic"));
    // Moved to the evening so that the 12-hour format shows: 21:00 becomes "09:00 PM".
    event.start = dt(2024, 3, 4, 21);
    // Fires at 20:50 for the 21:00 occurrence, the 10 minute lead that the body below names.
    const PlannedNotification weekly{notificationId(42, 0), 42, PlannedKind::reminder, dt(2024, 3, 4, 20, 50),
                                     dt(2024, 3, 4, 21), PlannedRepeat::weekly};
    NotificationRequest want;
    want.id = 1'000'840;
    want.title = QStringLiteral("Dentist");
    want.body = QStringLiteral("In 10 min · 09:00 PM · Clinic");
    // The occurrence is written as its minute count, not as the firing time. The ending ":r" comes
    // from the weekly repeat and tells the response handler that the named occurrence may be an
    // older one of the series.
    want.payload = QStringLiteral("event:42:%1:r").arg(floatingMinutes(dt(2024, 3, 4, 21)));
    want.actions.snooze = QStringLiteral("Snooze 10 min");
    want.fireAt = dt(2024, 3, 4, 20, 50);
    want.repeat = PlannedRepeat::weekly;
    EXPECT_EQ(buildReminderRequest(half, weekly, event), want);

    // The snooze names its end in the clock format and leaves the location out.
    const PlannedNotification snooze{notificationId(42, kSnoozeSlot), 42, PlannedKind::snoozed,
                                     dt(2024, 3, 4, 21, 5), dt(2024, 3, 4, 21), PlannedRepeat::none};
    const NotificationRequest snoozed = buildReminderRequest(half, snooze, event);
    // The time shown is the firing time 21:05, not the 21:00 start.
    EXPECT_EQ(snoozed.body, QStringLiteral("Snoozed until 09:05 PM"));
    // The payload still names the 21:00 occurrence, so a tap on the snoozed notification leads to
    // the right one. Without a repeat there is no ":r".
    EXPECT_EQ(snoozed.payload, QStringLiteral("event:42:%1").arg(floatingMinutes(dt(2024, 3, 4, 21))));
    // Nine above the id of slot 0, so the snooze and the regular reminder of one event can be
    // pending side by side without replacing each other.
    EXPECT_EQ(snoozed.id, 1'000'849);
    EXPECT_EQ(buildReminderRequest(ReminderTextContext::of(AppLanguages::japanese, TimeFormat::full), snooze, event).body,
              QStringLiteral("21:05まで延期"));

    // Belongs to no event: its payload "test" has no event id, and without fireAt or repeat it is
    // meant to be shown at once. It carries the same snooze label as a real reminder.
    const NotificationRequest test = testReminderRequest(half);
    EXPECT_EQ(test.id, 70'000'000);
    EXPECT_EQ(test.title, QStringLiteral("This is how Orvanta notifies you"));
    EXPECT_EQ(test.body, QStringLiteral("Tap Snooze to test the button."));
    EXPECT_EQ(test.payload, QStringLiteral("test"));
    EXPECT_EQ(test.fireAt, std::nullopt);
    EXPECT_EQ(test.repeat, PlannedRepeat::none);
    EXPECT_EQ(test.actions.snooze, QStringLiteral("Snooze 10 min"));
}

TEST_F(ReminderTexts, TheContextReadsLanguageAndClockFromTheSettings)
{
    testing::FakeReminderSettings settings;
    settings.language = AppLanguages::japanese;
    settings.timeFormat = TimeFormat::half;
    // Loading reads both settings asynchronously; the locale name and the catalogue have to agree
    // on the language.
    const ReminderTextContext context = testing::awaitTask(ReminderTextContext::load(settings));
    EXPECT_EQ(context.localeName, QStringLiteral("ja"));
    EXPECT_EQ(context.timeFormat, TimeFormat::half);
    EXPECT_EQ(context.catalogue->localeName(), QStringLiteral("ja"));
    settings.failLanguage = true;
    // A failing language read is passed on to the caller and not replaced by a default language.
    EXPECT_THROW(testing::awaitTask(ReminderTextContext::load(settings)), std::runtime_error);
}

TEST_F(ReminderTexts, ClockTimesFollowTheFormat)
{
    // The 12-hour form keeps two digits, so 21:05 is "09:05 PM" and not "9:05 PM".
    EXPECT_EQ(formatClockTime(dt(2024, 3, 4, 21, 5), QStringLiteral("en"), TimeFormat::half), QStringLiteral("09:05 PM"));
    EXPECT_EQ(formatClockTime(dt(2024, 3, 4, 9, 5), QStringLiteral("en"), TimeFormat::half), QStringLiteral("09:05 AM"));
    EXPECT_EQ(formatClockTime(dt(2024, 3, 4, 21, 5), QStringLiteral("de"), TimeFormat::full), QStringLiteral("21:05"));
    // Midnight is "00:00", not "24:00", in Esperanto too, a locale outside the four whose wordings
    // are tested above.
    EXPECT_EQ(formatClockTime(dt(2024, 3, 4, 0, 0), QStringLiteral("eo"), TimeFormat::full), QStringLiteral("00:00"));
}

} // namespace
} // namespace orvanta
