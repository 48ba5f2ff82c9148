/*
 * Builds event drafts, brings them into canonical form and checks them. Drafts come from an
 * existing event or from another draft with some fields replaced. Normalising cleans each field
 * but rejects nothing; validation changes nothing and reports one problem at most. Normalising
 * therefore has to run first if a title of blanks is to count as empty.
 */
#include "events/event_draft.h"

#include "events/calendar_event.h"

namespace orvanta {

using ::qHash;

namespace {

// Indexed by the enum's value, so the order must match EventDraftProblem and a new problem needs
// its name at the same position.
const char* const kProblemNames[] = {"emptyTitle",  "endNotAfterStart", "lastDayBeforeFirst",
                                     "noWeekdays", "untilBeforeStart", "invalidReminder"};

QString optionalText(const std::optional<QString>& text)
{
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("null");
}

bool reminderIsValid(const EventDraft& draft)
{
    // The kind of reminder must fit the kind of event, whatever its number: 10 minutes is a listed
    // choice, yet fails on an all-day draft. No reminder fits both kinds.
    if (const auto* days = draft.reminder.as<DaysBeforeReminder>())
        return draft.allDay && reminderDayChoices.contains(days->days);
    if (const auto* minutes = draft.reminder.as<MinutesBeforeReminder>())
        return !draft.allDay && reminderMinuteChoices.contains(minutes->minutes);
    return true;
}

} // namespace

QString enumName(EventDraftProblem problem)
{
    return QString::fromLatin1(kProblemNames[int(problem)]);
}

QString enumText(EventDraftProblem problem)
{
    return QStringLiteral("EventDraftProblem.") + enumName(problem);
}

QString clipText(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    // Must come before the surrogate test, which would read index -1 for a max of 0.
    if (max <= 0)
        return QString();
    // Here the text is longer than max, so both indexes read below exist. With max 3 and "ab" plus
    // an emoji (four units), the cut falls inside the pair and moves to 2, leaving "ab".
    qsizetype cut = max;
    // Never leave half of a surrogate pair behind.
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut);
}

std::optional<QString> cleanOptionalText(const std::optional<QString>& text, int max)
{
    const QString trimmed = text ? text->trimmed() : QString();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Trimming before the cut keeps leading blanks from using up the limit.
    return clipText(trimmed, max);
}

EventDraft EventDraft::copyWith(const Changes& changes) const
{
    EventDraft copy = *this;
    if (changes.title)
        copy.title = *changes.title;
    if (changes.notes)
        copy.notes = *changes.notes;
    if (changes.location)
        copy.location = *changes.location;
    if (changes.color)
        copy.color = *changes.color;
    if (changes.allDay)
        copy.allDay = *changes.allDay;
    if (changes.start)
        copy.start = *changes.start;
    if (changes.end)
        copy.end = *changes.end;
    if (changes.repeat)
        copy.repeat = *changes.repeat;
    if (changes.reminder)
        copy.reminder = *changes.reminder;
    return copy;
}

EventDraft EventDraft::normalized() const
{
    EventDraft result;
    // The time of day is dropped, so last dates that differ only in their time normalise to the
    // same rule.
    const OptionalDate until = repeat.until() ? OptionalDate(dateOnly(*repeat.until())) : std::nullopt;
    // A weekly rule is rebuilt to filter its weekdays. When none is valid, the list passed on is
    // empty, the case validateDraft reports as noWeekdays.
    if (const WeeklyRepeat* weekly = repeat.as<WeeklyRepeat>()) {
        QList<int> valid;
        for (int w : weekly->weekdays()) {
            if (isValidWeekday(w))
                valid.append(w);
        }
        result.repeat = WeeklyRepeat(valid, until);
    } else {
        result.repeat = repeat.withUntil(until);
    }
    result.title = clipText(title.trimmed(), kTitleMaxLength);
    result.notes = cleanOptionalText(notes, kNotesMaxLength);
    result.location = cleanOptionalText(location, kLocationMaxLength);
    result.color = color;
    result.allDay = allDay;
    // Times are reduced before validation compares them: a timed event from 10:00:10 to 10:00:50
    // gets equal ends and then fails as endNotAfterStart.
    if (allDay) {
        result.start = dateOnly(start);
        result.end = dateOnly(end);
    } else {
        result.start = truncateToMinute(start);
        result.end = truncateToMinute(end);
    }
    // Kept even when it doesn't fit allDay; validateDraft reports that.
    result.reminder = reminder;
    return result;
}

EventDraft EventDraft::fromEvent(const CalendarEvent& event)
{
    EventDraft draft;
    draft.title = event.title;
    draft.notes = event.notes;
    draft.location = event.location;
    draft.color = event.color;
    draft.allDay = event.allDay;
    draft.start = event.start;
    draft.end = event.end;
    draft.repeat = event.repeat;
    draft.reminder = event.reminder;
    return draft;
}

QString EventDraft::toString() const
{
    // One arg call with all the texts fills the markers in a single pass, so a title containing
    // "%2" is not taken for a marker.
    return QStringLiteral("EventDraft(title: \"%1\", notes: %2, location: %3, color: %4, allDay: %5, start: %6, "
                          "end: %7, repeat: %8, reminder: %9)")
        .arg(title, optionalText(notes), optionalText(location), color.toString(),
             allDay ? QStringLiteral("true") : QStringLiteral("false"), floatingIsoText(start), floatingIsoText(end),
             repeat.toString(), reminder.toString());
}

std::optional<EventDraftProblem> validateDraft(const EventDraft& draft)
{
    if (draft.title.isEmpty())
        return EventDraftProblem::emptyTitle;
    if (draft.allDay) {
        // The last day is inclusive, so equal days make a valid one-day event.
        if (daysBetween(draft.start, draft.end) < 0)
            return EventDraftProblem::lastDayBeforeFirst;
    } else if (!(draft.end > draft.start)) {
        // A timed event needs a positive length; equal start and end are refused.
        return EventDraftProblem::endNotAfterStart;
    }
    if (const WeeklyRepeat* weekly = draft.repeat.as<WeeklyRepeat>(); weekly && weekly->weekdays().isEmpty())
        return EventDraftProblem::noWeekdays;
    // A last date on the start day gives 0 and passes.
    if (const OptionalDate until = draft.repeat.until(); until && daysBetween(draft.start, *until) < 0)
        return EventDraftProblem::untilBeforeStart;
    if (!reminderIsValid(draft))
        return EventDraftProblem::invalidReminder;
    return std::nullopt;
}

// Each hash seeds the next, so the order of fields matters. A field added to the draft's equality
// may be left out here, but nothing may be hashed that equality ignores.
size_t qHash(const EventDraft& d, size_t seed)
{
    size_t h = qHash(d.title, seed);
    h = d.notes ? qHash(*d.notes, h) : qHash(-1, h);
    h = d.location ? qHash(*d.location, h) : qHash(-1, h);
    h = qHash(d.color, h);
    h = qHash(d.allDay, h);
    h = qHash(qint64(d.start.time_since_epoch().count()), h);
    h = qHash(qint64(d.end.time_since_epoch().count()), h);
    h = qHash(d.repeat, h);
    h = qHash(d.reminder, h);
    return h;
}

} // namespace orvanta
