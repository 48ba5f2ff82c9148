#pragma once
// The items of one day in the fixed day order, with the part of each occurrence on that day.
#include "events/calendar_event.h"
#include "events/occurrences.h"
#include "events/text_fold.h"

#include <QList>
#include <QString>
#include <map>
#include <unordered_map>
#include <vector>

namespace orvanta {

enum class EventDaySpan { whole, starts, continues, ends };
QString enumName(EventDaySpan span);
// "EventDaySpan.whole"
QString enumText(EventDaySpan span);

struct DayItem {
    EventOccurrence occurrence;
    EventDaySpan span = EventDaySpan::whole;
    int dayNumber = 1; // 1 for the occurrence's first day
    int dayCount = 1;  // days the occurrence covers
    bool operator==(const DayItem&) const = default;
};

// The items of one day; the list never changes after construction.
class DayItems {
public:
    DayItems() = default;
    DayItems(FloatingDateTime day, QList<DayItem> items) : day_(day), items_(std::move(items)) {}
    FloatingDateTime day() const { return day_; }
    const QList<DayItem>& items() const { return items_; }
    bool operator==(const DayItems&) const = default;

private:
    FloatingDateTime day_{};
    QList<DayItem> items_;
};

// The day order: all-day first, then earlier start, then title order, then smaller event id.
int compareOccurrences(const EventOccurrence& a, const EventOccurrence& b);

DayItems dayItemsFor(FloatingDateTime day, const std::vector<CalendarEventPtr>& events);
DayItems dayItemsFor(FloatingDateTime day, const QList<CalendarEvent>& events);
std::map<FloatingDateTime, DayItems> dayItemsByDay(const QList<FloatingDateTime>& days,
                                                    const std::vector<CalendarEventPtr>& events);
std::map<FloatingDateTime, DayItems> dayItemsByDay(const QList<FloatingDateTime>& days,
                                                    const QList<CalendarEvent>& events);

// The first items of a day in the day order and how many items the day has in all: what a view
// that shows only the first few items of each day needs, without ordering the rest.
struct DayItemsHead {
    DayItems items; // at most the limit asked for
    int count = 0;
    bool operator==(const DayItemsHead&) const = default;
};
// The first `limit` items of each listed day (the same as the first of dayItemsByDay's lists).
std::map<FloatingDateTime, DayItemsHead> dayItemHeadsByDay(const QList<FloatingDateTime>& days,
                                                           const std::vector<CalendarEventPtr>& events,
                                                           qsizetype limit);

size_t qHash(const DayItem& item, size_t seed = 0);
size_t qHash(const DayItems& items, size_t seed = 0);

namespace detail {
// compareOccurrences for many comparisons among the same events: titles only decide between
// occurrences that start together, so each title is prepared (folded) the first time it has to
// decide and kept for the next comparisons, instead of folding both titles on every comparison.
// The events must outlive it.
class DayOrder {
public:
    int compare(const EventOccurrence& a, const EventOccurrence& b) const;
    // The event's title as one text in title order (titleSortKey), made once.
    const QString& titleKeyOf(const CalendarEvent& event) const;
    // How many titles were prepared so far.
    size_t preparedTitles() const { return titles_.size(); }

private:
    mutable std::unordered_map<const CalendarEvent*, QString> titles_;
};

// The items of each listed day among occurrences already expanded for a range that covers
// all the days, each list sorted in the day order; one entry per listed day, in list order.
QList<DayItems> dayItemsAmong(const QList<FloatingDateTime>& days, const QList<EventOccurrence>& occurrences);
QList<DayItems> dayItemsAmong(const QList<FloatingDateTime>& days, const QList<EventOccurrence>& occurrences,
                              const DayOrder& order);
// The same with only the first `limit` items of each day kept (and ordered); `counts`, when
// given, receives how many items each listed day has in all.
QList<DayItems> dayItemsAmong(const QList<FloatingDateTime>& days, const QList<EventOccurrence>& occurrences,
                              const DayOrder& order, qsizetype limit, QList<int>* counts);
// The occurrences of all events that meet [from, to).
QList<EventOccurrence> occurrencesOfAll(const std::vector<CalendarEventPtr>& events, FloatingDateTime from,
                                        FloatingDateTime to);
} // namespace detail

// Shares each event once, so the occurrences built from it need no copies.
std::vector<CalendarEventPtr> shareEvents(const QList<CalendarEvent>& events);

} // namespace orvanta

Q_DECLARE_TYPEINFO(orvanta::DayItem, Q_RELOCATABLE_TYPE);
