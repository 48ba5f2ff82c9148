#pragma once
// The date and time texts of events: when an occurrence happens, its repeat rule, weekday lists,
// day buttons and clock times. The views, the panel, the sidebar, search, copy-as-text and the
// reminders all write dates through these, so every language's wording comes from the catalogues
// and every date from the locale's own patterns.
#include "design/pickers/ov_week_first_day.h"
#include "events/calendar_event.h"
#include "events/occurrences.h"
#include "events/repeat_rule.h"
#include "l10n/app_languages.h"

#include <QList>
#include <QString>
#include <memory>

class QWidget;

namespace orvanta {

class AppLocalizations;
class Locale;
class OrvantaCoreLocalizations;

// What a view formats event times with: the core catalogue, its locale, the clock format and the
// first day of the week.
struct EventTextFormats {
    std::shared_ptr<const OrvantaCoreLocalizations> core;
    QString localeName;
    TimeFormat clockFormat = TimeFormat::full;
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;

    // The core catalogue of the locale's language.
    static EventTextFormats forLocale(const Locale& locale, std::optional<TimeFormat> clockFormat,
                                      OvWeekFirstDay weekStart);
    // The core catalogue of the nearest localisation scope above the view; the 24-hour clock when unset.
    static EventTextFormats of(const QWidget* view, std::optional<TimeFormat> clockFormat, OvWeekFirstDay weekStart);

    // The clock time of a moment ("HH:mm", or "hh:mm a" on the 12-hour clock).
    QString time(FloatingDateTime moment) const;
};

// The text with its first character upper-cased.
QString capitalizeFirst(const QString& text);

// The date in the locale's "MMMEd" (abbreviated weekday, month and day).
QString shortDayText(const EventTextFormats& formats, FloatingDateTime moment);
// The day and the clock time of a moment.
QString dayAndTimeText(const EventTextFormats& formats, FloatingDateTime moment);
// The two clock times as a range.
QString timeRangeText(const EventTextFormats& formats, FloatingDateTime start, FloatingDateTime end);
// When the occurrence happens: one day with its times, a range of days and times, or all day.
QString occurrenceWhenText(const EventTextFormats& formats, const EventOccurrence& occurrence);
// How the rule repeats an event that starts at `start` ("" when it does not repeat).
QString repeatRuleText(const EventTextFormats& formats, const RepeatRule& rule, FloatingDateTime start);
QString repeatSummaryText(const EventTextFormats& formats, const RepeatRule& rule, FloatingDateTime start);
QString repeatSummaryText(const EventTextFormats& formats, const CalendarEvent& event);
// The short name of a repeat kind, as the repeat choices show it ("Doesn't repeat" for none).
QString repeatKindLabel(const OrvantaCoreLocalizations& core, RepeatKind kind);
// The short weekday names of the set (1 = Monday .. 7 = Sunday) in the week's order, as a list.
QString weekdayListText(const EventTextFormats& formats, const QList<int>& weekdays);
// The label of a date button: "MMMEd" in today's year, else "yMMMEd", first letter upper-case.
QString dayButtonText(const QString& localeName, FloatingDateTime date, FloatingDateTime today);
// The clock time of a minute of the day (0..1439).
QString clockTimeText(const QString& localeName, TimeFormat clockFormat, int minuteOfDay);

// The plain text of an occurrence (copy as text): "title — when · repeat", a location line, then
// a blank line and the notes.
QString occurrenceText(const AppLocalizations& texts, const EventTextFormats& formats, const EventOccurrence& occurrence);

} // namespace orvanta
