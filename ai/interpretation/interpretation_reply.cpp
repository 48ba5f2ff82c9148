/*
 * Turns the model's reply into an event draft, treating each value as possibly absent, of the
 * wrong type or out of range. After the fences are stripped and the object is parsed, the start
 * decides the path: without a readable one, only the title is taken over. With one, the all-day
 * choice comes next, because the end, the weekday fallback, the repeat limit and the reminder all
 * depend on it or on the start it normalises. Fields that cannot be used fall back to the
 * request's draft, the user's defaults or a fixed value instead of failing the reply.
 */
#include "ai/interpretation/interpretation_reply.h"

#include "engine/bounded_json.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace orvanta {

namespace {

using json = nlohmann::json;

// Null means the key is absent; a key holding JSON null gives a pointer to that null value, which
// the callers' type tests reject as well. The pointer goes into the object and must not outlive
// it.
const json* member(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The value must already be known to be a string, as get throws for another type.
QString textOf(const json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// The trimmed text when the value is a text that is not blank.
std::optional<QString> nonBlankText(const json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString trimmed = textOf(*value).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Cut to `limit` UTF-16 code units, never through a surrogate pair.
std::optional<QString> cutOptionalText(const std::optional<QString>& text, int limit)
{
    if (!text)
        return std::nullopt;
    return clipText(*text, limit);
}

std::optional<ParsedDateTime> dateTimeOf(const json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return parseAiDateTime(textOf(*value));
}

// The reply gives minutes for both kinds of event. For an all-day one they become days first, so
// 2880 is looked up as 2.0 among the day choices. A null or missing value means the user's
// default, whereas 0 is a number and is matched like the others.
EventReminder reminderFromReply(const json* value, bool allDay, const ReminderDefaults& defaults)
{
    if (!value || !value->is_number())
        return defaultReminderFor(allDay, defaults);
    const double minutes = value->get<double>();
    if (allDay)
        return DaysBeforeReminder{nearestAllowedNumber(reminderDayChoices, minutes / 1440.0)};
    return MinutesBeforeReminder{nearestAllowedNumber(reminderMinuteChoices, minutes)};
}

} // namespace

// The second initialiser reads message_, which works because message_ is declared before text_ and
// so is already set.
EventParseException::EventParseException(QString message)
    : message_(std::move(message)), text_("EventParseException: " + message_.toStdString())
{
}

QString stripCodeFences(const QString& reply)
{
    static const QRegularExpression leading(QStringLiteral("^```(?:json)?\\s*"));
    static const QRegularExpression trailing(QStringLiteral("\\s*```$"));
    QString text = reply.trimmed();
    text.remove(leading);
    text.remove(trailing);
    return text.trimmed();
}

std::optional<ParsedDateTime> parseAiDateTime(const QString& input)
{
    // The sign must be followed by four digits, with or without a colon between the pairs, so the
    // "-07" ending 2025-03-07 is not taken for a zone.
    static const QRegularExpression zone(QStringLiteral("(?:Z|[+-]\\d{2}:?\\d{2})$"));
    static const QRegularExpression timeOfDay(QStringLiteral("[T ]\\d{1,2}:\\d{2}"));
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-?(\\d{2})-?(\\d{2})(?:[T ](\\d{2})(?::?(\\d{2})(?::?(\\d{2})(?:[.,]\\d+)?)?)?)?$"));
    QString text = input.trimmed();
    text.remove(zone);
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // The month is tested before daysInMonth is called with it, so that call only sees 1 to 12.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    // 24:00 is the end of the day, the next day's midnight.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0;
    if ((hour > 23 && !endOfDay) || minute > 59 || second > 59)
        return std::nullopt;
    return ParsedDateTime{floatingDateTime(year, month, day, hour, minute), text.contains(timeOfDay)};
}

int nearestAllowedNumber(const QList<int>& allowed, double x)
{
    int best = allowed.value(0);
    for (const int value : allowed) {
        const double distance = std::abs(value - x);
        const double bestDistance = std::abs(best - x);
        // The second condition settles ties upwards whatever the order of the list: with 5 and 10
        // allowed, 7.5 is 2.5 from both and gives 10.
        if (distance < bestDistance || (distance == bestDistance && value > best))
            best = value;
    }
    return best;
}

EventReminder defaultReminderFor(bool allDay, const ReminderDefaults& defaults)
{
    return allDay ? daysReminderOrNone(defaults.allDayDays) : minutesReminderOrNone(defaults.timedMinutes);
}

InterpretationResult parseInterpretationReply(const QString& reply, const EventDraft& draftAtRequest,
                                              const ReminderDefaults& defaults, const QString& typedText)
{
    const QByteArray utf8 = stripCodeFences(reply).toUtf8();
    const json object = parseBoundedJson(utf8.constBegin(), utf8.constEnd());
    // Broken JSON arrives as a discarded value, not as an exception, and is reported the same way
    // as valid JSON of another kind, such as an array.
    if (object.is_discarded() || !object.is_object())
        throw EventParseException(QStringLiteral("json"));

    // The limit applies to the typed text too when it stands in for a missing or blank title.
    const QString title = clipText(nonBlankText(member(object, "title")).value_or(typedText.trimmed()), kTitleMaxLength);
    // Stays at 0.5 when the reply gives no number; a number outside the range is pulled in, so 1.7
    // becomes 1.0.
    double confidence = 0.5;
    if (const json* value = member(object, "confidence"); value && value->is_number())
        confidence = std::clamp(value->get<double>(), 0.0, 1.0);

    // Without a start the other event fields are not even read. The false in the result sets this
    // case apart from a full reading.
    const std::optional<ParsedDateTime> start = dateTimeOf(member(object, "start"));
    if (!start)
        return InterpretationResult{draftAtRequest.copyWith({.title = title}), false, confidence};

    const json* allDayValue = member(object, "allDay");
    // A start without a time of day makes the event all-day even when the reply says allDay is
    // false.
    const bool allDay = (allDayValue && allDayValue->is_boolean() && allDayValue->get<bool>()) || !start->hasTime;
    const std::optional<ParsedDateTime> end = dateTimeOf(member(object, "end"));

    FloatingDateTime startAt;
    FloatingDateTime endAt;
    if (allDay) {
        startAt = dateOnly(start->value);
        // An end on the start's own day is kept; an earlier or missing one becomes the start day.
        endAt = end && dateOnly(end->value) >= startAt ? dateOnly(end->value) : startAt;
    } else {
        startAt = truncateToMinute(start->value);
        // The end must be strictly later here. For a start at 15:00, an end of 15:00, or of the
        // same date without a time (read as 00:00), gives 16:00.
        endAt = end && truncateToMinute(end->value) > startAt ? truncateToMinute(end->value)
                                                               : addFloating(startAt, std::chrono::hours(1));
    }

    RepeatKind kind = RepeatKind::none;
    if (const json* value = member(object, "repeat"); value && value->is_string())
        kind = repeatKindByName(textOf(*value).trimmed().toLower());

    // The set drops duplicates, and other items, such as 0, 8 or "1" as text, are skipped one by
    // one without losing the rest.
    std::set<int> weekdays;
    if (const json* value = member(object, "weekdays"); value && value->is_array())
        for (const json& item : *value)
            if (item.is_number_integer() && item.get<long long>() >= 1 && item.get<long long>() <= 7)
                weekdays.insert(int(item.get<long long>()));
    // Filled for each repeat kind, so the rule gets at least one weekday: that of the start.
    if (weekdays.empty())
        weekdays.insert(weekdayOf(startAt));

    // A last day before the start is dropped, leaving the repeat without a limit; the start day
    // itself is accepted.
    OptionalDate until;
    if (const std::optional<ParsedDateTime> last = dateTimeOf(member(object, "until"));
        last && dateOnly(last->value) >= dateOnly(startAt))
        until = dateOnly(last->value);

    // A null or blank value keeps the notes of the request's draft, so a reply can replace notes
    // but not clear them. The location below follows the same rule.
    std::optional<QString> notes = cutOptionalText(nonBlankText(member(object, "notes")), kNotesMaxLength);
    if (!notes)
        notes = draftAtRequest.notes;
    std::optional<QString> location = cutOptionalText(nonBlankText(member(object, "location")), kLocationMaxLength);
    if (!location)
        location = draftAtRequest.location;

    EventDraft draft;
    draft.title = title;
    draft.notes = notes;
    draft.location = location;
    draft.color = draftAtRequest.color;
    draft.allDay = allDay;
    draft.start = startAt;
    draft.end = endAt;
    draft.repeat = RepeatRule::of(kind, until, weekdays);
    draft.reminder = reminderFromReply(member(object, "reminderMinutes"), allDay, defaults);
    return InterpretationResult{draft, true, confidence};
}

} // namespace orvanta
