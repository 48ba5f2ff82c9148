#pragma once
// Reading the model's reply to an interpretation request: one JSON object whose every field is
// optional, every value tested and bounded. Only a reply that is not a JSON object fails.
#include "editor/ai_interpretation.h"
#include "events/event_draft.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace orvanta {

// The reply could not be read at all ("json": not a JSON object).
class EventParseException : public std::exception {
public:
    explicit EventParseException(QString message);
    const QString& message() const { return message_; }
    // "EventParseException: <message>"
    const char* what() const noexcept override { return text_.c_str(); }

private:
    QString message_;
    std::string text_;
};

// The user's default reminders for new events (none: no reminder by default).
struct ReminderDefaults {
    std::optional<int> timedMinutes;
    std::optional<int> allDayDays;
    bool operator==(const ReminderDefaults&) const = default;
};

// A date-time of the reply: a local wall-clock time to the minute, and whether the text had a
// time of day.
struct ParsedDateTime {
    FloatingDateTime value{};
    bool hasTime = false;
    bool operator==(const ParsedDateTime&) const = default;
};

// Trims, removes a leading ``` (optionally followed by "json") with the white space after it and
// a trailing ``` with the white space before it, and trims again.
QString stripCodeFences(const QString& reply);

// An ISO-8601 date or date-time ("T" or a space before the time). One trailing zone designator
// ("Z", "+02:00", "-0500") is ignored: 15:00Z is 15:00 on the local wall clock. Seconds and below
// are dropped. Fields out of range (February 30, 25:00) give none.
std::optional<ParsedDateTime> parseAiDateTime(const QString& text);

// The allowed value nearest to x; a tie goes to the larger value. `allowed` must not be empty.
int nearestAllowedNumber(const QList<int>& allowed, double x);

// The default reminder of a new event of that kind.
EventReminder defaultReminderFor(bool allDay, const ReminderDefaults& defaults);

// The draft the reply describes, built on the draft at request time. Throws EventParseException
// "json" when the reply (without code fences) is not a JSON object.
InterpretationResult parseInterpretationReply(const QString& reply, const EventDraft& draftAtRequest,
                                              const ReminderDefaults& defaults, const QString& typedText);

} // namespace orvanta
