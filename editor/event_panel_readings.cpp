/*
 * Derives what the form shows from a panel state or from colour lists, without changing either.
 * The first functions test the draft for errors and notes; draftAsEvent then turns a draft into a
 * full event, which the reminder check and the reading of the AI suggestion build on. The
 * occurrence functions fall back step by step to the event's own start. The colour functions
 * compare parsed colours, not texts, so the case of the hex digits makes no difference.
 */
#include "editor/event_panel_readings.h"

#include "calendar/window/event_menu.h"
#include "design/theme/ov_color_math.h"
#include "events/event_draft.h"

namespace orvanta {

int extraDays(const EventPanelState& state)
{
    const EventDraft& draft = state.draft;
    if (draft.allDay)
        return 0;
    // Counts dates, not hours: 23:00 to 01:00 the next day gives 1. An end before the start gives
    // 0, not a negative count.
    return int(std::max<long long>(0, daysBetween(dateOnly(draft.start), dateOnly(draft.end))));
}

bool lastDayBeforeFirst(const EventPanelState& state)
{
    const EventDraft& draft = state.draft;
    // Equal dates pass: that is an event of one day.
    return draft.allDay && dateOnly(draft.end) < dateOnly(draft.start);
}

bool noWeekdaysChosen(const EventPanelState& state)
{
    const auto* weekly = state.draft.repeat.as<WeeklyRepeat>();
    // For other kinds of rule `weekly` is null and the answer is false.
    return weekly && weekly->weekdays().isEmpty();
}

bool untilBeforeStart(const EventPanelState& state)
{
    const OptionalDate until = state.draft.repeat.until();
    // Times of day are dropped, so a last date on the start's own day is accepted.
    return until && dateOnly(*until) < dateOnly(state.draft.start);
}

bool showsMonthDayNote(const EventPanelState& state)
{
    // Every month has a day 28, so 29 is the first day that can be missing.
    return state.draft.repeat.is<MonthlyRepeat>() && fieldsOf(state.draft.start).day >= 29;
}

CalendarEvent draftAsEvent(const EventPanelState& state)
{
    CalendarEvent event;
    EventDraft fields = state.draft;
    if (state.event) {
        // The whole stored event is copied first, so whatever is not overwritten below survives. A
        // new event keeps the draft's fields as typed, without normalising.
        event = *state.event;
        fields = state.draft.normalized();
    } else {
        // Both times come from the state's now, not the system clock, so the result depends on the
        // state alone.
        const Instant made{toFloatingUtc(state.now).time_since_epoch()};
        event.createdAt = made;
        event.updatedAt = made;
    }
    event.title = fields.title;
    event.notes = fields.notes;
    event.location = fields.location;
    event.color = fields.color;
    event.allDay = fields.allDay;
    event.start = fields.start;
    event.end = fields.end;
    event.repeat = fields.repeat;
    event.reminder = fields.reminder;
    return event;
}

bool reminderAlreadyPassed(const CalendarEvent& event, FloatingDateTime now, int allDayReminderTime)
{
    // An all-day event counts from its date, whatever time of day its start still carries.
    const FloatingDateTime start = event.allDay ? dateOnly(event.start) : event.start;
    const std::optional<FloatingDateTime> fires = event.reminder.fireTime(start, allDayReminderTime);
    if (!fires)
        return false;
    // A reminder due exactly now counts as passed.
    if (!event.repeat.repeats())
        return *fires <= now;
    // For a repeating event the reminder time of the first start does not matter, only whether an
    // occurrence follows now: a daily event begun last month with no last date gives false.
    return !nextOccurrenceAfter(event, now).has_value();
}

bool reminderInPast(const EventPanelState& state)
{
    const std::optional<EventDraftProblem> problem = validateDraft(state.draft.normalized());
    // An empty title has no effect on times, so the check goes on; with any other problem the
    // draft gets no note about its reminder.
    if (problem && *problem != EventDraftProblem::emptyTitle)
        return false;
    return reminderAlreadyPassed(draftAsEvent(state), state.now, state.allDayReminderTime);
}

std::optional<EventOccurrence> currentOccurrence(const EventPanelState& state)
{
    if (!state.event || state.notice == PanelNotice::deletedElsewhere)
        return std::nullopt;
    const auto event = std::make_shared<const CalendarEvent>(*state.event);
    // The opened occurrence is used only while the event still has one starting then; after a
    // change of the rule it may not, and the search below takes over.
    if (state.occurrence && event->isOccurrenceStart(*state.occurrence))
        return EventOccurrence::fromStart(event, *state.occurrence);
    if (!event->repeat.repeats())
        return EventOccurrence::atEventStart(*event);
    // The occurrence in progress, or the next one.
    const FloatingDateTime from =
        addFloating(state.now, negateDuration(event->duration() + std::chrono::seconds{1}));
    // The search starts one duration and one second before now. For a one-hour event at 10:30 that
    // is 09:29:59, so the occurrence that began at 10:00 is found, and so is one that began at
    // 09:30 and ends right now.
    if (const std::optional<EventOccurrence> next = nextOccurrenceAfter(*event, from))
        return next;
    // Reached when the rule has run out and no occurrence is left.
    return EventOccurrence::atEventStart(*event);
}

bool canPostponeReminder(const EventPanelState& state)
{
    const std::optional<EventOccurrence> occurrence = currentOccurrence(state);
    return occurrence && canPostponeOccurrence(*occurrence, state.now, state.allDayReminderTime);
}

std::optional<EventOccurrence> interpretedOccurrence(const EventPanelState& state)
{
    if (!state.aiSuggestion)
        return std::nullopt;
    // The suggestion replaces the draft in a copy of the state, so draftAsEvent treats it like a
    // typed draft and a stored event keeps its identity.
    EventPanelState suggested = state;
    suggested.draft = state.aiSuggestion->normalized();
    CalendarEvent event = draftAsEvent(suggested);
    if (!state.event) {
        event.id = 0;
        event.uid.clear();
    }
    const auto shared = std::make_shared<const CalendarEvent>(std::move(event));
    const FloatingDateTime start = shared->firstOccurrenceStart();
    // The first start is used only if the rule really has an occurrence there; otherwise the next
    // one after it, and failing that the event's own start.
    if (shared->isOccurrenceStart(start))
        return EventOccurrence::fromStart(shared, start);
    if (const std::optional<EventOccurrence> next = nextOccurrenceAfter(*shared, start))
        return next;
    return EventOccurrence::atEventStart(*shared);
}

QList<EventReminder> reminderOptions(bool allDay)
{
    QList<EventReminder> options{NoReminder{}};
    if (allDay) {
        for (int days : reminderDayChoices)
            options << DaysBeforeReminder{days};
    } else {
        for (int minutes : reminderMinuteChoices)
            options << MinutesBeforeReminder{minutes};
    }
    return options;
}

std::optional<ColorArgb> currentSwatch(const EventColor& color, bool dark)
{
    if (color.isNone())
        return std::nullopt;
    return dark ? color.darkAccent() : color.accent();
}

QList<ColorArgb> colorsFromHex(const QStringList& texts)
{
    QList<ColorArgb> colors;
    for (const QString& text : texts) {
        // Dropped texts leave no gap, so positions in the result may not match those in `texts`.
        if (const std::optional<OvColor> parsed = parseHexColor(text))
            colors << ColorArgb::fromRgb(parsed->toArgb32());
    }
    return colors;
}

QString colorHexText(ColorArgb color)
{
    // Padded to six digits: 0x00AB0F gives "#00AB0F".
    return QStringLiteral("#%1").arg(color.rgb(), 6, 16, QLatin1Char('0')).toUpper();
}

QStringList recentColorsWith(ColorArgb chosen, const QStringList& recent)
{
    const ColorArgb opaque = ColorArgb::fromRgb(chosen.rgb());
    QStringList result{colorHexText(opaque)};
    for (const ColorArgb& color : colorsFromHex(recent)) {
        // Checked before each addition, with the chosen colour already in the list: eight other
        // recent colours leave room for seven, and the last one is dropped.
        if (result.size() >= kMaxRecentColors)
            break;
        if (color.argb != opaque.argb)
            result << colorHexText(color);
    }
    return result;
}

ColorChoiceOutcome chooseColorOutcome(const EventColor& draftColor, bool dark, ColorArgb chosen,
                                      const QStringList& recentColors)
{
    const ColorArgb opaque = ColorArgb::fromRgb(chosen.rgb());
    ColorChoiceOutcome outcome;
    const std::optional<ColorArgb> current = currentSwatch(draftColor, dark);
    // Same colour as now: a palette key returns an empty outcome, while a custom colour, whose key
    // starts with '#', sends nothing but still moves to the front of the recent colours.
    if (current && current->argb == opaque.argb) {
        // The event's own palette colour stays a palette colour.
        if (!draftColor.key().startsWith(QLatin1Char('#')))
            return outcome;
    } else {
        outcome.send = EventColor::custom(opaque);
    }
    outcome.recentColors = recentColorsWith(opaque, recentColors);
    return outcome;
}

QList<ColorArgb> offeredRecentColors(const EventColor& draftColor, bool dark, const QStringList& recentColors,
                                     const QStringList& savedColors)
{
    QList<ColorArgb> recent = colorsFromHex(recentColors);
    if (const std::optional<ColorArgb> current = currentSwatch(draftColor, dark)) {
        const auto same = [&](const ColorArgb& c) { return c.argb == current->argb; };
        const QList<ColorArgb> saved = colorsFromHex(savedColors);
        // The draft's colour comes on top of the recent ones, so a full list of 8 can become 9
        // here.
        if (std::none_of(recent.begin(), recent.end(), same) && std::none_of(saved.begin(), saved.end(), same))
            recent.prepend(*current);
    }
    return recent;
}

ColorArgb customDialogStartColor(const EventColor& draftColor, bool dark, const QStringList& savedColors)
{
    if (const std::optional<ColorArgb> current = currentSwatch(draftColor, dark))
        return *current;
    const QList<ColorArgb> saved = colorsFromHex(savedColors);
    return saved.isEmpty() ? kDefaultCustomColor : saved.first();
}

} // namespace orvanta
