/*
 * Compares an event's timing with a draft, makes random uids and hashes events by value. The event
 * hash passes through small helpers that reduce times to tick counts and give absent optionals a
 * marker.
 */
#include "events/calendar_event.h"

#include "events/event_draft.h"

#include <QRandomGenerator>

namespace orvanta {

using ::qHash;

namespace {

size_t hashTime(FloatingDateTime t, size_t seed)
{
    return qHash(qint64(t.time_since_epoch().count()), seed);
}

size_t hashOptionalTime(const std::optional<FloatingDateTime>& t, size_t seed)
{
    return t ? hashTime(*t, seed) : qHash(-1, seed);
}

size_t hashOptionalText(const std::optional<QString>& text, size_t seed)
{
    // Absent text hashes the marker -1 rather than an empty string, because the two compare
    // unequal.
    return text ? qHash(*text, seed) : qHash(-1, seed);
}

} // namespace

bool CalendarEvent::sameTiming(const EventDraft& draft) const
{
    return allDay == draft.allDay && start == draft.start && end == draft.end && repeat == draft.repeat;
}

QString newEventUid()
{
    static const char digits[] = "0123456789abcdef";
    QString uid;
    uid.reserve(32);
    QRandomGenerator* source = QRandomGenerator::system();
    for (int i = 0; i < 16; ++i) {
        const quint32 byte = source->bounded(256u);
        // High half first: byte 175 (0xAF) appends 'a', then 'f'.
        uid += QLatin1Char(digits[byte >> 4]);
        uid += QLatin1Char(digits[byte & 0xF]);
    }
    return uid;
}

size_t qHash(const CalendarEvent& e, size_t seed)
{
    // Each result seeds the next call, so field order matters. Hash only fields that operator==
    // compares, or equal events could hash differently.
    size_t h = qHash(e.id, seed);
    h = qHash(e.uid, h);
    h = qHash(e.title, h);
    h = hashOptionalText(e.notes, h);
    h = hashOptionalText(e.location, h);
    h = qHash(e.color, h);
    h = qHash(e.allDay, h);
    h = hashTime(e.start, h);
    h = hashTime(e.end, h);
    h = qHash(e.repeat, h);
    h = qHash(e.reminder, h);
    h = hashOptionalTime(e.snoozedUntil, h);
    h = hashOptionalTime(e.snoozedOccurrenceStart, h);
    h = qHash(qint64(e.createdAt.time_since_epoch().count()), h);
    h = qHash(qint64(e.updatedAt.time_since_epoch().count()), h);
    return h;
}

} // namespace orvanta
