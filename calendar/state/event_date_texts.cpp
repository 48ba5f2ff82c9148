/*
 * Builds the localized texts for an event's dates, times and repeat rule, from a single day up to
 * the multi-line text of a whole occurrence. An EventTextFormats value carries the catalogue,
 * locale name, clock format and first weekday through most of the functions. Date patterns come
 * from skeletons resolved for the locale, while the phrases around them come from the core
 * catalogue. The larger texts are composed from the smaller ones, so a change to the short day
 * text also shows in ranges and in the occurrence text.
 */
#include "calendar/state/event_date_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"
#include "l10n/orvanta_core_localizations.h"

#include <bit>

namespace orvanta {

namespace {

QString formatted(const QString& skeleton, const QString& localeName, FloatingDateTime moment)
{
    return DateFormat::fromSkeleton(skeleton, localeName).format(moment);
}

int yearOf(FloatingDateTime t)
{
    return fieldsOf(t).year;
}

} // namespace

EventTextFormats EventTextFormats::forLocale(const Locale& locale, std::optional<TimeFormat> clockFormat,
                                             OvWeekFirstDay weekStart)
{
    std::shared_ptr<const OrvantaCoreLocalizations> core = lookupOrvantaCoreLocalizations(locale);
    // The name comes from the catalogue that was found, so dates and phrases share one locale. It
    // is read before the return because the braces are evaluated left to right and core is moved
    // out first.
    const QString name = core->localeName();
    return EventTextFormats{std::move(core), name, clockFormat.value_or(TimeFormat::full), weekStart};
}

EventTextFormats EventTextFormats::of(const QWidget* view, std::optional<TimeFormat> clockFormat,
                                      OvWeekFirstDay weekStart)
{
    std::shared_ptr<const OrvantaCoreLocalizations> core = OrvantaCoreLocalizations::of(view);
    const QString name = core->localeName();
    return EventTextFormats{std::move(core), name, clockFormat.value_or(TimeFormat::full), weekStart};
}

QString EventTextFormats::time(FloatingDateTime moment) const
{
    return formatClockTime(moment, localeName, clockFormat);
}

QString capitalizeFirst(const QString& text)
{
    // Guards the at(0) below, which needs at least one character.
    if (text.isEmpty())
        return text;
    // The first character may be a surrogate pair.
    const qsizetype length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    // Only the first character changes; the rest keeps its case. The upper-case form may be longer
    // than the original, as "ß" becomes "SS".
    return text.left(length).toUpper() + text.mid(length);
}

QString shortDayText(const EventTextFormats& formats, FloatingDateTime moment)
{
    return formatted(QStringLiteral("MMMEd"), formats.localeName, moment);
}

QString dayAndTimeText(const EventTextFormats& formats, FloatingDateTime moment)
{
    return formats.core->dateAndTime(shortDayText(formats, moment), formats.time(moment));
}

QString timeRangeText(const EventTextFormats& formats, FloatingDateTime start, FloatingDateTime end)
{
    return formats.core->timeRange(formats.time(start), formats.time(end));
}

QString occurrenceWhenText(const EventTextFormats& formats, const EventOccurrence& occurrence)
{
    const FloatingDateTime startDay = occurrence.startDay();
    const FloatingDateTime lastDay = occurrence.lastDay();
    const OrvantaCoreLocalizations& core = *formats.core;
    // A timed occurrence within one day names the day once, with a time range such as 9:00 to
    // 10:30. One that reaches another day repeats day and time at both ends.
    if (!occurrence.event().allDay) {
        if (startDay == lastDay)
            return core.dateAndTime(shortDayText(formats, occurrence.start),
                                    timeRangeText(formats, occurrence.start, occurrence.end));
        return core.range(dayAndTimeText(formats, occurrence.start), dayAndTimeText(formats, occurrence.end));
    }
    if (startDay == lastDay)
        return shortDayText(formats, startDay) + QStringLiteral(" · ") + core.allDay();
    // All-day ranges are written from the first and last day, without times; the occurrence's end
    // is not used here.
    return core.range(shortDayText(formats, startDay), shortDayText(formats, lastDay));
}

// Walks the week in display order instead of the given order, so unsorted or repeated input still
// names each day once. With Monday first, {5, 1, 1} gives Monday and Friday; with Sunday first, 7
// leads the list. Numbers outside 1 to 7 are ignored.
QString weekdayListText(const EventTextFormats& formats, const QList<int>& weekdays)
{
    static const int sundayFirst[] = {7, 1, 2, 3, 4, 5, 6};
    static const int mondayFirst[] = {1, 2, 3, 4, 5, 6, 7};
    const int* order = formats.weekStart == OvWeekFirstDay::sunday ? sundayFirst : mondayFirst;
    const DateFormat shortName = DateFormat::fromSkeleton(QStringLiteral("E"), formats.localeName);
    QStringList names;
    // The weekday number doubles as the day of that month: 3 formats 2024-01-03, a Wednesday.
    for (int i = 0; i < 7; ++i) {
        // 2024-01-01 is a Monday.
        if (weekdays.contains(order[i]))
            names << shortName.format(floatingDateTime(2024, 1, order[i]));
    }
    if (names.size() < 2)
        return names.isEmpty() ? QString() : names.front();
    // Taken out in its own statement, so the join below sees only the names before it. At least
    // two names are left at this point.
    const QString last = names.takeLast();
    return formats.core->listAnd(names.join(formats.core->listSeparator()), last);
}

// The start supplies what the rule itself does not say: the day of the month, the yearly date, and
// the year the end date is compared with.
QString repeatRuleText(const EventTextFormats& formats, const RepeatRule& rule, FloatingDateTime start)
{
    const OrvantaCoreLocalizations& core = *formats.core;
    QString text;
    switch (rule.kind()) {
    case RepeatKind::none:
        return QString();
    case RepeatKind::daily:
        text = core.everyDay();
        break;
    case RepeatKind::weekly: {
        const WeeklyRepeat& weekly = *rule.as<WeeklyRepeat>();
        // Days outside 1..7 (a draft not yet normalised) name no weekday.
        const int days = std::popcount(weekly.validWeekdayMask());
        // The count is of distinct valid days: {1, 3} gives 2 and lists them, all seven read as
        // every day, and a list with no valid day falls back to the plain weekly phrase.
        if (days > 6)
            text = core.everyDay();
        else if (days == 0)
            text = core.repeatEveryWeek();
        else
            text = core.everyWeekOn(weekdayListText(formats, weekly.weekdays()));
        break;
    }
    case RepeatKind::monthly:
        text = core.monthlyOnDay(QString::number(fieldsOf(start).day));
        break;
    case RepeatKind::yearly:
        text = core.everyYearOn(formatted(QStringLiteral("MMMd"), formats.localeName, start));
        break;
    }
    if (const OptionalDate until = rule.until()) {
        // The year is written only when it differs from the start's: a rule starting in November
        // 2024 shows it for an end in February 2025, but not for one in December 2024.
        const QString skeleton = yearOf(*until) == yearOf(start) ? QStringLiteral("MMMd") : QStringLiteral("yMMMd");
        text += QStringLiteral(" · ") + core.untilDate(formatted(skeleton, formats.localeName, *until));
    }
    return text;
}

QString repeatSummaryText(const EventTextFormats& formats, const RepeatRule& rule, FloatingDateTime start)
{
    return repeatRuleText(formats, rule, start);
}

QString repeatKindLabel(const OrvantaCoreLocalizations& core, RepeatKind kind)
{
    switch (kind) {
    case RepeatKind::none:
        return core.repeatNone();
    case RepeatKind::daily:
        return core.repeatChoiceDaily();
    case RepeatKind::weekly:
        return core.repeatChoiceWeekly();
    case RepeatKind::monthly:
        return core.repeatChoiceMonthly();
    case RepeatKind::yearly:
        return core.repeatChoiceYearly();
    }
    return {};
}

QString repeatSummaryText(const EventTextFormats& formats, const CalendarEvent& event)
{
    return repeatRuleText(formats, event.repeat, event.start);
}

QString dayButtonText(const QString& localeName, FloatingDateTime date, FloatingDateTime today)
{
    // Here the year is compared with today's, so 2 January 2025 seen on 30 December 2024 includes
    // it.
    const QString skeleton = yearOf(date) == yearOf(today) ? QStringLiteral("MMMEd") : QStringLiteral("yMMMEd");
    return capitalizeFirst(formatted(skeleton, localeName, date));
}

// Expects a minute from 0 to 1439: 570 splits into hour 9 and minute 30, while 1440 would ask for
// hour 24.
QString clockTimeText(const QString& localeName, TimeFormat clockFormat, int minuteOfDay)
{
    // Any fixed date: only the hour and minute are shown.
    return formatClockTime(floatingDateTime(2000, 1, 1, minuteOfDay / 60, minuteOfDay % 60), localeName, clockFormat);
}

QString occurrenceText(const AppLocalizations& texts, const EventTextFormats& formats, const EventOccurrence& occurrence)
{
    const CalendarEvent& event = occurrence.event();
    QString when = occurrenceWhenText(formats, occurrence);
    // The event's own start is passed, not this occurrence's, so the repeat text is the same
    // whichever occurrence is copied.
    const QString repeat = repeatSummaryText(formats, event.repeat, event.start);
    if (!repeat.isEmpty())
        when += QStringLiteral(" · ") + repeat;
    QStringList lines{texts.occurrenceTextTitleLine(event.title, when)};
    if (event.location && !event.location->isEmpty())
        lines << texts.occurrenceTextLocationLine(*event.location);
    // The empty string becomes a blank line that sets the notes apart. Absent or empty notes add
    // neither line.
    if (event.notes && !event.notes->isEmpty())
        lines << QString() << *event.notes;
    return lines.join(u'\n');
}

} // namespace orvanta
