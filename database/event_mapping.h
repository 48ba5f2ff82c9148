#pragma once
// How an event is held in an "event_model" row: column converters, the weekday and search-text
// encodings, the change set of a draft and the record read back from a row.
#include "database/event_rows.h"
#include "database/sql_types.h"
#include "events/calendar_event.h"
#include "events/event_draft.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orvanta {

// Stored floating values beyond this many milliseconds from 1970 cannot be read.
inline constexpr std::int64_t kMaxStoredMillis = 8640000000000000LL;

// Whole seconds of the wall-clock fields read as UTC (sub-seconds dropped).
std::int64_t floatingSeconds(FloatingDateTime t);

struct FloatingTimeConverter {
    static SqlValue toSql(const std::optional<FloatingDateTime>& t);
    // Throws std::range_error for a value outside the representable range.
    static std::optional<FloatingDateTime> fromSql(const std::optional<std::int64_t>& seconds);
    static FloatingDateTime fromSeconds(std::int64_t seconds);
};

// Instants are stored as whole Unix seconds (milliseconds / 1000, truncated).
std::int64_t instantSeconds(Instant t);
Instant instantFromSeconds(std::int64_t seconds);

// The weekday numbers sorted ascending as compact JSON, e.g. "[1,3,5]".
QString encodeWeekdays(const QList<int>& weekdays);

// Folded, white space runs collapsed to one blank, trimmed.
QString normalizeSearchText(const QString& text);
// Title, location and notes joined by line breaks, then normalised.
QString buildSearchText(const QString& title, const std::optional<QString>& notes, const std::optional<QString>& location);
// The normalised query split at blanks, duplicates removed keeping the first; empty for a blank query.
QStringList searchTerms(const QString& query);

// The draft's columns; uid, snooze, audit times, clock and deletion stay absent.
EventModelCompanion toCompanion(const EventDraft& draft);
// Column name -> value of every present field, in column order.
std::vector<std::pair<const char*, SqlValue>> toColumns(const EventModelCompanion& companion);
// Throws InvalidDataError when a present field breaks its column (and, on insert, when a
// required field is missing).
void checkCompanion(const EventModelCompanion& companion, bool forInsert);

RepeatRule repeatRuleFromRow(const EventModelData& row);
EventReminder eventReminderFromRow(const EventModelData& row);
CalendarEvent calendarEventFromRow(const EventModelData& row);
QList<CalendarEvent> calendarEventsFromRows(const QList<EventModelData>& rows);

} // namespace orvanta
