/*
 * Converts events between drafts, column values and typed rows. On the way in, toCompanion fills a
 * companion from a draft, checkCompanion rejects null or missing fields, and toColumns lists the
 * fields that are present. On the way out, calendarEventFromRow rebuilds the event with its repeat
 * rule and reminder. Times are kept as whole seconds. Stored text and search queries pass through
 * the same normalizing, so that their words can be compared.
 */
#include "database/event_mapping.h"

#include "events/text_fold.h"

#include <algorithm>

namespace orvanta {

using namespace std::chrono;

std::int64_t floatingSeconds(FloatingDateTime t) {
    const auto ms = floor<milliseconds>(toFloatingUtc(t).time_since_epoch()).count();
    return ms / 1000;  // truncated toward zero
}

SqlValue FloatingTimeConverter::toSql(const std::optional<FloatingDateTime>& t) {
    if (!t) return std::monostate{};
    return floatingSeconds(*t);
}

FloatingDateTime FloatingTimeConverter::fromSeconds(std::int64_t s) {
    // Checked before multiplying, so no stored value can overflow the conversion.
    if (s > kMaxStoredMillis / 1000 || s < -kMaxStoredMillis / 1000)
        throw std::range_error("stored date-time out of range: " + std::to_string(s));
    return fromFloatingUtc(UtcDateTime{seconds{s}});
}

std::optional<FloatingDateTime> FloatingTimeConverter::fromSql(const std::optional<std::int64_t>& s) {
    if (!s) return std::nullopt;
    return fromSeconds(*s);
}

// Floors to milliseconds, then cuts toward zero: 1999 ms gives 1 and -1500 ms gives -1.
std::int64_t instantSeconds(Instant t) {
    const auto ms = floor<milliseconds>(t.time_since_epoch()).count();
    return ms / 1000;
}

Instant instantFromSeconds(std::int64_t s) {
    // Both limits are inclusive; one second beyond either throws instead of giving a wrong time.
    if (s > kMaxStoredMillis / 1000 || s < -kMaxStoredMillis / 1000)
        throw std::range_error("stored instant out of range: " + std::to_string(s));
    return Instant{seconds{s}};
}

// Sorting comes first because std::unique drops only neighbouring duplicates: 5, 1, 5 becomes 1,
// 5, 5 and then [1,5]. An empty list gives [].
QString encodeWeekdays(const QList<int>& weekdays) {
    QList<int> sorted = weekdays;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (i) out += u',';
        out += QString::number(sorted[i]);
    }
    return out + u']';
}

QString normalizeSearchText(const QString& text) {
    // simplified(): every run of white space (line breaks included) becomes one blank, ends trimmed.
    return foldText(text).simplified();
}

// The line breaks keep the last word of one field apart from the first word of the next. A missing
// location or notes counts as empty text.
QString buildSearchText(const QString& title, const std::optional<QString>& notes, const std::optional<QString>& location) {
    return normalizeSearchText(title + u'\n' + location.value_or(QString()) + u'\n' + notes.value_or(QString()));
}

// Repeated terms are kept once, in the order typed: "b a b" gives b, a.
QStringList searchTerms(const QString& query) {
    const QString normalized = normalizeSearchText(query);
    QStringList terms;
    // Splitting an empty string would yield one empty term, so a blank query ends here with no
    // terms.
    if (normalized.isEmpty()) return terms;
    for (const QString& term : normalized.split(u' ')) {
        if (!terms.contains(term)) terms.append(term);
    }
    return terms;
}

// The uid, createdAt and updatedAt are not set here, yet checkCompanion demands them for an
// insert, so the caller has to add them first.
EventModelCompanion toCompanion(const EventDraft& draft) {
    EventModelCompanion c;
    c.title = draft.title;
    c.notes = Value<QString>::of(draft.notes);
    c.location = Value<QString>::of(draft.location);
    c.searchText = buildSearchText(draft.title, draft.notes, draft.location);
    c.color = draft.color.key();
    c.allDay = draft.allDay;
    c.startAt = draft.start;
    c.endAt = draft.end;
    c.repeat = enumName(draft.repeat.kind());
    if (const auto* weekly = draft.repeat.as<WeeklyRepeat>())
        c.weekdays = encodeWeekdays(weekly->weekdays());
    else
        c.weekdays = Value<QString>::null();
    // A rule that does not repeat stores no end date.
    c.repeatUntil = Value<FloatingDateTime>::of(draft.repeat.repeats() ? draft.repeat.until() : std::nullopt);
    const auto* minutes = draft.reminder.as<MinutesBeforeReminder>();
    const auto* days = draft.reminder.as<DaysBeforeReminder>();
    // Both reminder columns are set each time, and the one for a kind the draft does not hold
    // becomes null, so no old reminder stays beside the new one.
    c.reminderMinutes = minutes ? Value<int>(minutes->minutes) : Value<int>::null();
    c.reminderDaysBefore = days ? Value<int>(days->days) : Value<int>::null();
    return c;
}

namespace {

// Declared without a body: a column type needs its own specialization below, or the program does
// not link.
template <typename T>
SqlValue sqlOf(const T& v);
template <>
SqlValue sqlOf(const QString& v) { return v; }
template <>
SqlValue sqlOf(const int& v) { return std::int64_t(v); }
template <>
SqlValue sqlOf(const bool& v) { return std::int64_t(v ? 1 : 0); }
template <>
SqlValue sqlOf(const FloatingDateTime& v) { return floatingSeconds(v); }
template <>
SqlValue sqlOf(const Instant& v) { return instantSeconds(v); }

// An absent value adds no pair, so its column stays out of the statement; a present null adds the
// column with an empty SqlValue.
template <typename T>
void put(std::vector<std::pair<const char*, SqlValue>>& out, const char* column, const Value<T>& value) {
    if (!value.present()) return;
    out.emplace_back(column, value.value() ? sqlOf(*value.value()) : SqlValue{});
}

} // namespace

std::vector<std::pair<const char*, SqlValue>> toColumns(const EventModelCompanion& c) {
    std::vector<std::pair<const char*, SqlValue>> out;
    put(out, "id", c.id);
    put(out, "uid", c.uid);
    put(out, "title", c.title);
    put(out, "notes", c.notes);
    put(out, "location", c.location);
    put(out, "search_text", c.searchText);
    put(out, "color", c.color);
    put(out, "all_day", c.allDay);
    put(out, "start_at", c.startAt);
    put(out, "end_at", c.endAt);
    put(out, "repeat", c.repeat);
    put(out, "weekdays", c.weekdays);
    put(out, "repeat_until", c.repeatUntil);
    put(out, "reminder_minutes", c.reminderMinutes);
    put(out, "reminder_days_before", c.reminderDaysBefore);
    put(out, "snoozed_until", c.snoozedUntil);
    put(out, "snoozed_occurrence_start_at", c.snoozedOccurrenceStartAt);
    put(out, "created_at", c.createdAt);
    put(out, "updated_at", c.updatedAt);
    put(out, "hlc", c.hlc);
    put(out, "deleted_at", c.deletedAt);
    return out;
}

// Collects the failures of all checked fields before throwing, so one error names them together.
// Missing fields matter only for an insert; an explicit null fails for an update as well.
void checkCompanion(const EventModelCompanion& c, bool forInsert) {
    QString failures;
    const auto fail = [&failures](const char* field, const char* reason) {
        failures += QStringLiteral("• ") + QString::fromLatin1(field) + QStringLiteral(": ") + QString::fromLatin1(reason) + u'\n';
    };
    static const char* notNullable =
        "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
    static const char* required = "This value was required, but isn't present";
    const auto check = [&](const char* field, bool isNull, bool present, bool requiredOnInsert) {
        if (isNull)
            fail(field, notNullable);
        else if (forInsert && requiredOnInsert && !present)
            fail(field, required);
    };
    check("uid", c.uid.isNull(), c.uid.present(), true);
    check("title", c.title.isNull(), c.title.present(), true);
    check("searchText", c.searchText.isNull(), c.searchText.present(), true);
    // Passed as present and not required, so leaving the color out is accepted and only an
    // explicit null fails. The same holds for allDay, repeat and hlc.
    check("color", c.color.isNull(), true, false);
    check("allDay", c.allDay.isNull(), true, false);
    check("repeat", c.repeat.isNull(), true, false);
    check("createdAt", c.createdAt.isNull(), c.createdAt.present(), true);
    check("updatedAt", c.updatedAt.isNull(), c.updatedAt.present(), true);
    check("hlc", c.hlc.isNull(), true, false);
    if (!failures.isEmpty())
        throw InvalidDataError(QStringLiteral("Sorry, ") + c.toString() + QStringLiteral(" cannot be used for that because: \n") +
                               failures);
}

RepeatRule repeatRuleFromRow(const EventModelData& row) {
    const RepeatKind kind = repeatKindByName(row.repeat);
    std::set<int> weekdays = decodeWeekdays(row.weekdays);
    // With no stored weekdays, the rule falls back to the weekday of the start: a row starting on
    // a Wednesday gets Wednesday.
    if (weekdays.empty()) weekdays.insert(weekdayOf(row.startAt));
    return RepeatRule::of(kind, row.repeatUntil, weekdays);
}

// The all-day flag alone picks the column; a value in the other one is ignored.
EventReminder eventReminderFromRow(const EventModelData& row) {
    return row.allDay ? daysReminderOrNone(row.reminderDaysBefore) : minutesReminderOrNone(row.reminderMinutes);
}

CalendarEvent calendarEventFromRow(const EventModelData& row) {
    CalendarEvent event;
    event.id = row.id;
    event.uid = row.uid;
    event.title = row.title;
    event.notes = row.notes;
    event.location = row.location;
    event.color = EventColor::fromKey(row.color);
    event.allDay = row.allDay;
    event.start = row.startAt;
    event.end = row.endAt;
    event.repeat = repeatRuleFromRow(row);
    event.reminder = eventReminderFromRow(row);
    event.snoozedUntil = row.snoozedUntil;
    event.snoozedOccurrenceStart = row.snoozedOccurrenceStartAt;
    event.createdAt = row.createdAt;
    event.updatedAt = row.updatedAt;
    return event;
}

// Gives one event per row in the same order and filters nothing, so the caller's query decides
// which rows appear. If one row throws, no partial list is returned.
QList<CalendarEvent> calendarEventsFromRows(const QList<EventModelData>& rows) {
    QList<CalendarEvent> events;
    events.reserve(rows.size());
    for (const auto& row : rows) events.append(calendarEventFromRow(row));
    return events;
}

} // namespace orvanta
