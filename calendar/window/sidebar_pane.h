#pragma once
// The sidebar beside the calendar: the mini month with its colour dots, the list of today's
// events (ended rows faded, redrawn at every minute tick) with a footer naming the next event
// once nothing is left today, and the window's notices at the bottom. Also the day agenda list
// shown beside a wide day view.
#include "calendar/views/event_block.h"
#include "calendar/state/sidebar_controller.h"
#include "design/window/qv_sidebar.h"
#include "events/day_items.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace orvanta {

template <typename T> class ClockNotifier;
class AgendaRows;
class OvMonthCalendar;
class QvSectionHeader;

// The first occurrence after `now` of each event; the earliest start wins, ties go to the
// first in day order.
std::optional<EventOccurrence> nextUpcomingOccurrence(const QList<CalendarEvent>& events, FloatingDateTime now);

// The line(s) after today's rows, or none while an item of today has not ended.
struct SidebarFooter {
    QString firstLine;
    std::optional<QString> secondLine; // the next event: when-text, a space, its title
    bool operator==(const SidebarFooter&) const = default;
};
std::optional<SidebarFooter> sidebarFooterFor(const AppLocalizations& texts, const EventTextFormats& formats,
                                              const DayItems& todayItems, const QList<CalendarEvent>& upcoming,
                                              FloatingDateTime now);
// Whether an item's occurrence is over at `now` (its exclusive end is not after it).
bool sidebarItemEnded(const DayItem& item, FloatingDateTime now);
// The distinct key of a row of today's list.
QString sidebarTodayRowKey(const EventOccurrence& occurrence);

// A filled circle in an event's colour.
class EventDot : public QWidget {
    Q_OBJECT
public:
    EventDot(EventColor color, double diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Drawn at half opacity, like the faded row it leads.
    void setFaded(bool faded);
    void setColor(const EventColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EventColor m_color;
    double m_diameter;
    bool m_faded = false;
};

struct SidebarPaneData {
    FloatingDateTime month{};    // the mini month's month (its first day)
    FloatingDateTime selected{}; // the calendar's anchor
    FloatingDateTime today{};
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
    bool operator==(const SidebarPaneData&) const = default;
};

struct SidebarPaneActions {
    std::function<void(FloatingDateTime)> dateSelected; // clears the search, shows the date
    std::function<void(FloatingDateTime)> monthChanged; // the first day of the month asked for
    std::function<void(const EventOccurrence&)> open;   // reveals the occurrence
};

class SidebarTodayList : public QWidget {
    Q_OBJECT
public:
    SidebarTodayList(ClockNotifier<FloatingDateTime>* now, QWidget* parent = nullptr);
    ~SidebarTodayList() override;

    void set(const SidebarState& state, std::shared_ptr<const GridTexts> texts,
             std::function<void(const EventOccurrence&)> open);
    // The painted rows and the footer as drawn at the notifier's current minute.
    AgendaRows* rows() const { return m_rows; }
    std::optional<SidebarFooter> footer() const { return m_footer; }
    bool rowFaded(int index) const;
    // sidebarTodayRowKey of a row's occurrence.
    QString rowKey(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refade();
    QList<bool> endedRows(FloatingDateTime now) const;

    ClockNotifier<FloatingDateTime>* m_now;
    QvSectionHeader* m_heading = nullptr;
    int m_listener = 0;
    SidebarState m_state;
    std::shared_ptr<const GridTexts> m_texts;
    std::function<void(const EventOccurrence&)> m_open;
    DayItems m_items;
    QVBoxLayout* m_column;
    AgendaRows* m_rows;
    QWidget* m_footerWidget = nullptr;
    std::optional<SidebarFooter> m_footer;
};

// The kit's sidebar column holding the sections; the notices are its footer.
class SidebarPane : public QvSidebar {
    Q_OBJECT
public:
    SidebarPane(ClockNotifier<FloatingDateTime>* now, QWidget* parent = nullptr);

    void setData(const SidebarPaneData& data);
    void setState(const SidebarState& state);
    void setTexts(std::shared_ptr<const GridTexts> texts);
    void setActions(SidebarPaneActions actions);
    // The window's notices under a divider at the bottom (the pane takes the widget).
    void setNotices(QWidget* notices);

    OvMonthCalendar* monthCalendar() const { return m_month; }
    SidebarTodayList* todayList() const { return m_today; }

private:
    void refresh();

    SidebarPaneData m_data;
    bool m_monthShown = false; // the mini month has had its first real month
    SidebarState m_state;
    std::shared_ptr<const GridTexts> m_texts;
    SidebarPaneActions m_actions;
    OvMonthCalendar* m_month;
    SidebarTodayList* m_today;
};

// The list beside a wide day view: the day's items with their dot, title and time; the selected
// occurrence's row marked. One painted list: a render changes its rows in place (focus and hover
// stay) and makes no widget, however many items the day has.
class DayAgendaList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    explicit DayAgendaList(QWidget* parent = nullptr);

    void set(FloatingDateTime day, const std::vector<CalendarEventPtr>& events, std::optional<OccurrenceKey> selection,
             std::shared_ptr<const GridTexts> texts, std::function<void(const EventOccurrence&)> open);
    AgendaRows* rows() const { return m_rows; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QScrollArea* m_scroll;
    AgendaRows* m_rows;
};

} // namespace orvanta
